#pragma once
// Reads a file holding one JSON array in blocks and hands each member's text
// to a visitor, so no reader of the results log ever holds the whole log or
// a parser index of it: memory stays at a block plus the largest member.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace kelvarin {

// One member of the array: its text, and how many bytes after its start can
// be read (the parser reads a little past the end of what it parses).
struct ArrayMember {
    std::string_view text;
    std::size_t readable = 0;
};

// Calls `visit` for each member of the top-level array in `path`, in order.
// Throws FileError when the file cannot be read, json::ParseError when it is
// not one JSON array (the members' own content is the visitor's to check).
void for_each_array_member(const std::string& path, const std::function<void(const ArrayMember&)>& visit);

}  // namespace kelvarin
