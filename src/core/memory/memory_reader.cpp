/*
 * Answers go through the batch feed while a run lasts and straight into the states otherwise;
 * start_over() opens the run, caught_up() drains and closes it.
 */
#include "core/memory/memory_reader.h"

namespace kelvarin {

void MemoryReader::start_over() {
    // The old feed's worker folds into states_, so it is joined before states_ is replaced.
    feed_.reset();
    ++generation_;
    states_ = MemoryStates(parameters_);
    feed_.emplace(states_, batch_);
}

void MemoryReader::add(const Answer& answer) {
    const EntryFacts& facts = answer.facts;
    if (!facts.word || !facts.timestamp) return;
    const bool right = facts.correct.value_or(false);
    if (feed_) feed_->add(*facts.word, right, *facts.timestamp);
    else if (const std::optional<LocalDay> day = local_day_of(*facts.timestamp)) states_.add(*facts.word, right, *day);
}

void MemoryReader::caught_up() {
    if (!feed_) return;
    feed_->finish();
    feed_.reset();
}

}  // namespace kelvarin
