#pragma once
// The results log as a stream: appending copies the old log through the
// parser straight into the writer, entry by entry, with no tree of the whole
// log, and replaces the file atomically.

#include "core/json.h"

#include <functional>
#include <string>

namespace kelvarin {

// Appends `entry` to the JSON array in `path` (a new array when the file is
// missing) and rewrites the whole file in the log layout. On any failure the
// file is left exactly as it was. Throws FileError.
void append_to_log(const std::string& path, const json::Value& entry);

}  // namespace kelvarin

namespace kelvarin {

// Hands the entries of the log in `path` to `visit`, newest first, until it
// returns true. Only the entries reached are parsed: the walk first notes
// where each entry lies, then reads back from the end. Throws FileError
// (unreadable file) or json::ParseError (text that is not a JSON array).
void for_each_entry_newest_first(const std::string& path, const std::function<bool(const json::Value&)>& visit);

}  // namespace kelvarin
