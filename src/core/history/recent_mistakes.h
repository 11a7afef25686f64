#pragma once
// Picking review words: the distinct words answered wrong, each with the
// record of its newest wrong answer, the newest mistake first.

#include "core/json/json.h"
#include "core/lists/word_record.h"

#include <list>
#include <string>
#include <string_view>
#include <vector>

namespace kelvarin {

// How many words a review drills at most.
inline constexpr std::size_t REVIEW_LIMIT = 20;

// The word a wrong answer is about, or nullptr: entries of another shape (not
// an object, no "correct", a truthy "correct", no "word_data" object with a
// string "word") are no wrong answer.
const json::Value* wrong_answer_record(const json::Value& entry);

// The newest wrong answers, kept up to date while entries arrive oldest first: the
// `capacity` words whose newest wrong answers are the most recent. A word
// that falls out can only come back with a newer wrong answer, which brings
// its record along, so nothing older needs to be kept. Each is kept as the
// text of its entry, read into a tree only when the review asks for it.
class RecentMistakes {
public:
    explicit RecentMistakes(std::size_t capacity) : capacity_(capacity) {}

    // A wrong answer about `word`, whose entry reads `entry_text`.
    void add(std::string_view word, std::string_view entry_text);
    std::size_t capacity() const { return capacity_; }
    // The entries' texts, newest mistake first, up to `limit`.
    std::vector<std::string_view> newest(std::size_t limit) const;

private:
    struct Mistake {
        std::string word;
        std::string entry_text;
    };
    std::size_t capacity_;
    std::list<Mistake> newest_first_;
};

// Whether a JSON value counts as false: false, null, 0, 0.0, "", [] and {}.
bool is_falsy(const json::Value& value);

}  // namespace kelvarin
