// The chart after many days of study, and its place on the screen: which days
// carry their date (read back from the axis), that no two drawn dates
// overlap, the rate line's circles and the bars against the spacing between
// days, and where the window opens, as tables. The test runs on offscreen
// screens of its own (see main below).

#include "chart/chart_layout.h"
#include "core/history/daily_stats.h"
#include "core/process/process_log.h"
#include "quiz_test_support.h"
#include "dialog_recorder.h"
#include "test_support.h"
#include "ui/stats.h"

#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChartView>
#include <QDate>
#include <QFontMetricsF>
#include <QGraphicsPathItem>
#include <QGraphicsRectItem>
#include <QGraphicsTextItem>
#include <QLineSeries>
#include <QScreen>
#include <QTest>
#include <QValueAxis>

#include <algorithm>
#include <cmath>
#include <optional>

using namespace kelvarin;
using namespace kelvarin::testing;

namespace {

// ---- the chart's days and what is drawn of them ---------------------------

// `count` days from 2024-01-01 on, 5 to 60 answers a day. The first day has
// 60 answers, all right, the second 5 with 2 right, so from two days on
// both value axes span the same range and the plot has the same width.
std::vector<DayStats> study_days(int count) {
    std::vector<DayStats> days;
    const QDate first(2024, 1, 1);
    for (int i = 0; i < count; ++i) {
        long long total = 5 + (i * 37) % 56;
        long long right = total * (45 + (i * 13) % 56) / 100;
        if (i == 0) total = right = 60;
        if (i == 1) total = 5, right = 2;
        days.push_back({first.addDays(i).toString(Qt::ISODate).toStdString(), total, right});
    }
    return days;
}

// `count` days with the same rate each (a flat line), 10 answers, 7 right.
std::vector<DayStats> flat_days(int count) {
    std::vector<DayStats> days;
    for (int i = 0; i < count; ++i)
        days.push_back({QDate(2024, 1, 1).addDays(i).toString(Qt::ISODate).toStdString(), 10, 7});
    return days;
}

struct Chart {
    QChartView* view = nullptr;
    QChart* chart = nullptr;
    QCategoryAxis* dates = nullptr;
    QBarSeries* bars = nullptr;
    QLineSeries* rates = nullptr;
};

Chart parts_of(QWidget* window) {
    Chart c;
    c.view = window ? window->findChild<QChartView*>(QStringLiteral("daily_chart")) : nullptr;
    if (!c.view) return c;
    c.chart = c.view->chart();
    for (QAbstractAxis* a : c.chart->axes())
        if (a->alignment() == Qt::AlignBottom) c.dates = qobject_cast<QCategoryAxis*>(a);
    for (QAbstractSeries* s : c.chart->series()) {
        if (auto* b = qobject_cast<QBarSeries*>(s)) c.bars = b;
        if (auto* l = qobject_cast<QLineSeries*>(s)) c.rates = l;
    }
    return c;
}

// Opens the chart of `days` and waits until it is on the screen, laid out.
Chart open_chart(const std::vector<DayStats>& days) {
    Chart c = parts_of(open_chart_window(days));
    if (c.view && QTest::qWaitForWindowExposed(c.view->window())) QCoreApplication::processEvents();
    return c;
}

// The pixels from one day's place to the next.
double spacing_of(const Chart& c, int count) { return c.chart->plotArea().width() / count; }

// The days that carry their date, read back from the date axis: a category
// per labelled day, ending at the day's place (its index), its label the
// day's date; nullopt (a failed check) for a category that is not so.
std::optional<QList<int>> labelled_days_read_back(QCategoryAxis* axis, const std::vector<DayStats>& days) {
    QList<int> labelled;
    for (const QString& label : axis->categoriesLabels()) {
        const double end = axis->endValue(label);
        const int day = static_cast<int>(end);
        if (day != end || day < 0 || day >= static_cast<int>(days.size())) return std::nullopt;
        if (label != QString::fromStdString(days[static_cast<std::size_t>(day)].date)) return std::nullopt;
        if (!labelled.isEmpty() && day <= labelled.back()) return std::nullopt;
        labelled << day;
    }
    return labelled;
}

// The x of each tick under the plot and its length: the axis's own (short
// vertical lines from the plot's bottom edge) and the strokes of the chart's
// path of day ticks.
struct Tick {
    double x;
    double length;
    bool axis_own;
};

QList<Tick> drawn_ticks(const Chart& c) {
    const QRectF plot = c.chart->plotArea();
    QList<Tick> out;
    for (QGraphicsItem* item : c.view->scene()->items()) {
        if (!item->isVisible()) continue;
        if (auto* line = qgraphicsitem_cast<QGraphicsLineItem*>(item)) {
            const QLineF l(line->mapToScene(line->line().p1()), line->mapToScene(line->line().p2()));
            if (std::abs(l.dx()) < 1e-6 && std::abs(std::min(l.y1(), l.y2()) - plot.bottom()) < 1.5 && l.length() > 0)
                out.append({l.x1(), l.length(), true});
        } else if (auto* path = qgraphicsitem_cast<QGraphicsPathItem*>(item);
                   path && path->data(0).toString() == QLatin1String("day_ticks")) {
            const QPainterPath p = path->mapToScene(path->path());
            for (int i = 0; i + 1 < p.elementCount(); i += 2) {
                const QPointF from = p.elementAt(i), to = p.elementAt(i + 1);
                out.append({from.x(), QLineF(from, to).length(), false});
            }
        }
    }
    std::sort(out.begin(), out.end(), [](const Tick& a, const Tick& b) { return a.x < b.x; });
    return out;
}

// A drawn date: its text and the box of that text (its advance by the
// font's height, QFontMetrics), turned as it is drawn, in scene coordinates.
struct DrawnLabel {
    QString text;
    QPolygonF box;
    QRectF item_box;  // the whole text item, turned, its bounding rectangle in the scene
};

QList<DrawnLabel> drawn_dates(const Chart& c, const std::vector<DayStats>& days) {
    QSet<QString> dates;
    for (const DayStats& d : days) dates.insert(QString::fromStdString(d.date));
    const QFontMetricsF metrics(c.dates->labelsFont());
    QList<DrawnLabel> out;
    for (QGraphicsItem* item : c.view->scene()->items()) {
        auto* text = qgraphicsitem_cast<QGraphicsTextItem*>(item);
        if (!text || !text->isVisible() || !dates.contains(text->toPlainText())) continue;
        const QString plain = text->toPlainText();
        QRectF line(0, 0, metrics.horizontalAdvance(plain), metrics.height());
        line.moveCenter(text->boundingRect().center());
        out.append({plain, text->mapToScene(line), text->sceneBoundingRect()});
    }
    std::sort(out.begin(), out.end(), [](const DrawnLabel& a, const DrawnLabel& b) {
        return a.box.boundingRect().center().x() < b.box.boundingRect().center().x();
    });
    return out;
}

// The fewest whole pixels a label can be moved sideways from where it is
// drawn and stay clear of itself there: how far apart two drawn dates need
// to be, measured on the drawn box.
int clear_distance(const QPolygonF& box) {
    for (int d = 1; d < 1000; ++d)
        if (!box.translated(d, 0).intersects(box)) return d;
    return 1000;
}

// The drawn bars, left to right.
QList<QRectF> drawn_bars(const Chart& c) {
    const QColor sky = c.bars->barSets()[0]->color();
    QList<QRectF> out;
    for (QGraphicsItem* item : c.view->scene()->items()) {
        auto* rect = qgraphicsitem_cast<QGraphicsRectItem*>(item);
        if (rect && rect->isVisible() && rect->brush().color() == sky && rect->brush().style() != Qt::NoBrush)
            out << rect->mapRectToScene(rect->rect());
    }
    std::sort(out.begin(), out.end(), [](const QRectF& a, const QRectF& b) { return a.left() < b.left(); });
    return out;
}

// Row markers for the day counts that depend on the plot's width.
constexpr int kThreshold = -1;      // the most days that all keep their date
constexpr int kPastThreshold = -2;  // one day more

// ---- screens ----------------------------------------------------------------

// This test's offscreen screens, side by side: a laptop's, a wider monitor's
// and one narrower than the chart. All at 96 dots per inch.
constexpr char kScreens[] = R"({"windowFrameMargins": true, "screens": [
    {"name": "laptop", "x": 0, "y": 0, "width": 1366, "height": 768, "logicalDpi": 96},
    {"name": "monitor", "x": 1366, "y": 0, "width": 1920, "height": 1080, "logicalDpi": 96},
    {"name": "small", "x": 3286, "y": 0, "width": 800, "height": 600, "logicalDpi": 96}]})";

