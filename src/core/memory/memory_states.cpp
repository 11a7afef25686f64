#include "core/memory/memory_states.h"

#include <chrono>
#include <ctime>

namespace kelvarin {
namespace {

bool leap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int days_in_month(int year, int month) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && leap(year) ? 29 : days[month - 1];
}

// The value of `n` digits at `p`, or -1.
int digits(const char* p, int n) {
    int value = 0;
    for (int i = 0; i < n; ++i) {
        if (p[i] < '0' || p[i] > '9') return -1;
        value = value * 10 + (p[i] - '0');
    }
    return value;
}

}  // namespace

LocalDay day_number(int year, int month, int day) {
    // Days from civil: March-based years, so the leap day ends a year.
    const int y = year - (month <= 2 ? 1 : 0);
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int year_of_era = y - era * 400;
    const int day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
    return era * 146097 + day_of_era - 719468;
}

std::optional<LocalDay> local_day_of(std::string_view timestamp) {
    if (timestamp.size() < 10 || timestamp[4] != '-' || timestamp[7] != '-') return std::nullopt;
    const char* p = timestamp.data();
    const int year = digits(p, 4), month = digits(p + 5, 2), day = digits(p + 8, 2);
    if (year < 0 || month < 1 || month > 12 || day < 1 || day > days_in_month(year, month)) return std::nullopt;
    return day_number(year, month, day);
}

LocalDay today_local_day() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm tm{};
    localtime_r(&now, &tm);
    return day_number(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
}

void MemoryStates::add(std::string_view word, bool right, LocalDay day) {
    const Grade grade = right ? Grade::Good : Grade::Again;
    auto it = words_.find(word);
    if (it == words_.end()) {
        words_.emplace(std::string(word), WordMemory{first_answer(grade), day, 1});
        return;
    }
    WordMemory& memory = it->second;
    memory.state = next_answer(memory.state, static_cast<long long>(day) - memory.last_day, grade);
    // A stamp earlier than the last answer counts as that day: the last day
    // never goes back.
    if (day > memory.last_day) memory.last_day = day;
    ++memory.answers;
}

const WordMemory* MemoryStates::find(std::string_view word) const {
    const auto it = words_.find(word);
    return it == words_.end() ? nullptr : &it->second;
}

}  // namespace kelvarin
