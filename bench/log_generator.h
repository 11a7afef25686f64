#pragma once
// Realistic results logs for the benchmarks: Japanese meanings, derivatives,
// examples, and about one entry in ten with extra keys of other JSON types.

#include "core/json/json.h"

#include <string>

namespace kelvarin::bench {

json::Value make_entry(std::size_t i);
// The text of a log of `entries` entries in the log layout.
std::string make_log_text(std::size_t entries);
// The text of a log of `days` study days from 2024-01-01 on, 5 to 60
// answers a day (the entries as make_entry makes them, one in three wrong).
std::string make_days_log_text(int days);

}  // namespace kelvarin::bench
