#include "core/results_log.h"

#include "core/file_io.h"
#include "core/json_walk.h"
#include "core/json_writer.h"

#include <optional>

namespace kelvarin {

using namespace json::detail;

namespace {

// Copies the members of the top-level array in `bytes` into the open array of
// `writer`. Throws json::ParseError.
void copy_array_members(const PaddedBytes& bytes, json::LayoutWriter& writer) {
    reject_bom(bytes.view());
    od::parser parser;
    prepare_parser(parser, bytes.size);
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
        walk_value(entry, writer, 2);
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

}  // namespace kelvarin
