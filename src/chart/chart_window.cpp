// The chart window itself, in a module of its own (with Qt Charts): bars of
// answers per day, the day's correct rate as a line on its own axis.

#include "chart/chart_layout.h"
#include "chart/chart_module.h"
#include "chart/memory_page.h"
#include "colors/x11_colors.h"

#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QGraphicsLayout>
#include <QGraphicsPathItem>
#include <QPainterPath>
#include <QLineSeries>
#include <QPointer>
#include <QTabBar>
#include <QStackedLayout>
#include <QValueAxis>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <memory>

namespace kelvarin::chart {
namespace {

QList<QPointer<QWidget>>& chart_windows() {
    static QList<QPointer<QWidget>> windows;
    return windows;
}

// The family of every chart's text, chosen by the program at start-up.
QString& family() {
    static QString chosen;
    return chosen;
}

QFont chart_font(int point_size) {
    QFont font(family());
    font.setPointSize(point_size);
    return font;
}

// A value axis in one colour: its title and its tick labels.
QValueAxis* value_axis(const QString& title, const QString& colour_name) {
    auto* axis = new QValueAxis;
    const QColor colour = x11_color(colour_name);
    axis->setTitleText(title);
    axis->setTitleBrush(colour);
    axis->setTitleFont(chart_font(10));
    axis->setLabelsBrush(colour);
    axis->setLabelsFont(chart_font(9));
    axis->setGridLineVisible(false);
    axis->setMinorGridLineVisible(false);
    return axis;
}

// The rate axis: the range of its data with a little room around it, at
// round ticks. The room is at least half a point, so the ticks are at least
// 0.1 apart and each one-decimal label shows its tick's value exactly.
void fit(QValueAxis* axis, double low, double high) {
    if (low > high) low = high = 0;  // no data: a short axis from 0
    const double span = high - low;
    const double pad = span > 0 ? std::max(span * 0.05, 0.5) : std::max(1.0, std::abs(high) * 0.05);
    axis->setRange(low == 0 ? 0 : low - pad, high + pad);
    axis->applyNiceNumbers();
    axis->setLabelFormat(QStringLiteral("%.1f"));
}

// The count axis: from 0 to a little above the busiest day, with ticks at
// whole numbers only (a round step: 1, 2 or 5 times a power of ten, at most
// six steps), so each label is exactly its tick's count.
void fit_counts(QValueAxis* axis, long long most) {
    const double wanted = std::max(1.0, static_cast<double>(most) * 1.05);
    double step = 1;
    for (double scale = 1; std::ceil(wanted / step) > 6; scale *= 10)
        for (const double m : {1.0, 2.0, 5.0})
            if (std::ceil(wanted / (step = m * scale)) <= 6) break;
    const int steps = static_cast<int>(std::ceil(wanted / step));
    axis->setTickType(QValueAxis::TicksFixed);
    axis->setRange(0, steps * step);
    axis->setTickCount(steps + 1);
    axis->setLabelFormat(QStringLiteral("%.0f"));
}

// The date axis has a category for each labelled day, ending at that day's
// place: with the labels on the values, the day's date stands under its bar
// and the axis draws its tick there. The ticks of the other days are one
// path of the same strokes in the axis's pen (a category per day would do
// too, but Qt Charts makes a label, a tick, a grid line and a shade item per
// category, and building thousands of them takes seconds).
inline constexpr int kDayTicksKey = 0;
inline constexpr char kDayTicksName[] = "day_ticks";  // item data under kDayTicksKey, for the tests
inline constexpr qreal kTickLength = 4;               // as Qt Charts draws the axis's own

// Keeps the date labels, the ticks and the rate line's circles fitted to the
// plot: at every change of its width, the step between labelled days and the
// circles' size follow it (see chart_layout.h).
class DayFit {
public:
    DayFit(QChart* chart, QCategoryAxis* axis, QLineSeries* rates, QStringList dates, int distance)
        : axis_(axis), rates_(rates), dates_(std::move(dates)), distance_(distance), ticks_(new QGraphicsPathItem(chart)) {
        ticks_->setData(kDayTicksKey, QString::fromLatin1(kDayTicksName));
        ticks_->setPen(axis->linePen());
        ticks_->setZValue(3);  // with the axes, above the plot's background
        const int count = static_cast<int>(dates_.size());
        axis_->setStartValue(0);
        axis_->setRange(-0.5, std::max(count, 1) - 0.5);
        label(labelled_days(count, count));  // the first and the last day, until the plot's width is known
    }

