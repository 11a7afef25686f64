// Appending one answer to logs of growing size, against the floor: a durable
// copy of the same file (read whole, write beside, fsync, rename).

#include "core/daily_stats.h"
#include "core/data_manager.h"
#include "ui/stats.h"
#include "core/file_io.h"
#include "core/results_log.h"
#include "bench_table.h"
#include "log_generator.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <map>

namespace {

using namespace kelvarin;

// One log file per size, written once and restored before each timed run.
const std::string& log_text(std::size_t entries) {
    static std::map<std::size_t, std::string> cache;
    auto it = cache.find(entries);
    if (it == cache.end()) it = cache.emplace(entries, bench::make_log_text(entries)).first;
    return it->second;
}

QTemporaryDir& work_dir() {
    static QTemporaryDir dir(QDir::currentPath() + "/bench-XXXXXX");
    return dir;
}

std::string prepare(std::size_t entries) {
    const std::string path = work_dir().filePath("quiz_results.json").toStdString();
    write_file_atomically(path, log_text(entries));
    return path;
}

void BM_Floor_DurableCopy(benchmark::State& state) {
    const auto entries = static_cast<std::size_t>(state.range(0));
    const std::string path = prepare(entries);
    for (auto _ : state) {
        const PaddedBytes bytes = read_file(path);
        write_file_atomically(path, bytes.view());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(log_text(entries).size()));
}

void BM_Append(benchmark::State& state) {
    const auto entries = static_cast<std::size_t>(state.range(0));
    const json::Value entry = bench::make_entry(7);
    for (auto _ : state) {
        state.PauseTiming();
        const std::string path = prepare(entries);
        state.ResumeTiming();
        append_to_log(path, entry);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(log_text(entries).size()));
}

// The review selection reads from the working directory's data folder.
void BM_SelectRecentMistakes(benchmark::State& state) {
    const auto entries = static_cast<std::size_t>(state.range(0));
    const std::string path = prepare(entries);
    QDir::setCurrent(work_dir().path());
    QDir().mkpath(QString::fromStdString(DATA_FOLDER));
    write_file_atomically(RESULTS_FILE, log_text(entries));
    for (auto _ : state) benchmark::DoNotOptimize(load_recent_incorrect_words(20));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(log_text(entries).size()));
}

void BM_Tally(benchmark::State& state) {
    const auto entries = static_cast<std::size_t>(state.range(0));
    const std::string path = prepare(entries);
    for (auto _ : state) benchmark::DoNotOptimize(tally_results_log(path));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(log_text(entries).size()));
}

// The press of "📊 統計を見る": the tally and the chart window, shown.
void BM_OpenChart(benchmark::State& state) {
    const auto entries = static_cast<std::size_t>(state.range(0));
    QDir::setCurrent(work_dir().path());
    QDir().mkpath(QString::fromStdString(DATA_FOLDER));
    write_file_atomically(RESULTS_FILE, log_text(entries));
    for (auto _ : state) {
        show_daily_stats();
        QCoreApplication::processEvents();
        state.PauseTiming();
        close_chart_windows();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}

}  // namespace

BENCHMARK(BM_Tally)->Arg(1'000)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenChart)->Arg(1'000)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SelectRecentMistakes)->Arg(1'000)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Floor_DurableCopy)->Arg(1'000)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Append)->Arg(1'000)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--append-once") return kelvarin::bench::append_once(argv[2]);
    // The chart needs a GUI application; no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("SDL_AUDIODRIVER")) qputenv("SDL_AUDIODRIVER", "dummy");
    QApplication app(argc, argv);
    if (argc == 2 && std::string(argv[1]) == "--table") return kelvarin::bench::print_table(KELVARIN_PROBE);
    choose_chart_font_family();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
