// The daily tally: a log it accepts is counted answer by answer; whenever the
// whole log also parses as a tree, the tally is refused exactly when the tree
// holds an unusable entry, and otherwise equals one computed from the tree.

#include "core/files/file_io.h"
#include "core/history/daily_stats.h"
#include "core/history/recent_mistakes.h"
#include "core/json/json.h"
#include "core/store/data_manager.h"
#include "core/store/log_readers.h"
#include "core/store/results_log.h"
#include "fuzz_common.h"
#include "fuzz_log.h"

#include <cmath>
#include <map>

using namespace kelvarin;
using kelvarin::fuzz::require;

namespace {

// The first ten code points of valid UTF-8 text.
std::string first_ten(const std::string& s) {
    // Cuts between characters, not bytes: the loop stops at the lead byte of the eleventh code
    // point, so the tenth keeps all its bytes. "2026-12-0éT" gives "2026-12-0é", ten characters in
    // eleven bytes. Text of ten code points or fewer comes back whole.
    std::size_t i = 0, seen = 0;
    for (; i < s.size(); ++i) {
        // Bytes of the form 10xxxxxx continue a character already counted.
        if ((static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) continue;
        if (seen == 10) break;
        ++seen;
    }
    return s.substr(0, i);
}

// The tally computed from the tree, or nullopt when some entry is not a
// usable result.
std::optional<std::map<std::string, std::pair<long long, long long>>> expected_tally(const json::Value& log) {
    // The map's key order is also the ascending date order that the tally is checked against.
    std::map<std::string, std::pair<long long, long long>> days;
    for (const json::Value& entry : log.items()) {
        // One unusable entry voids the whole tally, while an empty array still gives an empty map,
        // which counts as usable.
        if (!entry.is_object()) return std::nullopt;
        const json::Value* timestamp = entry.find("timestamp");
        const json::Value* correct = entry.find("correct");
        // "correct" only has to be present; its type is free because is_falsy decides below.
        if (!timestamp || !timestamp->is_string() || !correct) return std::nullopt;
        // A day seen for the first time starts at zero for both counts.
        auto& [total, right] = days[first_ten(timestamp->text())];
        ++total;
        if (!is_falsy(*correct)) ++right;
    }
    return days;
}

// Needs a total above 0, since it divides by it. Rounding to one decimal moves a rate by at most
// 0.05, and 1e-9 absorbs floating-point error: 1 of 3 is 33.333..., so 33.3 passes and 33.4 does
// not.
void check_rate(long long correct, long long total) {
    const double rate = correct_rate(correct, total);
    require(rate >= 0.0 && rate <= 100.0, "correct rate outside 0..100");
    const double exact = static_cast<double>(correct) / static_cast<double>(total) * 100.0;
    require(std::fabs(rate - exact) <= 0.05 + 1e-9, "correct rate is not the exact rate to one decimal");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::enter_work_dir();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input = fuzz::as_text(data, size);
    fuzz::write_bytes(RESULTS_FILE, input);

    // Stays empty when the log is refused, which the comparison below relies on.
    std::optional<std::vector<DayStats>> days;
    try {
        ProgramLog results(RESULTS_FILE, fuzz::READ_BLOCK);
        days = results.daily_stats();
    } catch (const FileError& e) {
        require(e.op() == FileError::Op::Read && !e.reason().empty(), "a refused log must give a read error with a reason");
    }

    const std::optional<json::Value> log = fuzz::parse_log(input);
    std::optional<std::map<std::string, std::pair<long long, long long>>> expected;
    if (log && log->is_array()) expected = expected_tally(*log);
    // A log that parses but is not an array leaves expected empty, so the tally must have been
    // refused too.
    if (log) require(days.has_value() == expected.has_value(), "the tally and the tree disagree on whether the log is usable");

    if (!days) return 0;
    long long sum = 0;
    for (std::size_t i = 0; i < days->size(); ++i) {
        const DayStats& day = (*days)[i];
        // Comes before check_rate, which divides by this total.
        require(day.total > 0, "a day without answers");
        require(day.correct >= 0 && day.correct <= day.total, "more right answers than answers");
        // Strictly ascending, so a repeated date fails as well.
        if (i > 0) require((*days)[i - 1].date < day.date, "days are not in ascending order");
        check_rate(day.correct, day.total);
        require(day.rate() == correct_rate(day.correct, day.total), "DayStats::rate differs from correct_rate");
        sum += day.total;
    }
    if (expected) {
        // expected is set only from a parsed array, so log holds a value here.
        long long entries = static_cast<long long>(log->items().size());
        require(sum == entries, "the days' totals do not sum to the number of entries");
        // Equal sizes keep the index in the loop below within days.
        require(days->size() == expected->size(), "number of days differs from the log's");
        std::size_t i = 0;
        for (const auto& [date, counts] : *expected) {
            const DayStats& day = (*days)[i++];
            require(day.date == date, "a day's date differs from the log's");
            require(day.total == counts.first && day.correct == counts.second, "a day's counts differ from the log's");
        }
    }
    return 0;
}
