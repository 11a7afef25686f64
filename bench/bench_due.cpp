// The figures of today's review (bench_due.h). Printed as Markdown; the
// simulation's model is described in README.md beside this file.

#include "bench_due.h"
#include "measure.h"

#include "core/files/file_io.h"
#include "core/json/json_writer.h"
#include "core/memory/due_words.h"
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
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <deque>
#include <functional>
#include <malloc.h>
#include <random>
#include <string>
#include <unordered_map>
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

    // The scan with the memory states against the same scan without them,
    // alternating.
    std::printf("| entries | scan without memory states (ms) | scan with them (ms) | ratio | CPU without (ms) | CPU with (ms) | "
                "CPU ratio | words with a state |\n");
    std::printf("|---:|---:|---:|---:|---:|---:|---:|---:|\n");
    for (std::size_t entries : {100'000u, 1'000'000u}) {
        const std::string path = "log.json";
        write_file_atomically(path, make_log_text(entries));
        const int reps = entries >= 1'000'000 ? 7 : 11;
        std::vector<double> without, with, cpu_without, cpu_with;
        std::size_t words = 0;
        scan_results_log(path);  // the page cache warm for both
        // Wall time, and the process's CPU time (the scan's thread and the
        // worker that folds the memory states beside it).
        const auto cpu_ms = [] { return 1000.0 * static_cast<double>(std::clock()) / CLOCKS_PER_SEC; };
        for (int r = 0; r < reps; ++r) {
            double cpu = cpu_ms();
            without.push_back(time_ms([&] { scan_results_log(path, REVIEW_LIMIT, LOG_READ_BLOCK, nullptr, false); }));
            cpu_without.push_back(cpu_ms() - cpu);
            cpu = cpu_ms();
            with.push_back(time_ms([&] { words = scan_results_log(path).content.memory().size(); }));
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
    const WordList bundled = load_words();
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

// ---- the simulation ----------------------------------------------------------

namespace {

// The simulated learner's memory, deliberately not FSRS; README.md lists
// the parameters. Two kinds are run:
//  - exponential forgetting, p = exp(-t / h) after t days, with a time scale
//    h per word that grows with spaced successes and falls back on a lapse;
//  - the activation model of Pavlik and Anderson (2005), fitted by them to
//    Japanese-English word pairs: every presentation leaves a trace that
//    decays as a power of its age, faster when the word was already active
//    (so massed practice fades and spaced practice lasts), and the chance of
//    recall is a logistic function of the summed activation.
struct TrueModel {
    enum class Kind { Exponential, Activation } kind;
    const char* name;
    // Exponential forgetting.
    double spread = 0;        // difficulty d = exp(spread z), z standard normal (median 1)
    double known_before = 0;  // chance that a word is known before day 0: known_before / d (at most 0.9)
    double first_wrong = 0;   // h after the first answer about a word not known: first_wrong / d days
    double first_right = 0;   // h on day 0 of a word known before: first_right / d days
    double growth = 0;        // success at recall p: h *= 1 + growth (1 - p) / d
    double lapse = 0;         // failure: h = max(first_wrong / d, lapse h)
};

constexpr TrueModel kTypical{TrueModel::Kind::Exponential, "exponential forgetting, typical learner", 0.5, 0.3, 4.0, 30.0, 10.0, 0.5};
constexpr TrueModel kFastForgetter{TrueModel::Kind::Exponential, "exponential forgetting, fast forgetter", 0.5, 0.3, 1.5, 15.0, 4.0, 0.5};
constexpr TrueModel kActivation{TrueModel::Kind::Activation, "activation model (Pavlik and Anderson 2005)"};

// The activation model's parameters, as published: decay = c e^m + a, the
// threshold tau and noise s of recall, and h, the share of the time between
// sessions that counts towards the age of a trace. Each word of each learner
// gets an easiness beta ~ N(0, 0.3) added to its activation; a word known
// before the course (chance 0.3) has traces 60, 30 and 10 days before day 0.
constexpr double kActC = 0.217, kActA = 0.177, kActTau = -0.704, kActS = 0.255, kActH = 0.025;
constexpr double kActBetaSpread = 0.3, kActKnownBefore = 0.3;
constexpr double kSecondsPerAnswer = 15;

struct Rng {
    std::mt19937_64 engine;
    explicit Rng(std::uint64_t seed) : engine(seed) {}
    double uniform() { return static_cast<double>(engine() >> 11) * 0x1.0p-53; }
    double normal() {
        // Box-Muller, one of the pair.
        const double u = 1.0 - uniform(), v = uniform();
        return std::sqrt(-2.0 * std::log(u)) * std::cos(2.0 * M_PI * v);
    }
};

struct SimWord {
    double difficulty = 1;  // exponential: d; activation: the easiness beta
    double h = 0;           // exponential: days; 0: not known at all (never seen, not known before)
    double last = 0;        // exponential: the time of the last answer (or day 0), in days
    // Activation: each presentation's time (psychological seconds) and decay.
    std::vector<std::pair<double, double>> traces;
};

struct Calibration {
    std::array<long long, 10> count{};
    std::array<double, 10> predicted{};
    std::array<long long, 10> recalled{};
    void add(double p, bool right) {
        const int bin = std::min(9, static_cast<int>(p * 10));
        ++count[static_cast<std::size_t>(bin)];
        predicted[static_cast<std::size_t>(bin)] += p;
        recalled[static_cast<std::size_t>(bin)] += right;
    }
};

constexpr int kWords = 2000;
constexpr int kDays = 60;
// The learner's day and today's review, as run: by default one round of the
// program's rule a day and a hundred answers; the environment may change
// them to see what the result depends on (README.md).
struct Plan {
    int answers_per_day = 100;
    int rounds = 1;                 // of today's review a day; stops early when nothing is due
    bool highest_first = false;     // not the program's rule: the due words of highest recall first
    bool mistakes_review = true;    // the recent-mistakes review each day, in (a) and (b)
};
Plan g_plan;
constexpr int kLearners = 200;

struct Learner {
    std::vector<SimWord> words;
    Rng rng;
    // The program's side: what its results log would hold.
    MemoryStates memory;                 // today's review's states, fed as the log's scan feeds them
    std::deque<int> wrong_newest_first;  // distinct words by their newest wrong answer
    int position = 0;                    // the normal quiz's saved position
    int day_index = 0;                   // today, from day 0
    int answers_today = 0;               // so far in today's session (from 08:00, one every 15 s)
    Calibration* calibration = nullptr;

    const TrueModel& model;

    Learner(const TrueModel& m, std::uint64_t seed) : words(kWords), rng(seed), model(m) {
        for (SimWord& w : words) {
            if (model.kind == TrueModel::Kind::Exponential) {
                w.difficulty = std::exp(model.spread * rng.normal());
                // Some words are known before the course starts, as if last met on day 0.
                if (rng.uniform() < std::min(0.9, model.known_before / w.difficulty)) w.h = model.first_right / w.difficulty;
            } else {
                w.difficulty = kActBetaSpread * rng.normal();
                if (rng.uniform() < kActKnownBefore)
                    for (int before : {60, 30, 10}) present(w, -before * 86400.0 * kActH);
            }
        }
    }

    // Now in days (exponential) and in psychological seconds (activation):
    // within a session the seconds count in full, between sessions h of them.
    double days_now() const { return day_index + answers_today * kSecondsPerAnswer / 86400.0; }
    double psych_now() const { return day_index * 86400.0 * kActH + answers_today * kSecondsPerAnswer; }

    static double activation(const SimWord& w, double at) {
        if (w.traces.empty()) return -INFINITY;
        double sum = 0;
        for (const auto& [time, decay] : w.traces) sum += std::pow(std::max(at - time, 1.0), -decay);
        return w.difficulty + std::log(sum);
    }
    static void present(SimWord& w, double at) {
        const double m = activation(w, at);
        w.traces.emplace_back(at, kActC * std::exp(m) + kActA);  // e^-inf = 0: the first trace decays by a
    }

    // The chance of recall of word `i` now.
    double recall_now(int i) const {
        const SimWord& w = words[static_cast<std::size_t>(i)];
        if (model.kind == TrueModel::Kind::Activation) {
            const double m = activation(w, psych_now());
            return std::isinf(m) ? 0.0 : 1.0 / (1.0 + std::exp((kActTau - m) / kActS));
        }
        if (w.h == 0) return 0;
        return std::exp(-(days_now() - w.last) / w.h);
    }

    // One answer about word `i`: drawn from the true model, which then
    // learns from it (the answer is shown either way), and logged for the
    // program.
    bool answer(int i, const std::vector<std::string>& names, LocalDay day) {
        SimWord& w = words[static_cast<std::size_t>(i)];
        const double p = recall_now(i);
        const bool right = rng.uniform() < p;
        if (calibration)
            if (const WordMemory* m = memory.find(names[static_cast<std::size_t>(i)]); m && day > m->last_day)
                calibration->add(m->recall_on(day), right);
        if (model.kind == TrueModel::Kind::Activation) {
            present(w, psych_now());
        } else {
            const double d = w.difficulty;
            if (w.h == 0) w.h = model.first_wrong / d;  // learnt from the answer shown
            else if (right) w.h *= 1.0 + model.growth * (1.0 - p) / d;
            else w.h = std::max(model.first_wrong / d, model.lapse * w.h);
            w.last = days_now();
        }
        ++answers_today;
        memory.add(names[static_cast<std::size_t>(i)], right, day);
        if (!right) {
            // Only the newest REVIEW_LIMIT are ever drilled; a word that
            // falls out comes back only with a newer wrong answer.
            std::erase(wrong_newest_first, i);
            wrong_newest_first.push_front(i);
            if (wrong_newest_first.size() > REVIEW_LIMIT) wrong_newest_first.pop_back();
        }
        return right;
    }

    // A review drill over `words` as the review window runs it: each word
    // until answered right once, pass after pass, within `budget` answers.
    void drill(std::vector<int> queue, int& budget, const std::vector<std::string>& names, LocalDay day) {
        std::size_t at = 0;
        while (!queue.empty() && budget > 0) {
            if (at >= queue.size()) at = 0;
            --budget;
            if (answer(queue[at], names, day)) queue.erase(queue.begin() + static_cast<std::ptrdiff_t>(at));
            else ++at;
        }
    }

    // One day: (b) today's review first; then, as today, the recent
    // mistakes' review and the normal quiz with the answers left.
    void study_day(int day_index, int todays_rounds, const std::vector<std::string>& names, const WordList& list) {
        const LocalDay day = 20000 + day_index;
        this->day_index = day_index;
        answers_today = 0;
        int budget = g_plan.answers_per_day;
        for (int round = 0; round < todays_rounds && budget > 0; ++round) {
            std::vector<int> due;
            std::vector<DueWord> picked = select_due(memory, list, day, g_plan.highest_first ? list.size() : REVIEW_LIMIT);
            if (g_plan.highest_first) {
                std::reverse(picked.begin(), picked.end());
                if (picked.size() > REVIEW_LIMIT) picked.resize(REVIEW_LIMIT);
            }
            for (const DueWord& d : picked) due.push_back(static_cast<int>(d.list_index));
            if (due.empty()) break;
            drill(due, budget, names, day);
        }
        if (g_plan.mistakes_review) drill({wrong_newest_first.begin(), wrong_newest_first.end()}, budget, names, day);
        while (budget-- > 0) {
            answer(position, names, day);
            position = (position + 1) % kWords;
        }
    }

    // Words recalled the morning after the last day: the sum of the chances,
    // and the words whose chance is at least `threshold`.
    double recalled_at(int day, double threshold = -1) {
        day_index = day;
        answers_today = 0;
        double sum = 0;
        for (int i = 0; i < kWords; ++i) {
            const double p = recall_now(i);
            sum += threshold < 0 ? p : p >= threshold;
        }
        return sum;
    }
};

}  // namespace

namespace {

void simulate(const TrueModel& model, int rounds, const std::vector<std::string>& names, const WordList& list) {
    Calibration calibration;
    std::vector<double> a, b, gain;
    std::vector<double> a_seen, b_seen, a_half, b_half, a_sure, b_sure;
    for (int l = 0; l < kLearners; ++l) {
        // The same learner (the same words' difficulties and the same seed)
        // both ways.
        Learner plain(model, 1000 + static_cast<std::uint64_t>(l)), with(model, 1000 + static_cast<std::uint64_t>(l));
        with.calibration = &calibration;
        for (int day = 0; day < kDays; ++day) {
            plain.study_day(day, 0, names, list);
            with.study_day(day, rounds, names, list);
        }
        a.push_back(plain.recalled_at(kDays));
        b.push_back(with.recalled_at(kDays));
        gain.push_back(b.back() - a.back());
        a_half.push_back(plain.recalled_at(kDays, 0.5));
        b_half.push_back(with.recalled_at(kDays, 0.5));
        a_sure.push_back(plain.recalled_at(kDays, 0.9));
        b_sure.push_back(with.recalled_at(kDays, 0.9));
        a_seen.push_back(static_cast<double>(plain.memory.size()));
        b_seen.push_back(static_cast<double>(with.memory.size()));
    }
    const auto mean = [](const std::vector<double>& v) {
        double s = 0;
        for (double x : v) s += x;
        return s / static_cast<double>(v.size());
    };
    long long b_wins = 0;
    for (double g : gain) b_wins += g > 0;
    if (model.kind == TrueModel::Kind::Activation)
        std::printf("\n### %s (c %.3f, a %.3f, tau %.3f, s %.3f, h %.3f; beta ~ N(0, %.1f); known before: %.1f)\n\n", model.name,
                    kActC, kActA, kActTau, kActS, kActH, kActBetaSpread, kActKnownBefore);
    else
        std::printf("\n### %s (first answer about an unknown word: h = %.1f / d days; known before, on day 0: h = %.0f / d; "
                    "success: h *= 1 + %.0f (1 - p) / d; lapse: h = max(%.1f / d, %.1f h))\n\n",
                    model.name, model.first_wrong, model.first_right, model.growth, model.first_wrong, model.lapse);
    std::printf("today's review: %s, %s%s\n\n",
                rounds == 1 ? "one round (at most 20 words) a day" : "rounds until nothing is due (or the day's answers are spent)",
                g_plan.highest_first ? "highest predicted recall first (not the program's rule)" : "lowest predicted recall first",
                g_plan.mistakes_review ? "" : "; no recent-mistakes review in (a) or (b)");
    std::printf("| %d learners, %d words, %d days, %d answers a day | (a) as today | (b) today's review "
                "first, then (a) | (b) - (a) | (b) / (a) |\n|---|---:|---:|---:|---:|\n",
                kLearners, kWords, kDays, g_plan.answers_per_day);
    std::printf("| words recalled on day %d (mean) | %s | %s | %s | %s |\n", kDays + 1, fmt(mean(a)).c_str(),
                fmt(mean(b)).c_str(), fmt(mean(gain)).c_str(), fmt(mean(b) / mean(a), 3).c_str());
    std::printf("| words recalled on day %d (median) | %s | %s | %s | |\n", kDays + 1, fmt(median(a)).c_str(),
                fmt(median(b)).c_str(), fmt(median(gain)).c_str());
    std::printf("| words with a chance of recall of 0.5 or more (mean) | %s | %s | %s | %s |\n", fmt(mean(a_half)).c_str(),
                fmt(mean(b_half)).c_str(), fmt(mean(b_half) - mean(a_half)).c_str(), fmt(mean(b_half) / mean(a_half), 3).c_str());
    std::printf("| words with a chance of recall of 0.9 or more (mean) | %s | %s | %s | %s |\n", fmt(mean(a_sure)).c_str(),
                fmt(mean(b_sure)).c_str(), fmt(mean(b_sure) - mean(a_sure)).c_str(), fmt(mean(b_sure) / mean(a_sure), 3).c_str());
    std::printf("| words ever answered (mean) | %s | %s | %s | |\n", fmt(mean(a_seen)).c_str(), fmt(mean(b_seen)).c_str(),
                fmt(mean(b_seen) - mean(a_seen)).c_str());
    std::printf("| learners for whom (b) beats (a) | | %lld of %d | | |\n", b_wins, kLearners);

    std::printf("\nFSRS's calibration on (b)'s answers a day or more after the word's last answer:\n\n");
    std::printf("| predicted recall | answers | mean predicted | observed |\n|---|---:|---:|---:|\n");
    for (std::size_t bin = 0; bin < 10; ++bin) {
        const long long n = calibration.count[bin];
        std::printf("| %.1f-%.1f | %lld | %s | %s |\n", static_cast<double>(bin) / 10, static_cast<double>(bin + 1) / 10,
                    n, n ? fmt(calibration.predicted[bin] / static_cast<double>(n), 3).c_str() : "–",
                    n ? fmt(static_cast<double>(calibration.recalled[bin]) / static_cast<double>(n), 3).c_str() : "–");
    }
    std::fflush(stdout);
}

}  // namespace

int print_simulation() {
    std::vector<std::string> names;
    WordList list;
    for (int i = 0; i < kWords; ++i) {
        names.push_back("word" + std::to_string(i));
        json::Value record = json::Value::object();
        record.set("word", json::Value::string(names.back()));
        list.push_back(std::move(record));
    }
    if (const char* v = std::getenv("KELVARIN_SIM_ANSWERS")) g_plan.answers_per_day = std::max(1, std::atoi(v));
    if (const char* v = std::getenv("KELVARIN_SIM_ROUNDS")) g_plan.rounds = std::max(1, std::atoi(v));
    g_plan.highest_first = std::getenv("KELVARIN_SIM_HIGHEST_FIRST") != nullptr;
    g_plan.mistakes_review = std::getenv("KELVARIN_SIM_NO_MISTAKES_REVIEW") == nullptr;
    for (const TrueModel* model : {&kActivation, &kTypical, &kFastForgetter}) simulate(*model, g_plan.rounds, names, list);
    return 0;
}

}  // namespace kelvarin::bench
