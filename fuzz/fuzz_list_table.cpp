// A learner's table (CSV or TSV, any encoding): any bytes either decode or
// are refused with a reason; any decoded text either gives word records or
// is refused with a reason. Every record has a word and a meaning, the
// bundled records' keys in their order and derivatives without empty parts;
// written back as a quoted table with a header, it reads back the same.

#include "core/json/json.h"
#include "core/lists/word_list_file.h"
#include "fuzz_common.h"

#include <csv.h>

#include <array>
#include <string>

using namespace kelvarin;
using kelvarin::fuzz::require;

namespace {

constexpr std::array<const char*, 5> kKeys{"word", "meaning", "derivatives", "example", "rank"};

std::string csv_cell(std::string_view cell) {
    std::string out(cell.size() * 2 + 2, '\0');
    out.resize(csv_write(out.data(), out.size(), cell.data(), cell.size()));
    return out;
}

void check_record(const json::Value& record) {
    require(record.is_object() && record.members().size() == kKeys.size(), "a record has other keys than the five");
    for (std::size_t i = 0; i < kKeys.size(); ++i)
        require(record.members()[i].first == kKeys[i], "a record's keys are out of order");
    require(!record.find("word")->text().empty(), "a record without a word");
    require(!record.find("meaning")->text().empty(), "a record without a meaning");
    for (const json::Value& part : record.find("derivatives")->items())
        require(part.is_string() && !part.text().empty(), "an empty derivative");
    const json::Value& rank = *record.find("rank");
    require(rank.is_integer() || (rank.is_string() && !rank.text().empty()), "a rank that is neither a number nor text");
}

// The records as a table with a header, every cell quoted.
std::string written_back(const WordList& words, char delimiter) {
    const std::string sep(1, delimiter);
    std::string out = "word" + sep + "meaning" + sep + "derivatives" + sep + "example" + sep + "rank\r\n";
    for (const json::Value& record : words) {
        std::string derivatives;
        for (const json::Value& part : record.find("derivatives")->items())
            derivatives += (derivatives.empty() ? "" : ";") + part.text();
        out += csv_cell(record.find("word")->text()) + sep + csv_cell(record.find("meaning")->text()) + sep +
               csv_cell(derivatives) + sep + csv_cell(record.find("example")->text()) + sep +
               csv_cell(record.find("rank")->text()) + "\r\n";
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::enter_work_dir();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    // The first byte picks the delimiter, the rest is the file.
    const char delimiter = data[0] & 1 ? '\t' : ',';
    const std::string_view bytes = fuzz::as_text(data + 1, size - 1);
    DecodedText text;
    try {
        text = decode_list_text(bytes);
    } catch (const ListError& e) {
        require(*e.what() != '\0', "a refusal without a reason");
        return 0;
    }
    require(text.utf8.find('\0') == std::string::npos, "decoded text holds a NUL");
    ParsedList list;
    try {
        list = parse_table(text.utf8, delimiter);
    } catch (const ListError& e) {
        require(*e.what() != '\0', "a refusal without a reason");
        return 0;
    }
    require(!list.words.empty(), "a list without words was accepted");
    for (const json::Value& record : list.words) check_record(record);
    for (std::size_t i = 1; i < list.skipped.size(); ++i)
        require(list.skipped[i - 1] <= list.skipped[i], "skipped lines out of order");
    const ParsedList again = parse_table(written_back(list.words, delimiter), delimiter);
    require(again.skipped.empty(), "the written-back table skipped a row");
    require(again.words == list.words, "the written-back table reads differently");
    return 0;
}
