#include "core/results_log.h"

#include "core/file_io.h"
#include "core/json_walk.h"
#include "core/json_writer.h"

#include <optional>

namespace kelvarin {

using namespace json::detail;

namespace {

// Entries hold their word record two levels down (the array, the entry), so
// a record as deep as the word list allows still fits.
constexpr std::size_t LOG_MAX_DEPTH = json::MAX_DEPTH + 2;

// Copies the members of the top-level array in `bytes` into the open array of
// `writer`. Throws json::ParseError.
void copy_array_members(const PaddedBytes& bytes, json::LayoutWriter& writer) {
    reject_bom(bytes.view());
    od::parser parser;
    prepare_parser(parser, bytes.size, LOG_MAX_DEPTH);
    od::document doc;
    check(parser.iterate(bytes.data(), bytes.size, bytes.capacity()).get(doc));
    od::json_type type;
    check(doc.type().get(type));
    if (type != od::json_type::array) throw json::ParseError("JSON の配列ではありません");
    od::array array;
    check(doc.get_array().get(array));
    for (auto element : array) {
        od::value entry;
        check(element.get(entry));
        walk_value(entry, writer, 2, LOG_MAX_DEPTH);
    }
    if (!at_end(doc)) throw_parse_error(simdjson::TRAILING_CONTENT);
}

}  // namespace

void append_to_log(const std::string& path, const json::Value& entry) {
    // The old log is read whole before anything is written, so a log that
    // cannot be read is never overwritten.
    std::optional<PaddedBytes> old;
    if (path_exists(path)) old = read_file(path, simdjson::SIMDJSON_PADDING);

    AtomicFile file(path);
    json::LayoutWriter writer([&file](std::string_view text) { file.write(text); });
    writer.begin_array();
    if (old) {
        try {
            copy_array_members(*old, writer);
        } catch (const json::ParseError& e) {
            throw FileError(FileError::Op::Read, path, e.what());
        }
    }
    writer.write(entry);
    writer.end_container();
    writer.finish();
    file.commit();
}

void for_each_entry_newest_first(const std::string& path, const std::function<bool(const json::Value&)>& visit) {
    const PaddedBytes bytes = read_file(path, simdjson::SIMDJSON_PADDING);
    reject_bom(bytes.view());
    od::parser parser;
    prepare_parser(parser, bytes.size, LOG_MAX_DEPTH);
    od::document doc;
    check(parser.iterate(bytes.data(), bytes.size, bytes.capacity()).get(doc));
    od::json_type type;
    check(doc.type().get(type));
    if (type != od::json_type::array) throw json::ParseError("JSON の配列ではありません");

    // Where each object entry lies; other entries cannot be results and are skipped.
    std::vector<std::string_view> spans;
    od::array array;
    check(doc.get_array().get(array));
    for (auto element : array) {
        od::value entry;
        check(element.get(entry));
        od::json_type entry_type;
        check(entry.type().get(entry_type));
        if (entry_type != od::json_type::object) continue;
        od::object object;
        check(entry.get_object().get(object));
        std::string_view raw;
        check(object.raw_json().get(raw));
        spans.push_back(raw);
    }
    if (!at_end(doc)) throw_parse_error(simdjson::TRAILING_CONTENT);

    // The document is done with; its parser now reads the entries one by one.
    const char* const end_of_buffer = bytes.data() + bytes.capacity();
    for (auto it = spans.rbegin(); it != spans.rend(); ++it) {
        // The bytes after an entry (the rest of the log, then the padding)
        // serve as the parser's padding.
        const auto capacity = static_cast<std::size_t>(end_of_buffer - it->data());
        if (visit(parse_with(parser, it->data(), it->size(), capacity, LOG_MAX_DEPTH))) return;
    }
}

}  // namespace kelvarin