QScreen* screen_named(const QString& name) {
    for (QScreen* s : QGuiApplication::screens())
        if (s->name() == name) return s;
    return nullptr;
}

}  // namespace

class TestChartLayout : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup() {
        close_chart_windows();
        close_all_windows();
    }

    void daysOverTheWidth_data();
    void daysOverTheWidth();
    void drawnCirclesHaveTheirSize_data();
    void drawnCirclesHaveTheirSize();
    void labelsFollowTheWindowsWidth();
    void placement_data();
    void placement();
    void opensOnTheQuizWindowsScreen_data();
    void opensOnTheQuizWindowsScreen();
    void labelRules_data();
    void labelRules();
    void markerRule_data();
    void markerRule();

private:
    // The chart's plot width and the distance drawn dates need, measured on
    // a chart of many days; the threshold follows from them.
    int threshold();
    std::optional<int> threshold_;
};

void TestChartLayout::initTestCase() {
    install_process_log();
    choose_chart_font_family();
    QVERIFY2(screen_named("laptop") && screen_named("monitor") && screen_named("small"),
             "the offscreen platform did not take this test's screens");
    QCOMPARE(QGuiApplication::primaryScreen()->name(), QStringLiteral("laptop"));
}

int TestChartLayout::threshold() {
    if (threshold_) return *threshold_;
    const std::vector<DayStats> days = study_days(200);
    const Chart c = open_chart(days);
    const QList<DrawnLabel> drawn = drawn_dates(c, days);
    int found = 0;
    if (!drawn.isEmpty()) found = static_cast<int>(c.chart->plotArea().width() / clear_distance(drawn[0].box));
    if (c.view) c.view->close();
    flush_deletes();
    threshold_ = found;
    return found;
}

