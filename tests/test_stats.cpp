// The daily tally, the rate rounding and the chart window.

#include "colors/x11_colors.h"
#include "core/files/file_io.h"
#include "core/history/daily_stats.h"
#include "core/history/tally_reader.h"
#include "core/process/reminder_entry.h"
#include "core/process/process_log.h"
#include "core/store/data_manager.h"
#include "core/store/log_entry.h"
#include "quiz_test_support.h"
#include "dialog_recorder.h"
#include "log_files.h"
#include "test_support.h"
#include "ui/review_app.h"
#include "ui/stats.h"

#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChartView>
#include <QLegend>
#include <QLineSeries>
#include <QCheckBox>
#include <QLabel>
#include <QTemporaryDir>
#include <QPushButton>
#include <QTabBar>
#include <QValueAxis>
#include <QTest>

using namespace kelvarin;
using namespace kelvarin::testing;

namespace {

// The daily chart of each chart window on the screen.
QList<QChartView*> chart_windows_open() {
    // The window itself is tested for visibility, not the chart view inside it, so a window turned
    // to its memory page still counts, with its daily chart in the list though hidden.
    QList<QChartView*> out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("chart_window") && w->isVisible())
            if (auto* v = w->findChild<QChartView*>(QStringLiteral("daily_chart"))) out << v;
    return out;
}

// A log with one entry per (timestamp, correct) pair.
QByteArray log_of(const QList<QPair<QString, bool>>& answers) {
    // The time stamps go into the JSON unescaped, so a quote or backslash in one would break the
    // log. An empty list gives "[]", a valid log without answers.
    QStringList entries;
    for (const auto& [stamp, correct] : answers)
        entries << QStringLiteral(R"({"word_data": {"word": "w"}, "correct": %1, "timestamp": "%2"})")
                       .arg(correct ? "true" : "false", stamp);
    return ("[" + entries.join(",\n") + "]").toUtf8();
}

template <class Axis>
Axis* axis_at(QChart* chart, Qt::Alignment where) {
    // Gives the first axis on that side, or null when there is none or it is of another type than
    // Axis; callers check for null before using it.
    for (QAbstractAxis* a : chart->axes())
        if (a->alignment() == where) return qobject_cast<Axis*>(a);
    return nullptr;
}

// The tick labels drawn beside a vertical axis of the chart in `view`, from
// the bottom up: the text items left of the plot area for the left axis,
// right of it for the right axis, the axis title aside.
QStringList drawn_tick_labels(QChartView* view, const QValueAxis* axis) {
    // The plot area is in chart coordinates and the text boxes below are in scene coordinates, so
    // comparing them relies on the chart sitting unscaled at the scene's origin.
    const QRectF plot = view->chart()->plotArea();
    QList<QPair<double, QString>> found;
    for (QGraphicsItem* item : view->scene()->items()) {
        auto* text = qgraphicsitem_cast<QGraphicsTextItem*>(item);
        if (!text || !text->isVisible() || text->toPlainText() == axis->titleText()) continue;
        const QRectF box = text->sceneBoundingRect();
        // One pixel of overlap is allowed, so a label that just touches the plot's edge still
        // counts as beside it.
        const bool beside = axis->alignment() == Qt::AlignLeft ? box.right() <= plot.left() + 1
                                                               : box.left() >= plot.right() - 1;
        // Labels at the end ticks stick out past the plot, so one label height of slack is given
        // above and below. With the plot's top at 50 and a label 16 high centred on it, the bottom
        // is at 58, well past the limit of 34.
        if (beside && box.bottom() > plot.top() - box.height() && box.top() < plot.bottom() + box.height())
            found.append({-box.center().y(), text->toPlainText()});
    }
    // Scene y grows downwards. The centres were stored negated, so ascending order runs from the
    // lowest label to the highest and matches the order of tick_values().
    std::sort(found.begin(), found.end());
    QStringList labels;
    for (const auto& [y, label] : found) labels << label;
    return labels;
}

// The values at the ticks of a value axis, from the bottom up.
QList<double> tick_values(const QValueAxis* axis) {
    QList<double> values;
    if (axis->tickType() == QValueAxis::TicksFixed) {
        // Fixed ticks divide the range evenly, both ends included: 0 to 6 with 4 ticks gives 0, 2,
        // 4 and 6.
        for (int i = 0; i < axis->tickCount(); ++i)
            values << axis->min() + i * (axis->max() - axis->min()) / (axis->tickCount() - 1);
    } else {
        const double step = axis->tickInterval();
        // Dynamic ticks sit at whole steps from the anchor, so the first is the lowest such point
        // not below the minimum. With anchor 0, step 20 and minimum 45, ceil(2.25) is 3 and the
        // first tick is 60.
        double v = axis->tickAnchor() + std::ceil((axis->min() - axis->tickAnchor()) / step) * step;
        // Repeated adding gathers rounding error: three steps of 0.1 come to slightly more than
        // 0.3. The slack of a billionth of a step keeps a last tick that lies on the maximum.
        for (; v <= axis->max() + step * 1e-9; v += step) values << v;
    }
    return values;
}

