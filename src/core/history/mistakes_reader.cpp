/*
 * Passes wrong answers that name a word on to the bounded list as text, and parses that text back
 * into records on request.
 */
#include "core/history/mistakes_reader.h"

#include "core/json/json_walk.h"

namespace kelvarin {

void MistakesReader::add(const Answer& answer) {
    const EntryFacts& facts = answer.facts;
    // An absent "correct" is an empty optional, which does not equal false.
    if (facts.is_object && facts.correct == false && facts.word) mistakes_.add(*facts.word, answer.entry_text);
}

WordList MistakesReader::newest_records(std::size_t limit) const {
    WordList out;
    json::detail::od::parser parser;
    for (std::string_view text : mistakes_.newest(limit)) {
        const simdjson::padded_string padded(text);
        const json::Value entry = json::detail::parse_with(parser, padded.data(), padded.size(),
                                                           padded.size() + simdjson::SIMDJSON_PADDING, ENTRY_MAX_DEPTH);
        // `record` points into `entry`, which dies with this pass, so a copy is kept.
        if (const json::Value* record = wrong_answer_record(entry)) out.push_back(*record);
    }
    return out;
}

}  // namespace kelvarin
