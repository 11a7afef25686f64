#pragma once
// Learners of known memory for the memory model's tests: answers drawn from
// given FSRS parameters, and two such parameters, one for each version.

#include "core/memory/fit/fit_history.h"
#include "core/memory/fsrs_parameters.h"
#include "core/memory/memory_states.h"

#include <QtGlobal>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace kelvarin::testing {

// The version's defaults with the weights of `changes` ({index, value}...).
inline FsrsParameters with(FsrsVersion version, std::initializer_list<std::pair<int, double>> changes) {
    const std::span<const double> d = FsrsParameters::defaults_of(version).weights();
    std::vector<double> w(d.begin(), d.end());
    for (const auto& [i, value] : changes) w[static_cast<std::size_t>(i)] = value;
    const std::optional<FsrsParameters> p = FsrsParameters::make(version, w);
    if (!p) qFatal("parameters out of bounds");
    return *p;
}

// A learner of known memory: FSRS with `before` until the log holds
// `switch_after` answers (at the next day's start), then `after` (each word's
// state kept under both all along). 20 new words a day; a word comes back
// 1 to 2^k days later (k: its right answers so far, the gap at most 60 days),
// whatever its memory, so the gaps cover the curve; a wrong answer is asked
// again the same day half the time (the drill's rule, which exercises the
// same-day rule). A word's first answer is right with chance 0.3 (the model
// predicts nothing for it).
struct Learner {
    FsrsParameters before;
    FsrsParameters after;
    std::size_t switch_after = std::numeric_limits<std::size_t>::max();
};

inline std::vector<FitAnswer> simulate(const Learner& learner, std::size_t answers, std::uint64_t seed) {
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    // Each word's true states, one per parameters, and its schedule.
    MemoryStates before(learner.before), after(learner.after);
    std::vector<LocalDay> next_day;
    std::vector<int> rights;
    std::vector<FitAnswer> log;
    bool switched = false;
    for (LocalDay day = 0; log.size() < answers; ++day) {
        if (log.size() >= learner.switch_after) switched = true;
        for (int i = 0; i < 20; ++i) {
            next_day.push_back(day);
            rights.push_back(0);
        }
        for (std::size_t w = 0; w < next_day.size() && log.size() < answers; ++w) {
            if (next_day[w] != day) continue;
            const std::string name = std::to_string(w);
            bool again = true;
            for (int asked = 0; asked < 2 && again && log.size() < answers; ++asked) {
                const MemoryStates& truth = switched ? after : before;
                const WordMemory* m = truth.find(name);
                const double p = !m ? 0.3 : m->recall_on(day, truth.parameters());
                const bool right = uniform(rng) < p;
                log.push_back({static_cast<std::uint32_t>(w), day, right});
                before.add(name, right, day);
                after.add(name, right, day);
                rights[w] += right;
                again = !right && uniform(rng) < 0.5;
            }
            const int span = 1 << std::min(rights[w], 6);
            next_day[w] = day + 1 + static_cast<LocalDay>(rng() % static_cast<std::uint64_t>(std::min(span, 60)));
        }
    }
    return log;
}

// Two learners of other memories than the defaults', one for each version.
inline const FsrsParameters& fsrs5_learner() {
    static const FsrsParameters p = with(FsrsVersion::Fsrs5, {{0, 1.0}, {2, 8.0}, {4, 6.0}, {5, 0.9}, {6, 2.2}, {7, 0.03},
                                                              {8, 0.9}, {9, 0.35}, {10, 0.8}, {11, 1.2}, {12, 0.15},
                                                              {13, 0.45}, {14, 1.6}, {17, 0.8}, {18, 0.4}});
    return p;
}
inline const FsrsParameters& fsrs6_learner() {
    static const FsrsParameters p = with(FsrsVersion::Fsrs6, {{0, 0.3}, {2, 1.2}, {4, 5.5}, {6, 2.0}, {8, 1.0}, {9, 0.3},
                                                              {10, 1.2}, {11, 0.6}, {14, 1.2}, {19, 0.3}, {20, 0.45}});
    return p;
}

}  // namespace kelvarin::testing
