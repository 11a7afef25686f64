#pragma once
// A learner's answers as the fit reads them: each word's answers in order,
// with the whole local days since the word's previous answer, by the same
// rule as the memory states (memory_states.h): 0 or less is the same day,
// and a stamp earlier than the last answer counts as that day.

#include "core/memory/memory_states.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

namespace kelvarin {

// One answer of the log (FitAnswer, memory_states.h): which word (any
// number the caller gives each word), its local day, right or wrong.

// Which answers of the log count in a score, by their place in the log
// (oldest first, from 0), end not included. Every answer before `end`
// moves its word's state; answers from `end` on are not looked at.
struct AnswerRange {
    std::size_t begin = 0;
    std::size_t end = std::numeric_limits<std::size_t>::max();
};

class FitHistory {
public:
    struct Entry {
        std::uint32_t place;    // in the log
        std::int32_t elapsed;   // whole days since the word's previous answer (the first: 0)
        bool right;
    };

    // `answers` oldest first.
    explicit FitHistory(std::span<const FitAnswer> answers);

    std::size_t answers() const { return entries_.size(); }
    std::size_t words() const { return word_begin_.empty() ? 0 : word_begin_.size() - 1; }
    // Word w's answers in order (the first one is the word's first answer).
    std::span<const Entry> word(std::size_t w) const {
        return {entries_.data() + word_begin_[w], word_begin_[w + 1] - word_begin_[w]};
    }
    // The day of the answer at `place` in the log.
    LocalDay day_at(std::size_t place) const { return days_[place]; }

private:
    std::vector<Entry> entries_;           // word by word
    std::vector<std::size_t> word_begin_;  // words() + 1 offsets into entries_
    std::vector<LocalDay> days_;           // by place
};

}  // namespace kelvarin
