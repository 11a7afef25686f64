#pragma once
// The results log as a stream: appending copies the old log through the
// parser straight into the writer, entry by entry, with no tree of the whole
// log, and replaces the file atomically.

#include "core/json.h"
#include "core/word_record.h"

#include <string>

namespace kelvarin {

// Appends `entry` to the JSON array in `path` (a new array when the file is
// missing) and rewrites the whole file in the log layout. On any failure the
// file is left exactly as it was. Throws FileError.
void append_to_log(const std::string& path, const json::Value& entry);

}  // namespace kelvarin

namespace kelvarin {

// Entries hold their word record two levels down (the array, the entry), so
// a log may nest two levels deeper than a word list.
inline constexpr std::size_t LOG_MAX_DEPTH = json::MAX_DEPTH + 2;

// The selection behind the review, streamed through the log once: up to
// `limit` distinct words answered wrong, newest mistake first. Throws
// FileError or json::ParseError for a log that cannot be read or used.
WordList recent_mistakes_in_log(const std::string& path, std::size_t limit);

}  // namespace kelvarin
