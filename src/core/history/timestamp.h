#pragma once
// Time stamps of the results log: local wall-clock time to the microsecond,
// "2026-12-15T08:05:09.123456", the fraction left out when it is zero.

#include <string>

namespace kelvarin {

struct LocalTime {
    int year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0, microsecond = 0;
};

std::string format_timestamp(const LocalTime& t);
LocalTime local_time_now();
std::string current_timestamp();

}  // namespace kelvarin
