/*
 * Turns the JSON values of a word record into the text of a question and its answer. question_text
 * and answer_text gather their parts through field_text, rank_text and derivatives_text, which
 * look up a key and pass what they find to display_text. That handles scalars itself and leaves
 * arrays and objects to append_compact, which recurses into nested values.
 */
#include "core/lists/word_record.h"

#include "core/json/json_writer.h"

#include <QStringList>

namespace kelvarin {
namespace {

// Nested values keep their JSON spelling: null stays null and strings stay quoted, unlike the None
// and bare text display_text gives at the top level.
void append_compact(std::string& out, const json::Value& v) {
    switch (v.type()) {
    case json::Type::Null: out += "null"; break;
    case json::Type::Bool: out += v.as_bool() ? "true" : "false"; break;
    case json::Type::Integer: out += v.text(); break;
    case json::Type::Real: out += json::format_real(v.as_real()); break;
    case json::Type::String: json::append_quoted(out, v.text()); break;
    case json::Type::Array: {
        out += '[';
        // Empty before the first item, so [1,2] comes out as [1, 2] and an empty array as [].
        const char* sep = "";
        for (const auto& item : v.items()) {
            out += sep;
            append_compact(out, item);
            sep = ", ";
        }
        out += ']';
        break;
    }
    case json::Type::Object: {
        out += '{';
        const char* sep = "";
        for (const auto& [k, member] : v.members()) {
            out += sep;
            json::append_quoted(out, k);
            out += ": ";
            append_compact(out, member);
            sep = ", ";
        }
        out += '}';
        break;
    }
    }
}

}  // namespace

QString display_text(const json::Value& value) {
    switch (value.type()) {
    case json::Type::String:
    case json::Type::Integer: return QString::fromStdString(value.text());
    case json::Type::Real: return QString::fromStdString(json::format_real(value.as_real()));
    case json::Type::Bool: return value.as_bool() ? QStringLiteral("True") : QStringLiteral("False");
    case json::Type::Null: return QStringLiteral("None");
    case json::Type::Array:
    case json::Type::Object: break;
    }
    std::string out;
    append_compact(out, value);
    return QString::fromStdString(out);
}

QString field_text(const WordRecord& record, std::string_view key) {
    const json::Value* v = record.find(key);
    return v ? display_text(*v) : QString();
}

QString rank_text(const WordRecord& record) {
    const json::Value* v = record.find("rank");
    return v ? display_text(*v) : QStringLiteral("?");
}

QString derivatives_text(const WordRecord& record) {
    const json::Value* v = record.find("derivatives");
    if (!v) return {};
    // A value that is not an array is shown whole. Array items go through display_text one by one,
    // so ["a", null] reads a, None.
    if (!v->is_array()) return display_text(*v);
    QStringList parts;
    for (const auto& item : v->items()) parts << display_text(item);
    return parts.join(QStringLiteral(", "));
}

QString question_text(long long counter, const WordRecord& record) {
    // One arg call with all three texts fills the places in a single pass, so a word containing %3
    // is shown as it stands.
    return QStringLiteral("Q%1: %2（登録番号#%3）").arg(QString::number(counter), field_text(record, "word"), rank_text(record));
}

QString answer_text(const WordRecord& record) {
    return QStringLiteral("意味: %1\n派生語: %2\n例文: %3")
        .arg(field_text(record, "meaning"), derivatives_text(record), field_text(record, "example"));
}

}  // namespace kelvarin
