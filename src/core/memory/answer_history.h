#pragma once
// Every answer of the results log as the fit reads it (FitAnswer: a word
// number, the local day, right or wrong), with each word's text by its
// number, so the memory states can be folded again from them under other
// parameters without a second pass over the log. The same answers as
// MemoryReader takes: a "word" string in "word_data" and a time stamp that
// starts with a date.

#include "core/history/answer.h"
#include "core/memory/fit/fit_history.h"
#include "core/memory/memory_states.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace kelvarin {

class AnswerHistoryReader final : public AnswerReader {
public:
    void start_over() override;
    void add(const Answer& answer) override;

    // The log's entries read since start_over() (answers or not).
    std::size_t entries() const { return entries_; }
    const std::vector<FitAnswer>& answers() const { return answers_; }
    const std::vector<std::string>& words() const { return words_; }
    // Counts the start_over() calls: answers taken under another count came
    // from another reading of the log.
    std::uint64_t generation() const { return generation_; }

private:
    std::size_t entries_ = 0;
    std::uint64_t generation_ = 0;
    std::vector<FitAnswer> answers_;
    std::vector<std::string> words_;  // by word number
    std::unordered_map<std::string, std::uint32_t> numbers_;
};

// Folds `answers` (word numbers into `words`) into `states`, oldest first.
void fold_answers(MemoryStates& states, std::span<const FitAnswer> answers, const std::vector<std::string>& words);

}  // namespace kelvarin
