// Does today's review help? Simulated learners study for 60 days, the same
// number of answers a day, with and without today's review first; printed as
// Markdown. The learners' models and parameters are described in README.md
// beside this file.

#include "bench_due.h"
#include "measure.h"

#include "core/history/recent_mistakes.h"
#include "core/memory/due_words.h"
#include "core/memory/fit/fit_history.h"
#include "core/memory/memory_states.h"
#include "core/store/data_manager.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <future>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace kelvarin::bench {
namespace {

// The simulated learner's memory, deliberately not FSRS. Two kinds:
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
constexpr std::array<const TrueModel*, 3> kModels = {&kActivation, &kTypical, &kFastForgetter};

// The activation model's parameters, as published: decay = c e^m + a, the
// threshold tau and noise s of recall, and h, the share of the time between
// sessions that counts towards the age of a trace. Each word of each learner
// gets an easiness beta ~ N(0, 0.3) added to its activation; a word known
// before the course (chance 0.3) has traces 60, 30 and 10 days before day 0.
constexpr double kActC = 0.217, kActA = 0.177, kActTau = -0.704, kActS = 0.255, kActH = 0.025;
constexpr double kActBetaSpread = 0.3, kActKnownBefore = 0.3;
constexpr double kSecondsPerAnswer = 15;

constexpr int kWords = 2000;
constexpr int kDays = 60;

// Which due words make a round when more are due than it holds.
enum class DueOrder {
    Program,      // select_due as the program runs it: the best remembered, drilled least recalled first
    LeastFirst,   // the least recalled of all the due words (the rule first asked for), for comparison
};

// The learner's day, as run.
struct Plan {
    int answers_per_day = 100;
    int rounds = 1;               // of today's review a day; stops early when nothing is due
    DueOrder order = DueOrder::Program;
    bool mistakes_review = true;  // the recent-mistakes review each day, in (a) and (b)
    bool known_before = true;     // some words known before the course (README.md); false: none
};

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
        const auto bin = static_cast<std::size_t>(std::min(9, static_cast<int>(p * 10)));
        ++count[bin];
        predicted[bin] += p;
        recalled[bin] += right;
    }
};

// The simulated words and the list the program sees: word0 ... word1999.
struct Words {
    std::vector<std::string> names;
    WordList list;
    Words() {
        for (int i = 0; i < kWords; ++i) {
            names.push_back("word" + std::to_string(i));
            json::Value record = json::Value::object();
            record.set("word", json::Value::string(names.back()));
            list.push_back(std::move(record));
        }
    }
};

class Learner {
public:
    Learner(const TrueModel& model, const Plan& plan, const Words& words, std::uint64_t seed)
        : model_(model), plan_(plan), names_(words.names), list_(words.list), words_(kWords), rng_(seed) {
        for (SimWord& w : words_) {
            if (model_.kind == TrueModel::Kind::Exponential) {
                w.difficulty = std::exp(model_.spread * rng_.normal());
                // Some words are known before the course starts, as if last met on day 0.
                const double known = plan_.known_before ? std::min(0.9, model_.known_before / w.difficulty) : 0.0;
                if (rng_.uniform() < known) w.h = model_.first_right / w.difficulty;
            } else {
                w.difficulty = kActBetaSpread * rng_.normal();
                if (rng_.uniform() < (plan_.known_before ? kActKnownBefore : 0.0))
                    for (int before : {60, 30, 10}) present(w, -before * 86400.0 * kActH);
            }
        }
    }

    void record_calibration(Calibration* calibration) { calibration_ = calibration; }
    // Every answer, as the results log would hold it (the word's place in the list).
    void record_answers(std::vector<FitAnswer>* answers) { answers_ = answers; }
    std::size_t words_answered() const { return memory_.size(); }

    // One day: (b) today's review first, `todays_rounds` rounds of it; then,
    // as today, the recent mistakes' review and the normal quiz with the
    // answers left.
    void study_day(int day_index, int todays_rounds) {
        const LocalDay day = 20000 + day_index;
        day_index_ = day_index;
        answers_today_ = 0;
        int budget = plan_.answers_per_day;
        for (int round = 0; round < todays_rounds && budget > 0; ++round) {
            std::vector<int> due;
            for (const DueWord& d : pick_due(day)) due.push_back(static_cast<int>(d.list_index));
            if (due.empty()) break;
            drill(due, budget, day);
        }
        if (plan_.mistakes_review) drill({wrong_newest_first_.begin(), wrong_newest_first_.end()}, budget, day);
        while (budget-- > 0) {
            answer(position_, day);
            position_ = (position_ + 1) % kWords;
        }
    }

