#pragma once
// One result entry as the log's readers see it, read two ways: from a tree,
// and straight from the text of an entry in the log layout, which checks that
// layout and the entry's JSON in the same single pass.

#include "core/history/answer.h"
#include "core/json/json.h"
#include "core/store/log_stream.h"

#include <optional>
#include <string_view>

namespace kelvarin {

// Entries hold their word record two levels down (the array, the entry), so
// a log may nest two levels deeper than a word list.
inline constexpr std::size_t LOG_MAX_DEPTH = ENTRY_MAX_DEPTH + 1;

// What the log's readers take from an entry (core/history/answer.h).
EntryFacts facts_of(const json::Value& entry);

// Reads one member of the log (at the array's level) at `begin` when it is
// exactly what the log's writer makes of its content, and fills `facts`.
// `end` is the end of what has been read, and json::PARSE_PADDING bytes after
// it must be readable. Returns the member's length; 0 when it is not in the
// layout or cannot be told at a glance (a real number, an escape in a fact,
// nesting near the limit, text that is not valid JSON), and the caller then
// reads the member with the full parser; MEMBER_NEEDS_MORE when `end` came
// first.
std::size_t read_layout_member(const char* begin, const char* end, EntryFacts& facts);

}  // namespace kelvarin
