// Fitting the memory model in figures: the two optimisers the fit was chosen
// between, on the same objective and derivatives (time, CPU time, the log
// loss reached, peak memory), and what fitting buys on the simulation's
// learners: held-out log loss and calibration, defaults against fitted, by
// the number of answers trained on. Printed as Markdown.

#include "bench_due.h"
#include "measure.h"

#include "core/memory/fit/fit_history.h"
#include "core/memory/fit/fit_parameters.h"
#include "core/memory/fit/held_out.h"
#include "core/memory/fit/log_loss.h"
#include "core/memory/fsrs_parameters.h"

#include <malloc.h>
#include <nlopt.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace kelvarin::bench {
namespace {

// ---- the optimisers ----------------------------------------------------------

struct Run {
    // measured() fills in the wall time, CPU time and peak; the fit it calls fills in only the log
    // loss and the evaluations.
    double wall_ms = 0;
    double cpu_ms = 0;
    double log_loss = 0;
    int evaluations = 0;
    double peak_kib = 0;  // resident memory at its highest during the fit, above the start's
};

// CPU time of the whole process, so threads working at once add up and it can exceed the wall
// time. Only differences between two calls are used: 2 s and 500,000,000 ns read as 2000 + 500 =
// 2500 ms.
double cpu_ms() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// A line of /proc/self/status, in KiB ("VmRSS", "VmHWM").
double status_kib(const char* key) {
    // The kernel writes this text afresh for each open, so every call opens it again to get the
    // present figure.
    std::ifstream in("/proc/self/status");
    std::string line;
    // The key must carry its colon: the number is read from one character past the key, after the
    // tab, and atof stops at the unit. With "VmRSS:" the line "VmRSS:", tab, "5120 kB" gives 5120.
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0) return std::atof(line.c_str() + std::string(key).size() + 1);
    // A key that starts no line, or a file that cannot be opened, gives 0.
    return 0;
}

// Heap in use: small blocks and the large ones malloc maps on their own.
std::size_t heap_in_use() {
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

// Resets the resident high-water mark to the present (Linux's clear_refs).
void reset_peak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// Reaches the objective through NLopt's untyped pointer. It does not own the history, which has to
// outlive the nlopt_optimize call, and its counter is the only record of how often the objective
// ran.
struct NloptData {
    const FitHistory* history;
    FsrsVersion version;
    int evaluations = 0;
};

double nlopt_objective(unsigned n, const double* x, double* gradient, void* data) {
    auto* d = static_cast<NloptData*>(data);
    ++d->evaluations;
    // NLopt passes a null gradient when it wants the loss alone, while the shared function is
    // always given somewhere to write. The derivatives therefore go to a buffer of their own and
    // are copied out only when asked for.
    std::vector<double> g(n);
    const double loss = log_loss_and_gradient(*d->history, d->version, {}, {x, n}, g);
    if (gradient) std::copy(g.begin(), g.end(), gradient);
    return loss;
}

// NLopt's L-BFGS (Luksan's, with bounds) on the same objective, from the
// same start, stopping when the loss moves by a share under 1e-7.
Run nlopt_fit(const FitHistory& history, const FsrsParameters& start) {
    const auto bounds = fsrs_bounds(start.version());
    const auto n = static_cast<unsigned>(bounds.size());
    // Both the starting point and the result: nlopt_optimize overwrites x in place. NLopt refuses
    // a start outside the bounds, so the weights must lie within those of their own version.
    std::vector<double> x(start.weights().begin(), start.weights().end()), low, high;
    for (const FsrsBound& b : bounds) {
        low.push_back(b.low);
        high.push_back(b.high);
    }
    // Lives on this stack frame and is handed over by address, so it must stay in scope until
    // nlopt_optimize has returned.
    NloptData data{&history, start.version()};
    nlopt_opt opt = nlopt_create(NLOPT_LD_LBFGS, n);
    nlopt_set_lower_bounds(opt, low.data());
    nlopt_set_upper_bounds(opt, high.data());
    nlopt_set_min_objective(opt, nlopt_objective, &data);
    nlopt_set_ftol_rel(opt, 1e-7);
    // A ceiling on the evaluations, in case the loss keeps moving by more than the tolerance.
    nlopt_set_maxeval(opt, 1000);
    double loss = 0;
    nlopt_optimize(opt, x.data(), &loss);  // a round-off stop still leaves the best point in x
    nlopt_destroy(opt);
    Run run;
    // NLopt's own final loss is left aside; the mean is worked out again from the clamped weights.
    // This extra pass does not go through the objective, so it is not in the evaluation count.
    run.log_loss = log_loss(history, FsrsParameters::clamped(start.version(), x)).mean;
    run.evaluations = data.evaluations;
    return run;
}

// The counterpart of nlopt_fit with the same signature, so that measured() can take either one.
Run lbfgspp_fit(const FitHistory& history, const FsrsParameters& start) {
    const FitResult fit = fit_parameters(history, start);
    Run run;
    run.log_loss = fit.log_loss;
    run.evaluations = fit.evaluations;
    return run;
}

// The order keeps the bookkeeping out of the figures. The high-water mark is reset before the
// baseline is read, and the wall clock starts last and stops first, so no read of /proc falls
// inside either timing. A baseline of 40,000 KiB and a high-water mark of 46,000 give a peak of
// 6,000.
template <class Fit>
Run measured(const FitHistory& history, const FsrsParameters& start, Fit fit) {
    reset_peak();
    const double rss = status_kib("VmRSS:");
    const double cpu = cpu_ms();
    const auto wall = std::chrono::steady_clock::now();
    Run run = fit(history, start);
    run.wall_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wall).count();
    run.cpu_ms = cpu_ms() - cpu;
    run.peak_kib = status_kib("VmHWM:") - rss;
    return run;
}