    // Words recalled the morning after day `day - 1`: the sum of the
    // chances, or the words whose chance is at least `threshold`.
    double recalled_at(int day, double threshold = -1) {
        day_index_ = day;
        answers_today_ = 0;
        double sum = 0;
        for (int i = 0; i < kWords; ++i) {
            const double p = recall_now(i);
            sum += threshold < 0 ? p : p >= threshold;
        }
        return sum;
    }

private:
    std::vector<DueWord> pick_due(LocalDay day) const {
        if (plan_.order == DueOrder::Program) return select_due(memory_, list_, day, REVIEW_LIMIT);
        // All of them least recalled first (the order drilled), the first 20.
        std::vector<DueWord> all = select_due(memory_, list_, day, list_.size());
        if (all.size() > REVIEW_LIMIT) all.resize(REVIEW_LIMIT);
        return all;
    }

    // Now in days (exponential) and in psychological seconds (activation):
    // within a session the seconds count in full, between sessions h of them.
    double days_now() const { return day_index_ + answers_today_ * kSecondsPerAnswer / 86400.0; }
    double psych_now() const { return day_index_ * 86400.0 * kActH + answers_today_ * kSecondsPerAnswer; }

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
        const SimWord& w = words_[static_cast<std::size_t>(i)];
        if (model_.kind == TrueModel::Kind::Activation) {
            const double m = activation(w, psych_now());
            return std::isinf(m) ? 0.0 : 1.0 / (1.0 + std::exp((kActTau - m) / kActS));
        }
        if (w.h == 0) return 0;
        return std::exp(-(days_now() - w.last) / w.h);
    }

    // One answer about word `i`: drawn from the true model, which then
    // learns from it (the answer is shown either way), and logged for the
    // program.
    bool answer(int i, LocalDay day) {
        SimWord& w = words_[static_cast<std::size_t>(i)];
        const std::string& name = names_[static_cast<std::size_t>(i)];
        const double p = recall_now(i);
        const bool right = rng_.uniform() < p;
        if (calibration_)
            if (const WordMemory* m = memory_.find(name); m && day > m->last_day) calibration_->add(m->recall_on(day), right);
        if (model_.kind == TrueModel::Kind::Activation) {
            present(w, psych_now());
        } else {
            const double d = w.difficulty;
            if (w.h == 0) w.h = model_.first_wrong / d;  // learnt from the answer shown
            else if (right) w.h *= 1.0 + model_.growth * (1.0 - p) / d;
            else w.h = std::max(model_.first_wrong / d, model_.lapse * w.h);
            w.last = days_now();
        }
        ++answers_today_;
        memory_.add(name, right, day);
        if (answers_) answers_->push_back({static_cast<std::uint32_t>(i), day, right});
        if (!right) {
            // Only the newest REVIEW_LIMIT are ever drilled; a word that
            // falls out comes back only with a newer wrong answer.
            std::erase(wrong_newest_first_, i);
            wrong_newest_first_.push_front(i);
            if (wrong_newest_first_.size() > REVIEW_LIMIT) wrong_newest_first_.pop_back();
        }
        return right;
    }

    // A review drill over `queue` as the review window runs it: each word
    // until answered right once, pass after pass, within `budget` answers.
    void drill(std::vector<int> queue, int& budget, LocalDay day) {
        std::size_t at = 0;
        while (!queue.empty() && budget > 0) {
            if (at >= queue.size()) at = 0;
            --budget;
            if (answer(queue[at], day)) queue.erase(queue.begin() + static_cast<std::ptrdiff_t>(at));
            else ++at;
        }
    }

    const TrueModel& model_;
    const Plan& plan_;
    const std::vector<std::string>& names_;
    const WordList& list_;
    std::vector<SimWord> words_;
    Rng rng_;
    // The program's side: what its results log would hold.
    MemoryStates memory_;                 // today's review's states, fed as the log's scan feeds them
    std::deque<int> wrong_newest_first_;  // distinct words by their newest wrong answer
    int position_ = 0;                    // the normal quiz's saved position
    int day_index_ = 0;                   // today, from day 0
    int answers_today_ = 0;               // so far in today's session (from 08:00, one every 15 s)
    Calibration* calibration_ = nullptr;
    std::vector<FitAnswer>* answers_ = nullptr;
};

double mean(const std::vector<double>& v) {
    double s = 0;
    for (double x : v) s += x;
    return v.empty() ? 0 : s / static_cast<double>(v.size());
}