// One day per entry of `totals`, a third of its answers right.
std::vector<DayStats> days_of(const QList<long long>& totals) {
    std::vector<DayStats> days;
    // The dates count up from 2026-12-01, so more than 31 totals would run past the month. The
    // third is an integer division: 1 or 2 answers give none right, 7 give 2 and 1000 give 333.
    for (int i = 0; i < totals.size(); ++i)
        days.push_back({QStringLiteral("2026-12-%1").arg(i + 1, 2, 10, QChar('0')).toStdString(), totals[i], totals[i] / 3});
    return days;
}

}  // namespace

// Checks the statistics from the inside out: the rate formula, the tally read from a log file, the
// reader fed by hand, then the chart window and its memory page as a user opens them. A slot
// ending in _data fills the table for the test of the same name, which runs once per row and
// fetches its columns by name.
class TestStats : public QObject {
    Q_OBJECT
private slots:
    // Runs once, before the first test. The font family is chosen here because the charts and the
    // title font check in chartShowsThreeDays() both depend on it.
    void initTestCase() {
        install_process_log();
        choose_chart_font_family();
    }
    // Runs after each test and each data row, also when a check failed and left the test early.
    // Chart windows are counted over the whole application, so one left open would upset the
    // counts of the next test.
    void cleanup() {
        close_chart_windows();
        close_all_windows();
    }

    void rateRounding_data();
    void rateRounding();
    void tally_data();
    void tally();
    void tallyReaderNamesTheFirstProblem_data();
    void tallyReaderNamesTheFirstProblem();
    void unusableLogsGiveNoTally_data();
    void unusableLogsGiveNoTally();
    void noLogShowsTheDialogAndNoChart();
    void chartShowsThreeDays();
    void emptyLogGivesAnEmptyChart();
    void unusableLogIsReportedAndLeftAlone();
    void chartsCloseWithTheProgram();
    void tickLabelsShowTheirValues_data();
    void tickLabelsShowTheirValues();
    void memoryPageShowsTheFigures_data();
    void memoryPageShowsTheFigures();
};

void TestStats::rateRounding_data() {
    QTest::addColumn<int>("correct");
    QTest::addColumn<int>("total");
    QTest::addColumn<double>("rate");
    // Sixteenths are exact in binary, so these percentages are true ties and go to the even last
    // digit: 6.25 becomes 6.2 and 43.75 becomes 43.8.
    QTest::newRow("1/16: tie to even") << 1 << 16 << 6.2;
    QTest::newRow("5/16") << 5 << 16 << 31.2;
    QTest::newRow("7/16") << 7 << 16 << 43.8;
    QTest::newRow("3/16") << 3 << 16 << 18.8;
    // On paper 23/80 is 28.75 and 49/80 is 61.25, but neither quotient is exact in binary. The
    // expected values follow the computed number, not the tie: to even they would be 28.8 and
    // 61.2.
    QTest::newRow("23/80: just below the tie") << 23 << 80 << 28.7;
    QTest::newRow("49/80: just above the tie") << 49 << 80 << 61.3;
    QTest::newRow("49/400") << 49 << 400 << 12.2;
    QTest::newRow("all wrong") << 0 << 7 << 0.0;
    QTest::newRow("all right") << 7 << 7 << 100.0;
    QTest::newRow("two thirds") << 2 << 3 << 66.7;
}

void TestStats::rateRounding() {
    QFETCH(int, correct);
    QFETCH(int, total);
    QFETCH(double, rate);
    // QCOMPARE allows doubles a relative difference of about one in 10^12, far finer than the
    // tenth being rounded to, so an unrounded 6.25 does not pass for 6.2.
    QCOMPARE(correct_rate(correct, total), rate);
}

