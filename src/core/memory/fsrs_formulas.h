#pragma once
// FSRS's formulas once, for any scalar: plain doubles for the schedule
// (fsrs.h), and numbers that carry their derivatives for the fit
// (fit/log_loss.h), so the model fitted is the very model that schedules.
// `P` gives the weights as p[i], and p.version(), p.decay(), p.factor(),
// p.min_stability(), and three values of the weights alone that every
// answer would otherwise compute again: p.exp_w8() = e^w8,
// p.short_term_cap() = e^(w17 w18) and p.easy_difficulty() = D0(Easy)
// before its bounds (FsrsParameters, or the fit's differentiable copy).
// Every bound is taken on the value: a clamped result carries no
// derivative, as in the published optimizer.

#include "core/memory/fsrs_parameters.h"

#include <cmath>

namespace kelvarin {

enum class Grade { Again = 1, Hard = 2, Good = 3, Easy = 4 };

namespace fsrs_formulas {

inline double value_of(double x) { return x; }
template <class T>
auto value_of(const T& x) -> decltype(x.value()) {
    return x.value();
}

template <class T>
struct State {
    T difficulty;
    T stability;
};

inline double grade_value(Grade grade) { return static_cast<double>(static_cast<int>(grade)); }

template <class T>
T clamp_difficulty(const T& d) {
    if (value_of(d) < 1.0) return T(1.0);
    if (value_of(d) > 10.0) return T(10.0);
    return d;
}

template <class T, class P>
T clamp_stability(const T& s, const P& p) {
    return value_of(s) < p.min_stability() ? T(p.min_stability()) : s;
}

// R(t, S) = (1 + factor t / S)^decay; FSRS-5's decay of -1/2 as a
// reciprocal square root.
template <class T, class P>
T retrievability(double elapsed_days, const T& stability, const P& p) {
    using std::exp;
    using std::log;
    using std::sqrt;
    const double t = elapsed_days > 0.0 ? elapsed_days : 0.0;
    const T base = 1.0 + p.factor() * t / stability;
    if (p.version() == FsrsVersion::Fsrs5) return 1.0 / sqrt(base);
    return exp(p.decay() * log(base));
}

// D0(G) = w4 - e^(w5 (G - 1)) + 1, before it is kept in bounds (the mean
// reversion's target uses it as is).
template <class T, class P>
T raw_initial_difficulty(Grade grade, const P& p) {
    using std::exp;
    return p[4] - exp(p[5] * (grade_value(grade) - 1.0)) + 1.0;
}

template <class T, class P>
T initial_stability(Grade grade, const P& p) {
    return clamp_stability(T(p[static_cast<int>(grade) - 1]), p);
}

template <class T, class P>
T next_difficulty(const T& difficulty, Grade grade, const P& p) {
    const T delta = -p[6] * (grade_value(grade) - 3.0);
    const T damped = difficulty + delta * (10.0 - difficulty) / 9.0;
    return clamp_difficulty<T>(p[7] * p.easy_difficulty() + (1.0 - p[7]) * damped);
}

template <class T, class P>
T recall_stability(const T& difficulty, const T& stability, const T& recall, Grade grade, const P& p) {
    using std::exp;
    using std::log;
    T growth = p.exp_w8() * (11.0 - difficulty) * exp(-p[9] * log(stability)) * (exp(p[10] * (1.0 - recall)) - 1.0);
    // Times 1 for Good and Again: exact, so left out.
    if (grade == Grade::Hard) growth = growth * p[15];
    if (grade == Grade::Easy) growth = growth * p[16];
    return clamp_stability<T>(stability * (growth + 1.0), p);
}

template <class T, class P>
T forget_stability(const T& difficulty, const T& stability, const T& recall, const P& p) {
    using std::exp;
    using std::log;
    const T after = p[11] * exp(-p[12] * log(difficulty)) * (exp(p[13] * log(stability + 1.0)) - 1.0) *
                    exp(p[14] * (1.0 - recall));
    const T cap = stability / p.short_term_cap();
    return clamp_stability<T>(value_of(cap) < value_of(after) ? cap : after, p);
}

// FSRS-5: S e^(w17 (G - 3 + w18)). FSRS-6 shrinks the factor with
// stability, S^-w19, and never lets a right answer lower S.
template <class T, class P>
T short_term_stability(const T& stability, Grade grade, const P& p) {
    using std::exp;
    using std::log;
    T factor = exp(p[17] * (grade_value(grade) - 3.0 + p[18]));
    if (p.version() == FsrsVersion::Fsrs6) {
        factor = factor * exp(-p[19] * log(stability));
        if (grade >= Grade::Good && value_of(factor) < 1.0) factor = T(1.0);
    }
    return clamp_stability<T>(stability * factor, p);
}

template <class T, class P>
State<T> first_answer(Grade grade, const P& p) {
    return {clamp_difficulty<T>(raw_initial_difficulty<T>(grade, p)), initial_stability<T>(grade, p)};
}

// The state after another answer `elapsed_days` whole days after the
// previous one (0 or less: the same day); `recall` is R at that answer,
// retrievability(elapsed_days, state.stability, p), given by the caller,
// who needs it too.
template <class T, class P>
State<T> next_answer(const State<T>& state, long long elapsed_days, const T& recall, Grade grade, const P& p) {
    State<T> next{next_difficulty<T>(state.difficulty, grade, p), T(0.0)};
    if (elapsed_days <= 0) next.stability = short_term_stability<T>(state.stability, grade, p);
    else if (grade == Grade::Again) next.stability = forget_stability<T>(state.difficulty, state.stability, recall, p);
    else next.stability = recall_stability<T>(state.difficulty, state.stability, recall, grade, p);
    return next;
}

}  // namespace fsrs_formulas
}  // namespace kelvarin
