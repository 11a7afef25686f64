#include "core/memory/fsrs_parameters.h"

#include "core/memory/fsrs_formulas.h"

#include <algorithm>
#include <cmath>

namespace kelvarin {
namespace {

// The bounds within which the model's authors keep each weight while they
// fit it: the parameter clamps published with their optimizer for FSRS-5
// and for FSRS-6. The four initial stabilities lie between the least
// stability of the version and 100 days. FSRS-6's ceiling of w17 and w18 is
// 2 for a schedule of at most one relearning step, which is Kelvarin's (a
// wrong answer is simply asked again); the authors lower it only for
// several relearning steps.
constexpr std::array<FsrsBound, 19> kFsrs5Bounds = {{
    {0.01, 100.0},  // w0  S0(Again)
    {0.01, 100.0},  // w1  S0(Hard)
    {0.01, 100.0},  // w2  S0(Good)
    {0.01, 100.0},  // w3  S0(Easy)
    {1.0, 10.0},    // w4  D0's base
    {0.001, 4.0},   // w5  D0's spread over the grades
    {0.001, 4.0},   // w6  difficulty's step per grade
    {0.001, 0.75},  // w7  mean reversion
    {0.0, 4.5},     // w8  success: growth
    {0.0, 0.8},     // w9  success: diminishing with stability
    {0.001, 3.5},   // w10 success: the more forgotten, the more gained
    {0.001, 5.0},   // w11 lapse: scale
    {0.001, 0.25},  // w12 lapse: difficulty's exponent
    {0.001, 0.9},   // w13 lapse: stability's exponent
    {0.0, 4.0},     // w14 lapse: retrievability's weight
    {0.0, 1.0},     // w15 Hard's penalty
    {1.0, 6.0},     // w16 Easy's bonus
    {0.0, 2.0},     // w17 same day: scale
    {0.0, 2.0},     // w18 same day: offset
}};

constexpr std::array<FsrsBound, 21> kFsrs6Bounds = {{
    {0.001, 100.0}, {0.001, 100.0}, {0.001, 100.0}, {0.001, 100.0},
    {1.0, 10.0},    {0.001, 4.0},   {0.001, 4.0},   {0.001, 0.75},
    {0.0, 4.5},     {0.0, 0.8},     {0.001, 3.5},
    {0.001, 5.0},   {0.001, 0.25},  {0.001, 0.9},   {0.0, 4.0},
    {0.0, 1.0},     {1.0, 6.0},
    {0.0, 2.0},     {0.0, 2.0},
    {0.0, 0.8},     // w19 same day: shrinks with stability as S^-w19
    {0.1, 0.8},     // w20 the forgetting curve's decay
}};

}  // namespace

std::span<const FsrsBound> fsrs_bounds(FsrsVersion version) {
    if (version == FsrsVersion::Fsrs5) return kFsrs5Bounds;
    return kFsrs6Bounds;
}

FsrsParameters::FsrsParameters() : FsrsParameters(FsrsVersion::Fsrs5, FSRS5_WEIGHTS) {}

FsrsParameters::FsrsParameters(FsrsVersion version, std::span<const double> weights) : version_(version) {
    std::copy(weights.begin(), weights.end(), w_.begin());
    if (version_ == FsrsVersion::Fsrs6) {
        decay_ = -w_[20];
        factor_ = std::pow(0.9, 1.0 / decay_) - 1.0;
    }
    exp_w8_ = std::exp(w_[8]);
    short_term_cap_ = std::exp(w_[17] * w_[18]);
    easy_difficulty_ = fsrs_formulas::raw_initial_difficulty<double>(Grade::Easy, *this);
}

std::optional<FsrsParameters> FsrsParameters::make(FsrsVersion version, std::span<const double> weights) {
    const std::span<const FsrsBound> bounds = fsrs_bounds(version);
    if (weights.size() != bounds.size()) return std::nullopt;
    for (std::size_t i = 0; i < bounds.size(); ++i)
        // Written so that a NaN fails too.
        if (!(weights[i] >= bounds[i].low && weights[i] <= bounds[i].high)) return std::nullopt;
    return FsrsParameters(version, weights);
}

FsrsParameters FsrsParameters::clamped(FsrsVersion version, std::span<const double> weights) {
    const std::span<const FsrsBound> bounds = fsrs_bounds(version);
    std::array<double, FSRS_MAX_WEIGHTS> w{};
    for (std::size_t i = 0; i < bounds.size(); ++i)
        w[i] = std::clamp(i < weights.size() ? weights[i] : bounds[i].low, bounds[i].low, bounds[i].high);
    return FsrsParameters(version, std::span<const double>(w.data(), bounds.size()));
}

const FsrsParameters& FsrsParameters::fsrs5_defaults() {
    static const FsrsParameters p(FsrsVersion::Fsrs5, FSRS5_WEIGHTS);
    return p;
}

const FsrsParameters& FsrsParameters::fsrs6_defaults() {
    static const FsrsParameters p(FsrsVersion::Fsrs6, FSRS6_WEIGHTS);
    return p;
}

const FsrsParameters& FsrsParameters::defaults_of(FsrsVersion version) {
    return version == FsrsVersion::Fsrs5 ? fsrs5_defaults() : fsrs6_defaults();
}

}  // namespace kelvarin
