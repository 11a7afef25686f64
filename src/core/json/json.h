#pragma once
// An ordered JSON value. Objects keep their keys in file order, integers keep
// their exact digits (any length), so a record read from the word list or the
// results log is written back exactly as it came in.

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kelvarin::json {

enum class Type { Null, Bool, Integer, Real, String, Array, Object };

class Value;
using Member = std::pair<std::string, Value>;

class Value {
public:
    Value() = default;  // null

    static Value boolean(bool b);
    // `digits` must be a valid JSON integer token; "-0" is kept as "0".
    static Value integer(std::string_view digits);
    static Value integer(long long n);
    static Value real(double d);
    static Value string(std::string s);
    static Value array();
    static Value object();

    Type type() const { return type_; }
    bool is_null() const { return type_ == Type::Null; }
    bool is_bool() const { return type_ == Type::Bool; }
    bool is_integer() const { return type_ == Type::Integer; }
    bool is_real() const { return type_ == Type::Real; }
    bool is_number() const { return is_integer() || is_real(); }
    bool is_string() const { return type_ == Type::String; }
    bool is_array() const { return type_ == Type::Array; }
    bool is_object() const { return type_ == Type::Object; }

    bool as_bool() const { return bool_; }
    double as_real() const { return real_; }
    // The string's text, or an integer's exact digits.
    const std::string& text() const { return text_; }
    // The integer if it fits in 64 bits.
    std::optional<long long> to_int64() const;

    const std::vector<Value>& items() const { return items_; }
    std::vector<Value>& items() { return items_; }
    void push_back(Value v) { items_.push_back(std::move(v)); }

    const std::vector<Member>& members() const { return members_; }
    // The value under `key`, or nullptr. Linear: records have a handful of keys.
    const Value* find(std::string_view key) const;
    // Sets `key`: a key read twice keeps its first place and its last value.
    void set(std::string key, Value v);

    friend bool operator==(const Value&, const Value&) = default;

private:
    Type type_ = Type::Null;
    bool bool_ = false;
    double real_ = 0.0;
    std::string text_;
    std::vector<Value> items_;
    std::vector<Member> members_;
};

// What went wrong while reading JSON text; the message is for the learner.
class ParseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Spare bytes the parser may read past the end of its input.
inline constexpr std::size_t PARSE_PADDING = 64;

// Nesting deeper than this is rejected, so hostile files cannot exhaust the stack.
inline constexpr std::size_t MAX_DEPTH = 256;

// Parses `text` (any buffer; it is copied into padded memory). Throws ParseError.
Value parse(std::string_view text);

// Parses a buffer whose capacity already holds the parser's padding after `size`
// bytes (see read_file in file_io.h, which leaves that room). Throws ParseError.
Value parse_padded(const char* data, std::size_t size, std::size_t capacity);

// Classifies a number token by JSON's grammar.
enum class NumberToken { Invalid, Integer, Real };
NumberToken classify_number(std::string_view token);

}  // namespace kelvarin::json