void TestStats::tally_data() {
    QTest::addColumn<QByteArray>("log");
    QTest::addColumn<QStringList>("days");  // "date total correct"
    QTest::newRow("empty array") << QByteArray("[]") << QStringList{};
    QTest::newRow("one day") << log_of({{"2026-12-01T08:00:00", true}, {"2026-12-01T09:00:00.5", false}})
                             << QStringList{"2026-12-01 2 1"};
    // Days without answers are not filled in with zeros: 2 December has no line of its own.
    QTest::newRow("a gap between days stays out") << log_of({{"2026-12-01T08:00:00", true}, {"2026-12-03T08:00:00", true}})
                                                  << QStringList{"2026-12-01 1 1", "2026-12-03 1 1"};
    // The log's order does not matter: the two answers of 9 December are apart in the file and
    // still end up in one day, after 30 November.
    QTest::newRow("days sorted") << log_of({{"2026-12-09T08:00:00", false}, {"2026-11-30T23:59:59", true}, {"2026-12-09T10:00:00", true}})
                                 << QStringList{"2026-11-30 1 1", "2026-12-09 2 1"};
    // A time stamp shorter than ten characters is taken whole as the day.
    QTest::newRow("short time stamp") << log_of({{"2026-1", true}}) << QStringList{"2026-1 1 1"};
    // These characters take three bytes each in UTF-8, so the ten kept ones are 30 bytes. A cut
    // after ten bytes would end inside the fourth character.
    QTest::newRow("first ten characters, not bytes") << log_of({{"２０２６年１２月１５日です", true}})
                                                     << QStringList{"２０２６年１２月１５ 1 1"};
    // Values other than true and false count by truthiness: 1 and "yes" are right, null and 0 are
    // wrong, so 2 of 4. A null verdict is still a verdict; a missing one makes the log unusable.
    QTest::newRow("hand-written truth values")
        << QByteArray(R"([{"timestamp": "2026-12-01T1", "correct": 1}, {"timestamp": "2026-12-01T2", "correct": null},
                         {"timestamp": "2026-12-01T3", "correct": "yes"}, {"timestamp": "2026-12-01T4", "correct": 0}])")
        << QStringList{"2026-12-01 4 2"};
    // The first time stamp, a number, would make the log unusable if it counted. The reverse
    // order, with the number last, is among the unusable logs below.
    QTest::newRow("a key read twice counts with its last value")
        << QByteArray(R"([{"timestamp": 1, "timestamp": "2026-12-02T08:00:00", "correct": false, "correct": true}])")
        << QStringList{"2026-12-02 1 1"};
}

void TestStats::tally() {
    QFETCH(QByteArray, log);
    QFETCH(QStringList, days);
    // The log is written under its relative name, so the working folder has to be set up first.
    ScopedWorkDir dir;
    write_bytes(kResultsFile, log);
    QCOMPARE(day_lines(daily_stats()), days);
}

void TestStats::tallyReaderNamesTheFirstProblem_data() {
    QTest::addColumn<QByteArray>("entries");
    QTest::addColumn<QString>("problem");   // empty for none
    QTest::addColumn<QStringList>("days");  // "date total correct", when there is no problem
    QTest::newRow("all usable") << QByteArray(R"([{"timestamp": "2026-12-01T1", "correct": true}, {"timestamp": "2026-12-01T2", "correct": 0}])")
                                << QString() << QStringList{"2026-12-01 2 1"};
    // One usable entry before the bad one does not save the log. The empty day list in this and
    // the other problem rows is a filler that is not compared.
    QTest::newRow("not an object") << QByteArray(R"([{"timestamp": "2026-12-01", "correct": true}, 3])")
                                   << QStringLiteral("解答の記録ではない項目があります") << QStringList{};
    QTest::newRow("no time stamp") << QByteArray(R"([{"correct": true}])") << QStringLiteral("時刻のない記録があります")
                                   << QStringList{};
    QTest::newRow("time stamp not text") << QByteArray(R"([{"timestamp": null, "correct": true}])")
                                         << QStringLiteral("時刻が文字列ではない記録があります") << QStringList{};
    QTest::newRow("no verdict") << QByteArray(R"([{"timestamp": "2026-12-01"}])") << QStringLiteral("正誤のない記録があります")
                                << QStringList{};
    // All three entries are faulty, each in its own way, so the message shows which one was
    // reported: the missing verdict of the first, not a later fault.
    QTest::newRow("the first problem is the one named")
        << QByteArray(R"([{"timestamp": "2026-12-01"}, "x", {"correct": true}])") << QStringLiteral("正誤のない記録があります")
        << QStringList{};
}