void TestChartLayout::daysOverTheWidth_data() {
    // The days; whether every day keeps its date (-1: as the spacing makes
    // it); how the circles are drawn; whether neighbouring bars are a pixel
    // or more apart.
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("every_date");
    QTest::addColumn<QString>("circles");
    QTest::addColumn<bool>("bars_apart");
    QTest::newRow("1 day") << 1 << 1 << "full" << true;
    QTest::newRow("2 days") << 2 << 1 << "full" << true;
    QTest::newRow("30 days") << 30 << 1 << "full" << true;
    QTest::newRow("the threshold") << kThreshold << 1 << "full" << true;
    QTest::newRow("one day past the threshold") << kPastThreshold << 0 << "full" << true;
    QTest::newRow("60 days") << 60 << 0 << "shrunk" << true;
    QTest::newRow("100 days") << 100 << 0 << "shrunk" << true;
    QTest::newRow("200 days") << 200 << 0 << "none" << true;
    QTest::newRow("365 days") << 365 << 0 << "none" << true;
    QTest::newRow("3,650 days") << 3650 << 0 << "none" << false;
}

void TestChartLayout::daysOverTheWidth() {
    QFETCH(int, count);
    QFETCH(int, every_date);
    QFETCH(QString, circles);
    QFETCH(bool, bars_apart);
    const int limit = threshold();  // before this row's chart opens
    QVERIFY(limit > 2);
    if (count == kThreshold) count = limit;
    if (count == kPastThreshold) count = limit + 1;
    const std::vector<DayStats> days = study_days(count);
    const Chart c = open_chart(days);
    QVERIFY(c.view && c.dates && c.bars && c.rates);
    const double spacing = spacing_of(c, count);

    // One tick per day, at its place: the axis's own at the labelled days,
    // the chart's strokes, as long, at the others.
    QCOMPARE(c.dates->min(), -0.5);
    QCOMPARE(c.dates->max(), count - 0.5);
    QList<Tick> ticks = drawn_ticks(c);
    ticks.erase(std::unique(ticks.begin(), ticks.end(), [](const Tick& a, const Tick& b) {
                    return a.axis_own && b.axis_own && std::abs(a.x - b.x) < 1e-6;  // the axis draws the first day's twice
                }),
                ticks.end());
    QCOMPARE(ticks.size(), count);
    const QRectF plot = c.chart->plotArea();
    for (int i = 0; i < count; ++i) {
        QVERIFY2(std::abs(ticks[i].x - (plot.left() + (i + 0.5) * spacing)) < 0.01, qPrintable(QString::number(i)));
        QVERIFY(std::abs(ticks[i].length - ticks[0].length) < 0.01);
    }
    QVERIFY(ticks[0].length >= 3);

    // Which days carry their date: the first, the last, and every k-th.
    const std::optional<QList<int>> labelled = labelled_days_read_back(c.dates, days);
    QVERIFY2(labelled, qPrintable(c.dates->categoriesLabels().mid(0, 8).join(' ')));
    QVERIFY(!labelled->isEmpty());
    QCOMPARE(labelled->front(), 0);
    QCOMPARE(labelled->back(), count - 1);
    for (int i = 0; i < count; ++i) QCOMPARE(ticks[i].axis_own, labelled->contains(i));
    const int step = labelled->size() >= 2 ? (*labelled)[1] - (*labelled)[0] : 1;
    for (qsizetype j = 1; j + 1 < labelled->size(); ++j) QCOMPARE((*labelled)[j] - (*labelled)[j - 1], step);
    if (labelled->size() >= 3) {
        const int last_gap = labelled->back() - (*labelled)[labelled->size() - 2];
        QVERIFY2(last_gap >= step && last_gap < 2 * step, qPrintable(QString::number(last_gap)));
    }
    if (every_date == 1) QCOMPARE(labelled->size(), count);
    else QVERIFY(labelled->size() < count);

    // What is drawn: exactly those dates, inside the figure, none over another.
    const QList<DrawnLabel> drawn = drawn_dates(c, days);
    QStringList drawn_texts, labelled_texts;
    for (const DrawnLabel& d : drawn) drawn_texts << d.text;
    for (int i : *labelled) labelled_texts << QString::fromStdString(days[static_cast<std::size_t>(i)].date);
    QCOMPARE(drawn_texts, labelled_texts);
    const QRectF figure = c.chart->rect();
    for (const DrawnLabel& d : drawn)
        QVERIFY2(figure.contains(d.item_box), qPrintable(d.text));
    for (qsizetype a = 0; a < drawn.size(); ++a)
        for (qsizetype b = a + 1; b < drawn.size(); ++b)
            QVERIFY2(!drawn[a].box.intersects(drawn[b].box), qPrintable(drawn[a].text + " over " + drawn[b].text));
    // The step is the smallest that keeps them apart: a step less and some
    // two labels could be drawn that much closer than they need to be.
    const int needed = clear_distance(drawn.front().box);
    QCOMPARE(needed, chart::label_distance(c.dates->labelsFont()));
    if (count >= 2) QVERIFY(std::floor(step * spacing) >= needed || labelled->size() == 2);
    if (step > 1) QVERIFY2(std::floor((step - 1) * spacing) < needed, qPrintable(QString::number(step)));
    if (count == limit + 1) QCOMPARE(step, 2);

    // The circles against the spacing.
    const double diameter = 2 * c.rates->markerSize();  // Qt Charts draws radius = marker size
    if (circles == "full") {
        QVERIFY(c.rates->pointsVisible());
        QCOMPARE(diameter, chart::kLargestMarker);
        QVERIFY(spacing - chart::kMarkerGap >= chart::kLargestMarker);
    } else if (circles == "shrunk") {
        QVERIFY(c.rates->pointsVisible());
        QVERIFY2(diameter >= chart::kSmallestMarker && diameter < chart::kLargestMarker, qPrintable(QString::number(diameter)));
        QVERIFY(std::abs(diameter - (spacing - chart::kMarkerGap)) < 1e-6);
    } else {
        QCOMPARE(circles, QStringLiteral("none"));
        QVERIFY(!c.rates->pointsVisible());
        QVERIFY2(spacing - chart::kMarkerGap < chart::kSmallestMarker, qPrintable(QString::number(spacing)));
    }
    if (c.rates->pointsVisible()) QVERIFY(diameter + chart::kMarkerGap <= spacing + 1e-9);

    // The bars: half their day's width, without an outline, the other half
    // the gap to the next.
    QCOMPARE(c.bars->barWidth(), chart::kBarShare);
    QCOMPARE(c.bars->barSets()[0]->pen().style(), Qt::NoPen);
    const QList<QRectF> bars = drawn_bars(c);
    QCOMPARE(bars.size(), count);
    for (qsizetype i = 0; i < bars.size(); ++i) {
        QVERIFY2(std::abs(bars[i].width() - spacing * chart::kBarShare) < 0.01, qPrintable(QString::number(bars[i].width())));
        if (i > 0) QVERIFY(std::abs(bars[i].left() - bars[i - 1].right() - spacing * (1 - chart::kBarShare)) < 0.01);
    }
    const double gap = spacing * (1 - chart::kBarShare);
    if (bars_apart) QVERIFY2(gap >= 1, qPrintable(QString::number(gap)));
    else QVERIFY2(gap < 1, qPrintable(QString::number(gap)));  // under two pixels a day nothing can keep a pixel apart
}

