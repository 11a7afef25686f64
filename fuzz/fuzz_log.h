#pragma once
// Reads a whole results log as a tree, allowing the log's own nesting (two
// levels more than a word record may use), for the targets that compare the
// streamed log functions with a plain tree.

#include "core/json/json.h"
#include "core/json/json_walk.h"
#include "core/store/results_log.h"

#include <optional>
#include <string_view>

namespace kelvarin::fuzz {

inline std::optional<json::Value> parse_log(std::string_view input) {
    try {
        simdjson::padded_string padded(input);
        simdjson::ondemand::parser parser;
        return json::detail::parse_with(parser, padded.data(), padded.size(),
                                        padded.size() + simdjson::SIMDJSON_PADDING, LOG_MAX_DEPTH);
    } catch (const json::ParseError&) {
        return std::nullopt;
    }
}

}  // namespace kelvarin::fuzz
