/*
 * Scores FSRS parameters against a learner's answers: the mean log loss, its gradient, the single
 * predictions and a binned calibration error. Each of these hands a callback to fit_walk::walk,
 * which carries every word's state forward and calls back with the predicted recall of a scored
 * answer; the callback adds to the caller's locals. The gradient comes from the same walk run on
 * Dual numbers, so the slope belongs to the very formulas that give the plain score.
 */
#include "core/memory/fit/log_loss.h"

#include "core/memory/fit/log_loss_walk.h"

// Eigen's core before its AutoDiff module, which builds on it.
#include <Eigen/Core>
#include <unsupported/Eigen/AutoDiff>

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>

namespace kelvarin {
namespace {

// Forward-mode derivatives, one slot per weight: 21 rounded up to an even
// count so Eigen can pair them in vector registers.
constexpr int kSlots = 22;
using Dual = Eigen::AutoDiffScalar<Eigen::Matrix<double, kSlots, 1>>;

// The weights as differentiable numbers, with what the formulas ask of
// parameters (fsrs_formulas.h).
class DualParameters {
public:
    // Derivative slot i follows weight i. Weights past x.size() become constants of 0, so FSRS-5's
    // nineteen leave the slots from 19 on at zero.
    DualParameters(FsrsVersion version, std::span<const double> x) : version_(version) {
        for (std::size_t i = 0; i < FSRS_MAX_WEIGHTS; ++i)
            w_[i] = i < x.size() ? Dual(x[i], kSlots, static_cast<Eigen::Index>(i)) : Dual(0.0);
        if (version_ == FsrsVersion::Fsrs6) {
            decay_ = -w_[20];
            using std::exp;
            // Solves (1 + factor)^decay = 0.9, so that recall at t = S is 0.9 for any w20; a decay
            // of -0.5 would give 0.9^-2 - 1 = 19/81. Computed from the Dual decay, the factor
            // carries its slope in w20 too.
            factor_ = exp(std::log(0.9) / decay_) - 1.0;
        } else {
            decay_ = Dual(-0.5);
            factor_ = Dual(FsrsParameters::fsrs5_defaults().factor());
        }
        using std::exp;
        exp_w8_ = exp(w_[8]);
        short_term_cap_ = exp(w_[17] * w_[18]);
        // Passes *this before easy_difficulty_ is set, which works because the formula reads only
        // p[4] and p[5], filled by the loop above.
        easy_difficulty_ = fsrs_formulas::raw_initial_difficulty<Dual>(Grade::Easy, *this);
    }
    const Dual& operator[](std::size_t i) const { return w_[i]; }
    FsrsVersion version() const { return version_; }
    const Dual& decay() const { return decay_; }
    const Dual& factor() const { return factor_; }
    double min_stability() const { return version_ == FsrsVersion::Fsrs5 ? 0.01 : 0.001; }
    const Dual& exp_w8() const { return exp_w8_; }
    const Dual& short_term_cap() const { return short_term_cap_; }
    const Dual& easy_difficulty() const { return easy_difficulty_; }

private:
    FsrsVersion version_;
    std::array<Dual, FSRS_MAX_WEIGHTS> w_;
    Dual decay_;
    Dual factor_;
    Dual exp_w8_;
    Dual short_term_cap_;
    Dual easy_difficulty_;
};

// Keeps the logarithm finite: a recall of 1 for a wrong answer would mean log(0), but held at
// 0.9999 it costs -log(0.0001), about 9.21.
double kept(double recall) { return std::clamp(recall, FIT_RECALL_FLOOR, 1.0 - FIT_RECALL_FLOOR); }

}  // namespace

LogLoss log_loss(const FitHistory& history, const FsrsParameters& parameters, AnswerRange scored) {
    double sum = 0;
    std::size_t n = 0;
    fit_walk::walk<double>(history, parameters, scored, [&](double recall, const FitHistory::Entry& a) {
        const double r = kept(recall);
        sum -= std::log(a.right ? r : 1.0 - r);
        ++n;
    });
    return {n ? sum / static_cast<double>(n) : 0.0, n};
}

// The value must match log_loss, since fit_parameters searches on this function and then accepts
// or rejects the result by the other. The branches below therefore mirror kept(), and a change to
// one needs the same change in the other.
double log_loss_and_gradient(const FitHistory& history, FsrsVersion version, AnswerRange scored,
                             std::span<const double> x, std::span<double> gradient) {
    if (x.size() != fsrs_weight_count(version) || gradient.size() != x.size())
        throw std::invalid_argument("log_loss_and_gradient: not the version's count of weights");
    const DualParameters p(version, x);
    Dual sum(0.0);
    sum.derivatives().setZero();
    std::size_t n = 0;
    fit_walk::walk<Dual>(history, p, scored, [&](const Dual& recall, const FitHistory::Entry& a) {
        using std::log;
        const bool right = a.right;
        // Kept in bounds on the value: a capped prediction has no slope.
        if (recall.value() < FIT_RECALL_FLOOR) sum -= right ? std::log(FIT_RECALL_FLOOR) : std::log1p(-FIT_RECALL_FLOOR);
        else if (recall.value() > 1.0 - FIT_RECALL_FLOOR) sum -= right ? std::log1p(-FIT_RECALL_FLOOR) : std::log(FIT_RECALL_FLOOR);
        else if (right) sum -= log(recall);
        else sum -= log(1.0 - recall);
        ++n;
    });
    // The gradient of a mean is the mean of the gradients, so one scale serves both; with nothing
    // scored it is 0, and so are the loss and the gradient.
    const double scale = n ? 1.0 / static_cast<double>(n) : 0.0;
    for (std::size_t i = 0; i < gradient.size(); ++i) gradient[i] = sum.derivatives()[static_cast<Eigen::Index>(i)] * scale;
    return sum.value() * scale;
}

// Whether an answer is scored depends on its place and elapsed days, not on the parameters, so
// lists made with two sets of parameters can be compared index by index.
std::vector<ScoredAnswer> scored_answers(const FitHistory& history, const FsrsParameters& parameters, AnswerRange scored) {
    std::vector<ScoredAnswer> out;
    fit_walk::walk<double>(history, parameters, scored,
                           [&](double recall, const FitHistory::Entry& a) { out.push_back({a.place, recall, a.right}); });
    return out;
}

double binned_rmse(const FitHistory& history, const FsrsParameters& parameters, AnswerRange scored) {
    std::array<double, FIT_BINS> predicted{}, recalled{}, count{};
    fit_walk::walk<double>(history, parameters, scored, [&](double recall, const FitHistory::Entry& a) {
        const bool right = a.right;
        // Bins are 0.05 wide: a recall of 0.93 gives 18.6 and falls in bin 18, while a recall of
        // exactly 1 gives 20, which min brings back to the last bin, 19.
        const auto bin = std::min(FIT_BINS - 1, static_cast<std::size_t>(std::max(recall, 0.0) * FIT_BINS));
        predicted[bin] += recall;
        recalled[bin] += right ? 1.0 : 0.0;
        count[bin] += 1.0;
    });
    double squares = 0, total = 0;
    for (std::size_t b = 0; b < FIT_BINS; ++b) {
        if (count[b] == 0) continue;
        // Both arrays hold sums, so one division gives mean recall minus share recalled: 4 answers
        // predicted at 0.9 with 3 right give (3.6 - 3) / 4 = 0.15.
        const double gap = (predicted[b] - recalled[b]) / count[b];
        squares += gap * gap * count[b];
        total += count[b];
    }
    return total ? std::sqrt(squares / total) : 0.0;
}

}  // namespace kelvarin
