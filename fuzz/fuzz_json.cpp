// Parsing any bytes either fails with ParseError or gives a value that the log
// layout writes out and reads back unchanged, and that writes the same bytes again.

#include "core/json.h"
#include "core/json_writer.h"
#include "fuzz_common.h"

using namespace kelvarin;
using kelvarin::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    json::Value first;
    try {
        first = json::parse(fuzz::as_text(data, size));
    } catch (const json::ParseError&) {
        return 0;
    }
    const std::string text = json::to_layout_text(first);
    json::Value second;
    try {
        second = json::parse(text);
    } catch (const json::ParseError& e) {
        std::fprintf(stderr, "written text does not parse: %s\n%s\n", e.what(), text.c_str());
        require(false, "layout text of a parsed value must parse");
    }
    require(first == second, "value read back from its layout text differs");
    require(json::to_layout_text(second) == text, "layout text is not stable");
    return 0;
}
