// The memory page of the chart window: what its figures cost when the
// window opens, and whether the daily chart's first paint feels them, at
// 100,000 and 1,000,000 entries over a list of 3,000 words (2,000 of them
// answered), all in one run against the same window without the page.

#include "bench_table.h"
#include "log_generator.h"
#include "measure.h"

#include "core/files/file_io.h"
#include "core/store/data_manager.h"
#include "ui/quiz_app.h"
#include "ui/quiz_window.h"
#include "ui/stats.h"

#include <QApplication>
#include <QDir>
#include <QTabBar>
#include <QTemporaryDir>

#include <cstdio>
#include <set>

namespace kelvarin::bench {
namespace {

// The words the generated log answers, then a thousand never answered.
WordList list_for_generated_log() {
    std::set<std::string> seen;
    WordList list;
    for (std::size_t i = 0; i < 2000; ++i) {
        json::Value record = make_entry(i).find("word_data") ? *make_entry(i).find("word_data") : json::Value::object();
        const std::string word = record.find("word")->text();
        if (seen.insert(word).second) list.push_back(std::move(record));
    }
    for (int i = 0; static_cast<int>(list.size()) < 3000; ++i) {
        json::Value record = json::Value::object();
        record.set("word", json::Value::string("unseen" + std::to_string(i)));
        list.push_back(std::move(record));
    }
    return list;
}

void settle_window() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

}  // namespace

int print_memory_table() {
    QTemporaryDir dir(QDir::currentPath() + "/bench-memory-XXXXXX");
    QDir::setCurrent(dir.path());
    QDir().mkpath(QString::fromStdString(DATA_FOLDER));
    std::printf("| entries | figures (ms) | daily chart shown, with the page (ms) | without it (ms) | with / without | "
                "memory page shown (ms) | runs |\n|---:|---:|---:|---:|---:|---:|---:|\n");
    for (std::size_t entries : {100'000u, 1'000'000u}) {
        write_file_atomically(RESULTS_FILE, make_log_text(entries));
        auto* quiz = new QuizApp(new QuizWindow, list_for_generated_log());
        results_log().state();  // the start's scan, done
        const std::vector<DayStats> days = daily_stats();
        constexpr int kRuns = 9;
        std::vector<double> figures, with_page, without_page, page_shown;
        for (int r = 0; r < kRuns; ++r) {  // alternating, so drift touches all alike
            figures.push_back(time_ms([&] { (void)memory_figures(quiz->words(), days); }));
            with_page.push_back(time_ms([&] {
                show_daily_stats();
                settle_window();
            }));
            close_chart_windows();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            without_page.push_back(time_ms([&] {
                open_chart_window(daily_stats(), nullptr);
                settle_window();
            }));
            close_chart_windows();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            page_shown.push_back(time_ms([&] {
                const std::optional<MemoryPage> page = memory_page(daily_stats());
                QWidget* window = open_chart_window(daily_stats(), page ? &*page : nullptr);
                window->findChild<QTabBar*>(QStringLiteral("chart_pages"))->setCurrentIndex(1);
                settle_window();
            }));
            close_chart_windows();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        std::printf("| %zu | %.2f | %.1f | %.1f | %.2f | %.1f | %d |\n", entries, median(figures), median(with_page),
                    median(without_page), median(with_page) / median(without_page), median(page_shown), kRuns);
        std::fflush(stdout);
        quiz->root()->destroy();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return 0;
}

}  // namespace kelvarin::bench
