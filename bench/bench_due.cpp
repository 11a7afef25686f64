// The cost of today's review (bench_due.h): the scan with memory states, their
// memory, --due to the first due word. Printed as Markdown; the simulation is
// in due_simulation.cpp.

#include "bench_due.h"
#include "measure.h"

#include "core/files/file_io.h"
#include "core/json/json_writer.h"
#include "core/history/mistakes_reader.h"
#include "core/history/tally_reader.h"
#include "core/memory/due_words.h"
#include "core/memory/memory_reader.h"
#include "core/memory/memory_states.h"
#include "core/store/data_manager.h"
#include "core/store/data_paths.h"
#include "core/store/results_log.h"
#include "log_generator.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <malloc.h>
#include <string>
#include <vector>

namespace kelvarin::bench {
namespace {

// A log of the bundled list's own words (so that they can be due), in
// order, round after round, one answer in three wrong, a hundred answers a
// day, the last on yesterday.
std::string log_of_bundled_words(std::size_t entries, const WordList& list) {
    const QDate first = QDate::currentDate().addDays(-1 - static_cast<qint64>((entries - 1) / 100));
    json::LayoutWriter writer;
    writer.begin_array();
    for (std::size_t i = 0; i < entries; ++i) {
        json::Value entry = json::Value::object();
        entry.set("word_data", list[i % list.size()]);
        entry.set("correct", json::Value::boolean(i % 3 != 0));
        const QDate day = first.addDays(static_cast<qint64>(i / 100));
        entry.set("timestamp", json::Value::string(day.toString(Qt::ISODate).toStdString() + "T08:05:09.123456"));
        writer.write(entry);
    }
    writer.end_container();
    return writer.text();
}

// From exec to the first question painted (the probe's moment), with `args`.
double first_paint_ms(const QString& program, const QStringList& args, QProcessEnvironment env, const QString& dir,
                      QString* question = nullptr) {
    const QString stamp = dir + "/paint-ns", out = dir + "/question.txt";
    env.insert("KELVARIN_PROBE_PAINT_NS", stamp);
    env.insert("KELVARIN_PROBE_OUT", out);
    QFile::remove(stamp);
    QFile::remove(out);
    QProcess p;
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(dir);
    const auto start = Clock::now();
    p.start(program, args);
    p.waitForFinished(60'000);
    QFile f(stamp), q(out);
    if (question && q.open(QIODevice::ReadOnly)) *question = QString::fromUtf8(q.readAll());
    if (!f.open(QIODevice::ReadOnly)) return -1;
    const auto painted = std::chrono::nanoseconds(f.readAll().toLongLong());
    return std::chrono::duration<double, std::milli>(painted - start.time_since_epoch()).count();
}

// Heap bytes in use, from the allocator.
std::size_t heap_in_use() { return mallinfo2().uordblks; }

}  // namespace

int print_due_table(const std::string& probe_library) {
    QTemporaryDir dir(QDir::currentPath() + "/bench-due-XXXXXX");
    QDir::setCurrent(dir.path());

    // The scan with the memory states' reader against the same scan with the
    // chart's and the review's readers alone, alternating.
    std::printf("| entries | scan without memory states (ms) | scan with them (ms) | ratio | CPU without (ms) | CPU with (ms) | "
                "CPU ratio | words with a state |\n");
    std::printf("|---:|---:|---:|---:|---:|---:|---:|---:|\n");
    for (std::size_t entries : {100'000u, 1'000'000u}) {
        const std::string path = "log.json";
        write_file_atomically(path, make_log_text(entries));
        const int reps = entries >= 1'000'000 ? 7 : 11;
        std::vector<double> without, with, cpu_without, cpu_with;
        std::size_t words = 0;
        const auto scan = [&](bool memory) {
            DailyTallyReader tally;
            MistakesReader mistakes;
            MemoryReader states;
            scan_results_log(path, memory ? AnswerReaders{&tally, &mistakes, &states} : AnswerReaders{&tally, &mistakes});
            return states.states().size();
        };
        scan(true);  // the page cache warm for both
        // Wall time, and the process's CPU time (the scan's thread and the
        // worker that folds the memory states beside it).
        const auto cpu_ms = [] { return 1000.0 * static_cast<double>(std::clock()) / CLOCKS_PER_SEC; };
        for (int r = 0; r < reps; ++r) {
            double cpu = cpu_ms();
            without.push_back(time_ms([&] { scan(false); }));
            cpu_without.push_back(cpu_ms() - cpu);
            cpu = cpu_ms();
            with.push_back(time_ms([&] { words = scan(true); }));
            cpu_with.push_back(cpu_ms() - cpu);
        }
        std::printf("| %zu | %s | %s | %s | %s | %s | %s | %zu |\n", entries, fmt(median(without)).c_str(),
                    fmt(median(with)).c_str(), fmt(median(with) / median(without), 3).c_str(),
                    fmt(median(cpu_without)).c_str(), fmt(median(cpu_with)).c_str(),
                    fmt(median(cpu_with) / median(cpu_without), 3).c_str(), words);
        std::fflush(stdout);
    }

    // The memory of 2,000 words' states: the heap they take, as the
    // allocator counts it, with the generator's word names.
    {
        const std::size_t before = heap_in_use();
        auto states = std::make_unique<MemoryStates>();
        for (std::size_t i = 0; i < 20'000; ++i) {
            const json::Value entry = make_entry(i);
            states->add(entry.find("word_data")->find("word")->text(), i % 3 != 0, static_cast<LocalDay>(20000 + i / 100));
        }
        const std::size_t bytes = heap_in_use() - before + sizeof(MemoryStates);
        std::printf("\n| memory states of %zu words | bytes | per word |\n|---|---:|---:|\n", states->size());
        std::printf("| heap in use (mallinfo2) and the table itself | %zu | %s |\n", bytes,
                    fmt(static_cast<double>(bytes) / static_cast<double>(states->size())).c_str());
        std::printf("| of which the state (sizeof WordMemory) | %zu | %zu |\n", sizeof(WordMemory) * states->size(),
                    sizeof(WordMemory));
    }

    // --due to the first due word painted, against the plain start, with the
    // same log of 1,000,000 (and 100,000) entries ending yesterday.
    const QString bin = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("SDL_AUDIODRIVER", "dummy");
    env.insert("LD_PRELOAD", QString::fromStdString(probe_library));
    WordList bundled;
    try {
        bundled = load_words();
    } catch (const WordListError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    if (bundled.empty()) return 1;
    std::printf("\n| entries in the log | log (MB) | plain start: first question painted (ms) | --due: first due word painted (ms) "
                "| difference (ms) | ratio | --due's first word |\n|---:|---:|---:|---:|---:|---:|---|\n");
    for (std::size_t entries : {100'000u, 1'000'000u}) {
        QTemporaryDir home(QDir::currentPath() + "/home-XXXXXX");
        QDir(home.path()).mkpath(QString::fromStdString(DATA_FOLDER));
        const std::string text = log_of_bundled_words(entries, bundled);
        write_file_atomically(home.filePath(QString::fromStdString(RESULTS_FILE)).toStdString(), text);
        std::vector<double> plain, due;
        QString question;
        for (int r = 0; r < 11; ++r) {
            plain.push_back(first_paint_ms(bin + "/kelvarin", {}, env, home.path()));
            due.push_back(first_paint_ms(bin + "/kelvarin", {QStringLiteral("--due")}, env, home.path(), &question));
        }
        std::printf("| %zu | %s | %s | %s | %s | %s | %s |\n", entries, fmt(static_cast<double>(text.size()) / (1 << 20)).c_str(),
                    fmt(median(plain)).c_str(), fmt(median(due)).c_str(),
                    fmt(median(due) - median(plain)).c_str(), fmt(median(due) / median(plain), 2).c_str(),
                    question.toUtf8().constData());
        std::fflush(stdout);
    }
    return 0;
}

}  // namespace kelvarin::bench
