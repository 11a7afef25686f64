#pragma once
// The arithmetic behind the statistics chart: answers and right answers per
// calendar day, and the day's correct rate rounded to one decimal. The results
// log feeds it (see results_log.h).

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace kelvarin {

struct DayStats {
    std::string date;  // the first ten characters of the time stamps
    long long total = 0;
    long long correct = 0;
    double rate() const;  // correct / total * 100, to one decimal
};

class DailyTally {
public:
    // Counts one answer on the day of `timestamp` (its first ten characters).
    void add(std::string_view timestamp, bool correct);
    // The days in ascending order of their date strings.
    std::vector<DayStats> days() const;

    // The remembered day points into this tally's own map: copies and moves
    // start without one.
    DailyTally() = default;
    DailyTally(const DailyTally& other) : days_(other.days_) {}
    DailyTally(DailyTally&& other) noexcept : days_(std::move(other.days_)) { other.last_ = other.days_.end(); }
    DailyTally& operator=(DailyTally other) noexcept {
        days_.swap(other.days_);
        last_ = days_.end();
        other.last_ = other.days_.end();
        return *this;
    }

private:
    std::map<std::string, DayStats, std::less<>> days_;
    std::map<std::string, DayStats, std::less<>>::iterator last_ = days_.end();
};

// correct / total * 100 in double precision, rounded to the one-decimal value
// nearest the exact double, an exact tie going to the even digit.
double correct_rate(long long correct, long long total);

}  // namespace kelvarin
