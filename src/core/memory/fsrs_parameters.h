#pragma once
// The memory model's parameters as a value: the FSRS version and its
// weights. FSRS-5 has nineteen, w0..w18; FSRS-6 adds w19, the exponent by
// which a same-day answer's effect shrinks with stability, and w20, the
// forgetting curve's decay (FSRS-5's is fixed at 0.5). A value is made only
// from weights within the bounds the model's authors publish for each
// (fsrs_bounds()); the defaults are the published ones.

#include <array>
#include <cstddef>
#include <optional>
#include <span>

namespace kelvarin {

enum class FsrsVersion { Fsrs5 = 5, Fsrs6 = 6 };

inline constexpr std::size_t FSRS_MAX_WEIGHTS = 21;

// w0..w18, FSRS-5's defaults.
inline constexpr std::array<double, 19> FSRS5_WEIGHTS = {
    0.40255, 1.18385, 3.173, 15.69105, 7.1949, 0.5345, 1.4604, 0.0046, 1.54575, 0.1192,
    1.01925, 1.9395,  0.11,  0.29605,  2.2698, 0.2315, 2.9898, 0.51655, 0.6621};

// w0..w20, FSRS-6's defaults.
inline constexpr std::array<double, 21> FSRS6_WEIGHTS = {
    0.212,  1.2931, 2.3065, 8.2956, 6.4133, 0.8334, 3.0194, 0.001,  1.8722, 0.1666, 0.796,
    1.4835, 0.0614, 0.2629, 1.6483, 0.6014, 1.8729, 0.5425, 0.0912, 0.0658, 0.1542};

struct FsrsBound {
    double low;
    double high;
};

// The number of weights of `version`: 19 or 21.
constexpr std::size_t fsrs_weight_count(FsrsVersion version) { return version == FsrsVersion::Fsrs5 ? 19 : 21; }

// The published bounds of each weight of `version` (fsrs_weight_count of
// them); see fsrs_parameters.cpp for where they come from.
std::span<const FsrsBound> fsrs_bounds(FsrsVersion version);

class FsrsParameters {
public:
    // FSRS-5's published defaults.
    FsrsParameters();

    // The parameters of `version` with `weights`, or nothing when the count
    // is not the version's or a weight is outside its bounds (or not a
    // number).
    static std::optional<FsrsParameters> make(FsrsVersion version, std::span<const double> weights);
    // `weights` brought into the version's bounds (the optimiser's start);
    // the count must be the version's.
    static FsrsParameters clamped(FsrsVersion version, std::span<const double> weights);

    static const FsrsParameters& fsrs5_defaults();
    static const FsrsParameters& fsrs6_defaults();
    static const FsrsParameters& defaults_of(FsrsVersion version);

    FsrsVersion version() const { return version_; }
    std::size_t size() const { return fsrs_weight_count(version_); }
    double operator[](std::size_t i) const { return w_[i]; }
    std::span<const double> weights() const { return {w_.data(), size()}; }

    // The forgetting curve R(t, S) = (1 + factor t / S)^decay, with
    // R(S, S) = 0.9: decay -0.5 for FSRS-5, -w20 for FSRS-6.
    double decay() const { return decay_; }
    double factor() const { return factor_; }
    // The least stability a state keeps: 0.01 days for FSRS-5, 0.001 for
    // FSRS-6, as each version's authors keep it.
    double min_stability() const { return version_ == FsrsVersion::Fsrs5 ? 0.01 : 0.001; }
    // Of the weights alone, kept so no answer computes them again:
    // e^w8, e^(w17 w18) and D0(Easy) = w4 - e^(3 w5) + 1 before its bounds.
    double exp_w8() const { return exp_w8_; }
    double short_term_cap() const { return short_term_cap_; }
    double easy_difficulty() const { return easy_difficulty_; }

    friend bool operator==(const FsrsParameters& a, const FsrsParameters& b) {
        return a.version_ == b.version_ && a.w_ == b.w_;
    }

private:
    FsrsParameters(FsrsVersion version, std::span<const double> weights);

    FsrsVersion version_ = FsrsVersion::Fsrs5;
    std::array<double, FSRS_MAX_WEIGHTS> w_{};  // past size(): zero
    double decay_ = -0.5;
    double factor_ = 19.0 / 81.0;
    double exp_w8_ = 0;
    double short_term_cap_ = 0;
    double easy_difficulty_ = 0;
};

}  // namespace kelvarin
