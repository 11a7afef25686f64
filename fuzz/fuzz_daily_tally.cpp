// The daily tally: a log it accepts is counted answer by answer; whenever the
// whole log also parses as a tree, the tally equals one computed from that
// tree, and a tree of well-formed entries is never refused.

#include "core/daily_stats.h"
#include "core/data_manager.h"
#include "core/file_io.h"
#include "core/json.h"
#include "core/recent_mistakes.h"
#include "fuzz_common.h"
#include "fuzz_log.h"
#include "core/json_walk.h"

#include <cmath>
#include <map>

using namespace kelvarin;
using kelvarin::fuzz::require;

namespace {

// The first ten code points of valid UTF-8 text.
std::string first_ten(const std::string& s) {
    std::size_t i = 0, seen = 0;
    for (; i < s.size(); ++i) {
        if ((static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) continue;
        if (seen == 10) break;
        ++seen;
    }
    return s.substr(0, i);
}

// The tally computed from the tree, or nullopt when some entry is not a
// usable result.
std::optional<std::map<std::string, std::pair<long long, long long>>> expected_tally(const json::Value& log) {
    std::map<std::string, std::pair<long long, long long>> days;
    for (const json::Value& entry : log.items()) {
        if (!entry.is_object()) return std::nullopt;
        const json::Value* timestamp = entry.find("timestamp");
        const json::Value* correct = entry.find("correct");
        if (!timestamp || !timestamp->is_string() || !correct) return std::nullopt;
        auto& [total, right] = days[first_ten(timestamp->text())];
        ++total;
        if (!is_falsy(*correct)) ++right;
    }
    return days;
}

// Walks the log and notes whether some entry repeats "timestamp" with a value
// that is not a string before its last one. The tree keeps only the last
// value of a repeated key; tally_results_log refuses the entry at the first
// value that is not a string. That difference is a known finding (see the
// fuzzing report); this lets the run go on past it and look for others.
class RepeatedTimestampSink {
public:
    bool found = false;

    void begin_array() { open(); }
    void begin_object() { open(); }
    void end_container() {
        if (depth_ == 2 && kinds_.size() > 1 && kinds_.back()) {
            for (std::size_t i = 0; i + 1 < kinds_.size(); ++i) found = found || !kinds_[i];
        }
        --depth_;
    }
    void key(std::string_view k) { in_timestamp_ = depth_ == 2 && k == "timestamp"; }
    void string(std::string_view) { value(true); }
    void integer(std::string_view) { value(false); }
    void real(double) { value(false); }
    void boolean(bool) { value(false); }
    void null() { value(false); }

private:
    void open() {
        value(false);
        if (++depth_ == 2) kinds_.clear();
    }
    // Notes whether each value of "timestamp" in the current entry is a string.
    void value(bool is_string) {
        if (in_timestamp_) kinds_.push_back(is_string);
        in_timestamp_ = false;
    }
    int depth_ = 0;
    bool in_timestamp_ = false;
    std::vector<bool> kinds_;
};

bool repeats_timestamp(std::string_view input) {
    try {
        simdjson::padded_string padded(input);
        simdjson::ondemand::parser parser;
        json::detail::prepare_parser(parser, padded.size(), fuzz::LOG_DEPTH);
        simdjson::ondemand::document doc;
        json::detail::check(parser.iterate(padded.data(), padded.size(), padded.size() + simdjson::SIMDJSON_PADDING).get(doc));
        RepeatedTimestampSink sink;
        json::detail::walk_document(doc, sink, std::string_view(padded.data(), padded.size()), fuzz::LOG_DEPTH);
        return sink.found;
    } catch (const json::ParseError&) {
        return false;
    }
}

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

    std::optional<std::vector<DayStats>> days;
    try {
        days = tally_results_log(RESULTS_FILE);
    } catch (const FileError& e) {
        require(e.op() == FileError::Op::Read && !e.reason().empty(), "a refused log must give a read error with a reason");
    }

    const std::optional<json::Value> log = fuzz::parse_log(input);
    std::optional<std::map<std::string, std::pair<long long, long long>>> expected;
    if (log && log->is_array()) expected = expected_tally(*log);
    if (log) {
        if (!days && expected) {
            require(repeats_timestamp(input), "tally refuses a log whose entries are all usable results");
        } else {
            require(days.has_value() == expected.has_value(), "tally accepts a log that holds an unusable entry");
        }
    }

    if (!days) return 0;
    long long sum = 0;
    for (std::size_t i = 0; i < days->size(); ++i) {
        const DayStats& day = (*days)[i];
        require(day.total > 0, "a day without answers");
        require(day.correct >= 0 && day.correct <= day.total, "more right answers than answers");
        if (i > 0) require((*days)[i - 1].date < day.date, "days are not in ascending order");
        check_rate(day.correct, day.total);
        require(day.rate() == correct_rate(day.correct, day.total), "DayStats::rate differs from correct_rate");
        sum += day.total;
    }
    if (expected) {
        long long entries = static_cast<long long>(log->items().size());
        require(sum == entries, "the days' totals do not sum to the number of entries");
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
