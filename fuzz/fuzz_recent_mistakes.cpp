// Review words: the mistakes reader fed by one scan of the results log must
// pick the same records as the selection over the whole parsed log, whenever
// the whole log parses; whatever it returns holds distinct words.

#include "core/history/recent_mistakes.h"
#include "core/json/json.h"
#include "core/store/data_manager.h"
#include "core/store/log_readers.h"
#include "core/store/results_log.h"
#include "fuzz_common.h"
#include "reference_readers.h"

#include <set>

using namespace kelvarin;
using kelvarin::fuzz::require;

namespace {

void check_shape(const WordList& words, std::size_t limit) {
    require(words.size() <= limit, "more review words than the limit");
    std::set<std::string> seen;
    for (const WordRecord& record : words) {
        require(record.is_object(), "a review record is not an object");
        const json::Value* word = record.find("word");
        require(word && word->is_string(), "a review record has no string word");
        require(seen.insert(word->text()).second, "a word is picked twice");
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::enter_work_dir();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input = fuzz::as_text(data, size);
    fuzz::write_bytes(RESULTS_FILE, input);

    std::optional<json::Value> parsed;
    try {
        parsed = json::parse(input);
    } catch (const json::ParseError&) {
    }

    // The default limit, and a small one so that the walk also stops early on short logs.
    for (const std::size_t limit : {std::size_t{20}, size % 4 + 1}) {
        WordList streamed;
        try {
            ProgramLog results(RESULTS_FILE, fuzz::READ_BLOCK);
            streamed = results.recent_mistakes(limit);
        } catch (const FileError&) {
        }
        check_shape(streamed, limit);
        if (!parsed) continue;
        if (!parsed->is_array()) {
            require(streamed.empty(), "a log that is not an array gave review words");
            continue;
        }
        const WordList whole = testing::reference_mistakes(*parsed, limit);
        require(streamed == whole, "streamed review words differ from the parsed log's");
    }
    return 0;
}