void TestStats::tallyReaderNamesTheFirstProblem() {
    QFETCH(QByteArray, entries);
    QFETCH(QString, problem);
    QFETCH(QStringList, days);
    // Answers as the results log hands them over, without a log.
    const json::Value tree = json::parse(entries.toStdString());
    DailyTallyReader reader;
    // The calls follow a fixed order: start over, add the answers in log order, say that the end
    // is reached, and then ask for the problem or the tally.
    reader.start_over();
    for (const json::Value& e : tree.items()) reader.add(Answer{facts_of(e), {}});
    reader.caught_up();
    // No problem is turned into an empty string, which is how the rows write it.
    QCOMPARE(QString::fromStdString(reader.problem().value_or("")), problem);
    if (problem.isEmpty()) QCOMPARE(day_lines(reader.tally().days()), days);
    // Started over, it forgets both the problem and the days.
    reader.start_over();
    QVERIFY(!reader.problem());
    QVERIFY(reader.tally().days().empty());
}

void TestStats::unusableLogsGiveNoTally_data() {
    QTest::addColumn<QByteArray>("log");
    // Each row must make daily_stats() throw instead of returning a partial tally.
    QTest::newRow("not json") << QByteArray("[{");
    QTest::newRow("not an array") << QByteArray(R"({"timestamp": "2026-12-01", "correct": true})");
    QTest::newRow("entry not an object") << QByteArray(R"([["2026-12-01", true]])");
    QTest::newRow("no time stamp") << QByteArray(R"([{"correct": true}])");
    QTest::newRow("time stamp not text") << QByteArray(R"([{"timestamp": 20261201, "correct": true}])");
    // The last value of a repeated key counts, so the good time stamp before it does not help.
    QTest::newRow("last time stamp not text") << QByteArray(R"([{"timestamp": "2026-12-01", "timestamp": 1, "correct": true}])");
    QTest::newRow("no verdict") << QByteArray(R"([{"timestamp": "2026-12-01T08:00:00"}])");
    // The array after the mark would be a valid empty log; the three bytes in front are enough to
    // refuse it.
    QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF[]");
    // Faults inside values the tally does not read still make the log unusable.
    QTest::newRow("bad literal elsewhere") << QByteArray(R"([{"timestamp": "2026-01-01", "correct": true, "x": tru}])");
    QTest::newRow("leading zero elsewhere") << QByteArray(R"([{"timestamp": "2026-01-01", "correct": true, "n": 01}])");
    QTest::newRow("broken object elsewhere") << QByteArray(R"([{"timestamp": "2026-01-01", "correct": true, "word_data": {"a" 1}}])");
}

void TestStats::unusableLogsGiveNoTally() {
    QFETCH(QByteArray, log);
    ScopedWorkDir dir;
    write_bytes(kResultsFile, log);
    // Passes just for a FileError or a type derived from it; another exception, or a normal
    // return, fails the row.
    QVERIFY_THROWS_EXCEPTION(FileError, daily_stats());
}

void TestStats::noLogShowsTheDialogAndNoChart() {
    // No results file is written here. A missing log brings up an information dialog, while a log
    // holding "[]" opens an empty chart, as emptyLogGivesAnEmptyChart() checks.
    ScopedWorkDir dir;
    ScopedDialogs dialogs;
    QuizApp* quiz = open_quiz(make_words(3));
    button_of(quiz, "stats_btn")->click();
    QCOMPARE(only_dialog(*dialogs), (RecordedDialog{QStringLiteral("info"), QStringLiteral("統計"),
                                                    QStringLiteral("まだ記録がありません。")}));
    QVERIFY(chart_windows_open().isEmpty());
}

