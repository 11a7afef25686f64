/*
 * Reads the system clock as local time and formats it as a sortable date and time without a zone
 * offset.
 */
#include "core/history/timestamp.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace kelvarin {

std::string format_timestamp(const LocalTime& t) {
    char buf[48];
    int n = std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", t.year, t.month, t.day, t.hour,
                          t.minute, t.second);
    // A zero fraction is left out altogether; 5 microseconds give ".000005".
    if (t.microsecond != 0) std::snprintf(buf + n, sizeof buf - static_cast<std::size_t>(n), ".%06d", t.microsecond);
    return buf;
}

LocalTime local_time_now() {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const auto micros = duration_cast<microseconds>(now.time_since_epoch()).count();
    // Both parts come from one clock reading, so they agree: 1'500'000 gives second 1 and 500'000
    // microseconds.
    const std::time_t seconds = static_cast<std::time_t>(micros / 1'000'000);
    std::tm tm{};
    localtime_r(&seconds, &tm);
    return LocalTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                     tm.tm_min,         tm.tm_sec,     static_cast<int>(micros % 1'000'000)};
}

std::string current_timestamp() { return format_timestamp(local_time_now()); }

}  // namespace kelvarin
