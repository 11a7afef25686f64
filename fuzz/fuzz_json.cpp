// Parsing any bytes either fails with ParseError or gives a value that the log
// layout writes out and reads back unchanged, and that writes the same bytes again.
// A value read as a whole document must also read the same as an array's
// member, since the log reader parses each member of the log on its own.

#include "core/json/json.h"
#include "core/json/json_writer.h"
#include "fuzz_common.h"

#include <algorithm>

using namespace kelvarin;
using kelvarin::fuzz::require;

namespace {

std::size_t depth_of(const json::Value& v) {
    std::size_t deepest = 0;
    for (const auto& item : v.items()) deepest = std::max(deepest, depth_of(item));
    for (const auto& [key, member] : v.members()) deepest = std::max(deepest, depth_of(member));
    return deepest + 1;
}

}  // namespace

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

    if (depth_of(first) < json::MAX_DEPTH) {
        std::string wrapped = "[";
        wrapped += fuzz::as_text(data, size);
        wrapped += "]";
        json::Value as_member;
        try {
            as_member = json::parse(wrapped);
        } catch (const json::ParseError& e) {
            std::fprintf(stderr, "as an array member: %s\n", e.what());
            require(false, "a document that parses alone is refused as an array member");
        }
        require(as_member.items().size() == 1 && as_member.items()[0] == first,
                "a document reads differently as an array member");
    }
    return 0;
}
