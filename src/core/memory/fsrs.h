#pragma once
// The memory model behind today's review: FSRS, version 5 with its nineteen
// published default parameters unless others are given (a value,
// fsrs_parameters.h: FSRS-5's or FSRS-6's weights, published or fitted).
// A word's memory is two numbers, difficulty D
// (1 to 10) and stability S (the days until recall falls to 90 %); its
// retrievability R is the chance of recalling it t days after the last
// answer. Each answer moves D and S by the formulas below; an answer on the
// same local day as the one before follows the short-term rule.
//
// Kelvarin's marks are two grades: a right answer is Good, a wrong one Again.
// The other two grades are here so the formulas stay whole.

#include "core/memory/fsrs_formulas.h"
#include "core/memory/fsrs_parameters.h"

namespace kelvarin {

// FSRS-5's forgetting curve R(t, S) = (1 + FACTOR * t / S)^DECAY, with
// FACTOR chosen so that R(S, S) = 0.9 (FSRS-6's decay is w20: the
// parameters' decay() and factor()).
inline constexpr double FSRS_DECAY = -0.5;
inline constexpr double FSRS_FACTOR = 19.0 / 81.0;

// The recall the schedule aims at: a word comes back when its predicted
// recall has fallen to this.
inline constexpr double DESIRED_RETENTION = 0.90;

// Bounds kept on the state: D in [1, 10], S at least 0.01 days (FSRS-6:
// 0.001, the parameters' min_stability()); an interval of at most 100 years.
inline constexpr double FSRS_MIN_DIFFICULTY = 1.0, FSRS_MAX_DIFFICULTY = 10.0;
inline constexpr double FSRS_MIN_STABILITY = 0.01;
inline constexpr int FSRS_MAX_INTERVAL_DAYS = 36500;

struct MemoryState {
    double difficulty = 0;
    double stability = 0;
    friend bool operator==(const MemoryState&, const MemoryState&) = default;
};

// R(t, S) = (1 + factor t / S)^decay: the predicted recall `elapsed_days`
// after the last answer.
double retrievability(double elapsed_days, double stability, const FsrsParameters& parameters = FsrsParameters::fsrs5_defaults());

// I(r, S) = S / factor * (r^(1/decay) - 1): the days until recall falls to
// `retention` (S itself for 0.9).
double interval_for(double stability, double retention = DESIRED_RETENTION,
                    const FsrsParameters& parameters = FsrsParameters::fsrs5_defaults());

// The interval in whole days, rounded to the nearest, at least 1 and at most
// FSRS_MAX_INTERVAL_DAYS.
int scheduled_days(double stability, double retention = DESIRED_RETENTION,
                   const FsrsParameters& parameters = FsrsParameters::fsrs5_defaults());

// D0(G) = w4 - e^(w5 (G - 1)) + 1, kept in [1, 10].
double initial_difficulty(Grade grade, const FsrsParameters& parameters = FsrsParameters::fsrs5_defaults());
// S0(G) = w(G-1).
double initial_stability(Grade grade, const FsrsParameters& parameters = FsrsParameters::fsrs5_defaults());

// D'(D, G): D + dD (10 - D) / 9 with dD = -w6 (G - 3) (linear damping), then
// mean reversion towards D0(Easy): w7 D0(4) + (1 - w7) D'; kept in [1, 10].
double next_difficulty(double difficulty, Grade grade, const FsrsParameters& parameters = FsrsParameters::fsrs5_defaults());

// S'r(D, S, R, G) = S (e^w8 (11 - D) S^-w9 (e^(w10 (1 - R)) - 1) h b + 1),
// h = w15 for Hard, b = w16 for Easy, otherwise 1.
double recall_stability(double difficulty, double stability, double recall, Grade grade,
                        const FsrsParameters& parameters = FsrsParameters::fsrs5_defaults());

// S'f(D, S, R) = w11 D^-w12 ((S + 1)^w13 - 1) e^(w14 (1 - R)), at most
// S / e^(w17 w18): a lapse never leaves a word more stable than the
// short-term rule would.
double forget_stability(double difficulty, double stability, double recall,
                        const FsrsParameters& parameters = FsrsParameters::fsrs5_defaults());

// The same-day rule: S' = S e^(w17 (G - 3 + w18)); FSRS-6 multiplies by
// S^-w19 and keeps a right answer's factor at least 1.
double short_term_stability(double stability, Grade grade, const FsrsParameters& parameters = FsrsParameters::fsrs5_defaults());

// The state after a word's first answer.
MemoryState first_answer(Grade grade, const FsrsParameters& parameters = FsrsParameters::fsrs5_defaults());

// The state after another answer `elapsed_days` whole local days after the
// previous one (0: the same day; a negative count, a clock set back, counts
// as the same day).
MemoryState next_answer(const MemoryState& state, long long elapsed_days, Grade grade,
                        const FsrsParameters& parameters = FsrsParameters::fsrs5_defaults());

}  // namespace kelvarin
