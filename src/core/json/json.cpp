/*
 * Turns JSON text into a Value tree and holds the number, depth and error helpers that the walkers
 * in json_walk.h call. parse copies its text into padded memory and hands it to parse_padded,
 * which goes on to parse_with; there the byte-order mark is refused, the parser is sized, and the
 * walker's events are fed to a TreeBuilder. The builder assembles the tree from a stack of open
 * containers and a stack of keys still waiting for their values. Failures leave as ParseError with
 * a Japanese message.
 */
#include "core/json/json.h"

#include "core/json/json_walk.h"

#include <charconv>

namespace kelvarin::json {

// json.h states the padding as a plain number so that it need not include simdjson. This stops the
// build if simdjson ever asks for more than callers reserve.
static_assert(PARSE_PADDING >= simdjson::SIMDJSON_PADDING);

// ---- Value -----------------------------------------------------------------

Value Value::boolean(bool b) {
    Value v;
    v.type_ = Type::Bool;
    v.bool_ = b;
    return v;
}

Value Value::integer(std::string_view digits) {
    Value v;
    v.type_ = Type::Integer;
    v.text_ = digits == "-0" ? std::string("0") : std::string(digits);
    return v;
}

Value Value::integer(long long n) { return integer(std::to_string(n)); }

Value Value::real(double d) {
    Value v;
    v.type_ = Type::Real;
    v.real_ = d;
    return v;
}

Value Value::string(std::string s) {
    Value v;
    v.type_ = Type::String;
    v.text_ = std::move(s);
    return v;
}

Value Value::array() {
    Value v;
    v.type_ = Type::Array;
    return v;
}

Value Value::object() {
    Value v;
    v.type_ = Type::Object;
    return v;
}

// from_chars reports digits beyond 64 bits as out of range, so 9223372036854775808 gives nullopt
// while text() still holds it exactly.
std::optional<long long> Value::to_int64() const {
    if (type_ != Type::Integer) return std::nullopt;
    long long n = 0;
    const char* first = text_.data();
    const char* last = first + text_.size();
    auto [ptr, ec] = std::from_chars(first, last, n);
    if (ec != std::errc() || ptr != last) return std::nullopt;
    return n;
}

// A value that is not an object has no members and yields nullptr, so callers may look up a key
// before checking the type. The pointer aims into members_, and a later set() that adds a key can
// invalidate it.
const Value* Value::find(std::string_view key) const {
    for (const auto& [k, v] : members_)
        if (k == key) return &v;
    return nullptr;
}

void Value::set(std::string key, Value v) {
    for (auto& [k, existing] : members_) {
        if (k == key) {
            existing = std::move(v);
            return;
        }
    }
    members_.emplace_back(std::move(key), std::move(v));
}

// ---- number grammar ----------------------------------------------------------

NumberToken classify_number(std::string_view t) {
    std::size_t i = 0;
    const auto digit = [&](std::size_t k) { return k < t.size() && t[k] >= '0' && t[k] <= '9'; };
    if (i < t.size() && t[i] == '-') ++i;
    if (!digit(i)) return NumberToken::Invalid;
    // A leading zero stands alone: for "012" the index stops at 1, and the length check at the end
    // refuses the token.
    if (t[i] == '0') {
        ++i;
    } else {
        while (digit(i)) ++i;
    }
    bool real = false;
    if (i < t.size() && t[i] == '.') {
        real = true;
        ++i;
        if (!digit(i)) return NumberToken::Invalid;
        while (digit(i)) ++i;
    }
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        real = true;
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
        if (!digit(i)) return NumberToken::Invalid;
        while (digit(i)) ++i;
    }
    if (i != t.size()) return NumberToken::Invalid;
    return real ? NumberToken::Real : NumberToken::Integer;
}

// ---- parsing -----------------------------------------------------------------

