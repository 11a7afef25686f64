#include "core/store/log_entry.h"

#include "core/history/recent_mistakes.h"

#include "core/json/json_walk.h"
#include "core/json/json_writer.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kelvarin {

EntryFacts facts_of(const json::Value& entry) {
    EntryFacts facts;
    if (!entry.is_object()) return facts;
    facts.is_object = true;
    if (const json::Value* timestamp = entry.find("timestamp")) {
        facts.has_timestamp = true;
        if (timestamp->is_string()) facts.timestamp = timestamp->text();
    }
    if (const json::Value* correct = entry.find("correct")) facts.correct = !is_falsy(*correct);
    if (const json::Value* word_data = entry.find("word_data"); word_data && word_data->is_object())
        if (const json::Value* word = word_data->find("word"); word && word->is_string()) facts.word = word->text();
    return facts;
}

namespace {

// Which fact a value is, by where it stands.
enum class Role { Entry, Correct, Timestamp, WordData, Word, Other };

// The first '"', '\\' or control character at or after `p`; may lie past
// `end`, which must have padding readable after it.
const char* string_stop(const char* p, const char* end) {
#if defined(__SSE2__)
    const __m128i quote = _mm_set1_epi8('"'), backslash = _mm_set1_epi8('\\'), control = _mm_set1_epi8(0x1F);
    for (; p < end; p += 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(x, quote), _mm_cmpeq_epi8(x, backslash)),
                                         _mm_cmpeq_epi8(_mm_min_epu8(x, control), x));
        if (const int mask = _mm_movemask_epi8(hit)) return p + __builtin_ctz(static_cast<unsigned>(mask));
    }
    return p;
#else
    while (p < end && static_cast<unsigned char>(*p) >= 0x20 && *p != '"' && *p != '\\') ++p;
    return p;
#endif
}

// Keys are short: compared inline, byte by byte, after their lengths.
bool same_key(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i]) return false;
    return true;
}

// A recursive reader of the log layout: two spaces per level, one member per
// line, ": " after keys, [] and {} for empty containers, strings escaped as
// the writer escapes them, numbers as the writer writes them. Anything else
// ends it; so does the end of the buffer, which it then reports.
class LayoutReader {
public:
    LayoutReader(const char* begin, const char* end, EntryFacts& facts) : begin_(begin), p_(begin), end_(end), facts_(facts) {}

    std::size_t read() {
        const bool ok = value(1, Role::Entry) && avail(1) && (*p_ == ',' || *p_ == '\n');
        if (ok) return static_cast<std::size_t>(p_ - begin_);
        return short_ ? MEMBER_NEEDS_MORE : 0;
    }

private:
    // Stops well inside the parser's own limit, which the full read enforces.
    static constexpr std::size_t kMaxDepth = LOG_MAX_DEPTH - 8;
    static constexpr std::size_t kMaxKeys = 32;

    bool avail(std::size_t n) {
        if (static_cast<std::size_t>(end_ - p_) >= n) return true;
        short_ = true;
        return false;
    }

    bool value(std::size_t depth, Role role) {
        if (!avail(1) || depth > kMaxDepth) return false;
        switch (*p_) {
        case '{': return object(depth, role);
        case '[': return array(depth, role);
        case '"': {
            std::string_view text;
            if (!string(text)) return false;
            if (role == Role::Timestamp || role == Role::Word) {
                if (text.find('\\') != std::string_view::npos) return false;  // the full read unescapes it
                if (role == Role::Timestamp) facts_.timestamp = text;
                else facts_.word = text;
            }
            if (role == Role::Correct) facts_.correct = !text.empty();
            return true;
        }
        case 't': return literal("true", role, true);
        case 'f': return literal("false", role, false);
        case 'n': return literal("null", role, false);
        default: return number(role);
        }
    }

    bool literal(std::string_view word, Role role, bool truthy) {
        if (!avail(word.size()) || !same_key(std::string_view(p_, word.size()), word)) return false;
        p_ += word.size();
        if (role == Role::Correct) facts_.correct = truthy;
        return true;
    }

    // A number exactly as the writer writes it: integers with their digits
    // ("-0" comes out as "0"), reals in their shortest form.
    bool number(Role role) {
        const char* start = p_;
        while (p_ < end_ && ((*p_ >= '0' && *p_ <= '9') || *p_ == '-' || *p_ == '+' || *p_ == '.' || *p_ == 'e' || *p_ == 'E'))
            ++p_;
        if (!avail(1)) return false;  // the token may go on
        const std::string_view token(start, static_cast<std::size_t>(p_ - start));
        bool zero = false;
        switch (json::classify_number(token)) {
        case json::NumberToken::Invalid: return false;
        case json::NumberToken::Integer:
            if (token == "-0") return false;
            zero = token == "0";
            break;
        case json::NumberToken::Real:
            try {
                const double d = json::detail::parse_real(token);
                if (json::format_real(d) != token) return false;
                zero = d == 0.0;
            } catch (const json::ParseError&) {
                return false;
            }
            break;
        }
        if (role == Role::Correct) facts_.correct = !zero;
        return true;
    }

