#pragma once
// Picking review words: walking the results log from the newest answer back,
// the distinct words answered wrong, each with the record of its newest wrong
// answer, until the limit is reached.

#include "core/json.h"
#include "core/word_record.h"

#include <string>
#include <unordered_set>

namespace kelvarin {

// Takes result entries newest first and keeps the words to review.
class MistakePicker {
public:
    explicit MistakePicker(std::size_t limit) : limit_(limit) {}

    // Looks at one entry; returns true once the limit is reached. Entries of
    // another shape (not an object, no "correct", no "word_data" object with a
    // string "word") are passed over.
    bool add(const json::Value& entry);
    bool full() const { return picked_.size() >= limit_; }
    WordList take() { return std::move(picked_); }

private:
    std::size_t limit_;
    std::unordered_set<std::string> taken_;
    WordList picked_;
};

// Whether a JSON value counts as false: false, null, 0, 0.0, "", [] and {}.
bool is_falsy(const json::Value& value);

}  // namespace kelvarin
