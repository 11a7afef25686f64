// The chart's first paint after a press of 「📊 統計を見る」, over logs of 30,
// 365 and 3,650 study days, against the chart module's load alone. Each
// figure is taken in a fresh process (offscreen, on a 1366 x 768 screen at
// 96 dots per inch, so the chart has its 10 x 5 inch size), medians of
// several.

#include "bench_table.h"
#include "measure.h"

#include "chart/chart_module.h"
#include "core/files/file_io.h"
#include "core/json/json.h"
#include "core/lists/word_record.h"
#include "core/process/modules.h"
#include "core/store/data_manager.h"
#include "core/store/results_log.h"
#include "log_generator.h"
#include "ui/quiz_app.h"
#include "ui/quiz_window.h"
#include "ui/stats.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGraphicsView>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <vector>

namespace kelvarin::bench {
namespace {

double ms_between(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// Notes the moment a chart window's first paint is over: at its view's
// first paint event it asks for a call once the event loop is back, which
// is after the paint and its flush.
class FirstChartPaint : public QObject {
public:
    std::optional<Clock::time_point> painted;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (asked_ || event->type() != QEvent::Paint) return false;
        // The chart window's viewport (the bench does not link Qt Charts, so
        // the module's load is measured whole: the window by its name).
        auto* widget = qobject_cast<QWidget*>(watched);
        auto* view = widget ? qobject_cast<QGraphicsView*>(widget->parentWidget()) : nullptr;
        if (!view || view->viewport() != widget || view->objectName() != QLatin1String("daily_chart")) return false;
        asked_ = true;
        QMetaObject::invokeMethod(this, [this] { painted = Clock::now(); }, Qt::QueuedConnection);
        return false;
    }

private:
    bool asked_ = false;
};

// A quiz window on the screen, as in the program, with the log's start-up
// scan done.
QuizApp* open_painted_quiz() {
    WordList words{json::parse(R"({"word": "apply", "meaning": "申し込む", "derivatives": [], "example": ""})")};
    auto* quiz = new QuizApp(new QuizWindow, std::move(words));
    QElapsedTimer shown;
    shown.start();
    while (shown.elapsed() < 300) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    results_log().state();
    return quiz;
}

// One press of the chart button, timed to the end of the chart's first paint.
double press_to_first_paint(QuizApp* quiz) {
    FirstChartPaint watcher;
    qApp->installEventFilter(&watcher);
    auto* button = quiz->root()->findChild<QPushButton*>(QStringLiteral("stats_btn"));
    const Clock::time_point pressed = Clock::now();
    button->click();
    const auto chart_open = [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("chart_window") && w->isVisible()) return true;
        return false;
    };
    while (chart_open() && !watcher.painted && ms_between(pressed, Clock::now()) < 120'000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    qApp->removeEventFilter(&watcher);
    const double ms = watcher.painted ? ms_between(pressed, *watcher.painted) : -1;
    close_chart_windows();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    return ms;
}

// A screen for the children: 1366 x 768 at 96 dots per inch.
QString write_screen_config(const QString& dir) {
    const QString path = QDir(dir).filePath(QStringLiteral("screens.json"));
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(R"({"screens": [{"name": "bench", "x": 0, "y": 0, "width": 1366, "height": 768, "logicalDpi": 96}]})");
    return path;
}

// The figures a child prints, or none.
std::vector<double> run_child(const QStringList& args, const QString& dir, const QProcessEnvironment& env) {
    QProcess child;
    child.setProcessEnvironment(env);
    child.setWorkingDirectory(dir);
    child.start(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath(), args);
    if (!child.waitForFinished(300'000) || child.exitCode() != 0) return {};
    std::vector<double> out;
    for (const QByteArray& word : child.readAllStandardOutput().trimmed().split(' ')) {
        bool ok = false;
        const double v = word.toDouble(&ok);
        if (ok) out.push_back(v);
    }
    return out;
}

}  // namespace

int chart_presses() {
    QuizApp* quiz = open_painted_quiz();
    const double first = press_to_first_paint(quiz);   // the chart module loaded by it
    const double second = press_to_first_paint(quiz);  // the module already in
    std::printf("%f %f\n", first, second);
    std::fflush(stdout);
    std::_Exit(first < 0 || second < 0 ? 1 : 0);
}

int chart_module_load() {
    open_painted_quiz();
    Module module(QStringLiteral("kelvarin_chart"));
    const Clock::time_point start = Clock::now();
    module.resolve(CHART_MODULE_ENTRY);
    std::printf("%f\n", ms_between(start, Clock::now()));
    std::fflush(stdout);
    std::_Exit(0);
}

int print_chart_table() {
    QTemporaryDir root(QDir::currentPath() + "/bench-chart-XXXXXX");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen:configfile=" + write_screen_config(root.path()));
    env.insert("SDL_AUDIODRIVER", "dummy");

    const std::vector<int> day_counts{30, 365, 3650};
    std::vector<QString> dirs;
    std::vector<double> log_mb;
    for (int days : day_counts) {
        const QString dir = QDir(root.path()).filePath(QString::number(days));
        QDir(dir).mkpath(QString::fromStdString(DATA_FOLDER));
        const std::string text = make_days_log_text(days);
        write_file_atomically(QDir(dir).filePath(QString::fromStdString(RESULTS_FILE)).toStdString(), text);
        dirs.push_back(dir);
        log_mb.push_back(static_cast<double>(text.size()) / (1 << 20));
    }
    const QString empty = QDir(root.path()).filePath(QStringLiteral("none"));
    QDir().mkpath(empty);

    constexpr int kRuns = 11;
    std::vector<std::vector<double>> first(day_counts.size()), second(day_counts.size());
    std::vector<double> load;
    for (int r = 0; r < kRuns; ++r) {  // alternating, so drift on a shared machine touches all alike
        for (std::size_t i = 0; i < day_counts.size(); ++i) {
            const std::vector<double> f = run_child({QStringLiteral("--chart-presses")}, dirs[i], env);
            if (f.size() == 2) {
                first[i].push_back(f[0]);
                second[i].push_back(f[1]);
            }
        }
        if (const std::vector<double> f = run_child({QStringLiteral("--chart-module-load")}, empty, env); f.size() == 1)
            load.push_back(f[0]);
        std::fprintf(stderr, "run %d of %d\n", r + 1, kRuns);
    }

    const double floor = median(load);
    std::printf("| days in the log | log (MB) | first press to the chart's first paint (ms) | / module load | second press to first paint (ms) | runs |\n");
    std::printf("|---:|---:|---:|---:|---:|---:|\n");
    for (std::size_t i = 0; i < day_counts.size(); ++i)
        std::printf("| %d | %.1f | %.1f | %.1f | %.1f | %zu |\n", day_counts[i], log_mb[i], median(first[i]),
                    median(first[i]) / floor, median(second[i]), first[i].size());
    std::printf("| bare chart module load (dlopen and entry point, after the quiz window's first paint) | | %.1f | 1.0 | | %zu |\n",
                floor, load.size());
    return 0;
}

}  // namespace kelvarin::bench
