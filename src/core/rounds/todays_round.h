#pragma once
// Today's review as a round: the review's drill (review_round.h) over the
// words of the list being studied that are due today, as many as a round
// holds, in the order select_due() gives them (core/memory/due_words.h).

#include "core/lists/word_record.h"
#include "core/memory/memory_states.h"
#include "core/rounds/review_round.h"

#include <optional>

namespace kelvarin {

// Nothing when no word of `list` is due on `today`.
std::optional<ReviewRound> todays_round(const MemoryStates& memory, const WordList& list, LocalDay today);

}  // namespace kelvarin
