#pragma once
// Internal to the core library: walks a simdjson On-Demand value into a sink
// (the tree builder or the layout writer), checking depth and number tokens.
// Only .cpp files of the core include this, since simdjson is linked privately.

#include "core/json/json.h"

#include <simdjson.h>

#include <string>
#include <string_view>

namespace kelvarin::json::detail {

namespace od = simdjson::ondemand;

[[noreturn]] void throw_parse_error(simdjson::error_code code);

inline void check(simdjson::error_code code) {
    if (code != simdjson::SUCCESS) throw_parse_error(code);
}

[[noreturn]] void throw_too_deep();

// The text of a number token without the whitespace that may follow it.
std::string_view trim_token(std::string_view raw);

// A real token, correctly rounded (simdjson's fallback parser misrounds long
// mantissas). Throws ParseError for a magnitude beyond double's range.
double parse_real(std::string_view token);

inline std::string_view token_text(od::value& v) { return trim_token(v.raw_json_token()); }
inline std::string_view token_text(od::document& doc) {
    std::string_view token;
    check(doc.raw_json_token().get(token));
    return trim_token(token);
}

// Whether the whole input has been consumed after the root container.
inline bool at_end(od::document& doc) { return doc.current_location().error() == simdjson::OUT_OF_BOUNDS; }

// Reads a number token into the sink: integers as their digits, the rest as doubles.
template <class Sink, class V>
void walk_number(V& v, Sink& sink) {
    const std::string_view token = token_text(v);
    switch (classify_number(token)) {
    case NumberToken::Integer:
        sink.integer(token);
        return;
    case NumberToken::Real:
        sink.real(parse_real(token));
        return;
    case NumberToken::Invalid:
        break;
    }
    throw_parse_error(simdjson::NUMBER_ERROR);
}

// Reads a scalar of the given type from a value or a scalar document.
template <class Sink, class V>
void walk_scalar(V& v, od::json_type type, Sink& sink) {
    switch (type) {
    case od::json_type::number:
        walk_number(v, sink);
        return;
    case od::json_type::string: {
        std::string_view s;
        check(v.get_string().get(s));
        sink.string(s);
        return;
    }
    case od::json_type::boolean: {
        bool b = false;
        check(v.get_bool().get(b));
        sink.boolean(b);
        return;
    }
    case od::json_type::null:
        // Compared as text: simdjson 3.0 refuses a top-level null followed by white space.
        if (token_text(v) != "null") throw_parse_error(simdjson::N_ATOM_ERROR);
        sink.null();
        return;
    case od::json_type::array:
    case od::json_type::object:
        break;
    }
    throw_parse_error(simdjson::TAPE_ERROR);
}

template <class Sink>
void walk_value(od::value v, Sink& sink, std::size_t depth, std::size_t max_depth) {
    if (depth > max_depth) throw_too_deep();
    od::json_type type;
    check(v.type().get(type));
    if (type == od::json_type::array) {
        od::array array;
        check(v.get_array().get(array));
        sink.begin_array();
        for (auto element : array) {
            od::value child;
            check(element.get(child));
            walk_value(child, sink, depth + 1, max_depth);
        }
        sink.end_container();
    } else if (type == od::json_type::object) {
        od::object object;
        check(v.get_object().get(object));
        sink.begin_object();
        for (auto field : object) {
            od::field f;
            check(std::move(field).get(f));
            std::string_view key;
            check(f.unescaped_key().get(key));
            sink.key(key);
            walk_value(f.value(), sink, depth + 1, max_depth);
        }
        sink.end_container();
    } else {
        walk_scalar(v, type, sink);
    }
}

// Reads a top-level scalar. simdjson 3.0 checks a scalar at the top of a
// document loosely ("false2" reads as false, "\"a\"x" as "a"), so the text is
// read as the one member of an array, where the checks are strict.
template <class Sink>
void walk_top_level_scalar(std::string_view text, Sink& sink, std::size_t max_depth) {
    std::string wrapped;
    wrapped.reserve(text.size() + 2);
    wrapped.append("[").append(text).append("]");
    const simdjson::padded_string padded(wrapped);
    od::parser parser;
    od::document doc;
    check(parser.iterate(padded).get(doc));
    od::array array;
    check(doc.get_array().get(array));
    std::size_t members = 0;
    for (auto element : array) {
        od::value v;
        check(element.get(v));
        if (++members > 1) throw_parse_error(simdjson::TRAILING_CONTENT);
        walk_value(v, sink, 1, max_depth);
    }
    if (members != 1 || !at_end(doc)) throw_parse_error(simdjson::TRAILING_CONTENT);
}

// Walks a whole document `text` (any top-level type) and insists nothing
// follows it.
template <class Sink>
void walk_document(od::document& doc, Sink& sink, std::string_view text, std::size_t max_depth,
                   std::size_t depth = 1) {
    od::json_type type;
    check(doc.type().get(type));
    if (type == od::json_type::array || type == od::json_type::object) {
        od::value v;
        check(doc.get_value().get(v));
        walk_value(v, sink, depth, max_depth);
        if (!at_end(doc)) throw_parse_error(simdjson::TRAILING_CONTENT);
    } else {
        walk_top_level_scalar(text, sink, max_depth);
    }
}

// A sink that keeps nothing: walking into it only checks the text.
struct Validator {
    void begin_array() {}
    void begin_object() {}
    void end_container() {}
    void key(std::string_view) {}
    void string(std::string_view) {}
    void integer(std::string_view) {}
    void real(double) {}
    void boolean(bool) {}
    void null() {}
};

// Rejects a leading byte-order mark, which the files must not carry.
void reject_bom(std::string_view text);

// A parser sized for `size` bytes whose own depth limit sits above `max_depth`.
void prepare_parser(od::parser& parser, std::size_t size, std::size_t max_depth);

// One value (and what it holds) as a tree.
Value build_value(od::value v, std::size_t max_depth);

// Parses a padded buffer into a tree with a parser the caller reuses.
Value parse_with(od::parser& parser, const char* data, std::size_t size, std::size_t capacity,
                 std::size_t max_depth = MAX_DEPTH);

}  // namespace kelvarin::json::detail
