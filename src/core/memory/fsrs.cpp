#include "core/memory/fsrs.h"

#include <algorithm>
#include <cmath>

namespace kelvarin {
namespace {

constexpr const std::array<double, 19>& w = FSRS5_WEIGHTS;

double clamp_difficulty(double d) { return std::clamp(d, FSRS_MIN_DIFFICULTY, FSRS_MAX_DIFFICULTY); }
double clamp_stability(double s) { return std::max(s, FSRS_MIN_STABILITY); }
double g(Grade grade) { return static_cast<double>(static_cast<int>(grade)); }

// D0 before it is kept in bounds (the mean-reversion target uses it as is).
double raw_initial_difficulty(Grade grade) { return w[4] - std::exp(w[5] * (g(grade) - 1.0)) + 1.0; }

}  // namespace

double retrievability(double elapsed_days, double stability) {
    // DECAY is -1/2: a reciprocal square root.
    return 1.0 / std::sqrt(1.0 + FSRS_FACTOR * std::max(elapsed_days, 0.0) / stability);
}

double interval_for(double stability, double retention) {
    return stability / FSRS_FACTOR * (std::pow(retention, 1.0 / FSRS_DECAY) - 1.0);
}

int scheduled_days(double stability, double retention) {
    const double days = std::round(interval_for(stability, retention));
    return static_cast<int>(std::clamp(days, 1.0, static_cast<double>(FSRS_MAX_INTERVAL_DAYS)));
}

double initial_difficulty(Grade grade) { return clamp_difficulty(raw_initial_difficulty(grade)); }

double initial_stability(Grade grade) { return clamp_stability(w[static_cast<int>(grade) - 1]); }

double next_difficulty(double difficulty, Grade grade) {
    const double delta = -w[6] * (g(grade) - 3.0);
    const double damped = difficulty + delta * (10.0 - difficulty) / 9.0;
    static const double target = raw_initial_difficulty(Grade::Easy);
    return clamp_difficulty(w[7] * target + (1.0 - w[7]) * damped);
}

double recall_stability(double difficulty, double stability, double recall, Grade grade) {
    const double hard_penalty = grade == Grade::Hard ? w[15] : 1.0;
    const double easy_bonus = grade == Grade::Easy ? w[16] : 1.0;
    static const double e_w8 = std::exp(w[8]);
    const double growth = e_w8 * (11.0 - difficulty) * std::exp(-w[9] * std::log(stability)) *
                          (std::exp(w[10] * (1.0 - recall)) - 1.0) * hard_penalty * easy_bonus;
    return clamp_stability(stability * (growth + 1.0));
}

double forget_stability(double difficulty, double stability, double recall) {
    const double after = w[11] * std::exp(-w[12] * std::log(difficulty)) *
                         (std::exp(w[13] * std::log(stability + 1.0)) - 1.0) * std::exp(w[14] * (1.0 - recall));
    static const double short_term_cap = std::exp(w[17] * w[18]);
    return clamp_stability(std::min(after, stability / short_term_cap));
}

double short_term_stability(double stability, Grade grade) {
    return clamp_stability(stability * std::exp(w[17] * (g(grade) - 3.0 + w[18])));
}

MemoryState first_answer(Grade grade) { return {initial_difficulty(grade), initial_stability(grade)}; }

MemoryState next_answer(const MemoryState& state, long long elapsed_days, Grade grade) {
    MemoryState next;
    next.difficulty = next_difficulty(state.difficulty, grade);
    if (elapsed_days <= 0) {
        next.stability = short_term_stability(state.stability, grade);
    } else {
        const double recall = retrievability(static_cast<double>(elapsed_days), state.stability);
        next.stability = grade == Grade::Again ? forget_stability(state.difficulty, state.stability, recall)
                                               : recall_stability(state.difficulty, state.stability, recall, grade);
    }
    return next;
}

}  // namespace kelvarin