    // A string as the writer escapes it; `text` is what stands between the quotes.
    bool string(std::string_view& text) {
        const char* start = ++p_;
        for (;;) {
            p_ = string_stop(p_, end_);
            if (!avail(1) || static_cast<unsigned char>(*p_) < 0x20) return false;
            if (*p_ == '"') break;
            if (!avail(2)) return false;
            switch (p_[1]) {
            case '"': case '\\': case 'n': case 'r': case 't': case 'b': case 'f':
                p_ += 2;
                continue;
            case 'u': break;
            default: return false;
            }
            // \u00XX, lower-case, only for the control characters without a short form.
            if (!avail(6) || p_[2] != '0' || p_[3] != '0' || (p_[4] != '0' && p_[4] != '1')) return false;
            const char low = p_[5];
            const int digit = low >= '0' && low <= '9' ? low - '0' : low >= 'a' && low <= 'f' ? low - 'a' + 10 : -1;
            const int code = (p_[4] - '0') * 16 + digit;
            if (digit < 0 || code == '\n' || code == '\r' || code == '\t' || code == '\b' || code == '\f') return false;
            p_ += 6;
        }
        text = std::string_view(start, static_cast<std::size_t>(p_ - start));
        ++p_;
        return true;
    }

    bool newline_indent(std::size_t depth) {
        const std::size_t n = 2 * depth;
        if (!avail(n + 1) || *p_ != '\n') return false;
        ++p_;
        std::size_t i = 0;
        for (; i + 8 <= n; i += 8) {
            std::uint64_t chunk;
            std::memcpy(&chunk, p_ + i, 8);
            if (chunk != 0x2020202020202020ULL) return false;
        }
        for (; i < n; ++i)
            if (p_[i] != ' ') return false;
        p_ += n;
        return true;
    }

    // After a member: "," and the next member's line, or the closing line.
    // 1 for another member, 0 for the end, -1 for anything else.
    int next_or_close(std::size_t depth, char close) {
        if (!avail(1)) return -1;
        if (*p_ == ',') {
            ++p_;
            return newline_indent(depth + 1) ? 1 : -1;
        }
        if (!newline_indent(depth) || !avail(1) || *p_ != close) return -1;
        ++p_;
        return 0;
    }

    bool array(std::size_t depth, Role role) {
        ++p_;
        if (!avail(1)) return false;
        if (role == Role::Correct) facts_.correct = *p_ != ']';
        if (*p_ == ']') return ++p_, true;
        if (!newline_indent(depth + 1)) return false;
        for (;;) {
            if (!value(depth + 1, Role::Other)) return false;
            const int next = next_or_close(depth, ']');
            if (next < 0) return false;
            if (next == 0) return true;
        }
    }

    bool object(std::size_t depth, Role role) {
        ++p_;
        if (!avail(1)) return false;
        if (role == Role::Entry) facts_.is_object = true;
        if (role == Role::Correct) facts_.correct = *p_ != '}';
        if (*p_ == '}') return ++p_, true;
        if (!newline_indent(depth + 1)) return false;
        // A key written twice would come out once: not the layout.
        std::array<std::string_view, kMaxKeys> keys;
        std::size_t key_count = 0;
        for (;;) {
            std::string_view key;
            if (!avail(1) || *p_ != '"' || !string(key)) return false;
            for (std::size_t i = 0; i < key_count; ++i)
                if (same_key(keys[i], key)) return false;
            if (key_count == kMaxKeys) return false;  // unusual: the full read takes it
            keys[key_count++] = key;
            if (!avail(2) || p_[0] != ':' || p_[1] != ' ') return false;
            p_ += 2;
            if (!value(depth + 1, child_role(role, key))) return false;
            const int next = next_or_close(depth, '}');
            if (next < 0) return false;
            if (next == 0) return true;
        }
    }

    Role child_role(Role parent, std::string_view key) {
        if (parent == Role::Entry) {
            if (same_key(key, "correct")) return Role::Correct;
            if (same_key(key, "timestamp")) {
                facts_.has_timestamp = true;
                return Role::Timestamp;
            }
            if (same_key(key, "word_data")) return Role::WordData;
        }
        if (parent == Role::WordData && same_key(key, "word")) return Role::Word;
        return Role::Other;
    }

    const char* begin_;
    const char* p_;
    const char* end_;
    EntryFacts& facts_;
    bool short_ = false;  // the buffer ended before the member could
};

}  // namespace

std::size_t read_layout_member(const char* begin, const char* end, EntryFacts& facts) {
    facts = {};
    const std::size_t length = LayoutReader(begin, end, facts).read();
    if (length == 0 || length == MEMBER_NEEDS_MORE) return length;
    return simdjson::validate_utf8(begin, length) ? length : 0;
}

}  // namespace kelvarin
