/*
 * Sifts result entries one at a time: add() lets only well-formed wrong answers through to the
 * pick, with is_falsy() deciding what counts as wrong.
 */
#include "core/recent_mistakes.h"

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

bool MistakePicker::add(const json::Value& entry) {
    if (full()) return true;
    if (!entry.is_object()) return false;
    const json::Value* correct = entry.find("correct");
    // A missing "correct" is passed over, while a null one counts as wrong.
    if (!correct || !is_falsy(*correct)) return false;
    const json::Value* word_data = entry.find("word_data");
    if (!word_data || !word_data->is_object()) return false;
    const json::Value* word = word_data->find("word");
    if (!word || !word->is_string()) return false;
    // The set refuses a word already taken, so with entries fed newest first the newest record
    // stays.
    if (taken_.insert(word->text()).second) picked_.push_back(*word_data);
    return full();
}

}  // namespace kelvarin
