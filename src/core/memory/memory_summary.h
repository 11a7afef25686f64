#pragma once
// What the learner knows, in figures: from every word's memory (the one scan
// and the appends) and the list being studied, worked out when the memory
// page opens. Nothing here is stored.

#include "core/history/daily_stats.h"
#include "core/lists/word_record.h"
#include "core/memory/memory_states.h"

#include <array>
#include <cstddef>
#include <optional>
#include <vector>

namespace kelvarin {

// Words of the list at or above this predicted recall count as recalled
// well; a stability of WELL_LEARNT_DAYS or more (with that recall) as
// learnt well.
inline constexpr double WELL_RECALLED = 0.90;
inline constexpr double WELL_LEARNT_DAYS = 21.0;
inline constexpr std::size_t DAYS_AHEAD = 30;

// The learner's vocabulary over the whole list: the answered words counted
// by their predicted recall, the others by the first-answer accuracy a
// smooth fit over the list's order predicts at their place, with an
// interval that holds the true count with the stated chance.
// It assumes the accuracy falls with the logarithm of the place, as the
// list is ordered by frequency; it needs MIN_ANSWERED first answers.
struct VocabularyEstimate {
    double words = 0;
    double low = 0, high = 0;
    static constexpr double CHANCE = 0.95;
    static constexpr std::size_t MIN_ANSWERED = 100;
};

struct MemorySummary {
    std::size_t list_words = 0;       // distinct words of the list
    std::size_t answered = 0;         // of them, answered at least once
    std::size_t never_answered = 0;
    long long recalled_today = 0;     // the sum of their predicted recall today, rounded
    std::size_t recalled_well = 0;    // at WELL_RECALLED or more today
    std::size_t learning = 0;         // answered, below WELL_RECALLED or under WELL_LEARNT_DAYS
    std::size_t learnt_well = 0;      // the rest of the answered
    std::optional<VocabularyEstimate> estimate;  // none before MIN_ANSWERED words are answered
    std::size_t due_today = 0;        // due today or overdue
    std::array<std::size_t, DAYS_AHEAD> due_ahead{};  // falling due tomorrow, the day after, ...
    // The first day after today on which words fall due, and how many.
    std::optional<LocalDay> next_due_day;
    std::size_t next_due_words = 0;
};

MemorySummary summarize_memory(const MemoryStates& memory, const WordList& list, LocalDay today);

// The estimate alone: `first_right[i]` is the first answer of the word at
// list place `places[i]` (of `list_size`); `known` is what the answered
// words add up to (their predicted recall), `known_variance` its spread (the
// sum of R(1 - R)). Nothing with fewer than MIN_ANSWERED.
std::optional<VocabularyEstimate> estimate_vocabulary(const std::vector<std::size_t>& places,
                                                      const std::vector<bool>& first_right, std::size_t list_size,
                                                      double known, double known_variance);

struct StudyStreak {
    int current = 0;        // consecutive days with answers, ending today or yesterday
    int longest = 0;
    long long answers_today = 0;
};

// From the days of the daily tally (any order of their dates).
StudyStreak study_streak(const std::vector<DayStats>& days, LocalDay today);

}  // namespace kelvarin
