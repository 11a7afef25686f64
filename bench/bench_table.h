#pragma once

#include <string>

namespace kelvarin::bench {

// Prints the whole benchmark table; `probe_library` ends the program once its
// first question is painted.
int print_table(const std::string& probe_library);

// The start-up figures alone (first paint against a bare Qt window), for a
// before/after comparison that does not need the whole table.
int print_startup_table(const std::string& probe_library);

// The same 100,000 rows opened as a CSV (UTF-8, Shift_JIS) and as a list
// in the bundled format.
int print_list_table();

// The real program under Xvfb: real keys, time until the answer is durable.
int print_click_table();

// In a fresh process: the first press of the audio button and of the chart
// button; prints press, synthesis alone and the chart module's load in ms.
int first_presses();

// The chart: each in a fresh process, a press of the chart button timed to
// the end of the chart's first paint (printing the first press, which loads
// the chart module, and a second), or the chart module's load alone; and the
// table of both over logs of 30, 365 and 3,650 days.
int chart_presses();
int chart_module_load();
int print_chart_table();
// The memory page's figures and first paint, against the chart window without it.
int print_memory_table();

// One scan of the log at `path`, printing the peak resident memory in kB
// (run in a child to measure it).
int scan_once(const char* path);

}  // namespace kelvarin::bench
