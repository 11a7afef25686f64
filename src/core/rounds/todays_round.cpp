/*
 * Builds the review drill from at most REVIEW_LIMIT due records, giving nullopt instead of a round
 * that is already done.
 */
#include "core/rounds/todays_round.h"

#include "core/history/recent_mistakes.h"
#include "core/memory/due_words.h"

namespace kelvarin {

std::optional<ReviewRound> todays_round(const MemoryStates& memory, const WordList& list, LocalDay today) {
    WordList due = due_records(memory, list, today, REVIEW_LIMIT);
    if (due.empty()) return std::nullopt;
    return ReviewRound(std::move(due));
}

}  // namespace kelvarin
