// Appending one answer to logs of growing size, against the floor: a durable
// copy of the same file (read whole, write beside, fsync, rename).

#include "core/data_manager.h"
#include "core/file_io.h"
#include "core/results_log.h"
#include "log_generator.h"

#include <benchmark/benchmark.h>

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

}  // namespace

BENCHMARK(BM_SelectRecentMistakes)->Arg(1'000)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Floor_DurableCopy)->Arg(1'000)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Append)->Arg(1'000)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