namespace detail {

// Each branch throws, as [[noreturn]] promises; the depth case needs no break because
// throw_too_deep does not return either.
void throw_parse_error(simdjson::error_code code) {
    switch (code) {
    case simdjson::UTF8_ERROR:
        throw ParseError("UTF-8 として正しくありません");
    case simdjson::DEPTH_ERROR:
        throw_too_deep();
    case simdjson::EMPTY:
        throw ParseError("中身が空です");
    case simdjson::MEMALLOC:
    case simdjson::CAPACITY:
        throw ParseError("大きすぎて読み込めません");
    default:
        throw ParseError("JSON として正しくありません");
    }
}

void throw_too_deep() { throw ParseError("入れ子が深すぎます"); }

std::string_view trim_token(std::string_view raw) {
    std::size_t end = raw.size();
    while (end > 0 && (raw[end - 1] == ' ' || raw[end - 1] == '\t' || raw[end - 1] == '\n' ||
                       raw[end - 1] == '\r'))
        --end;
    return raw.substr(0, end);
}

namespace {

// The power of ten of a number token's first significant digit (saturating),
// or nullopt for zero. Tells an overflow from an underflow.
std::optional<long long> decimal_exponent(std::string_view t) {
    if (!t.empty() && t.front() == '-') t.remove_prefix(1);
    const auto e = t.find_first_of("eE");
    long long exponent = 0;
    if (e != std::string_view::npos) {
        std::string_view digits = t.substr(e + 1);
        const bool negative = !digits.empty() && digits.front() == '-';
        if (!digits.empty() && (digits.front() == '-' || digits.front() == '+')) digits.remove_prefix(1);
        // The cap keeps an exponent with any number of digits from overflowing long long; only its
        // sign and rough size matter to the caller.
        for (char c : digits) exponent = std::min(exponent * 10 + (c - '0'), 1'000'000'000LL);
        if (negative) exponent = -exponent;
        t = t.substr(0, e);
    }
    const auto point = t.find('.');
    const std::string_view whole = t.substr(0, point);
    const std::string_view fraction = point == std::string_view::npos ? std::string_view() : t.substr(point + 1);
    // The position of the first nonzero digit shifts the exponent: "123.4e5" gives 5 + 2 = 7, and
    // "0.00012e3" gives 3 - 4 = -1.
    for (std::size_t i = 0; i < whole.size(); ++i)
        if (whole[i] != '0') return exponent + static_cast<long long>(whole.size() - 1 - i);
    for (std::size_t i = 0; i < fraction.size(); ++i)
        if (fraction[i] != '0') return exponent - static_cast<long long>(i + 1);
    return std::nullopt;
}

}  // namespace

double parse_real(std::string_view token) {
    double d = 0;
    const auto [ptr, ec] = std::from_chars(token.data(), token.data() + token.size(), d);
    if (ec == std::errc::result_out_of_range) {
        // Too small for a double reads as zero, as in every JSON reader; too large cannot be kept.
        const auto exponent = decimal_exponent(token);
        // from_chars reports both extremes with the same error, so the exponent decides: "1e-400"
        // gives -400 and reads as 0.0, "-1e-400" as -0.0, and "1e400" throws.
        if (exponent && *exponent < 0) return token.starts_with('-') ? -0.0 : 0.0;
        throw ParseError("数値が大きすぎます");
    }
    if (ec != std::errc() || ptr != token.data() + token.size()) throw_parse_error(simdjson::NUMBER_ERROR);
    return d;
}

void reject_bom(std::string_view text) {
    if (text.starts_with("\xEF\xBB\xBF")) throw ParseError("先頭にバイト順マーク（BOM）があります");
}

void prepare_parser(od::parser& parser, std::size_t size, std::size_t max_depth) {
    // simdjson's own limit sits just above ours so our clearer check fires first.
    const std::size_t depth = max_depth + 2;
    // Allocates only when the text outgrows the parser or the depth limit changes, so a reused
    // parser keeps its buffers from one text to the next.
    if (parser.capacity() < size || parser.max_depth() != depth) check(parser.allocate(size, depth));
}


// Builds a Value from the walker's calls.
class TreeBuilder {
public:
    void begin_array() { open_.push_back(Value::array()); }
    void begin_object() { open_.push_back(Value::object()); }
    void end_container() {
        // The finished container leaves the stack before add() runs, because add() takes the top
        // of open_ as the parent; an empty stack there means the root is complete.
        Value done = std::move(open_.back());
        open_.pop_back();
        add(std::move(done));
    }
    // Copied into an owned string, since the view points into the parser's memory and the key must
    // wait until its whole value has been built.
    void key(std::string_view k) { keys_.emplace_back(k); }
    void string(std::string_view s) { add(Value::string(std::string(s))); }
    void integer(std::string_view digits) { add(Value::integer(digits)); }
    void real(double d) { add(Value::real(d)); }
    void boolean(bool b) { add(Value::boolean(b)); }
    void null() { add(Value()); }

    Value take() { return std::move(result_); }

private:
    void add(Value v) {
        if (open_.empty()) {
            result_ = std::move(v);
        } else if (open_.back().is_array()) {
            open_.back().push_back(std::move(v));
        } else {
            // The last key belongs to the innermost open object. For {"a":{"b":1}} the stack holds
            // a, b; the 1 takes b, and closing the inner object then takes a.
            open_.back().set(std::move(keys_.back()), std::move(v));
            keys_.pop_back();
        }
    }

    std::vector<Value> open_;
    std::vector<std::string> keys_;
    Value result_;
};

// Depth is counted from 1 at v itself, so max_depth limits the nesting inside v, wherever v sits
// in its document.
Value build_value(od::value v, std::size_t max_depth) {
    TreeBuilder builder;
    walk_value(v, builder, 1, max_depth);
    return builder.take();
}

// The BOM check comes first so that a mark gets its own message, and the parser must be sized
// before iterate(). The document refers to both the parser and data while it is walked; the
// returned tree owns copies of its strings and needs neither afterwards.
Value parse_with(od::parser& parser, const char* data, std::size_t size, std::size_t capacity,
                 std::size_t max_depth) {
    const std::string_view text(data, size);
    reject_bom(text);
    prepare_parser(parser, size, max_depth);
    od::document doc;
    check(parser.iterate(data, size, capacity).get(doc));
    TreeBuilder builder;
    walk_document(doc, builder, text, max_depth);
    return builder.take();
}

}  // namespace detail

Value parse_padded(const char* data, std::size_t size, std::size_t capacity) {
    detail::od::parser parser;
    return detail::parse_with(parser, data, size, capacity);
}

Value parse(std::string_view text) {
    simdjson::padded_string padded(text);
    // padded_string allocates SIMDJSON_PADDING bytes behind its text, which the capacity passed
    // here reports to the parser.
    return parse_padded(padded.data(), padded.size(), padded.size() + simdjson::SIMDJSON_PADDING);
}

}  // namespace kelvarin::json