void TestChartLayout::drawnCirclesHaveTheirSize_data() {
    QTest::addColumn<int>("count");
    QTest::newRow("1 day: full size") << 1;
    QTest::newRow("60 days: shrunk") << 60;
    QTest::newRow("100 days: shrunk further") << 100;
}

void TestChartLayout::drawnCirclesHaveTheirSize() {
    // The rate is the same each day, so the line runs level through the
    // circles: the orange down the middle of one is its diameter.
    QFETCH(int, count);
    const Chart c = open_chart(flat_days(count));
    QVERIFY(c.view && c.rates && c.rates->pointsVisible());
    const int day = count / 2;
    const QPointF centre = c.chart->mapToPosition(QPointF(day, 70.0), c.rates);
    const QImage image = c.view->viewport()->grab().toImage();
    const QPoint at = c.view->mapFromScene(c.chart->mapToScene(centre));
    const auto orange = [&](int y) {
        const QColor px = image.pixelColor(at.x(), y);
        return px.red() >= 200 && px.blue() <= 120;
    };
    QVERIFY(orange(at.y()));
    int top = at.y(), bottom = at.y();
    while (orange(top - 1)) --top;
    while (orange(bottom + 1)) ++bottom;
    const double expected = 2 * c.rates->markerSize();
    QVERIFY2(std::abs((bottom - top + 1) - expected) <= 1.5,
             qPrintable(QStringLiteral("drawn %1 px, marker size %2").arg(bottom - top + 1).arg(c.rates->markerSize())));
}

