#pragma once
// Fitted only when it is better: the learner's answers split by time, the
// older ones fitted, the newest held out and scored; the fitted parameters
// are taken only when their held-out log loss beats the parameters in use.

#include "core/memory/fit/fit_history.h"
#include "core/memory/fit/fit_parameters.h"
#include "core/memory/fsrs_parameters.h"

#include <cstddef>
#include <span>

namespace kelvarin {

struct HeldOutOptions {
    double held_out_share = 0.2;          // the newest answers, by place in the log
    std::size_t min_fitted = 200;         // scored answers the fit needs at least
    std::size_t min_held_out = 100;       // and the held-out score
    FitOptions fit;
};

// The split of a log of history.answers() answers: fitted = [0, cut),
// held out = [cut, end). The cut falls at the newest `share` of the answers,
// moved back to the start of its local day so that no day is on both sides.
struct TimeSplit {
    AnswerRange fitted;
    AnswerRange held_out;
};
TimeSplit split_by_time(const FitHistory& history, double held_out_share);

struct HeldOutChoice {
    FsrsParameters parameters;  // the ones to use: the fitted or those in use
    bool adopted = false;       // the fitted ones
    bool fitted = false;        // a fit ran (false: too few answers on one side)
    double in_use_loss = 0;     // on the held-out answers
    double fitted_loss = 0;     // the same, for the fitted parameters (when fitted)
    std::size_t held_out_scored = 0;
    FitResult fit;              // when fitted
};

// Fits from `start` (its version is the one fitted) on the older answers,
// scores it and `in_use` on the newest.
HeldOutChoice choose_parameters(const FitHistory& history, const FsrsParameters& in_use, const FsrsParameters& start,
                                const HeldOutOptions& options = {});
// The same with a fit from each of `starts` (FSRS-5's and FSRS-6's
// defaults, say: the version is chosen too); the fit that scores best on
// the newest answers is the one weighed against `in_use` (`fit` and
// `fitted_loss` are its own).
HeldOutChoice choose_parameters(const FitHistory& history, const FsrsParameters& in_use,
                                std::span<const FsrsParameters> starts, const HeldOutOptions& options = {});

}  // namespace kelvarin
