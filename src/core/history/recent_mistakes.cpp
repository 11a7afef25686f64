/*
 * Decides whether a parsed entry is a wrong answer about a word, and keeps a bounded list of the
 * latest such words. List order is recency order: an added word goes to the front, so the back is
 * the one to give up. Finding a word is a linear scan over at most `capacity_` nodes.
 */
#include "core/history/recent_mistakes.h"

#include <algorithm>

namespace kelvarin {

bool is_falsy(const json::Value& value) {
    switch (value.type()) {
    case json::Type::Null: return true;
    case json::Type::Bool: return !value.as_bool();
    case json::Type::Integer: return value.text() == "0";
    case json::Type::Real: return value.as_real() == 0.0;
    case json::Type::String: return value.text().empty();
    case json::Type::Array: return value.items().empty();
    case json::Type::Object: return value.members().empty();
    }
    return false;
}

const json::Value* wrong_answer_record(const json::Value& entry) {
    if (!entry.is_object()) return nullptr;
    const json::Value* correct = entry.find("correct");
    if (!correct || !is_falsy(*correct)) return nullptr;
    const json::Value* word_data = entry.find("word_data");
    if (!word_data || !word_data->is_object()) return nullptr;
    const json::Value* word = word_data->find("word");
    if (!word || !word->is_string()) return nullptr;
    return word_data;
}

void RecentMistakes::add(std::string_view word, std::string_view entry_text) {
    // With no room the full-list branch below would match an empty list and step back from its
    // end.
    if (capacity_ == 0) return;
    const auto same = std::find_if(newest_first_.begin(), newest_first_.end(),
                                   [&](const Mistake& m) { return m.word == word; });
    if (same != newest_first_.end()) {
        // Relinks the node instead of copying it; the newer entry text then replaces the older.
        newest_first_.splice(newest_first_.begin(), newest_first_, same);
        newest_first_.front().entry_text.assign(entry_text);
        return;
    }
    // Full: the oldest node is reused for the new word. With capacity 2, adding A, B, A, C gives
    // C, A.
    if (newest_first_.size() == capacity_) {
        newest_first_.splice(newest_first_.begin(), newest_first_, std::prev(newest_first_.end()));
        newest_first_.front().word.assign(word);
        newest_first_.front().entry_text.assign(entry_text);
        return;
    }
    newest_first_.push_front({std::string(word), std::string(entry_text)});
}

std::vector<std::string_view> RecentMistakes::newest(std::size_t limit) const {
    std::vector<std::string_view> out;
    // The views point into the list's own strings, so a later add() may invalidate them.
    for (auto it = newest_first_.begin(); it != newest_first_.end() && out.size() < limit; ++it)
        out.push_back(it->entry_text);
    return out;
}

}  // namespace kelvarin
