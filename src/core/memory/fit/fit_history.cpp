/*
 * Regroups a log of answers, given oldest first, into one contiguous run per word, while the days
 * stay in log order. The first pass numbers the words and counts their answers, running sums turn
 * the counts into each run's start, and a second pass drops the entries into place, which keeps
 * log order within a word.
 */
#include "core/memory/fit/fit_history.h"

#include <unordered_map>

namespace kelvarin {

FitHistory::FitHistory(std::span<const FitAnswer> answers) {
    // Dense word numbers in order of first answer, then a counting sort by word.
    std::unordered_map<std::uint32_t, std::uint32_t> dense;
    std::vector<std::uint32_t> word_of(answers.size());
    std::vector<std::size_t> count;
    for (std::size_t i = 0; i < answers.size(); ++i) {
        const auto [at, added] = dense.try_emplace(answers[i].word, static_cast<std::uint32_t>(count.size()));
        if (added) count.push_back(0);
        word_of[i] = at->second;
        ++count[at->second];
    }
    word_begin_.assign(count.size() + 1, 0);
    for (std::size_t w = 0; w < count.size(); ++w) word_begin_[w + 1] = word_begin_[w] + count[w];
    entries_.resize(answers.size());
    days_.resize(answers.size());
    std::vector<std::size_t> next(word_begin_.begin(), word_begin_.end() - 1);
    std::vector<LocalDay> last_day(count.size());
    for (std::size_t i = 0; i < answers.size(); ++i) {
        const std::uint32_t w = word_of[i];
        const LocalDay day = answers[i].day;
        const bool first = next[w] == word_begin_[w];
        const std::int32_t elapsed = first ? 0 : day - last_day[w];
        // Keeps the latest day seen, not the last one: days 5, 3, 6 give elapsed 0, -2, 1, so a
        // clock set back adds no days to the answer after it.
        if (first || day > last_day[w]) last_day[w] = day;
        entries_[next[w]++] = {static_cast<std::uint32_t>(i), elapsed, answers[i].right};
        days_[i] = day;
    }
}

}  // namespace kelvarin
