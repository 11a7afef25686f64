#pragma once
// The results log as a stream: appending copies the old log through the
// parser straight into the writer, entry by entry, with no tree of the whole
// log, and replaces the file atomically.

#include "core/json.h"

#include <string>

namespace kelvarin {

// Appends `entry` to the JSON array in `path` (a new array when the file is
// missing) and rewrites the whole file in the log layout. On any failure the
// file is left exactly as it was. Throws FileError.
void append_to_log(const std::string& path, const json::Value& entry);

}  // namespace kelvarin
