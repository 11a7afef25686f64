#pragma once
// One result entry as the log's summary sees it, read two ways: from a tree,
// and straight from the text of an entry in the log layout, which checks that
// layout and the entry's JSON in the same single pass.

#include "core/json.h"
#include "core/log_stream.h"

#include <optional>
#include <string_view>

namespace kelvarin {

// What the summary takes from an entry. The views point into the tree or
// the text the facts were read from.
struct EntryFacts {
    bool is_object = false;
    bool has_timestamp = false;
    std::optional<std::string_view> timestamp;  // when it is a string
    std::optional<bool> correct;                // whether "correct" is truthy, when present
    std::optional<std::string_view> word;       // "word" of a "word_data" object, when a string

    friend bool operator==(const EntryFacts&, const EntryFacts&) = default;
};

EntryFacts facts_of(const json::Value& entry);

// Reads the text of one member of the log (at the array's level) when it is
// exactly what the log's writer makes of its content, and fills `facts`.
// False when it is not, or when it cannot tell at a glance (a real number, an
// escape in a fact, nesting near the limit, text that is not valid JSON): the
// caller then reads the member with the full parser.
bool read_entry_in_layout(std::string_view text, EntryFacts& facts);

// The same for a member at `begin` whose end is not known yet: `end` is the
// end of what has been read, and json::PARSE_PADDING bytes after it must be
// readable. Returns the member's length, 0 when it is not in the layout (or
// cannot be told at a glance), or MEMBER_NEEDS_MORE when `end` came first.
std::size_t read_layout_member(const char* begin, const char* end, EntryFacts& facts);

}  // namespace kelvarin
