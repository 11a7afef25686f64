#pragma once
// Fitting the memory model to a learner: the weights, within the published
// bounds (fsrs_parameters.h), that minimise the mean log loss of the scored
// answers' predicted recall (log_loss.h).
//
// A plain function with no state and no threads of its own: it takes a
// while on a long log (bench/README.md, "Fitting the memory model"), so the
// program runs it in a worker, never on the UI thread.
//
// The optimiser is L-BFGS-B from LBFGSpp (header-only, on Eigen), with the
// gradient by Eigen's automatic differentiation. Chosen against NLopt's
// L-BFGS on the same objective (bench/README.md, "The two optimisers"): the
// losses reached agree within 0.001, NLopt needed fewer evaluations in three
// cases of four (up to 2.7 times), but LBFGSpp is header-only, so the
// program loads nothing more at its start and needs no module to keep the
// optimiser off the first paint, where NLopt is a shared object.

#include "core/memory/fit/fit_history.h"
#include "core/memory/fit/log_loss.h"
#include "core/memory/fsrs_parameters.h"

#include <atomic>
#include <cstddef>

namespace kelvarin {

struct FitOptions {
    int max_iterations = 200;
    // Set by another thread: the fit ends at its next evaluation by throwing
    // FitStopped (the program ends while a worker fits).
    const std::atomic<bool>* stop = nullptr;
};

// A fit given up on FitOptions::stop; not a std::exception, so that nothing
// takes it for a line search that gave up.
struct FitStopped {};

struct FitResult {
    FsrsParameters parameters;  // within the bounds
    double log_loss = 0;        // theirs, over the scored answers
    std::size_t scored = 0;     // answers scored (0: nothing to fit; `parameters` is the start)
    int iterations = 0;
    int evaluations = 0;        // of the loss and its gradient
};

// Fits `start`'s version, from `start`, on the answers of `scored` (every
// answer before scored.end moves the states).
FitResult fit_parameters(const FitHistory& history, const FsrsParameters& start, AnswerRange scored = {},
                         const FitOptions& options = {});

}  // namespace kelvarin
