#pragma once
// Today's review in figures: the scan with and without the memory states,
// their memory, --due to the first due word painted, and the simulation that
// asks whether the review helps.

#include <string>

namespace kelvarin::bench {

// The scan with memory states against the scan without (100,000 and
// 1,000,000 entries), the memory of 2,000 words' states, and --due to the
// first due word painted against the plain start, with the same long log.
int print_due_table(const std::string& probe_library);

// Simulated learners, 60 days: the normal quiz and the recent-mistakes
// review, with and without today's review first each day.
int print_simulation();

}  // namespace kelvarin::bench