void print_optimisers() {
    std::vector<std::size_t> table_bytes;
    std::printf("### The two optimisers\n\n"
                "One learner of the exponential model, typical (seed 1), its first 10,000 or 100,000 answers; the fit from "
                "the version's defaults, on every answer; the same objective and gradient (Eigen's AutoDiff) for both. "
                "Medians of 5 runs (3 at 100,000); peak: resident memory at its highest during the fit, above the start's "
                "(the answers' own table, built before, is counted apart below).\n\n");
    std::printf("| answers | version | optimiser | wall ms | CPU ms | evaluations | log loss | peak KiB |\n"
                "|---:|---|---|---:|---:|---:|---:|---:|\n");
    for (std::size_t answers : {std::size_t{10'000}, std::size_t{100'000}}) {
        // Ten days more than needed at 100 answers a day: 10,000 answers ask for 110 days, about
        // 11,000 answers, which the next line cuts to size. The minimum there means a short log
        // stays short and is never padded with empty answers.
        std::vector<FitAnswer> log = simulated_answers(1, static_cast<int>(answers / 100) + 10, 1);
        log.resize(std::min(log.size(), answers));
        // Read once the log exists, so the difference holds the history's table and not the
        // answers it is built from.
        const std::size_t heap_before = heap_in_use();
        const FitHistory history(log);
        table_bytes.push_back(heap_in_use() - heap_before);
        const int runs = answers > 10'000 ? 3 : 5;
        for (FsrsVersion version : {FsrsVersion::Fsrs5, FsrsVersion::Fsrs6}) {
            const FsrsParameters& start = FsrsParameters::defaults_of(version);
            for (int which = 0; which < 2; ++which) {
                std::vector<double> wall, cpu, peak;
                // Overwritten by each repetition: the row shows the last one's evaluations and log
                // loss, but medians of the times and the peak.
                Run run;
                for (int r = 0; r < runs; ++r) {
                    // Each repetition begins again from the same defaults, since start is const
                    // and no result is carried over.
                    run = which == 0 ? measured(history, start, lbfgspp_fit) : measured(history, start, nlopt_fit);
                    wall.push_back(run.wall_ms);
                    cpu.push_back(run.cpu_ms);
                    peak.push_back(run.peak_kib);
                }
                std::printf("| %zu | FSRS-%d | %s | %s | %s | %d | %s | %s |\n", log.size(), static_cast<int>(version),
                            which == 0 ? "LBFGSpp L-BFGS-B" : "NLopt LD_LBFGS", fmt(median(wall)).c_str(),
                            fmt(median(cpu)).c_str(), run.evaluations, fmt(run.log_loss, 4).c_str(),
                            fmt(median(peak), 0).c_str());
                std::fflush(stdout);
            }
        }
    }
    // The two entries are in the order of the loop over answer counts above; changing those counts
    // means changing this line and its text.
    std::printf("\nThe answers' table the fit reads (FitHistory, heap): %s KiB for 10,000 answers, %s KiB for 100,000.\n",
                fmt(static_cast<double>(table_bytes[0]) / 1024, 0).c_str(), fmt(static_cast<double>(table_bytes[1]) / 1024, 0).c_str());
}

