#pragma once
// The daily tally as a plain reading of a parsed log gives it: the oracle the
// results log's own tally is checked against, by the tests and the fuzz
// targets alike (so it needs nothing beyond the core).

#include "core/history/daily_stats.h"
#include "core/history/recent_mistakes.h"
#include "core/json/json.h"

#include <optional>
#include <vector>

namespace kelvarin::testing {

// Every entry an object with a text time stamp and a verdict, counted on the
// day of its time stamp; none (std::nullopt) when an entry cannot be counted.
inline std::optional<std::vector<DayStats>> reference_days(const json::Value& log) {
    DailyTally tally;
    for (const json::Value& e : log.items()) {
        const json::Value* ts = e.is_object() ? e.find("timestamp") : nullptr;
        const json::Value* correct = e.is_object() ? e.find("correct") : nullptr;
        if (!ts || !ts->is_string() || !correct) return std::nullopt;
        tally.add(ts->text(), !is_falsy(*correct));
    }
    return tally.days();
}

}  // namespace kelvarin::testing
