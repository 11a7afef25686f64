/*
 * Numbers each distinct word as entries arrive, keeps the usable answers under those numbers, and
 * replays them into memory states.
 */
#include "core/memory/answer_history.h"

#include <optional>

namespace kelvarin {

void AnswerHistoryReader::start_over() {
    ++generation_;
    entries_ = 0;
    answers_.clear();
    words_.clear();
    numbers_.clear();
}

void AnswerHistoryReader::add(const Answer& answer) {
    ++entries_;
    const EntryFacts& facts = answer.facts;
    if (!facts.word || !facts.timestamp) return;
    const std::optional<LocalDay> day = local_day_of(*facts.timestamp);
    if (!day) return;
    // The size before insertion is the next free number: the first word gets 0, and a repeated
    // word keeps its own.
    const auto [at, added] = numbers_.try_emplace(std::string(*facts.word), static_cast<std::uint32_t>(words_.size()));
    if (added) words_.push_back(at->first);
    // An entry without "correct" counts as a wrong answer.
    answers_.push_back({at->second, *day, facts.correct.value_or(false)});
}

void fold_answers(MemoryStates& states, std::span<const FitAnswer> answers, const std::vector<std::string>& words) {
    for (const FitAnswer& a : answers) states.add(words[a.word], a.right, a.day);
}

}  // namespace kelvarin
