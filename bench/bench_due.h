#pragma once
// Today's review in figures: the scan with and without the memory states,
// their memory, --due to the first due word painted, and the simulation that
// asks whether the review helps.

#include "core/memory/fit/fit_history.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kelvarin::bench {

// The scan with memory states against the scan without (100,000 and
// 1,000,000 entries), the memory of 2,000 words' states, and --due to the
// first due word painted against the plain start, with the same long log.
int print_due_table(const std::string& probe_library);

// Simulated learners, 60 days: the normal quiz and the recent-mistakes
// review, with and without today's review first each day.
int print_simulation();

// The simulation's learner models (activation, exponential typical,
// exponential fast forgetter), and the answers of one learner of `model`
// studying `days` days as (b) does (today's review first, 100 answers a
// day), oldest first; day 0 is local day 20000.
std::size_t simulated_models();
const char* simulated_model_name(std::size_t model);
std::vector<FitAnswer> simulated_answers(std::size_t model, int days, std::uint64_t seed);

// Fitting the memory model: the two optimisers compared (time, CPU time,
// log loss, peak memory), and held-out log loss and calibration, defaults
// against fitted, per learner model and training size.
int print_fit_table();

}  // namespace kelvarin::bench