void TestChartLayout::labelsFollowTheWindowsWidth() {
    const std::vector<DayStats> days = study_days(60);
    const Chart c = open_chart(days);
    QVERIFY(c.view && c.dates);
    const auto labelled_count = [&] {
        const auto l = labelled_days_read_back(c.dates, days);
        return l ? l->size() : -1;
    };
    const qsizetype wide = labelled_count();
    QVERIFY(wide > 2);
    const auto apart = [&] {
        const QList<DrawnLabel> drawn = drawn_dates(c, days);
        for (qsizetype i = 1; i < drawn.size(); ++i)
            if (drawn[i].box.intersects(drawn[i - 1].box)) return false;
        return drawn.size() == labelled_count();
    };
    c.view->resize(c.view->width() / 2, c.view->height());
    QTRY_VERIFY(labelled_count() < wide);
    QTRY_VERIFY(apart());
    const double narrow_diameter = 2 * c.rates->markerSize();
    c.view->resize(c.view->width() * 2, c.view->height());
    QTRY_COMPARE(labelled_count(), wide);
    QTRY_VERIFY(apart());
    QVERIFY(2 * c.rates->markerSize() > narrow_diameter);
}

void TestChartLayout::placement_data() {
    QTest::addColumn<QRect>("quiz");  // the quiz window's frame
    QTest::addColumn<QSize>("figure");
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QMargins>("frame");
    QTest::addColumn<QRect>("expected");  // the chart's geometry, inside its frame
    const QSize figure(960, 480);
    const QRect wide(0, 0, 1920, 1050), laptop(0, 0, 1366, 738);
    QTest::newRow("quiz left, wide screen: beside it") << QRect(0, 0, 500, 640) << figure << wide << QMargins()
                                                       << QRect(510, 0, 960, 480);
    QTest::newRow("quiz left, 1366 screen: as far right as fits")
        << QRect(0, 0, 500, 640) << figure << laptop << QMargins() << QRect(406, 0, 960, 480);
    QTest::newRow("quiz right, wide screen: left of it") << QRect(1400, 100, 500, 640) << figure << wide << QMargins()
                                                         << QRect(430, 100, 960, 480);
    QTest::newRow("quiz right, 1366 screen: as far right as fits")
        << QRect(866, 50, 500, 640) << figure << laptop << QMargins() << QRect(406, 50, 960, 480);
    QTest::newRow("quiz centred, wide screen: room on neither side")
        << QRect(710, 200, 500, 640) << figure << wide << QMargins() << QRect(960, 200, 960, 480);
    QTest::newRow("quiz centred, 2560 screen: beside it")
        << QRect(1030, 385, 500, 640) << figure << QRect(0, 0, 2560, 1410) << QMargins() << QRect(1540, 385, 960, 480);
    QTest::newRow("left of it, touching the screen's left edge")
        << QRect(970, 0, 300, 640) << figure << laptop << QMargins() << QRect(0, 0, 960, 480);
    QTest::newRow("a pixel short of room on the left") << QRect(969, 0, 300, 640) << figure << laptop << QMargins()
                                                       << QRect(406, 0, 960, 480);
    QTest::newRow("quiz partly off the left edge: beside it")
        << QRect(-300, 0, 500, 640) << figure << laptop << QMargins() << QRect(210, 0, 960, 480);
    QTest::newRow("quiz partly off the right edge: left of it")
        << QRect(1200, 0, 500, 640) << figure << laptop << QMargins() << QRect(230, 0, 960, 480);
    QTest::newRow("quiz low on the screen: moved up onto it")
        << QRect(0, 800, 500, 240) << figure << wide << QMargins() << QRect(510, 570, 960, 480);
    QTest::newRow("screen narrower than the chart: its full width")
        << QRect(0, 0, 500, 560) << figure << QRect(0, 0, 800, 600) << QMargins() << QRect(0, 0, 800, 480);
    QTest::newRow("screen smaller both ways: the whole screen")
        << QRect(100, 50, 300, 300) << figure << QRect(0, 0, 640, 400) << QMargins() << QRect(0, 0, 640, 400);
    QTest::newRow("second screen with a top panel: beside it")
        << QRect(1930, 40, 300, 400) << figure << QRect(1920, 32, 1280, 992) << QMargins() << QRect(2240, 40, 960, 480);
    QTest::newRow("second screen: never onto the first")
        << QRect(2120, 32, 500, 640) << figure << QRect(1920, 32, 1280, 992) << QMargins() << QRect(2240, 32, 960, 480);
    QTest::newRow("window frames, beside: the frame 10 px from the quiz's")
        << QRect(0, 0, 502, 669) << figure << wide << QMargins(1, 28, 1, 1) << QRect(513, 28, 960, 480);
    QTest::newRow("window frames, no room: the frame on the screen")
        << QRect(0, 0, 502, 669) << figure << laptop << QMargins(1, 28, 1, 1) << QRect(405, 28, 960, 480);
    QTest::newRow("window frames, narrow screen: the frame fills it")
        << QRect(0, 0, 502, 669) << figure << QRect(0, 0, 800, 600) << QMargins(1, 28, 1, 1) << QRect(1, 28, 798, 480);
    QTest::newRow("no quiz window: centred") << QRect() << figure << laptop << QMargins() << QRect(203, 129, 960, 480);
    QTest::newRow("a larger figure (120 dpi), beside it")
        << QRect(0, 0, 600, 800) << QSize(1200, 600) << QRect(0, 0, 2400, 1400) << QMargins() << QRect(610, 0, 1200, 600);
}