    // Fits the labels, ticks and circles to `plot`; whether anything that
    // moves the layout changed (the labels, the circles).
    bool fit(const QRectF& plot) {
        const int count = static_cast<int>(dates_.size());
        if (count == 0 || !(plot.width() > 0)) return false;
        const double spacing = plot.width() / count;
        bool changed = false;
        if (const int step = label_step(spacing, distance_, count); step != step_) {
            label(labelled_days(count, step));
            step_ = step;
            changed = true;
        }
        if (const MarkerLook look = rate_markers(spacing); look != look_) {
            if (look.visible) rates_->setMarkerSize(marker_size_for(look.diameter));
            rates_->setPointsVisible(look.visible);
            look_ = look;
            changed = true;
        }
        QPainterPath path;
        for (int day = 0; day < count; ++day) {
            if (labelled_[static_cast<std::size_t>(day)]) continue;  // the axis's own tick
            const qreal x = plot.left() + (day + 0.5) * spacing;
            path.moveTo(x, plot.bottom());
            path.lineTo(x, plot.bottom() + kTickLength);
        }
        ticks_->setPath(path);
        return changed;
    }

private:
    // The axis's categories: one per labelled day.
    void label(const std::vector<bool>& labelled) {
        for (const QString& category : axis_->categoriesLabels()) axis_->remove(category);
        for (int day = 0; day < static_cast<int>(labelled.size()); ++day)
            if (labelled[static_cast<std::size_t>(day)]) axis_->append(dates_[day], day);
        labelled_ = labelled;
    }

