#pragma once
// The small measuring tools every table of the bench uses.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace kelvarin::bench {

using Clock = std::chrono::steady_clock;

// The median of the runs (the upper one of an even count); -1 for none.
inline double median(std::vector<double> runs) {
    if (runs.empty()) return -1;
    std::sort(runs.begin(), runs.end());
    return runs[runs.size() / 2];
}

// How long `work` takes, in milliseconds.
inline double time_ms(const std::function<void()>& work) {
    const auto start = Clock::now();
    work();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// `value` with `decimals` digits after the point, for the tables.
inline std::string fmt(double value, int decimals = 1) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
    return buf;
}

}  // namespace kelvarin::bench