void TestChartLayout::placement() {
    QFETCH(QRect, quiz);
    QFETCH(QSize, figure);
    QFETCH(QRect, available);
    QFETCH(QMargins, frame);
    QFETCH(QRect, expected);
    const QRect got = chart::chart_geometry(quiz, figure, available, frame);
    QCOMPARE(got, expected);
    QVERIFY(available.contains(got.marginsAdded(frame)));
}

void TestChartLayout::opensOnTheQuizWindowsScreen_data() {
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QPoint>("quiz_at");  // from the screen's top left
    QTest::addColumn<QString>("side");    // "beside", "left" or "rightmost"
    QTest::newRow("laptop, quiz at the left: as far right as fits") << "laptop" << QPoint(0, 0) << "rightmost";
    QTest::newRow("monitor, quiz at the left: beside it") << "monitor" << QPoint(0, 40) << "beside";
    QTest::newRow("monitor, quiz at the right: left of it") << "monitor" << QPoint(1400, 100) << "left";
    QTest::newRow("small screen: across its width") << "small" << QPoint(0, 0) << "rightmost";
}

void TestChartLayout::opensOnTheQuizWindowsScreen() {
    QFETCH(QString, screen);
    QFETCH(QPoint, quiz_at);
    QFETCH(QString, side);
    ScopedWorkDir dir;
    ScopedDialogs dialogs;
    QScreen* target = screen_named(screen);
    QVERIFY(target);
    QuizApp* quiz = open_quiz(make_words(3));
    QWidget* window = quiz->root();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    window->move(target->geometry().topLeft() + quiz_at);
    QTRY_COMPARE(window->screen(), target);
    const QRect quiz_frame = window->frameGeometry();

    const Chart c = open_chart(study_days(30));
    QVERIFY(c.view);
    QWidget* chart_window = c.view->window();
    QCOMPARE(chart_window->screen(), target);
    const QRect available = target->availableGeometry();
    const QRect frame = chart_window->frameGeometry();
    QVERIFY2(available.contains(frame), qPrintable(QStringLiteral("%1,%2 %3x%4").arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height())));
    // 10 x 5 inches at the screen's dots per inch, or as wide as the screen.
    const int dpi = qRound(target->logicalDotsPerInch());
    const int frame_width = frame.width() - c.view->width();
    QCOMPARE(c.view->height(), 5 * dpi);
    QCOMPARE(c.view->width(), std::min(10 * dpi, available.width() - frame_width));
    QCOMPARE(frame.top(), std::max(quiz_frame.top(), available.top()));
    if (side == "beside") {
        QCOMPARE(frame.left(), quiz_frame.right() + 1 + chart::kBesideGap);
    } else if (side == "left") {
        QCOMPARE(frame.right() + 1 + chart::kBesideGap, quiz_frame.left());
    } else {
        QCOMPARE(side, QStringLiteral("rightmost"));
        QCOMPARE(frame.right(), available.right());
    }
}

