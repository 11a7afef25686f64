// The benchmark table: every figure side by side with its floor, measured in
// one run, medians of several repetitions. Printed as Markdown.

#include "bench_table.h"
#include "measure.h"

#include "audio/audio_player.h"
#include "audio/module/flite_engine.h"
#include "audio/module/sdl_mixer_player.h"
#include "audio/speech_engine.h"
#include "core/files/file_io.h"
#include "core/json/json_writer.h"
#include "core/lists/spoken_text.h"
#include "core/store/data_manager.h"
#include "core/store/log_readers.h"
#include "core/store/results_log.h"
#include "floor.h"
#include "log_generator.h"
#ifdef KELVARIN_CLICK_TABLE
#include "real_program.h"
#endif
#include "ui/quiz_app.h"
#include "ui/quiz_window.h"
#include "ui/stats.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <sys/stat.h>
#include <sys/types.h>

namespace kelvarin::bench {
namespace {

std::string self_path() { return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().toStdString(); }

// A number from /proc/self/<file>, by the name that starts its line.
long long proc_self_value(const char* file, const std::string& name) {
    std::ifstream in(std::string("/proc/self/") + file);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(name, 0) == 0) return std::stoll(line.substr(name.size()));
    return -1;
}

// Bytes this process has handed to write() and pwrite() so far.
long long bytes_written() { return proc_self_value("io", "wchar:"); }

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

// From exec to the first question painted, read from the probe, and the
// number of shared libraries mapped at that paint.
double first_paint_ms(const QString& program, QProcessEnvironment env, const QString& dir, int* libraries = nullptr) {
    const QString stamp = dir + "/paint-ns";
    env.insert("KELVARIN_PROBE_PAINT_NS", stamp);
    env.insert("KELVARIN_PROBE_LIBS", dir + "/libs");
    QFile::remove(stamp);
    QProcess p;
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(dir);
    const auto start = Clock::now();
    p.start(program, {});
    p.waitForFinished(60'000);
    if (QFile libs(dir + "/libs"); libraries && libs.open(QIODevice::ReadOnly)) *libraries = libs.readAll().toInt();
    QFile f(stamp);
    if (!f.open(QIODevice::ReadOnly)) return -1;
    const auto painted = std::chrono::nanoseconds(f.readAll().toLongLong());
    return std::chrono::duration<double, std::milli>(painted - start.time_since_epoch()).count();
}

long long file_size(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_size : -1;
}

// Where the built programs are, and the environments they are started in
// offscreen: plain, and with the first-paint probe preloaded.
struct Offscreen {
    QString bin;
    QProcessEnvironment plain;
    QProcessEnvironment probed;
};

Offscreen offscreen(const std::string& probe_library) {
    Offscreen o{QFileInfo(QString::fromStdString(self_path())).absolutePath(), QProcessEnvironment::systemEnvironment(),
                {}};
    o.plain.insert("QT_QPA_PLATFORM", "offscreen");
    o.plain.insert("SDL_AUDIODRIVER", "dummy");
    o.probed = o.plain;
    o.probed.insert("LD_PRELOAD", QString::fromStdString(probe_library));
    return o;
}

}  // namespace

int scan_once(const char* path) {
    ProgramLog program(path);
    if (scan_results_log(path, program.readers()).unusable) return 1;
    std::printf("%lld\n", proc_self_value("status", "VmHWM:"));
    return 0;
}

int print_table(const std::string& probe_library) {
    QTemporaryDir dir(QDir::currentPath() + "/bench-table-XXXXXX");
    QDir::setCurrent(dir.path());
    QDir().mkpath(QString::fromStdString(DATA_FOLDER));
    const std::string path = RESULTS_FILE;

    struct Row {
        std::size_t entries;
        double log_mb, floor, scan, mark, review, chart_data, chart_window;
        long long peak, written, grown;
        bool in_place;
    };
    std::vector<Row> rows;
    for (std::size_t entries : {1u, 1'000u, 100'000u, 1'000'000u}) {
        const std::string text = make_log_text(entries);
        write_file_atomically(path, text);
        const int reps = entries >= 1'000'000 ? 5 : 9;
        std::vector<double> floor, scan;
        for (int r = 0; r < reps; ++r) {
            floor.push_back(time_ms([&] { durable_copy(path); }));
            scan.push_back(time_ms([&] {
                ProgramLog program(path);
                scan_results_log(path, program.readers());
            }));
        }
        const long long peak = peak_rss_of({QString::fromStdString(self_path()), QStringLiteral("--scan-once"),
                                            QString::fromStdString(path)});

        // Marks, as the program makes them: the log scanned once, then each
        // answer appended to it.
        ResultsLog& log = results_log();
        log.state();
        std::vector<double> mark;
        long long written = 0, grown = 0;
        bool in_place = true;
        for (int r = 0; r < 11; ++r) {
            const json::Value entry = make_entry(entries + static_cast<std::size_t>(r));
            const long long size_before = file_size(path), wchar_before = bytes_written();
            AppendKind kind = AppendKind::Rewrite;
            mark.push_back(time_ms([&] { kind = log.append(entry); }));
            in_place = in_place && kind == AppendKind::InPlace;
            written = std::max(written, bytes_written() - wchar_before);
            grown = std::max(grown, file_size(path) - size_before);
        }
        std::vector<double> review, chart_data, chart_window;
        for (int r = 0; r < 11; ++r) {
            review.push_back(time_ms([&] { load_recent_incorrect_words(20); }));
            chart_data.push_back(time_ms([&] { daily_stats(); }));
            chart_window.push_back(time_ms([&] {
                show_daily_stats();
                QCoreApplication::processEvents();
            }));
            close_chart_windows();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        rows.push_back({entries, static_cast<double>(text.size()) / (1 << 20), median(floor), median(scan),
                        median(mark), median(review), median(chart_data), median(chart_window), peak, written, grown,
                        in_place});
        std::fprintf(stderr, "measured %zu entries\n", entries);
    }

    const double mark_at_one = rows.front().mark;
    std::printf("| entries | log (MB) | floor: durable copy (ms) | scan (ms) | scan / floor | scan peak memory (MB) | "
                "mark (ms) | mark / floor | mark / mark at 1 entry | bytes written per mark | of which the entry | "
                "review words (ms) | chart data (ms) | chart window shown (ms) |\n");
    std::printf("|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n");
    for (const Row& r : rows) {
        std::printf("| %zu | %s | %s | %s | %s | %s | %s%s | %s | %s | %lld | %lld | %s | %s | %s |\n", r.entries,
                    fmt(r.log_mb).c_str(), fmt(r.floor).c_str(), fmt(r.scan).c_str(),
                    fmt(r.scan / r.floor, 2).c_str(), fmt(static_cast<double>(r.peak) / (1 << 20)).c_str(),
                    fmt(r.mark, 2).c_str(), r.in_place ? "" : " (not in place!)", fmt(r.mark / r.floor, 3).c_str(),
                    fmt(r.mark / mark_at_one, 2).c_str(), r.written, r.grown, fmt(r.review, 2).c_str(),
                    fmt(r.chart_data, 2).c_str(), fmt(r.chart_window, 1).c_str());
    }

    // Start-up: exec to the first question painted, against a bare Qt window,
    // and with a large log against none (its scan runs beside the window).
    const auto [bin, env, probed] = offscreen(probe_library);
    QTemporaryDir with_log(QDir::currentPath() + "/with-log-XXXXXX");
    QDir(with_log.path()).mkpath(QString::fromStdString(DATA_FOLDER));
    write_file_atomically(with_log.filePath(QString::fromStdString(RESULTS_FILE)).toStdString(),
                          make_log_text(1'000'000));
    std::vector<double> program, bare, bare_paint, paint_none, paint_log, first_speech, synthesis_alone, chart_load;
    int libraries = 0;
    for (int r = 0; r < 11; ++r) {
        QTemporaryDir home;
        program.push_back(process_ms(bin + "/kelvarin", {}, probed, home.path()));
        bare.push_back(process_ms(bin + "/kelvarin_bare_window", {}, env, home.path()));
        bare_paint.push_back(first_paint_ms(bin + "/kelvarin_bare_window", env, home.path()));
        paint_none.push_back(first_paint_ms(bin + "/kelvarin", probed, home.path(), &libraries));
        paint_log.push_back(first_paint_ms(bin + "/kelvarin", probed, with_log.path()));
        // A fresh process each: the first press of the audio button, the
        // first press of the chart button.
        QProcess child;
        child.setProcessEnvironment(env);
        child.setWorkingDirectory(home.path());
        child.start(QString::fromStdString(self_path()), {QStringLiteral("--first-presses")});
        child.waitForFinished(60'000);
        const QList<QByteArray> figures = child.readAllStandardOutput().trimmed().split(' ');
        if (figures.size() == 3) {
            first_speech.push_back(figures[0].toDouble());
            synthesis_alone.push_back(figures[1].toDouble());
            chart_load.push_back(figures[2].toDouble());
        }
    }
    std::printf("\n| figure | median (ms) | floor (ms) | ratio |\n|---|---:|---:|---:|\n");
    std::printf("| exec to the first question painted, against a bare Qt window's first paint | %s | %s | %s |\n",
                fmt(median(paint_none)).c_str(), fmt(median(bare_paint)).c_str(),
                fmt(median(paint_none) / median(bare_paint), 2).c_str());
    std::printf("| exec to exit, ended at the first paint (the program then loads its audio module first), against a bare Qt window | %s | %s | %s |\n",
                fmt(median(program)).c_str(), fmt(median(bare)).c_str(), fmt(median(program) / median(bare), 2).c_str());
    std::printf("| first paint with a 1,000,000-entry log, against no log | %s | %s | %s |\n",
                fmt(median(paint_log)).c_str(), fmt(median(paint_none)).c_str(),
                fmt(median(paint_log) / median(paint_none), 2).c_str());
    if (!first_speech.empty()) {
        std::printf("| first press of the audio button in a fresh program (\"apply\" card), against synthesis alone | %s | %s | %s |\n",
                    fmt(median(first_speech)).c_str(), fmt(median(synthesis_alone)).c_str(),
                    fmt(median(first_speech) / median(synthesis_alone), 2).c_str());
        std::printf("| loading the chart module at the first press, against a bare Qt window's start-up | %s | %s | %s |\n",
                    fmt(median(chart_load)).c_str(), fmt(median(bare_paint)).c_str(),
                    fmt(median(chart_load) / median(bare_paint), 2).c_str());
    }
    std::printf("| shared libraries mapped at the first paint | %d | | |\n", libraries);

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

int print_startup_table(const std::string& probe_library) {
    const auto [bin, env, probed] = offscreen(probe_library);
    std::vector<double> bare_paint, paint_none;
    for (int r = 0; r < 21; ++r) {
        QTemporaryDir home;
        bare_paint.push_back(first_paint_ms(bin + "/kelvarin_bare_window", env, home.path()));
        paint_none.push_back(first_paint_ms(bin + "/kelvarin", probed, home.path()));
    }
    std::printf("| figure | median (ms) | floor (ms) | ratio |\n|---|---:|---:|---:|\n");
    std::printf("| exec to the first question painted, against a bare Qt window's first paint (21 runs) | %s | %s | %s |\n",
                fmt(median(paint_none)).c_str(), fmt(median(bare_paint)).c_str(),
                fmt(median(paint_none) / median(bare_paint), 2).c_str());
    return 0;
}

namespace {

#ifdef KELVARIN_CLICK_TABLE
// Waits until the program's main thread is asleep again and has used no CPU
// for a while: it has dealt with every event sent so far.
void wait_until_idle(pid_t pid) {
    const std::string stat_path = "/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/stat";
    const auto sample = [&]() -> std::pair<char, long long> {
        std::ifstream in(stat_path);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::size_t close = text.rfind(')');
        if (close == std::string::npos) return {'?', -1};
        std::istringstream fields(text.substr(close + 2));
        char state = '?';
        std::string skip;
        long long utime = 0, stime = 0;
        fields >> state;
        for (int i = 0; i < 10; ++i) fields >> skip;  // ppid .. cmajflt
        fields >> utime >> stime;
        return {state, utime + stime};
    };
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    auto last = sample();
    int quiet = 0;
    while (quiet < 5 && Clock::now() < deadline) {
        ::usleep(2'000);
        const auto now = sample();
        quiet = now.first == 'S' && now.second == last.second ? quiet + 1 : 0;
        last = now;
    }
}
#endif

// Waits until the log at `path` has grown past `size` and no rollback record
// is left (the program removes it only after the entry is synced); the time
// of that moment, or nullopt after ten seconds without it.
std::optional<Clock::time_point> wait_until_durable(const std::string& path, long long size) {
    const std::string record = path + ".rollback";
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < deadline) {
        struct stat st {};
        if (::stat(path.c_str(), &st) == 0 && st.st_size > size && ::access(record.c_str(), F_OK) != 0)
            return Clock::now();
        ::usleep(100);
    }
    return std::nullopt;
}

}  // namespace

int first_presses() {
    // As in the program: a quiz window, the audio module loaded once it has
    // painted, then the learner's first presses.
    QDir().mkpath(QString::fromStdString(DATA_FOLDER));
    WordList words{json::parse(R"({"word": "apply", "meaning": "申し込む", "derivatives": ["application", "applicant"],
        "example": "She applied for the job."})")};
    auto* quiz = new QuizApp(new QuizWindow, std::move(words));
    QCoreApplication::processEvents();
    load_audio_module();
    const auto button = [&](const char* name) { return quiz->root()->findChild<QPushButton*>(QLatin1String(name)); };
    button("show_answer_btn")->click();
    const double press = time_ms([&] { button("play_audio_btn")->click(); });
    const QString text = compose_spoken_text(*quiz->word_data());
    const double synthesis = time_ms([&] { speech_engine().synthesize(text); });
    // The chart: the first press loads the module, the second does not.
    button("correct_btn")->click();
    const double first_chart = time_ms([&] { show_daily_stats(); });
    close_chart_windows();
    const double second_chart = time_ms([&] { show_daily_stats(); });
    close_chart_windows();
    std::printf("%f %f %f\n", press, synthesis, first_chart - second_chart);
    std::fflush(stdout);
    std::_Exit(0);  // no clean-up to time or to wait for
}

int print_click_table() {
#ifndef KELVARIN_CLICK_TABLE
    std::fprintf(stderr, "the click table needs Xvfb and XTest: build with the tests (the test command's build/)\n");
    return 1;
#else
    // The real program under an Xvfb of its own (the first free display),
    // real key events through XTest: Space reveals the answer, O marks it
    // right. Timed from the moment the O is sent until the entry is in the
    // log on disk, synced.
    testing::VirtualDisplay display;
    if (!display.ok()) {
        std::fprintf(stderr, "Xvfb could not be started\n");
        return 1;
    }
    const QString bin = QFileInfo(QString::fromStdString(self_path())).absolutePath();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", display.name());
    env.insert("SDL_AUDIODRIVER", "dummy");
    env.remove("QT_QPA_PLATFORM");
    std::printf("| entries in the log | key O to the answer durable on disk (ms, median of 7) | floor: durable copy (ms) |\n|---:|---:|---:|\n");
    for (std::size_t entries : {0u, 100'000u, 1'000'000u}) {
        QTemporaryDir home(QDir::currentPath() + "/click-XXXXXX");
        const std::string path = home.filePath(QString::fromStdString(RESULTS_FILE)).toStdString();
        QDir(home.path()).mkpath(QString::fromStdString(DATA_FOLDER));
        double floor = 0;
        if (entries > 0) {
            write_file_atomically(path, make_log_text(entries));
            std::vector<double> copies;
            for (int r = 0; r < 5; ++r) copies.push_back(time_ms([&] { durable_copy(path); }));
            floor = median(copies);
        }
        QProcess program;
        program.setProcessEnvironment(env);
        program.setWorkingDirectory(home.path());
        program.start(bin + "/kelvarin", {});
        if (!program.waitForStarted() || !display.wait_for_window(QStringLiteral("Kelvarin"))) {
            std::fprintf(stderr, "the quiz window did not come up\n");
            return 1;
        }
        const auto pid = static_cast<pid_t>(program.processId());
        // One mark, untimed: the first mark waits for the start-up scan.
        std::vector<double> marks;
        for (int r = 0; r < 8; ++r) {
            wait_until_idle(pid);
            display.tap("space");  // reveal
            wait_until_idle(pid);
            const long long size = file_size(path);
            const auto sent = Clock::now();
            display.key("o", true);
            const auto durable = wait_until_durable(path, size);
            display.key("o", false);
            if (!durable) {
                std::fprintf(stderr, "no answer reached the log within ten seconds\n");
                return 1;
            }
            if (r > 0) marks.push_back(std::chrono::duration<double, std::milli>(*durable - sent).count());
            wait_until_idle(pid);
            display.tap("space");  // next word
        }
        program.kill();
        program.waitForFinished();
        std::printf("| %zu | %s | %s |\n", entries, fmt(median(marks)).c_str(), entries ? fmt(floor).c_str() : "–");
        std::fflush(stdout);
    }
    return 0;
#endif
}

}  // namespace kelvarin::bench
