#pragma once
// How well parameters predict a learner's answers: the mean log loss of
// each answer's predicted recall, and the calibration error over bins.
//
// Which answers are scored: every answer of a word after its first (the
// first predicts nothing: the word had no state) that comes a day or more
// after the word's previous answer. A same-day answer moves the state by
// the short-term rule but is not scored, as the published optimizer leaves
// out answers whose time since the previous one is under a day: the
// forgetting curve is one of whole days, and at 0 days it predicts a recall
// of 1 whatever the parameters, so such an answer says nothing about them
// (and a wrong one would cost the loss's cap whatever they are).

#include "core/memory/fit/fit_history.h"
#include "core/memory/fsrs_parameters.h"

#include <cstddef>
#include <span>
#include <vector>

namespace kelvarin {

// The predicted recall is kept in [FIT_RECALL_FLOOR, 1 - FIT_RECALL_FLOOR]
// before its logarithm, as the published optimizer keeps it.
inline constexpr double FIT_RECALL_FLOOR = 1e-4;

struct LogLoss {
    double mean = 0;         // 0 when nothing is scored
    std::size_t scored = 0;  // answers scored
};

// The mean log loss of `parameters` over the answers of `scored`.
LogLoss log_loss(const FitHistory& history, const FsrsParameters& parameters, AnswerRange scored = {});

// The mean log loss of the weights `x` (as many as `version` has; any
// values, bounds not checked) and its gradient with respect to them, by
// automatic differentiation (Eigen's AutoDiff module): the objective of the
// fit, for any optimiser. `gradient` has x's size; all zero when nothing is
// scored. Throws std::invalid_argument for another count of weights.
double log_loss_and_gradient(const FitHistory& history, FsrsVersion version, AnswerRange scored,
                             std::span<const double> x, std::span<double> gradient);

// Each scored answer with its predicted recall, word by word (the same order
// for any parameters).
struct ScoredAnswer {
    std::size_t place;  // in the log
    double recall;
    bool right;
};
std::vector<ScoredAnswer> scored_answers(const FitHistory& history, const FsrsParameters& parameters, AnswerRange scored = {});

// The calibration error: the scored answers put in FIT_BINS bins of equal
// width by predicted recall; in each, the mean predicted recall against the
// share recalled; the root of the mean of the squared differences, each
// bin weighted by its answers. 0 when nothing is scored.
inline constexpr std::size_t FIT_BINS = 20;
double binned_rmse(const FitHistory& history, const FsrsParameters& parameters, AnswerRange scored = {});

}  // namespace kelvarin