void TestStats::chartShowsThreeDays() {
    ScopedWorkDir dir;
    ScopedDialogs dialogs;
    // Three days with 2, 1 and 5 answers, of which 1, 1 and 3 are right: rates of 50, 100 and 60
    // percent. The days between 2 and 5 December have no entries.
    write_bytes(kResultsFile, log_of({{"2026-12-01T08:00:00", true},
                                  {"2026-12-01T08:01:00", false},
                                  {"2026-12-02T08:00:00", true},
                                  {"2026-12-05T08:00:00", false},
                                  {"2026-12-05T08:00:01", false},
                                  {"2026-12-05T08:00:02", true},
                                  {"2026-12-05T08:00:03", true},
                                  {"2026-12-05T08:00:04", true}}));
    QuizApp* quiz = open_quiz(make_words(3));
    button_of(quiz, "stats_btn")->click();
    QVERIFY(dialogs->shown.isEmpty());
    const QList<QChartView*> views = chart_windows_open();
    QCOMPARE(views.size(), 1);
    QChart* chart = views[0]->chart();
    QCOMPARE(chart->title(), QStringLiteral("日別の解答数と正解率"));
    QVERIFY(!chart->legend()->isVisible());
    QCOMPARE(chart->titleFont().family(), chart_font_family());

    QBarSeries* bars = nullptr;
    QLineSeries* line = nullptr;
    // The series are told apart by type, so the test does not depend on the order in which they
    // were added to the chart.
    for (QAbstractSeries* s : chart->series()) {
        if (auto* b = qobject_cast<QBarSeries*>(s)) bars = b;
        if (auto* l = qobject_cast<QLineSeries*>(s)) line = l;
    }
    QVERIFY(bars && line);
    QCOMPARE(bars->barSets().size(), 1);
    QBarSet* counts = bars->barSets()[0];
    QCOMPARE(counts->count(), 3);
    QCOMPARE((QList<double>{counts->at(0), counts->at(1), counts->at(2)}), (QList<double>{2, 1, 5}));
    QCOMPARE(counts->color(), x11_color("skyblue"));
    QVERIFY(!bars->isLabelsVisible());
    // x is the day's place in the list, not its date: 5 December sits at 2, right beside 2
    // December at 1, and lines up with the third bar.
    QCOMPARE(line->points(), (QList<QPointF>{{0, 50.0}, {1, 100.0}, {2, 60.0}}));
    QCOMPARE(line->color(), x11_color("orange"));
    QVERIFY(line->pointsVisible());

    auto* dates = axis_at<QCategoryAxis>(chart, Qt::AlignBottom);
    auto* count_axis = axis_at<QValueAxis>(chart, Qt::AlignLeft);
    auto* rate_axis = axis_at<QValueAxis>(chart, Qt::AlignRight);
    QVERIFY(dates && count_axis && rate_axis);
    QCOMPARE(dates->categoriesLabels(), (QStringList{"2026-12-01", "2026-12-02", "2026-12-05"}));
    QCOMPARE(dates->titleText(), QStringLiteral("日付"));
    QCOMPARE(dates->labelsAngle(), -45);
    QCOMPARE(count_axis->titleText(), QStringLiteral("解答数"));
    QCOMPARE(count_axis->titleBrush().color(), x11_color("skyblue"));
    QCOMPARE(count_axis->labelsBrush().color(), x11_color("skyblue"));
    QCOMPARE(rate_axis->titleText(), QStringLiteral("正解率（％）"));
    QCOMPARE(rate_axis->titleBrush().color(), x11_color("orange"));
    QCOMPARE(rate_axis->labelsBrush().color(), x11_color("orange"));
    for (QAbstractAxis* a : chart->axes()) QVERIFY(!a->isGridLineVisible());
    // Each value axis fits its own data, the rates not pinned to 0..100.
    QCOMPARE(count_axis->min(), 0.0);
    // The largest count is 5, so the axis must hold it without leaving more than half the height
    // empty.
    QVERIFY(count_axis->max() >= 5 && count_axis->max() < 10);
    // The lowest rate is 50, so the axis has to start somewhere above 0 and no higher than 50.
    QVERIFY(rate_axis->min() > 0 && rate_axis->min() <= 50);
    QVERIFY(rate_axis->max() >= 100);
    // Bars and line must hang on their own axes; on the rate axis, a bar of 5 answers would hardly
    // be seen beside rates up to 100.
    QVERIFY(bars->attachedAxes().contains(count_axis) && line->attachedAxes().contains(rate_axis));

    // A further press is a further window, read afresh.
    save_result(make_words(1)[0], true);
    button_of(quiz, "stats_btn")->click();
    // The first window stays open beside the new one, hence two.
    QCOMPARE(chart_windows_open().size(), 2);
}

void TestStats::emptyLogGivesAnEmptyChart() {
    ScopedWorkDir dir;
    ScopedDialogs dialogs;
    write_bytes(kResultsFile, "[]");
    // Called directly, without a quiz or a button press, so the chart does not need a quiz window.
    show_daily_stats();
    const QList<QChartView*> views = chart_windows_open();
    QCOMPARE(views.size(), 1);
    QChart* chart = views[0]->chart();
    QCOMPARE(chart->title(), QStringLiteral("日別の解答数と正解率"));
    // The date, count and rate axes are there even without data to fit them to.
    QCOMPARE(chart->axes().size(), 3);
    for (QAbstractSeries* s : chart->series()) {
        if (auto* b = qobject_cast<QBarSeries*>(s)) QCOMPARE(b->barSets()[0]->count(), 0);
        if (auto* l = qobject_cast<QLineSeries*>(s)) QCOMPARE(l->count(), 0);
    }
}

