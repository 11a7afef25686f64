// The benchmark table: every figure side by side with its floor, measured in
// one run, medians of several repetitions. Printed as Markdown.

#include "bench_table.h"

#include "audio/audio_player.h"
#include "audio/speech_engine.h"
#include "core/daily_stats.h"
#include "core/data_manager.h"
#include "core/file_io.h"
#include "core/results_log.h"
#include "core/spoken_text.h"
#include "log_generator.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>

namespace kelvarin::bench {
namespace {

using Clock = std::chrono::steady_clock;

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double time_ms(const std::function<void()>& work) {
    const auto start = Clock::now();
    work();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

std::string self_path() { return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().toStdString(); }

// Runs `args` to its end and returns the peak resident size in bytes that it
// reports of itself (its VmHWM: rusage would count the parent's memory too,
// shared until the exec).
long long peak_rss_of(const QStringList& args) {
    QProcess p;
    p.start(args.front(), args.mid(1));
    if (!p.waitForFinished(600'000) || p.exitCode() != 0) return -1;
    return p.readAllStandardOutput().trimmed().toLongLong() * 1024;
}

// Wall time of a whole process, from exec to exit.
double process_ms(const QString& program, const QStringList& args, const QProcessEnvironment& env, const QString& dir) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(dir);
    return time_ms([&] {
        p.start(program, args);
        p.waitForFinished(60'000);
    });
}

std::string fmt(double v, int decimals = 1) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

}  // namespace

int append_once(const char* path) {
    append_to_log(path, make_entry(7));
    // The process's own high-water mark of resident memory, in kB.
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) std::printf("%lld\n", std::stoll(line.substr(6)));
    return 0;
}

int print_table(const std::string& probe_library) {
    QTemporaryDir dir(QDir::currentPath() + "/bench-table-XXXXXX");
    QDir::setCurrent(dir.path());
    QDir().mkpath(QString::fromStdString(DATA_FOLDER));
    const std::string path = RESULTS_FILE;
    const json::Value entry = make_entry(7);

    struct Row {
        std::size_t entries;
        double log_mb, floor, append, select, tally;
        long long peak;
    };
    std::vector<Row> rows;
    for (std::size_t entries : {1'000u, 10'000u, 100'000u, 1'000'000u}) {
        const std::string text = make_log_text(entries);
        const int reps = entries >= 1'000'000 ? 3 : 7;
        std::vector<double> floor, append, select, tally;
        for (int r = 0; r < reps; ++r) {
            write_file_atomically(path, text);
            floor.push_back(time_ms([&] {
                const PaddedBytes bytes = read_file(path);
                write_file_atomically(path, bytes.view());
            }));
            append.push_back(time_ms([&] { append_to_log(path, entry); }));
            write_file_atomically(path, text);
            select.push_back(time_ms([&] { load_recent_incorrect_words(20); }));
            tally.push_back(time_ms([&] { tally_results_log(path); }));
        }
        write_file_atomically(path, text);
        const long long peak = peak_rss_of({QString::fromStdString(self_path()), QStringLiteral("--append-once"),
                                            QString::fromStdString(path)});
        rows.push_back({entries, static_cast<double>(text.size()) / (1 << 20), median(floor), median(append),
                        median(select), median(tally), peak});
        std::fprintf(stderr, "measured %zu entries\n", entries);
    }

    std::printf("| entries | log (MB) | floor: durable copy (ms) | append (ms) | append / floor | select (ms) | "
                "select / floor | tally (ms) | tally / floor | peak memory of one append (MB) | peak / log size |\n");
    std::printf("|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n");
    for (const Row& r : rows) {
        const double peak_mb = static_cast<double>(r.peak) / (1 << 20);
        std::printf("| %zu | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s |\n", r.entries, fmt(r.log_mb).c_str(),
                    fmt(r.floor).c_str(), fmt(r.append).c_str(), fmt(r.append / r.floor, 2).c_str(),
                    fmt(r.select).c_str(), fmt(r.select / r.floor, 2).c_str(), fmt(r.tally).c_str(),
                    fmt(r.tally / r.floor, 2).c_str(), fmt(peak_mb).c_str(), fmt(peak_mb / r.log_mb, 2).c_str());
    }

    // Start-up: exec to the first question painted, against a bare Qt window.
    const QString bin = QFileInfo(QString::fromStdString(self_path())).absolutePath();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("SDL_AUDIODRIVER", "dummy");
    QProcessEnvironment probed = env;
    probed.insert("LD_PRELOAD", QString::fromStdString(probe_library));
    std::vector<double> program, bare;
    for (int r = 0; r < 11; ++r) {
        QTemporaryDir home;
        program.push_back(process_ms(bin + "/kelvarin", {}, probed, home.path()));
        bare.push_back(process_ms(bin + "/kelvarin_bare_window", {}, env, home.path()));
    }
    std::printf("\n| figure | median (ms) | floor (ms) | ratio |\n|---|---:|---:|---:|\n");
    std::printf("| start-up to the first question painted, against a bare Qt window | %s | %s | %s |\n",
                fmt(median(program)).c_str(), fmt(median(bare)).c_str(), fmt(median(program) / median(bare), 2).c_str());

    // Speech: the press (compose, synthesise, load, play) against synthesis alone.
    const WordRecord apply = json::parse(R"({"word": "apply", "derivatives": ["application", "applicant"],
        "example": "She applied for the job."})");
    FliteEngine engine;
    SdlMixerPlayer player;
    player.open();
    engine.synthesize(compose_spoken_text(apply));  // voice loaded once, as in the program
    std::vector<double> press, synthesis;
    for (int r = 0; r < 11; ++r) {
        press.push_back(time_ms([&] { player.play(engine.synthesize(compose_spoken_text(apply))); }));
        synthesis.push_back(time_ms([&] { engine.synthesize(QStringLiteral("apply. Derivatives: application, applicant. Example: She applied for the job.")); }));
    }
    std::printf("| speech: press to playing, against synthesis alone (\"apply\" card) | %s | %s | %s |\n",
                fmt(median(press)).c_str(), fmt(median(synthesis)).c_str(),
                fmt(median(press) / median(synthesis), 2).c_str());
    return 0;
}

}  // namespace kelvarin::bench
