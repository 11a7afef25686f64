#pragma once
// What today's review drills: the words of the list being studied whose
// interval has passed since their last answer.

#include "core/lists/word_record.h"
#include "core/memory/memory_states.h"

#include <cstddef>
#include <vector>

namespace kelvarin {

struct DueWord {
    std::size_t list_index;  // where the word's record is in the list
    double recall;           // predicted recall today
    LocalDay due_day;
};

// The words of `list` due on `today`, at most `limit`: each answered at
// least once, on a day at or after its due day. With more than `limit` due,
// the `limit` of highest predicted recall (equal recall: the later due day,
// then list order). In the order drilled: lowest predicted recall first;
// equal recall, the earlier due day, then list order. A word that
// appears twice in the list counts once, at its first place; words of the
// log that the list lacks are not looked at.
std::vector<DueWord> select_due(const MemoryStates& memory, const WordList& list, LocalDay today, std::size_t limit);

// The same, as the records of the list, ready for the review window.
WordList due_records(const MemoryStates& memory, const WordList& list, LocalDay today, std::size_t limit);

}  // namespace kelvarin
