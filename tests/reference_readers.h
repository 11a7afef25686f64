#pragma once
// What the readers of the answers should find in a log, read plainly from
// its parsed tree: the oracles the program's daily tally and recent mistakes
// are checked against, by the tests and the fuzz targets alike (so they need
// nothing beyond the core). They call none of the code they check: a fault
// in the program's readers cannot hide in them.

#include "core/history/daily_stats.h"
#include "core/json/json.h"

#include <QString>

#include <algorithm>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kelvarin::testing {

// What the log calls a wrong answer: false, null, 0, "" and empty arrays and
// objects; anything else is right.
inline bool reference_right(const json::Value& v) {
    if (v.is_null()) return false;
    if (v.is_bool()) return v.as_bool();
    if (v.is_string()) return !v.text().empty();
    if (v.is_array()) return !v.items().empty();
    if (v.is_object()) return !v.members().empty();
    // An integer of any length is zero when its digits are.
    if (v.is_integer()) return v.text().find_first_not_of("-0") != std::string::npos;
    return v.as_real() != 0.0;
}

// Every entry an object with a text time stamp and a verdict, counted on the
// day of its time stamp (its first ten characters); none (std::nullopt) when
// an entry cannot be counted.
inline std::optional<std::vector<DayStats>> reference_days(const json::Value& log) {
    std::map<std::string, DayStats> days;
    for (const json::Value& e : log.items()) {
        const json::Value* ts = e.is_object() ? e.find("timestamp") : nullptr;
        const json::Value* correct = e.is_object() ? e.find("correct") : nullptr;
        if (!ts || !ts->is_string() || !correct) return std::nullopt;
        const std::u32string characters = QString::fromStdString(ts->text()).toStdU32String();
        const std::string day = QString::fromStdU32String(characters.substr(0, 10)).toStdString();
        DayStats& stats = days[day];
        stats.date = day;
        ++stats.total;
        stats.correct += reference_right(*correct);
    }
    std::vector<DayStats> out;
    for (const auto& [date, stats] : days) out.push_back(stats);
    return out;
}

// Up to `limit` distinct words answered wrong, newest mistake first, each as
// the record stored with its newest wrong answer: entries that are objects
// with a wrong "correct" and a "word_data" object whose "word" is a string.
inline std::vector<json::Value> reference_mistakes(const json::Value& log, std::size_t limit) {
    std::vector<json::Value> out;
    std::vector<std::string> seen;
    const std::vector<json::Value>& entries = log.items();
    for (auto e = entries.rbegin(); e != entries.rend() && out.size() < limit; ++e) {
        if (!e->is_object()) continue;
        const json::Value* correct = e->find("correct");
        const json::Value* record = e->find("word_data");
        if (!correct || reference_right(*correct) || !record || !record->is_object()) continue;
        const json::Value* word = record->find("word");
        if (!word || !word->is_string()) continue;
        if (std::find(seen.begin(), seen.end(), word->text()) != seen.end()) continue;
        seen.push_back(word->text());
        out.push_back(*record);
    }
    return out;
}

}  // namespace kelvarin::testing
