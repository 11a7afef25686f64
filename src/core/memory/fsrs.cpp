/*
 * Binds the FSRS formula templates to plain doubles and MemoryState, for the schedule. Most
 * functions pass straight through; interval_for inverts the forgetting curve, scheduled_days turns
 * that into a whole number of days, and next_answer works out the recall that its template expects
 * from the caller.
 */
#include "core/memory/fsrs.h"

#include <algorithm>
#include <cmath>

namespace kelvarin {
namespace f = fsrs_formulas;

double retrievability(double elapsed_days, double stability, const FsrsParameters& p) {
    return f::retrievability<double>(elapsed_days, stability, p);
}

// Solves r = (1 + factor t / S)^decay for t. With FSRS-5 and S = 10, a retention of 0.8 gives 10 *
// 81/19 * (0.8^-2 - 1), about 24 days.
double interval_for(double stability, double retention, const FsrsParameters& p) {
    return stability / p.factor() * (std::pow(retention, 1.0 / p.decay()) - 1.0);
}

int scheduled_days(double stability, double retention, const FsrsParameters& p) {
    const double days = std::round(interval_for(stability, retention, p));
    // Clamped while still a double, because casting a value beyond int's range is undefined; 0.3
    // days rounds to 0 and is raised to 1.
    return static_cast<int>(std::clamp(days, 1.0, static_cast<double>(FSRS_MAX_INTERVAL_DAYS)));
}

double initial_difficulty(Grade grade, const FsrsParameters& p) {
    return f::clamp_difficulty(f::raw_initial_difficulty<double>(grade, p));
}

double initial_stability(Grade grade, const FsrsParameters& p) { return f::initial_stability<double>(grade, p); }

double next_difficulty(double difficulty, Grade grade, const FsrsParameters& p) {
    return f::next_difficulty<double>(difficulty, grade, p);
}

double recall_stability(double difficulty, double stability, double recall, Grade grade, const FsrsParameters& p) {
    return f::recall_stability<double>(difficulty, stability, recall, grade, p);
}

double forget_stability(double difficulty, double stability, double recall, const FsrsParameters& p) {
    return f::forget_stability<double>(difficulty, stability, recall, p);
}

double short_term_stability(double stability, Grade grade, const FsrsParameters& p) {
    return f::short_term_stability<double>(stability, grade, p);
}

MemoryState first_answer(Grade grade, const FsrsParameters& p) {
    const f::State<double> s = f::first_answer<double>(grade, p);
    return {s.difficulty, s.stability};
}

MemoryState next_answer(const MemoryState& state, long long elapsed_days, Grade grade, const FsrsParameters& p) {
    // For 0 or fewer days the template takes the short-term rule, which does not read recall, so
    // 1.0 only fills the argument.
    const double recall = elapsed_days > 0 ? retrievability(static_cast<double>(elapsed_days), state.stability, p) : 1.0;
    const f::State<double> s = f::next_answer<double>({state.difficulty, state.stability}, elapsed_days, recall, grade, p);
    return {s.difficulty, s.stability};
}

}  // namespace kelvarin
