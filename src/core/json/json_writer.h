#pragma once
// Writes JSON in the results log's layout: two-space indent, one member per
// line, ": " after keys, [] and {} for empty containers, non-ASCII as itself,
// integers with their exact digits and reals in the shortest round-trip form.

#include "core/json/json.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvarin::json {

// The shortest text that reads back as `d`, laid out as the log keeps reals:
// plain with at least one decimal when the exponent is in -4..15, otherwise
// like 1e-05 or 1.2345678901234568e+17.
std::string format_real(double d);

// Appends `s` quoted and escaped to `out`.
void append_quoted(std::string& out, std::string_view s);

class LayoutWriter {
public:
    // `flush` receives the text written so far whenever the buffer passes
    // `flush_threshold` bytes, and once more from finish(); without it the
    // whole text stays in the buffer (see text()).
    using Flush = std::function<void(std::string_view)>;
    explicit LayoutWriter(Flush flush = {}, std::size_t flush_threshold = 1 << 20);

    void begin_array();
    void begin_object();
    void end_container();
    void key(std::string_view k);
    void string(std::string_view s);
    void integer(std::string_view digits);
    void real(double d);
    void boolean(bool b);
    void null();

    void write(const Value& v);  // a whole value, through the calls above

    void finish();  // hands the rest of the text to the flush function
    const std::string& text() const { return buffer_; }

private:
    void before_value();
    void newline_indent(std::size_t depth);
    void maybe_flush();

    struct Level {
        bool is_array = false;
        bool has_members = false;
    };
    std::vector<Level> stack_;
    std::string buffer_;
    Flush flush_;
    std::size_t flush_threshold_;
};

// The whole text of `v` in the log layout.
std::string to_layout_text(const Value& v);

}  // namespace kelvarin::json