// Per learner, (a) as today and (b) with today's review first.
struct Outcome {
    std::vector<double> a, b;            // words recalled on day 61
    std::vector<double> a_half, b_half;  // words at a chance of 0.5 or more
    std::vector<double> a_sure, b_sure;  // at 0.9 or more
    std::vector<double> a_seen, b_seen;  // words ever answered
    Calibration calibration;             // FSRS on (b)'s answers
    double ratio() const { return mean(b) / mean(a); }
    long long b_wins() const {
        long long wins = 0;
        for (std::size_t i = 0; i < a.size(); ++i) wins += b[i] > a[i];
        return wins;
    }
};

// The same learners (the same words' difficulties and the same seed) both
// ways.
Outcome simulate(const TrueModel& model, const Plan& plan, const Words& words, int learners) {
    Outcome out;
    for (int l = 0; l < learners; ++l) {
        Learner plain(model, plan, words, 1000 + static_cast<std::uint64_t>(l));
        Learner with(model, plan, words, 1000 + static_cast<std::uint64_t>(l));
        with.record_calibration(&out.calibration);
        for (int day = 0; day < kDays; ++day) {
            plain.study_day(day, 0);
            with.study_day(day, plan.rounds);
        }
        out.a.push_back(plain.recalled_at(kDays));
        out.b.push_back(with.recalled_at(kDays));
        out.a_half.push_back(plain.recalled_at(kDays, 0.5));
        out.b_half.push_back(with.recalled_at(kDays, 0.5));
        out.a_sure.push_back(plain.recalled_at(kDays, 0.9));
        out.b_sure.push_back(with.recalled_at(kDays, 0.9));
        out.a_seen.push_back(static_cast<double>(plain.words_answered()));
        out.b_seen.push_back(static_cast<double>(with.words_answered()));
    }
    return out;
}

void print_model_heading(const TrueModel& model) {
    if (model.kind == TrueModel::Kind::Activation)
        std::printf("\n### %s (c %.3f, a %.3f, tau %.3f, s %.3f, h %.3f; beta ~ N(0, %.1f); known before: %.1f)\n\n", model.name,
                    kActC, kActA, kActTau, kActS, kActH, kActBetaSpread, kActKnownBefore);
    else
        std::printf("\n### %s (first answer about an unknown word: h = %.1f / d days; known before, on day 0: h = %.0f / d; "
                    "success: h *= 1 + %.0f (1 - p) / d; lapse: h = max(%.1f / d, %.1f h))\n\n",
                    model.name, model.first_wrong, model.first_right, model.growth, model.first_wrong, model.lapse);
}

void print_outcome(const Outcome& o, const Plan& plan, int learners) {
    std::printf("today's review: %s, %s%s\n\n",
                plan.rounds == 1 ? "one round (at most 20 words) a day" : "rounds until nothing is due (or the day's answers are spent)",
                plan.order == DueOrder::Program ? "the program's order" : "the least recalled of all due words",
                plan.mistakes_review ? "" : "; no recent-mistakes review in (a) or (b)");
    std::printf("| %d learners, %d words, %d days, %d answers a day | (a) as today | (b) today's review "
                "first, then (a) | (b) - (a) | (b) / (a) |\n|---|---:|---:|---:|---:|\n",
                learners, kWords, kDays, plan.answers_per_day);
    const auto row = [](const char* what, const std::vector<double>& a, const std::vector<double>& b, bool ratio) {
        std::printf("| %s | %s | %s | %s | %s |\n", what, fmt(mean(a)).c_str(), fmt(mean(b)).c_str(), fmt(mean(b) - mean(a)).c_str(),
                    ratio ? fmt(mean(b) / mean(a), 3).c_str() : "");
    };
    row("words recalled on day 61 (mean)", o.a, o.b, true);
    std::vector<double> gain;
    for (std::size_t i = 0; i < o.a.size(); ++i) gain.push_back(o.b[i] - o.a[i]);
    std::printf("| words recalled on day 61 (median) | %s | %s | %s | |\n", fmt(median(o.a)).c_str(), fmt(median(o.b)).c_str(),
                fmt(median(gain)).c_str());
    row("words with a chance of recall of 0.5 or more (mean)", o.a_half, o.b_half, true);
    row("words with a chance of recall of 0.9 or more (mean)", o.a_sure, o.b_sure, true);
    row("words ever answered (mean)", o.a_seen, o.b_seen, false);
    std::printf("| learners for whom (b) beats (a) | | %lld of %d | | |\n", o.b_wins(), learners);

    std::printf("\nFSRS's calibration on (b)'s answers a day or more after the word's last answer:\n\n");
    std::printf("| predicted recall | answers | mean predicted | observed |\n|---|---:|---:|---:|\n");
    for (std::size_t bin = 0; bin < 10; ++bin) {
        const long long n = o.calibration.count[bin];
        std::printf("| %.1f-%.1f | %lld | %s | %s |\n", static_cast<double>(bin) / 10, static_cast<double>(bin + 1) / 10, n,
                    n ? fmt(o.calibration.predicted[bin] / static_cast<double>(n), 3).c_str() : "–",
                    n ? fmt(static_cast<double>(o.calibration.recalled[bin]) / static_cast<double>(n), 3).c_str() : "–");
    }
    std::fflush(stdout);
}

