#include "core/memory/due_words.h"

#include <algorithm>
#include <string_view>
#include <unordered_set>

namespace kelvarin {

std::vector<DueWord> select_due(const MemoryStates& memory, const WordList& list, LocalDay today, std::size_t limit) {
    std::vector<DueWord> due;
    std::unordered_set<std::string_view> seen;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const json::Value* word = list[i].is_object() ? list[i].find("word") : nullptr;
        if (!word || !word->is_string() || !seen.insert(word->text()).second) continue;
        const WordMemory* m = memory.find(word->text());
        if (!m) continue;
        const LocalDay due_day = m->due_day(memory.parameters());
        if (today < due_day) continue;
        due.push_back({i, m->recall_on(today, memory.parameters()), due_day});
    }
    // The round is drilled least recalled first.
    const auto drilled_before = [](const DueWord& a, const DueWord& b) {
        if (a.recall != b.recall) return a.recall < b.recall;
        if (a.due_day != b.due_day) return a.due_day < b.due_day;
        return a.list_index < b.list_index;
    };
    // More due than a round holds: the round takes the words still best
    // remembered, the ones a review now can still save. Taking the least
    // recalled instead spends every round on words long overdue and already
    // lost, while yesterday's, still recoverable, wait and are lost in turn
    // (bench/README.md, "Does it help?").
    const auto kept_before = [](const DueWord& a, const DueWord& b) {
        if (a.recall != b.recall) return a.recall > b.recall;
        if (a.due_day != b.due_day) return a.due_day > b.due_day;
        return a.list_index < b.list_index;
    };
    if (due.size() > limit) {
        std::nth_element(due.begin(), due.begin() + static_cast<std::ptrdiff_t>(limit), due.end(), kept_before);
        due.resize(limit);
    }
    std::sort(due.begin(), due.end(), drilled_before);
    return due;
}

WordList due_records(const MemoryStates& memory, const WordList& list, LocalDay today, std::size_t limit) {
    WordList out;
    for (const DueWord& d : select_due(memory, list, today, limit)) out.push_back(list[d.list_index]);
    return out;
}

}  // namespace kelvarin