    QCategoryAxis* axis_;
    QLineSeries* rates_;
    QStringList dates_;  // as the labels show them (HTML-escaped)
    int distance_;       // whole pixels between labelled days, at least
    QGraphicsPathItem* ticks_;  // the chart's child
    int step_ = 0;
    std::vector<bool> labelled_;
    MarkerLook look_{true, kLargestMarker};
};

}  // namespace

QWidget* open_window(const std::vector<DayStats>& days, const QString& font_family, const ChartPlace& place,
                     const MemoryPage* page) {
    family() = font_family;
    auto* chart = new QChart;
    chart->setTitle(QStringLiteral("日別の解答数と正解率"));
    chart->setTitleFont(chart_font(12));
    chart->legend()->hide();

    QStringList dates;
    auto* counts = new QBarSet(QStringLiteral("解答数"));
    counts->setColor(x11_color(QStringLiteral("skyblue")));
    counts->setPen(Qt::NoPen);  // the gap between bars stays the bars' own
    auto* rates = new QLineSeries;
    rates->setName(QStringLiteral("正解率（％）"));
    rates->setColor(x11_color(QStringLiteral("orange")));
    rates->setPointsVisible(true);
    rates->setMarkerSize(marker_size_for(kLargestMarker));
    long long most = 0;
    double low_rate = 101, high_rate = -1;
    for (std::size_t i = 0; i < days.size(); ++i) {
        dates << QString::fromStdString(days[i].date).toHtmlEscaped();
        *counts << static_cast<double>(days[i].total);
        const double rate = days[i].rate();
        rates->append(static_cast<double>(i), rate);
        most = std::max(most, days[i].total);
        low_rate = std::min(low_rate, rate);
        high_rate = std::max(high_rate, rate);
    }
    auto* bars = new QBarSeries;
    bars->append(counts);
    bars->setBarWidth(kBarShare);
    bars->setLabelsVisible(false);
    chart->addSeries(bars);
    chart->addSeries(rates);

    // The dates (see DayFit): never shortened, the step between labelled
    // days keeps them apart instead.
    const QFont label_font = chart_font(9);
    auto* date_axis = new QCategoryAxis;
    date_axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    date_axis->setTruncateLabels(false);
    date_axis->setTitleText(QStringLiteral("日付"));
    date_axis->setTitleFont(chart_font(10));
    date_axis->setLabelsFont(label_font);
    date_axis->setLabelsAngle(-45);  // rising to the right
    date_axis->setGridLineVisible(false);
    chart->addAxis(date_axis, Qt::AlignBottom);
    auto day_fit = std::make_shared<DayFit>(chart, date_axis, rates, dates, label_distance(label_font));

    QValueAxis* count_axis = value_axis(QStringLiteral("解答数"), QStringLiteral("skyblue"));
    chart->addAxis(count_axis, Qt::AlignLeft);
    QValueAxis* rate_axis = value_axis(QStringLiteral("正解率（％）"), QStringLiteral("orange"));
    chart->addAxis(rate_axis, Qt::AlignRight);

    bars->attachAxis(date_axis);
    bars->attachAxis(count_axis);
    rates->attachAxis(date_axis);
    rates->attachAxis(rate_axis);
    fit_counts(count_axis, most);
    fit(rate_axis, low_rate, high_rate);

    // The window: the daily chart and the memory page, one at a time, by
    // their tabs; the daily chart first.
    auto* window = new QWidget;
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(QStringLiteral("学習の記録 — Kelvarin"));
    window->setObjectName(QStringLiteral("chart_window"));
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* tabs = new QTabBar(window);
    tabs->setObjectName(QStringLiteral("chart_pages"));
    tabs->setDocumentMode(true);
    tabs->setExpanding(false);
    tabs->setFont(chart_font(10));
    layout->addWidget(tabs);
    auto* pages = new QStackedLayout;
    layout->addLayout(pages);
    auto* view = new QChartView(chart);
    view->setRenderHint(QPainter::Antialiasing);
    view->setObjectName(QStringLiteral("daily_chart"));
    view->setAccessibleName(QStringLiteral("日別の解答数と正解率"));
    tabs->addTab(QStringLiteral("日別の記録"));
    tabs->addTab(QStringLiteral("記憶"));
    pages->addWidget(view);
    // Built when first chosen: the daily chart opens as fast as before.
    QObject::connect(tabs, &QTabBar::currentChanged, window, [pages, page_copy = page ? std::optional<MemoryPage>(*page) : std::nullopt,
                                                           font_family](int index) mutable {
        if (index == 1 && pages->count() == 1)
            pages->addWidget(new MemoryPageWidget(page_copy ? &*page_copy : nullptr, font_family));
        pages->setCurrentIndex(index);
    });

    // The chart a 10 x 5 inch figure, under the tabs, beside the quiz
    // window, on its screen.
    const QSize figure(static_cast<int>(10 * place.dots_per_inch), static_cast<int>(5 * place.dots_per_inch));
    const int tab_height = tabs->sizeHint().height();
    const QSize whole = figure + QSize(0, tab_height);
    const QRect geometry = place.available.isValid() ? chart_geometry(place.beside, whole, place.available, place.frame)
                                                     : QRect(QPoint(), whole);
    if (place.available.isValid()) window->setGeometry(geometry);
    else window->resize(whole);

    // Laid out once before the first paint, with the labels and circles
    // fitted to the plot's width; later changes of it (the window resized)
    // refit them.
    chart->resize(geometry.size() - QSize(0, tab_height));
    for (int pass = 0; pass < 4; ++pass) {
        chart->layout()->activate();
        if (!day_fit->fit(chart->plotArea())) break;
    }
    QObject::connect(chart, &QChart::plotAreaChanged, chart,
                     [day_fit](const QRectF& plot) { day_fit->fit(plot); });

    chart_windows().append(window);
    window->show();
    return window;
}

void close_windows() {
    for (const QPointer<QWidget>& w : std::exchange(chart_windows(), {}))
        if (w) w->close();
}

}  // namespace kelvarin::chart

// The module's one exported symbol.
extern "C" Q_DECL_EXPORT const kelvarin::ChartModuleApi* kelvarin_chart_module() {
    static constexpr kelvarin::ChartModuleApi api{&kelvarin::chart::open_window, &kelvarin::chart::close_windows};
    return &api;
}