// ---- what fitting buys -------------------------------------------------------

constexpr int kLearners = 50;
// Tied to the two constants below: day 0 is 20000, so the days run to 20119 and those from 20080
// on are held out. The 80 days before them, at 100 answers each, make 8,000 answers, which is the
// largest training size.
constexpr int kDays = 120;
constexpr LocalDay kHeldOutFrom = 20000 + 80;  // the last 40 days
constexpr std::array<std::size_t, 5> kSizes = {500, 1000, 2000, 5000, 8000};

// Held-out log loss and RMSE over bins of one parameter set.
struct Score {
    double loss = 0;
    double rmse = 0;
};

// Takes both figures over the same range, so a pair in the table always speaks of the same
// answers.
Score score(const FitHistory& history, const FsrsParameters& p, AnswerRange held_out) {
    return {log_loss(history, p, held_out).mean, binned_rmse(history, p, held_out)};
}

// One learner at one training size: the defaults, FSRS-5 and FSRS-6 fitted
// on the first `size` answers, and the held-out rule run on those answers
// alone (its own split), all scored on the last 40 days.
struct Cell {
    // rule offers the held-out choice an FSRS-5 fit only; rule56 offers it both versions. Every
    // score in a cell is over the same held-out range, so they can be compared directly.
    Score defaults, fsrs5, fsrs6, rule, rule56;
    bool rule_adopted = false;
    bool rule56_adopted = false;
    bool rule56_six = false;  // FSRS-6 chosen
};

// Runs all learners of one model on up to six threads and returns them by learner, then by
// training size. The result has its full length before any thread starts and is never resized, so
// each thread can write its own elements without a lock.
std::vector<std::array<Cell, kSizes.size()>> learners_of(std::size_t model) {
    std::vector<std::array<Cell, kSizes.size()>> out(kLearners);
    // hardware_concurrency may return 0 when it cannot tell; the outer maximum then leaves one
    // thread.
    const unsigned threads = std::max(1u, std::min(6u, std::thread::hardware_concurrency()));
    std::vector<std::future<void>> running;
    // The thread's number is captured by value because the loop goes on changing it. Thread t
    // takes learners t, t + threads and so on: with six threads, the first has 0, 6, up to 48, and
    // no learner is taken twice.
    for (unsigned t = 0; t < threads; ++t)
        running.push_back(std::async(std::launch::async, [&, t] {
            for (std::size_t l = t; l < out.size(); l += threads) {
                // The seed depends on the learner alone, so the number of threads does not change
                // who is simulated, and every model gets the same seeds.
                const std::vector<FitAnswer> log = simulated_answers(model, kDays, 1000 + l);
                const FitHistory history(log);
                // Counts the answers before the first held-out day, which relies on the log being
                // oldest first.
                std::size_t from = 0;
                while (from < log.size() && log[from].day < kHeldOutFrom) ++from;
                const AnswerRange held_out{from, log.size()};
                for (std::size_t s = 0; s < kSizes.size(); ++s) {
                    // Never lets training reach into the held-out days: if fewer answers than the
                    // size come before them, all of those are used and no more.
                    const std::size_t size = std::min(kSizes[s], from);
                    Cell& cell = out[l][s];
                    const FsrsParameters& five = FsrsParameters::fsrs5_defaults();
                    cell.defaults = score(history, five, held_out);
                    cell.fsrs5 = score(history, fit_parameters(history, five, {0, size}).parameters, held_out);
                    cell.fsrs6 = score(history, fit_parameters(history, FsrsParameters::fsrs6_defaults(), {0, size}).parameters,
                                       held_out);
                    // A copy of the training answers alone, so the rule cannot see the days it is
                    // later scored on. Of 1,000 answers, the split described in the table's text
                    // leaves 800 to fit and 200 to judge by.
                    const std::vector<FitAnswer> older(log.begin(), log.begin() + static_cast<std::ptrdiff_t>(size));
                    const HeldOutChoice choice = choose_parameters(FitHistory(older), five, five);
                    cell.rule = score(history, choice.parameters, held_out);
                    cell.rule_adopted = choice.adopted;
                    const std::array<FsrsParameters, 2> starts = {five, FsrsParameters::fsrs6_defaults()};
                    const HeldOutChoice both = choose_parameters(FitHistory(older), five, starts);
                    cell.rule56 = score(history, both.parameters, held_out);
                    cell.rule56_adopted = both.adopted;
                    // Requires adoption as well, so the FSRS-6 count in brackets cannot exceed the
                    // adopted count beside it.
                    cell.rule56_six = both.adopted && both.parameters.version() == FsrsVersion::Fsrs6;
                }
            }
        }));
    // Waits for every thread, which must happen before the locals they refer to go away, and
    // rethrows here anything a learner's work threw.
    for (auto& r : running) r.get();
    return out;
}