void TestStats::unusableLogIsReportedAndLeftAlone() {
    ScopedWorkDir dir;
    ScopedDialogs dialogs;
    // The entry is valid JSON but has no time stamp, which alone makes the log unusable for the
    // tally.
    const QByteArray log = R"([{"word_data": {"word": "a"}, "correct": true}])";
    write_bytes(kResultsFile, log);
    QuizApp* quiz = open_quiz(make_words(3));
    button_of(quiz, "stats_btn")->click();
    QCOMPARE(dialogs->shown.size(), 1);
    QCOMPARE(dialogs->shown[0].kind, QStringLiteral("error"));
    QCOMPARE(dialogs->shown[0].title, QStringLiteral("エラー"));
    // The message has to give the full path of the log, so that the user can find the file.
    QVERIFY(dialogs->shown[0].text.contains(QDir(dir.path()).filePath(kResultsFile)));
    QVERIFY(chart_windows_open().isEmpty());
    // Byte for byte the same: a log that cannot be tallied is neither repaired nor replaced.
    QCOMPARE(read_bytes(kResultsFile), log);
    QCOMPARE(frame_state(*quiz), QStringLiteral("S---"));
}

void TestStats::chartsCloseWithTheProgram() {
    ScopedWorkDir dir;
    ScopedDialogs dialogs;
    const WordList words = make_words(3);
    write_word_list(words);
    // Without a saved answer there would be no log, and the button would show a dialog in place of
    // a chart.
    save_result(words[0], false);
    QuizApp* quiz = open_quiz(load_words());
    button_of(quiz, "stats_btn")->click();
    QCOMPARE(chart_windows_open().size(), 1);
    // The chart stays open through a switch to the review and back.
    button_of(quiz, "review_btn")->click();
    // The quiz on show is looked up again after each switch, as the pointer from open_quiz() may
    // no longer be the current one. Leaving the review leads back to the normal quiz and does not
    // end the program.
    button_of(current_quiz<ReviewApp>(), "exit_btn")->click();
    QCOMPARE(chart_windows_open().size(), 1);
    // Quitting the normal quiz closes it.
    button_of(current_quiz<QuizApp>(), "exit_btn")->click();
    QVERIFY(chart_windows_open().isEmpty());
}

void TestStats::memoryPageShowsTheFigures_data() {
    QTest::addColumn<bool>("due");
    QTest::newRow("a word due: the button opens today's review") << true;
    QTest::newRow("nothing due: the button is off") << false;
}