void TestChartLayout::labelRules_data() {
    // The step from the spacing between days and the distance labels need,
    // and the days it labels.
    QTest::addColumn<double>("spacing");
    QTest::addColumn<int>("distance");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("step");
    QTest::addColumn<QList<int>>("labelled");
    QTest::newRow("one day") << 780.0 << 25 << 1 << 1 << QList<int>{0};
    QTest::newRow("two days") << 390.0 << 25 << 2 << 1 << QList<int>{0, 1};
    QTest::newRow("just apart: every day") << 25.0 << 25 << 5 << 1 << QList<int>{0, 1, 2, 3, 4};
    QTest::newRow("a fraction short: every other day") << 24.99 << 25 << 5 << 2 << QList<int>{0, 2, 4};
    QTest::newRow("whole pixels count: 12.6 twice is 25.2") << 12.6 << 25 << 7 << 2 << QList<int>{0, 2, 4, 6};
    QTest::newRow("the last day keeps its date, its neighbour gives way")
        << 12.0 << 25 << 8 << 3 << QList<int>{0, 3, 7};
    QTest::newRow("a step that ends on the last day") << 12.0 << 25 << 7 << 3 << QList<int>{0, 3, 6};
    QTest::newRow("thousands of days") << 0.2 << 25 << 1000 << 125
                                       << QList<int>{0, 125, 250, 375, 500, 625, 750, 999};
    QTest::newRow("too narrow for two: the first and the last") << 5.0 << 25 << 3 << 3 << QList<int>{0, 2};
    QTest::newRow("no width") << 0.0 << 25 << 4 << 4 << QList<int>{0, 3};
}

