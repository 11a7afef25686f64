#pragma once

#include <string>

namespace kelvarin::bench {

// Prints the whole benchmark table; `probe_library` ends the program once its
// first question is painted.
int print_table(const std::string& probe_library);

// One append to the log at `path` (run in a child to measure its peak memory).
int append_once(const char* path);

}  // namespace kelvarin::bench
