// Google Benchmark detail for the results log: the scan, a mark, the review
// words and the chart, against the floor (a durable streamed copy).

#include "bench_due.h"
#include "bench_table.h"
#include "core/files/file_io.h"
#include "core/store/data_manager.h"
#include "core/process/instance_channel.h"
#include "core/store/folder_lock.h"
#include "core/store/log_readers.h"
#include "core/store/results_log.h"
#include "floor.h"
#include "log_generator.h"
#include "ui/stats.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <fcntl.h>
#include <map>
#include <unistd.h>

namespace {

using namespace kelvarin;

// One log text per size, made once.
const std::string& log_text(std::size_t entries) {
    static std::map<std::size_t, std::string> cache;
    auto it = cache.find(entries);
    if (it == cache.end()) it = cache.emplace(entries, bench::make_log_text(entries)).first;
    return it->second;
}

// The learner's log in a working folder of its own, holding `entries` entries.
void prepare(std::size_t entries) {
    static QTemporaryDir dir(QDir::currentPath() + "/bench-XXXXXX");
    QDir::setCurrent(dir.path());
    QDir().mkpath(QString::fromStdString(DATA_FOLDER));
    write_file_atomically(RESULTS_FILE, log_text(entries));
}

void set_bytes(benchmark::State& state, std::size_t entries) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(log_text(entries).size()));
}

void BM_Floor_DurableCopy(benchmark::State& state) {
    const auto entries = static_cast<std::size_t>(state.range(0));
    prepare(entries);
    for (auto _ : state) bench::durable_copy(RESULTS_FILE);
    set_bytes(state, entries);
}

void BM_Scan(benchmark::State& state) {
    const auto entries = static_cast<std::size_t>(state.range(0));
    prepare(entries);
    for (auto _ : state) {
        ProgramLog program(RESULTS_FILE);
        benchmark::DoNotOptimize(scan_results_log(RESULTS_FILE, program.readers()));
    }
    set_bytes(state, entries);
}

// One answer saved, on a log already scanned.
void BM_Mark(benchmark::State& state) {
    const auto entries = static_cast<std::size_t>(state.range(0));
    prepare(entries);
    ResultsLog& log = results_log();
    log.state();
    const json::Value entry = bench::make_entry(7);
    for (auto _ : state)
        if (log.append(entry) != AppendKind::InPlace) state.SkipWithError("the mark was not made in place");
}

void BM_ReviewWords(benchmark::State& state) {
    prepare(static_cast<std::size_t>(state.range(0)));
    results_log().state();
    for (auto _ : state) benchmark::DoNotOptimize(load_recent_incorrect_words(20));
}

// The press of "📊 統計を見る": the days and the chart window, shown.
void BM_OpenChart(benchmark::State& state) {
    prepare(static_cast<std::size_t>(state.range(0)));
    results_log().state();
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

// What a start adds for "one program per list's data": the data folder's
// lock and the doorbell a second start rings, against the floor of opening
// the folder at all.
void BM_Floor_OpenFolder(benchmark::State& state) {
    QDir().mkpath(QString::fromStdString(DATA_FOLDER));
    for (auto _ : state) ::close(::open(DATA_FOLDER.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

void BM_StartLockAndDoorbell(benchmark::State& state) {
    QDir().mkpath(QString::fromStdString(DATA_FOLDER));
    for (auto _ : state) {
        FolderLock lock(DATA_FOLDER, FolderLock::Wait::No);
        InstanceDoorbell doorbell(instance_socket_path(QString::fromStdString(DATA_FOLDER)), nullptr);
        benchmark::DoNotOptimize(lock.held() && doorbell.listening());
    }
}

BENCHMARK(BM_Floor_OpenFolder)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StartLockAndDoorbell)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Floor_DurableCopy)->Arg(1'000)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Scan)->Arg(1'000)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mark)->Arg(1)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReviewWords)->Arg(1'000)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenChart)->Arg(1'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--scan-once") return kelvarin::bench::scan_once(argv[2]);
    if (argc == 2 && std::string(argv[1]) == "--click-table") {
        QCoreApplication app(argc, argv);
        return kelvarin::bench::print_click_table();
    }
    // The chart needs a GUI application; no display is needed (offscreen,
    // with the screens a parent may have configured for it).
    if (!qEnvironmentVariable("QT_QPA_PLATFORM").startsWith(QStringLiteral("offscreen")))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("SDL_AUDIODRIVER")) qputenv("SDL_AUDIODRIVER", "dummy");
    QApplication app(argc, argv);
    choose_chart_font_family();
    if (argc == 2 && std::string(argv[1]) == "--first-presses") return kelvarin::bench::first_presses();
    if (argc == 2 && std::string(argv[1]) == "--chart-presses") return kelvarin::bench::chart_presses();
    if (argc == 2 && std::string(argv[1]) == "--chart-module-load") return kelvarin::bench::chart_module_load();
    if (argc == 2 && std::string(argv[1]) == "--chart-table") return kelvarin::bench::print_chart_table();
    if (argc == 2 && std::string(argv[1]) == "--memory-table") return kelvarin::bench::print_memory_table();
    if (argc == 2 && std::string(argv[1]) == "--table") return kelvarin::bench::print_table(KELVARIN_PROBE);
    if (argc == 2 && std::string(argv[1]) == "--list-table") return kelvarin::bench::print_list_table();
    if (argc == 2 && std::string(argv[1]) == "--due-table") return kelvarin::bench::print_due_table(KELVARIN_PROBE);
    if (argc == 2 && std::string(argv[1]) == "--simulate") return kelvarin::bench::print_simulation();
    if (argc == 2 && std::string(argv[1]) == "--fit-table") return kelvarin::bench::print_fit_table();
    if (argc == 2 && std::string(argv[1]) == "--startup-table")
        return kelvarin::bench::print_startup_table(KELVARIN_PROBE);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
