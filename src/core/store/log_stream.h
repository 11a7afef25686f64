#pragma once
// Reads a file holding one JSON array in blocks and hands each member's text
// to a visitor, so no reader of the results log ever holds the whole log or
// a parser index of it: memory stays at a block plus the largest member.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <sys/stat.h>

namespace kelvarin {

// The bytes between two members (or between the start of the file and the
// first member, or the last member and the end of the file): brackets,
// commas and white space. Only the first few are kept: the log's own layout
// never needs more, and a longer gap is known not to be that layout.
class ArrayGap {
public:
    static constexpr std::size_t KEPT = 8;
    void push(char c) {
        if (size_ < KEPT) bytes_[size_++] = c;
        else clipped_ = true;
    }
    void clear() { size_ = 0, clipped_ = false; }
    bool clipped() const { return clipped_; }
    std::string_view view() const { return {bytes_, size_}; }
    bool is(std::string_view expected) const { return !clipped_ && view() == expected; }

private:
    char bytes_[KEPT] = {};
    std::size_t size_ = 0;
    bool clipped_ = false;
};

// One member of the array: its text, how many bytes after its start can be
// read (the parser reads a little past the end of what it parses), and the
// gap before it ("[" and white space for the first, "," and white space for
// the others).
struct ArrayMember {
    std::string_view text;
    std::size_t readable = 0;
    const ArrayGap& gap;
};

// What a scan saw of the file as a whole.
struct ArrayScan {
    struct stat at_open {};    // the file as opened, before the first read
    struct stat at_end {};     // the same file after the last read
    ArrayGap closing;          // from the last member (or "[") to the end of the file
    std::size_t members = 0;
    bool changed_while_read() const;
};

inline constexpr std::size_t LOG_READ_BLOCK = 1 << 20;

// A reader that may take a whole member in one pass, before its end is known:
// given the gap before it and the bytes from its start to the end of what is
// in the buffer (with at least json::PARSE_PADDING readable bytes after
// that), it returns the member's length when it took the member, 0 when it
// leaves it to the visitor, or MEMBER_NEEDS_MORE when the buffer ended first.
using MemberReader = std::function<std::size_t(const ArrayGap& gap, const char* begin, const char* end)>;
inline constexpr std::size_t MEMBER_NEEDS_MORE = static_cast<std::size_t>(-1);

// Calls `visit` for each member of the top-level array in `path`, in order,
// reading `block` bytes at a time; members that `first_try` takes do not
// reach `visit`. Throws FileError when the file cannot be read,
// json::ParseError when it is not one JSON array (the members' own content is
// the visitor's to check).
ArrayScan for_each_array_member(const std::string& path, const std::function<void(const ArrayMember&)>& visit,
                                std::size_t block = LOG_READ_BLOCK, const MemberReader& first_try = {});

}  // namespace kelvarin
