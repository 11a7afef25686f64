/*
 * Joins a record's word, derivatives and example into one sentence-like line, and separately folds
 * text to ASCII. Folding decomposes the text first, then passes, drops or replaces each code
 * point, so its result contains only ASCII characters.
 */
#include "core/lists/spoken_text.h"

#include <QStringList>

namespace kelvarin {

QString compose_spoken_text(const WordRecord& record) {
    QStringList parts{field_text(record, "word")};
    const json::Value* derivatives = record.find("derivatives");
    // A missing key, null and an empty array all count as no derivatives; any other value that is
    // not an array is still spoken.
    const bool has_derivatives =
        derivatives && (derivatives->is_array() ? !derivatives->items().empty() : !derivatives->is_null());
    if (has_derivatives) parts << QStringLiteral("Derivatives: ") + derivatives_text(record);
    const QString example = field_text(record, "example");
    if (!example.isEmpty()) parts << QStringLiteral("Example: ") + example;
    return parts.join(QStringLiteral(". "));
}

namespace {

// Letters that do not decompose into a base letter and a mark.
const char* special_letter(char32_t c) {
    switch (c) {
    case U'ß': return "ss";
    case U'æ': return "ae";
    case U'Æ': return "AE";
    case U'œ': return "oe";
    case U'Œ': return "OE";
    case U'ø': return "o";
    case U'Ø': return "O";
    case U'ł': return "l";
    case U'Ł': return "L";
    case U'đ': return "d";
    case U'Đ': return "D";
    case U'ð': return "d";
    case U'þ': return "th";
    case U'ı': return "i";
    default: return nullptr;
    }
}

const char* punctuation(char32_t c) {
    switch (c) {
    case U'\u2018': case U'\u2019': case U'\u201A': case U'\u201B': case U'\u2032': case U'\u00B4':
        return "'";
    case U'\u201C': case U'\u201D': case U'\u201E': case U'\u201F': case U'\u2033': case U'\u00AB': case U'\u00BB':
        return "\"";
    case U'\u2010': case U'\u2011': case U'\u2012': case U'\u2013': case U'\u2014': case U'\u2015': case U'\u2212':
        return "-";
    case U'\u2026': return "...";
    case U'\u00A0': case U'\u2009': case U'\u202F': case U'\u3000': return " ";
    case U'\uFF0C': case U'\u3001': return ",";
    case U'\uFF0E': case U'\u3002': return ".";
    default: return nullptr;
    }
}

}  // namespace

std::string fold_to_ascii(const QString& text) {
    // Compatibility decomposition turns "é" into "e" plus a combining accent, which the loop
    // drops, and splits ligatures such as "ﬁ" into "fi". The tables above then handle characters
    // that remain outside ASCII.
    const QString decomposed = text.normalized(QString::NormalizationForm_KD);
    std::string out;
    out.reserve(static_cast<std::size_t>(decomposed.size()));
    // Walks whole code points, so a character stored as a surrogate pair yields one space, not
    // two.
    for (char32_t c : decomposed.toUcs4()) {
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (QChar::category(c) == QChar::Mark_NonSpacing) {
            // the accent of a decomposed letter: drop it, keep the letter
        } else if (const char* s = special_letter(c)) {
            out += s;
        } else if (const char* p = punctuation(c)) {
            out += p;
        } else {
            // A space rather than nothing keeps the words on either side apart.
            out.push_back(' ');
        }
    }
    return out;
}

}  // namespace kelvarin