void print_held_out() {
    std::printf("\n### Held-out log loss and RMSE over bins, defaults against fitted\n\n"
                "%d learners of each model, %d days at 100 answers a day with today's review first; trained on the first "
                "N answers, scored on the answers of the last 40 days a day or more after the word's previous one. "
                "Medians over the learners, log loss / RMSE over %zu bins. FSRS-5 and FSRS-6: fitted on the N answers "
                "from their defaults. The rule: FSRS-5 fitted on the older 80 %% of the N answers and adopted only when "
                "it beats the defaults on the newest 20 %% of them (otherwise the defaults); \"worse\": learners for whom "
                "the rule's choice scores worse than the defaults on the last 40 days. The rule, 5 or 6: the same with "
                "both versions fitted, the one better on the newest 20 %% weighed against the defaults (adopted: "
                "how many, of them FSRS-6).\n\n",
                kLearners, kDays, FIT_BINS);
    std::printf("| learner model | N | defaults | FSRS-5 fitted | FSRS-6 fitted | the rule (FSRS-5) | adopted | worse "
                "| the rule, 5 or 6 | adopted (FSRS-6) | worse |\n"
                "|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n");
    for (std::size_t model = 0; model < simulated_models(); ++model) {
        const auto cells = learners_of(model);
        for (std::size_t s = 0; s < kSizes.size(); ++s) {
            // One value per learner in each: names ending in l hold log losses, those ending in r
            // the RMSE.
            std::vector<double> dl, dr, f5l, f5r, f6l, f6r, rl, rr, bl, br;
            int adopted = 0, worse = 0, adopted56 = 0, six = 0, worse56 = 0;
            for (const auto& learner : cells) {
                const Cell& c = learner[s];
                dl.push_back(c.defaults.loss);
                dr.push_back(c.defaults.rmse);
                f5l.push_back(c.fsrs5.loss);
                f5r.push_back(c.fsrs5.rmse);
                f6l.push_back(c.fsrs6.loss);
                f6r.push_back(c.fsrs6.rmse);
                rl.push_back(c.rule.loss);
                rr.push_back(c.rule.rmse);
                adopted += c.rule_adopted;
                // Strictly greater, so a learner for whom the rule scores the same as the defaults
                // is not counted as worse.
                worse += c.rule.loss > c.defaults.loss;
                bl.push_back(c.rule56.loss);
                br.push_back(c.rule56.rmse);
                adopted56 += c.rule56_adopted;
                six += c.rule56_six;
                worse56 += c.rule56.loss > c.defaults.loss;
            }
            // The two medians are taken separately, so the loss and the RMSE in one cell may come
            // from different learners.
            const auto pair = [](const std::vector<double>& l, const std::vector<double>& r) {
                return fmt(median(l), 3) + " / " + fmt(median(r), 3);
            };
            std::printf("| %s | %zu | %s | %s | %s | %s | %d | %d | %s | %d (%d) | %d |\n", simulated_model_name(model),
                        kSizes[s], pair(dl, dr).c_str(), pair(f5l, f5r).c_str(), pair(f6l, f6r).c_str(), pair(rl, rr).c_str(),
                        adopted, worse, pair(bl, br).c_str(), adopted56, six, worse56);
        }
        std::fflush(stdout);
    }
}

}  // namespace

int print_fit_table() {
    print_optimisers();
    // Only the variable's presence counts, not its value: setting it to 0 also skips this long
    // part.
    if (!std::getenv("KELVARIN_FIT_NO_HELD_OUT")) print_held_out();
    return 0;
}

}  // namespace kelvarin::bench
