/*
 * Renders JSON in one fixed, indented layout, piece by piece, into a buffer that can be drained
 * through a callback. LayoutWriter offers the sink calls the walkers in json_walk.h expect, and
 * write() makes the same calls from a Value tree. A stack with one Level per open container
 * decides commas, line breaks and indentation. When a flush function is set, finish() has to
 * follow the last value, or the tail of the text stays in the buffer.
 */
#include "core/json/json_writer.h"

#include <charconv>
#include <cstdio>

namespace kelvarin::json {

// Takes the shortest digits from to_chars and only rearranges them, so no rounding happens here.
// Expects a finite d, because the text is split at its 'e'.
std::string format_real(double d) {
    // Shortest round-trip digits in scientific form, e.g. "-1.2345e+17".
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific);
    std::string_view sci(buf, static_cast<std::size_t>(end - buf));

    std::string out;
    if (!sci.empty() && sci.front() == '-') {
        out.push_back('-');
        sci.remove_prefix(1);
    }
    const std::size_t e_pos = sci.find('e');
    // The mantissa without its point: "-1.2345e+17" leaves "12345" here and 17 in exponent, the
    // sign being already in out.
    std::string digits;
    for (char c : sci.substr(0, e_pos))
        if (c != '.') digits.push_back(c);
    int exponent = 0;
    std::string_view exp_text = sci.substr(e_pos + 1);
    // from_chars accepts a minus but not a plus, so the plus has to go first.
    if (!exp_text.empty() && exp_text.front() == '+') exp_text.remove_prefix(1);
    std::from_chars(exp_text.data(), exp_text.data() + exp_text.size(), exponent);

    if (exponent >= -4 && exponent < 16) {
        if (exponent >= 0) {
            // The number of digits before the point. 1500 arrives as "1.5e+03": digits "15" are
            // padded to 4 places, giving "1500.0". 12.5 arrives as "1.25e+01" and is cut after 2
            // digits.
            const auto int_len = static_cast<std::size_t>(exponent) + 1;
            if (digits.size() <= int_len) {
                out += digits;
                out.append(int_len - digits.size(), '0');
                out += ".0";
            } else {
                out += digits.substr(0, int_len);
                out.push_back('.');
                out += digits.substr(int_len);
            }
        } else {
            out += "0.";
            // 0.00025 arrives as "2.5e-04", so three zeros go between "0." and "25".
            out.append(static_cast<std::size_t>(-exponent - 1), '0');
            out += digits;
        }
        return out;
    }
    out.push_back(digits.front());
    if (digits.size() > 1) {
        out.push_back('.');
        out += digits.substr(1);
    }
    char exp_buf[16];
    // At least two exponent digits, as in 1e-05; larger exponents take three, as in 1e+100.
    std::snprintf(exp_buf, sizeof exp_buf, "e%c%02d", exponent < 0 ? '-' : '+',
                  exponent < 0 ? -exponent : exponent);
    out += exp_buf;
    return out;
}

void append_quoted(std::string& out, std::string_view s) {
    static constexpr char hex[] = "0123456789abcdef";
    out.push_back('"');
    std::size_t run_start = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // Unsigned, so that the bytes of non-ASCII UTF-8 characters compare above 0x20 and pass
        // through unchanged; as signed chars they could be negative and be escaped.
        const auto c = static_cast<unsigned char>(s[i]);
        if (c >= 0x20 && c != '"' && c != '\\') continue;
        // Plain characters are copied in runs: everything since the last escape goes out at once,
        // and the next run starts behind c.
        out.append(s.data() + run_start, i - run_start);
        run_start = i + 1;
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        default:
            out += "\\u00";
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 0xF]);
        }
    }
    out.append(s.data() + run_start, s.size() - run_start);
    out.push_back('"');
}

LayoutWriter::LayoutWriter(Flush flush, std::size_t flush_threshold)
    : flush_(std::move(flush)), flush_threshold_(flush_threshold) {}

void LayoutWriter::newline_indent(std::size_t depth) {
    buffer_.push_back('\n');
    buffer_.append(depth * 2, ' ');
}

void LayoutWriter::before_value() {
    // Inside an object the key has already placed us; inside an array each
    // member starts its own line.
    if (stack_.empty() || !stack_.back().is_array) return;
    if (stack_.back().has_members) buffer_.push_back(',');
    stack_.back().has_members = true;
    // The stack already counts the array itself, so members of a root array are indented by one
    // level, two spaces.
    newline_indent(stack_.size());
}

// Needs an open object, since it reads the top of the stack. It places the comma and the line
// break for the whole member, which is why before_value() does nothing inside an object.
void LayoutWriter::key(std::string_view k) {
    if (stack_.back().has_members) buffer_.push_back(',');
    stack_.back().has_members = true;
    newline_indent(stack_.size());
    append_quoted(buffer_, k);
    buffer_ += ": ";
}

void LayoutWriter::begin_array() {
    before_value();
    buffer_.push_back('[');
    stack_.push_back({true, false});
}

void LayoutWriter::begin_object() {
    before_value();
    buffer_.push_back('{');
    stack_.push_back({false, false});
}

void LayoutWriter::end_container() {
    const Level level = stack_.back();
    // Popped before indenting, so the closing bracket lines up with the line that opened the
    // container; an empty one closes on the same line as [] or {}.
    stack_.pop_back();
    if (level.has_members) newline_indent(stack_.size());
    buffer_.push_back(level.is_array ? ']' : '}');
    maybe_flush();
}

void LayoutWriter::string(std::string_view s) {
    before_value();
    append_quoted(buffer_, s);
    maybe_flush();
}

void LayoutWriter::integer(std::string_view digits) {
    before_value();
    // The walkers pass raw digits without going through Value::integer, so "-0" is normalised here
    // too.
    buffer_ += digits == "-0" ? std::string_view("0") : digits;
}

void LayoutWriter::real(double d) {
    before_value();
    buffer_ += format_real(d);
}

void LayoutWriter::boolean(bool b) {
    before_value();
    buffer_ += b ? "true" : "false";
}

void LayoutWriter::null() {
    before_value();
    buffer_ += "null";
}

void LayoutWriter::write(const Value& v) {
    switch (v.type()) {
    case Type::Null: null(); break;
    case Type::Bool: boolean(v.as_bool()); break;
    case Type::Integer: integer(v.text()); break;
    case Type::Real: real(v.as_real()); break;
    case Type::String: string(v.text()); break;
    case Type::Array:
        begin_array();
        for (const auto& item : v.items()) write(item);
        end_container();
        break;
    case Type::Object:
        begin_object();
        for (const auto& [k, member] : v.members()) {
            key(k);
            write(member);
        }
        end_container();
        break;
    }
}

void LayoutWriter::maybe_flush() {
    // Checked only after strings and closed containers; numbers, booleans and nulls wait in the
    // buffer for the next such call. The callback sees a view of buffer_ that is cleared right
    // after, so it must use or copy the text before it returns.
    if (flush_ && buffer_.size() >= flush_threshold_) {
        flush_(buffer_);
        buffer_.clear();
    }
}

void LayoutWriter::finish() {
    if (flush_ && !buffer_.empty()) {
        flush_(buffer_);
        buffer_.clear();
    }
}

std::string to_layout_text(const Value& v) {
    // Without a flush function nothing is drained, so text() is complete and finish() is not
    // needed.
    LayoutWriter writer;
    writer.write(v);
    return writer.text();
}

}  // namespace kelvarin::json
