#pragma once
// The statistics chart's reader of the answers: the per-day tally, or why
// the log cannot make a chart.

#include "core/history/answer.h"
#include "core/history/daily_stats.h"

#include <optional>
#include <string>

namespace kelvarin {

class DailyTallyReader final : public AnswerReader {
public:
    void start_over() override;
    void add(const Answer& answer) override;

    const DailyTally& tally() const { return tally_; }
    // Why the log cannot make a chart, if it cannot: an entry that is not
    // an object, or without a string "timestamp", or without "correct" (the
    // first such entry says which).
    const std::optional<std::string>& problem() const { return problem_; }

private:
    DailyTally tally_;
    std::optional<std::string> problem_;
};

}  // namespace kelvarin
