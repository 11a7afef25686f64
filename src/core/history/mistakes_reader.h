#pragma once
// The review's reader of the answers: the newest wrong answers
// (RecentMistakes), kept as their entries' texts, read into word records
// only when the review asks for them.

#include "core/history/answer.h"
#include "core/history/recent_mistakes.h"
#include "core/lists/word_record.h"

#include <cstddef>

namespace kelvarin {

class MistakesReader final : public AnswerReader {
public:
    // Keeps the `capacity` words of the newest mistakes: a review asking
    // for more needs a reader of its own over the whole log.
    explicit MistakesReader(std::size_t capacity = REVIEW_LIMIT) : capacity_(capacity), mistakes_(capacity) {}

    void start_over() override { mistakes_ = RecentMistakes(capacity_); }
    // Keeps the entry text of a wrong answer only: an object whose
    // "correct" is falsy, with a "word" string in "word_data".
    void add(const Answer& answer) override;

    // Fixed at construction, so it may be asked while a scan on a worker
    // fills the reader.
    std::size_t capacity() const { return capacity_; }
    // Up to `limit` (at most capacity()) review words, newest mistake first,
    // each the record stored with the word's newest wrong answer.
    WordList newest_records(std::size_t limit) const;

private:
    const std::size_t capacity_;
    RecentMistakes mistakes_;
};

}  // namespace kelvarin