void TestStats::memoryPageShowsTheFigures() {
    QFETCH(bool, due);
    ScopedWorkDir dir;
    ScopedDialogs dialogs;
    const WordList words = make_words(5);
    write_word_list(words);
    // w1 wrong three days ago (due today, if so); w0 right today.
    LogBuilder log;
    // The older answer goes in first, so the log runs in order of time. Without it w1 counts as
    // never answered, which explains most differences between the two rows.
    if (due) log.answer(words[1], false, stamp_days_ago(3));
    log.answer(words[0], true, stamp_days_ago(0));
    log.write();
    QuizApp* quiz = open_quiz(load_words());
    button_of(quiz, "stats_btn")->click();
    QCOMPARE(chart_windows_open().size(), 1);
    QWidget* window = chart_windows_open().front()->window();
    auto* pages = window->findChild<QTabBar*>(QStringLiteral("chart_pages"));
    QVERIFY(pages);
    // The daily chart first, the memory page beside it, built when chosen.
    QCOMPARE(pages->count(), 2);
    QCOMPARE(pages->tabText(0), QStringLiteral("日別の記録"));
    QCOMPARE(pages->tabText(1), QStringLiteral("記憶"));
    QCOMPARE(pages->currentIndex(), 0);
    // Looked for before the tab is chosen, to show that the page does not exist until then; line
    // order matters here, since choosing the tab builds it.
    QVERIFY(!window->findChild<QWidget*>(QStringLiteral("memory_page")));
    pages->setCurrentIndex(1);
    auto* page = window->findChild<QWidget*>(QStringLiteral("memory_page"));
    QVERIFY(page && page->isVisible());
    QVERIFY(!chart_windows_open().front()->isVisible());  // one page at a time
    // Gives "(none)" for a missing label and for one whose accessible name differs from its text,
    // so either case fails the comparison with a readable message instead of a crash.
    const auto text_of = [&](const char* name) {
        auto* label = page->findChild<QLabel*>(QString::fromLatin1(name));
        // Read out as shown.
        return label && label->accessibleName() == label->text() ? label->text() : QStringLiteral("(none)");
    };
    // w0 right today: recall 1; w1 wrong three days ago: (1 + 19/81 × 3 / 0.40255)^-0.5 = 0.55.
    QCOMPARE(text_of("recalled_today"),
             due ? QStringLiteral("今日思い出せる単語: 約 2 語（そのうち思い出せる見込みが 90 % 以上: 1 語）")
                 : QStringLiteral("今日思い出せる単語: 約 1 語（そのうち思い出せる見込みが 90 % 以上: 1 語）"));
    // Of the five words, two have an answer if w1 was asked and one if not, which leaves 3 or 4.
    QCOMPARE(text_of("never_answered"), due ? QStringLiteral("まだ答えていない単語: 3 語（5 語中）")
                                            : QStringLiteral("まだ答えていない単語: 4 語（5 語中）"));
    QCOMPARE(text_of("vocabulary_estimate"),
             QStringLiteral("答えた単語が 100 語になると推定します（いま %1 語）").arg(due ? 2 : 1));
    QCOMPARE(text_of("due_today"), due ? QStringLiteral("1 語") : QStringLiteral("0 語"));
    // Today, and (if due) three days ago: a run of one.
    QCOMPARE(text_of("study_streak"), QStringLiteral("1 日連続（最長 1 日）"));
    QCOMPARE(text_of("answers_today"), QStringLiteral("今日の解答: 1 問"));
    // The three states share out all five words: 3 + 2 + 0 with a word due, 4 + 1 + 0 without.
    QCOMPARE(text_of("state_never"), due ? QStringLiteral("未学習 3 語") : QStringLiteral("未学習 4 語"));
    QCOMPARE(text_of("state_learning"), due ? QStringLiteral("学習中 2 語") : QStringLiteral("学習中 1 語"));
    QCOMPARE(text_of("state_learnt"), QStringLiteral("定着（21 日以上） 0 語"));
    // The bars say in words what they draw.
    auto* ahead = page->findChild<QWidget*>(QStringLiteral("due_ahead_bars"));
    QVERIFY(ahead);
    // w0, answered right today, comes back in three days in both rows. Month and day are written
    // without leading zeros.
    const QDate in_three = QDate::currentDate().addDays(3);
    QVERIFY2(ahead->accessibleName().contains(QStringLiteral("%1月%2日 1 語").arg(in_three.month()).arg(in_three.day())),
             qPrintable(ahead->accessibleName()));
    // The reminder at login: off, then on (its autostart entry written for
    // this folder), then off again.
    QTemporaryDir config;
    const QByteArray old_config = qgetenv("XDG_CONFIG_HOME");
    // Set before the box is first clicked, so that the autostart entry goes into the temporary
    // folder and not into the settings of whoever runs the test.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    auto* remind = page->findChild<QCheckBox*>(QStringLiteral("reminder_check"));
    QVERIFY(remind);
    QCOMPARE(remind->text(), QStringLiteral("ログイン時に今日の復習を知らせる"));
    // Reminders belong to a folder; the current one is the test's working folder, which the page
    // must have used too.
    const std::string here = QDir::currentPath().toStdString();
    QVERIFY(!remind->isChecked());
    remind->click();
    QVERIFY(remind->isChecked());
    QVERIFY(reminder_installed(here));
    // Confirms that the entry really landed under the temporary folder.
    QVERIFY(QFileInfo(QString::fromStdString(reminder_entry_path(here))).path().startsWith(config.path()));
    remind->click();
    QVERIFY(!reminder_installed(here));
    qputenv("XDG_CONFIG_HOME", old_config);
    QVERIFY(dialogs->shown.isEmpty());
    auto* start = page->findChild<QPushButton*>(QStringLiteral("start_todays_review_btn"));
    QVERIFY(start);
    QCOMPARE(start->isEnabled(), due);
    // With nothing due the button is off and there is no review to start, so the rest applies to
    // the first row alone.
    if (!due) return;
    // The start button is used again below, so the chart window has to outlive the switch from the
    // quiz to the review.
    start->click();
    flush_deletes();
    auto* review = current_quiz<ReviewApp>();
    QVERIFY(review);
    QCOMPARE(review->kind(), ReviewKind::Today);
    // A review on show: the button is off, and pressing it changes nothing.
    QVERIFY(!start->isEnabled());
    start->click();
    // The same object as before: the press neither restarted nor replaced the review.
    QCOMPARE(current_quiz<ReviewApp>(), review);
    QVERIFY(dialogs->shown.isEmpty());
}

