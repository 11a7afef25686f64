/*
 * Counts answers per day until an entry does not fit, then ignores the rest until start_over().
 */
#include "core/history/tally_reader.h"

namespace kelvarin {

void DailyTallyReader::start_over() {
    tally_ = DailyTally();
    problem_.reset();
}

void DailyTallyReader::add(const Answer& answer) {
    if (problem_) return;  // the chart cannot be drawn anyway
    const EntryFacts& facts = answer.facts;
    // The order matters: a missing timestamp also leaves `timestamp` empty, so `has_timestamp` is
    // tested first.
    if (!facts.is_object) problem_ = "解答の記録ではない項目があります";
    else if (!facts.has_timestamp) problem_ = "時刻のない記録があります";
    else if (!facts.timestamp) problem_ = "時刻が文字列ではない記録があります";
    else if (!facts.correct) problem_ = "正誤のない記録があります";
    else tally_.add(*facts.timestamp, *facts.correct);
}

}  // namespace kelvarin
