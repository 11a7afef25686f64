/*
 * Counts answers and right answers by day and works out the rate. tally_results_log() reads the
 * log one array member at a time, validates the member, picks out its timestamp and correctness
 * and feeds them to a DailyTally, whose days it returns. One unusable member fails the whole tally
 * with a FileError, so no partial counts come back.
 */
#include "core/daily_stats.h"

#include "core/file_io.h"
#include "core/json_walk.h"
#include "core/log_stream.h"
#include "core/results_log.h"
#include "core/recent_mistakes.h"

#include <charconv>
#include <optional>

namespace kelvarin {

// Expects total above zero, which holds for days a DailyTally made. 2 of 3 gives 66.666…, written
// as 66.7 and read back.
double correct_rate(long long correct, long long total) {
    const double exact = static_cast<double>(correct) / static_cast<double>(total) * 100.0;
    // Fixed notation with one decimal is correctly rounded from the double's
    // exact value (ties to even), unlike round(x * 10) / 10.
    char buf[64];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, exact, std::chars_format::fixed, 1);
    // Should the text not read back, the unrounded value stands.
    double rounded = exact;
    std::from_chars(buf, end, rounded);
    return rounded;
}

double DayStats::rate() const { return correct_rate(correct, total); }

namespace {

// The first `n` characters (code points) of UTF-8 text.
std::string_view first_characters(std::string_view text, std::size_t n) {
    std::size_t i = 0;
    for (std::size_t seen = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;  // continuation byte
        // Stops at the first byte of character n + 1, so no character is split; shorter text is
        // returned whole.
        if (seen++ == n) break;
    }
    return text.substr(0, i);
}

}  // namespace

void DailyTally::add(std::string_view timestamp, bool correct) {
    // For 2024-05-01T08:30 the day is 2024-05-01. Nothing checks that it is a date; shorter text
    // becomes a key as it stands.
    const std::string_view day = first_characters(timestamp, 10);
    auto it = days_.find(day);
    if (it == days_.end()) it = days_.emplace(std::string(day), DayStats{std::string(day)}).first;
    ++it->second.total;
    if (correct) ++it->second.correct;
}

std::vector<DayStats> DailyTally::days() const {
    std::vector<DayStats> out;
    out.reserve(days_.size());
    for (const auto& [date, stats] : days_) out.push_back(stats);
    return out;
}

namespace {

using namespace json::detail;

[[noreturn]] void unusable(const std::string& path, const char* reason) {
    throw FileError(FileError::Op::Read, path, reason);
}

}  // namespace

std::vector<DayStats> tally_results_log(const std::string& path) {
    DailyTally tally;
    try {
        // Shared by the members, so its buffers are reused.
        od::parser parser;
        for_each_array_member(path, [&](const ArrayMember& member) {
            // The member is checked whole first, as the append would read it.
            prepare_parser(parser, member.text.size(), LOG_MAX_DEPTH);
            od::document doc;
            check(parser.iterate(member.text.data(), member.text.size(), member.readable).get(doc));
            Validator validator;
            walk_document(doc, validator, member.text, LOG_MAX_DEPTH, 2);
            // The on-demand parser reads forward once and the validation has used the document up,
            // so reading the fields needs a fresh start.
            check(parser.iterate(member.text.data(), member.text.size(), member.readable).get(doc));
            od::object entry;
            if (doc.get_object().get(entry)) unusable(path, "解答の記録ではない項目があります");
            // A key read twice counts with its last value, as everywhere else.
            std::optional<std::string> timestamp;
            // Kept apart from timestamp so that a missing time and one that is not text get
            // different messages. It is judged after the loop, as a later duplicate key may still
            // replace the value.
            bool timestamp_is_text = false;
            std::optional<bool> correct;
            for (auto field : entry) {
                od::field f;
                check(std::move(field).get(f));
                std::string_view key;
                check(f.unescaped_key().get(key));
                if (key == "timestamp") {
                    // Copied: the parser reuses its string buffer for the next string.
                    std::string_view text;
                    timestamp_is_text = !f.value().get_string().get(text);
                    timestamp.emplace(timestamp_is_text ? text : std::string_view());
                } else if (key == "correct") {
                    // Any JSON value is accepted here and judged by its truthiness.
                    correct = !is_falsy(build_value(f.value(), json::MAX_DEPTH));
                }
            }
            if (!timestamp) unusable(path, "時刻のない記録があります");
            if (!timestamp_is_text) unusable(path, "時刻が文字列ではない記録があります");
            if (!correct) unusable(path, "正誤のない記録があります");
            tally.add(*timestamp, *correct);
        });
    } catch (const json::ParseError& e) {
        // Gives parse errors the same type and path as the errors from unusable().
        throw FileError(FileError::Op::Read, path, e.what());
    }
    return tally.days();
}

}  // namespace kelvarin
