#include "core/history/daily_stats.h"

#include <charconv>

namespace kelvarin {

double correct_rate(long long correct, long long total) {
    const double exact = static_cast<double>(correct) / static_cast<double>(total) * 100.0;
    // Fixed notation with one decimal is correctly rounded from the double's
    // exact value (ties to even), unlike round(x * 10) / 10.
    char buf[64];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, exact, std::chars_format::fixed, 1);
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
        if (seen++ == n) break;
    }
    return text.substr(0, i);
}

}  // namespace

void DailyTally::add(std::string_view timestamp, bool correct) {
    const std::string_view day = first_characters(timestamp, 10);
    // Answers come day after day: the day of the last one is the likely one.
    if (last_ == days_.end() || last_->first != day) {
        last_ = days_.find(day);
        if (last_ == days_.end()) last_ = days_.emplace(std::string(day), DayStats{std::string(day)}).first;
    }
    ++last_->second.total;
    if (correct) ++last_->second.correct;
}

std::vector<DayStats> DailyTally::days() const {
    std::vector<DayStats> out;
    out.reserve(days_.size());
    for (const auto& [date, stats] : days_) out.push_back(stats);
    return out;
}

}  // namespace kelvarin