void TestChartLayout::labelRules() {
    QFETCH(double, spacing);
    QFETCH(int, distance);
    QFETCH(int, count);
    QFETCH(int, step);
    QFETCH(QList<int>, labelled);
    QCOMPARE(chart::label_step(spacing, distance, count), step);
    const std::vector<bool> days = chart::labelled_days(count, step);
    QList<int> got;
    for (int i = 0; i < static_cast<int>(days.size()); ++i)
        if (days[static_cast<std::size_t>(i)]) got << i;
    QCOMPARE(got, labelled);
}

void TestChartLayout::markerRule_data() {
    QTest::addColumn<double>("spacing");
    QTest::addColumn<bool>("visible");
    QTest::addColumn<double>("diameter");
    QTest::newRow("wide apart: full size") << 50.0 << true << 14.0;
    QTest::newRow("just room for full size") << 16.0 << true << 14.0;
    QTest::newRow("shrunk with the spacing") << 10.0 << true << 8.0;
    QTest::newRow("the smallest") << 5.0 << true << 3.0;
    QTest::newRow("even the smallest would touch: none") << 4.9 << false << 0.0;
    QTest::newRow("thousands of days: none") << 0.2 << false << 0.0;
}

void TestChartLayout::markerRule() {
    QFETCH(double, spacing);
    QFETCH(bool, visible);
    QFETCH(double, diameter);
    const chart::MarkerLook look = chart::rate_markers(spacing);
    QCOMPARE(look.visible, visible);
    QCOMPARE(look.diameter, diameter);
}

// The test's own screens, through the offscreen platform's configuration
// file, before the application starts.
int main(int argc, char** argv) {
    QTemporaryDir config_dir;
    const QString config = config_dir.filePath(QStringLiteral("screens.json"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly) || file.write(kScreens) < 0) return 1;
    file.close();
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (platform.isEmpty() || platform == "offscreen")
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.toLocal8Bit());
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestChartLayout test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_chart_layout.moc"