void TestStats::tickLabelsShowTheirValues_data() {
    // Answers per day, and the right answers of each day where they matter.
    QTest::addColumn<QList<long long>>("totals");
    QTest::addColumn<QList<long long>>("rights");  // empty: a third of each day
    // Without data there is no range to fit, yet both axes must still have at least two labelled
    // ticks.
    QTest::newRow("no answers yet") << QList<long long>{} << QList<long long>{};
    // Small counts tempt an axis into ticks at fractions, which a label in whole numbers would
    // misstate. A third of 1 is 0, so the rate here is 0 too.
    QTest::newRow("busiest day 1: a first chart") << QList<long long>{1} << QList<long long>{};
    QTest::newRow("busiest day 2") << QList<long long>{1, 2} << QList<long long>{};
    QTest::newRow("busiest day 3") << QList<long long>{3, 1} << QList<long long>{};
    QTest::newRow("busiest day 7") << QList<long long>{7, 4, 2} << QList<long long>{};
    QTest::newRow("busiest day 1,000") << QList<long long>{1000, 12, 640} << QList<long long>{};
    QTest::newRow("busiest day 99,999") << QList<long long>{99'999, 1} << QList<long long>{};
    // Rates a tenth of a point apart: 50.0 and 50.1.
    QTest::newRow("rates close together") << QList<long long>{1000, 1000} << QList<long long>{500, 501};
    // All rates are equal here and in the next row, 100 or 0, so the data alone spans no range and
    // the axis must make one around it.
    QTest::newRow("every answer right") << QList<long long>{4, 9} << QList<long long>{4, 9};
    QTest::newRow("every answer wrong") << QList<long long>{4, 9} << QList<long long>{0, 0};
}

void TestStats::tickLabelsShowTheirValues() {
    QFETCH(QList<long long>, totals);
    QFETCH(QList<long long>, rights);
    std::vector<DayStats> days = days_of(totals);
    // Where given, rights has one entry per total and replaces the thirds; where empty, the loop
    // does nothing.
    for (int i = 0; i < rights.size(); ++i) days[static_cast<std::size_t>(i)].correct = rights[i];
    QWidget* window = open_chart_window(days);
    auto* view = window ? window->findChild<QChartView*>(QStringLiteral("daily_chart")) : nullptr;
    QVERIFY(view);
    // The labels are read from the drawn scene, so the window must really be on the screen first.
    QVERIFY(QTest::qWaitForWindowExposed(window));
    for (const Qt::Alignment side : {Qt::AlignLeft, Qt::AlignRight}) {
        const auto* axis = axis_at<QValueAxis>(view->chart(), side);
        QVERIFY(axis);
        const QList<double> values = tick_values(axis);
        // Guards the loop below, which would pass without checking anything if an axis had no
        // ticks.
        QVERIFY(values.size() >= 2);
        // The layout may settle a few events later, so the count is retried for a while. Equal
        // numbers also make it valid to pair labels and values by index.
        QTRY_COMPARE(drawn_tick_labels(view, axis).size(), values.size());
        const QStringList labels = drawn_tick_labels(view, axis);
        for (qsizetype i = 0; i < values.size(); ++i) {
            bool number = false;
            // Reads the label by the C locale without group separators, so "1,000" or a label cut
            // short with dots fails as not a number.
            const double shown = labels[i].toDouble(&number);
            // The tolerance is relative above 1 and absolute below. A tick at 33.333 labelled
            // "33.3" is off by 0.033 and fails: a label may not round its value away.
            QVERIFY2(number && std::abs(shown - values[i]) <= 1e-9 * std::max(1.0, std::abs(values[i])),
                     qPrintable(QStringLiteral("%1 axis: the tick at %2 reads \"%3\" (all: %4)")
                                    .arg(side == Qt::AlignLeft ? "count" : "rate")
                                    .arg(values[i])
                                    .arg(labels[i], labels.join(' '))));
        }
    }
    // The count axis reaches past the busiest day, in whole numbers.
    const auto* counts = axis_at<QValueAxis>(view->chart(), Qt::AlignLeft);
    // max_element() on an empty list gives its end, which must not be read, so no days count as 0.
    const long long most = totals.isEmpty() ? 0 : *std::max_element(totals.begin(), totals.end());
    // Strictly above, so the highest bar never touches the top, and with no answers the axis still
    // reaches past 0.
    QVERIFY(counts->max() > static_cast<double>(most));
    QCOMPARE(counts->min(), 0.0);
}

// Supplies main() with a QApplication, which the widgets need. The moc file is included after it
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestStats)
#include "test_stats.moc"
