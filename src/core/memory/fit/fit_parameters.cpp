#include "core/memory/fit/fit_parameters.h"

#include <Eigen/Core>
#include <LBFGSB.h>

#include <limits>
#include <stdexcept>
#include <vector>

namespace kelvarin {
namespace {

// The objective as LBFGSpp calls it; keeps the best point it was shown, since
// a line search that gives up throws and leaves x wherever it last tried.
class Objective {
public:
    Objective(const FitHistory& history, FsrsVersion version, AnswerRange scored, const std::atomic<bool>* stop)
        : history_(history), version_(version), scored_(scored), stop_(stop) {}

    double operator()(const Eigen::VectorXd& x, Eigen::VectorXd& gradient) {
        if (stop_ && stop_->load(std::memory_order_relaxed)) throw FitStopped{};
        ++evaluations_;
        const double loss = log_loss_and_gradient(history_, version_, scored_, {x.data(), static_cast<std::size_t>(x.size())},
                                                  {gradient.data(), static_cast<std::size_t>(gradient.size())});
        if (loss < best_loss_) {
            best_loss_ = loss;
            best_ = x;
        }
        return loss;
    }

    const Eigen::VectorXd& best() const { return best_; }
    int evaluations() const { return evaluations_; }

private:
    const FitHistory& history_;
    FsrsVersion version_;
    AnswerRange scored_;
    const std::atomic<bool>* stop_;
    double best_loss_ = std::numeric_limits<double>::infinity();
    Eigen::VectorXd best_;
    int evaluations_ = 0;
};

}  // namespace

FitResult fit_parameters(const FitHistory& history, const FsrsParameters& start, AnswerRange scored,
                         const FitOptions& options) {
    FitResult result{start, 0, 0, 0, 0};
    const LogLoss before = log_loss(history, start, scored);
    result.log_loss = before.mean;
    result.scored = before.scored;
    if (before.scored == 0) return result;

    const FsrsVersion version = start.version();
    const auto bounds = fsrs_bounds(version);
    const auto n = static_cast<Eigen::Index>(bounds.size());
    Eigen::VectorXd x(n), low(n), high(n);
    for (Eigen::Index i = 0; i < n; ++i) {
        const auto k = static_cast<std::size_t>(i);
        x[i] = start[k];
        low[i] = bounds[k].low;
        high[i] = bounds[k].high;
    }

    LBFGSpp::LBFGSBParam<double> param;
    param.max_iterations = options.max_iterations;
    // Converged when the loss moves by less than this share over 5 steps
    // (far below any difference that matters to a schedule).
    param.past = 5;
    param.delta = 1e-7;
    param.epsilon = 1e-6;
    param.max_linesearch = 40;
    LBFGSpp::LBFGSBSolver<double> solver(param);
    Objective objective(history, version, scored, options.stop);
    double fx = 0;
    try {
        result.iterations = solver.minimize(objective, x, fx, low, high);
    } catch (const std::exception&) {
        // The line search gave up near the optimum (rounding): keep the best point seen.
    }
    result.evaluations = objective.evaluations();
    const Eigen::VectorXd& best = objective.best();
    std::vector<double> w(best.data(), best.data() + best.size());
    // The best point lies within the bounds (the solver stays in its box);
    // clamping only guards the last bit.
    result.parameters = FsrsParameters::clamped(version, w);
    const LogLoss after = log_loss(history, result.parameters, scored);
    if (after.mean < before.mean) result.log_loss = after.mean;
    else result.parameters = start;
    return result;
}

}  // namespace kelvarin