// What the result depends on: (b) / (a) for each learner model, with and
// without words known before, at 50, 100 and 200 answers a day, for the
// program's order and for the least recalled first. The cells run side by
// side, one task each.
void print_sensitivity(const Words& words) {
    constexpr int kGridLearners = 100;
    constexpr std::array<int, 3> kAnswers = {50, 100, 200};
    struct Cell {
        const TrueModel* model;
        Plan plan;
    };
    std::vector<Cell> cells;
    for (const TrueModel* model : kModels)
        for (bool known : {true, false})
            for (int answers : kAnswers)
                for (DueOrder order : {DueOrder::Program, DueOrder::LeastFirst}) {
                    Plan plan;
                    plan.answers_per_day = answers;
                    plan.order = order;
                    plan.known_before = known;
                    cells.push_back({model, plan});
                }
    const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    std::vector<Outcome> done(cells.size());
    std::vector<std::future<void>> running;
    for (unsigned t = 0; t < threads; ++t)
        running.push_back(std::async(std::launch::async, [&, t] {
            for (std::size_t i = t; i < cells.size(); i += threads)
                done[i] = simulate(*cells[i].model, cells[i].plan, words, kGridLearners);
        }));
    for (auto& r : running) r.get();

    std::printf("\n### What the result depends on\n\n(b) / (a), words recalled on day 61, means over %d learners; in each cell "
                "the program's order, then in brackets the least recalled of all due words first; one round of today's "
                "review a day.\n\n",
                kGridLearners);
    std::printf("| learner model | words known before | 50 answers a day | 100 | 200 |\n|---|---|---:|---:|---:|\n");
    std::size_t i = 0;
    for (const TrueModel* model : kModels)
        for (bool known : {true, false}) {
            std::printf("| %s | %s |", model->name, known ? "as described" : "none");
            for (std::size_t a = 0; a < kAnswers.size(); ++a, i += 2)
                std::printf(" %s (%s) |", fmt(done[i].ratio(), 3).c_str(), fmt(done[i + 1].ratio(), 3).c_str());
            std::printf("\n");
        }
    std::fflush(stdout);
}

}  // namespace

std::size_t simulated_models() { return kModels.size(); }
const char* simulated_model_name(std::size_t model) { return kModels[model]->name; }

std::vector<FitAnswer> simulated_answers(std::size_t model, int days, std::uint64_t seed) {
    static const Words words;
    const Plan plan;
    std::vector<FitAnswer> answers;
    Learner learner(*kModels[model], plan, words, seed);
    learner.record_answers(&answers);
    for (int day = 0; day < days; ++day) learner.study_day(day, plan.rounds);
    return answers;
}

int print_simulation() {
    const Words words;
    Plan plan;
    if (const char* v = std::getenv("KELVARIN_SIM_ANSWERS")) plan.answers_per_day = std::max(1, std::atoi(v));
    if (const char* v = std::getenv("KELVARIN_SIM_ROUNDS")) plan.rounds = std::max(1, std::atoi(v));
    if (std::getenv("KELVARIN_SIM_LEAST_FIRST")) plan.order = DueOrder::LeastFirst;
    plan.mistakes_review = std::getenv("KELVARIN_SIM_NO_MISTAKES_REVIEW") == nullptr;
    constexpr int kLearners = 200;
    for (const TrueModel* model : kModels) {
        print_model_heading(*model);
        print_outcome(simulate(*model, plan, words, kLearners), plan, kLearners);
    }
    if (!std::getenv("KELVARIN_SIM_NO_GRID")) print_sensitivity(words);
    return 0;
}

}  // namespace kelvarin::bench
