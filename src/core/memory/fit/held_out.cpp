/*
 * Decides whether freshly fitted parameters replace those in use, by scoring both on the newest
 * answers, which the fit does not score. The log is cut by time, each start is fitted on the older
 * side, and the fit with the lowest held-out loss is weighed against the parameters in use. With
 * too few scored answers on either side, no fit runs.
 */
#include "core/memory/fit/held_out.h"

#include <algorithm>
#include <cmath>

namespace kelvarin {

TimeSplit split_by_time(const FitHistory& history, double held_out_share) {
    const std::size_t n = history.answers();
    const double share = std::clamp(held_out_share, 0.0, 1.0);
    // With 10 answers and a share of 0.2 the cut starts at 8; if places 6 to 9 share a day, it
    // moves back to 6.
    std::size_t cut = n - static_cast<std::size_t>(std::llround(share * static_cast<double>(n)));
    while (cut > 0 && cut < n && history.day_at(cut - 1) == history.day_at(cut)) --cut;
    return {{0, cut}, {cut, n}};
}

HeldOutChoice choose_parameters(const FitHistory& history, const FsrsParameters& in_use, const FsrsParameters& start,
                                const HeldOutOptions& options) {
    return choose_parameters(history, in_use, std::span<const FsrsParameters>(&start, 1), options);
}

HeldOutChoice choose_parameters(const FitHistory& history, const FsrsParameters& in_use,
                                std::span<const FsrsParameters> starts, const HeldOutOptions& options) {
    HeldOutChoice choice;
    choice.parameters = in_use;
    const TimeSplit split = split_by_time(history, options.held_out_share);
    const LogLoss in_use_score = log_loss(history, in_use, split.held_out);
    choice.in_use_loss = in_use_score.mean;
    choice.held_out_scored = in_use_score.scored;
    if (in_use_score.scored < options.min_held_out || starts.empty()) return choice;
    // Scored answers are the same for any parameters: the first start tells.
    if (log_loss(history, starts.front(), split.fitted).scored < options.min_fitted) return choice;

    for (const FsrsParameters& start : starts) {
        FitResult fit = fit_parameters(history, start, split.fitted, options.fit);
        const double held_out = log_loss(history, fit.parameters, split.held_out).mean;
        // The first fit is taken whatever its loss: fitted_loss starts at 0, which no mean log
        // loss could beat.
        if (!choice.fitted || held_out < choice.fitted_loss) {
            choice.fit = std::move(fit);
            choice.fitted_loss = held_out;
            choice.fitted = true;
        }
    }
    // A tie keeps the parameters in use; the fit that lost can still be read in choice.fit.
    if (choice.fitted_loss < choice.in_use_loss) {
        choice.parameters = choice.fit.parameters;
        choice.adopted = true;
    }
    return choice;
}

}  // namespace kelvarin
