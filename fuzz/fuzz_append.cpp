// Appending a result: a refused log is left byte for byte as it was with no
// temporary file behind; an accepted one gains exactly the new entry after
// all the old ones and is then in the log layout, a log is refused exactly
// when it is not a JSON array, and the next answer goes in place.

#include "core/files/file_io.h"
#include "core/json/json.h"
#include "core/json/json_writer.h"
#include "core/store/data_manager.h"
#include "core/store/log_readers.h"
#include "core/store/results_log.h"
#include "fuzz_common.h"
#include "fuzz_log.h"

#include <exception>

using namespace kelvarin;
using kelvarin::fuzz::require;

namespace {

bool temp_file_left() {
    for (const auto& item : std::filesystem::directory_iterator(DATA_FOLDER))
        if (item.path().filename().string().find(".tmp-") != std::string::npos) return true;
    return false;
}

WordRecord small_record() {
    WordRecord record = json::Value::object();
    record.set("word", json::Value::string("append"));
    record.set("meaning", json::Value::string("（動）付け加える"));
    record.set("derivatives", json::Value::array());
    record.set("example", json::Value::string("追加 – \"added\""));
    record.set("rank", json::Value::integer(42));
    return record;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::enter_work_dir();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input = fuzz::as_text(data, size);
    fuzz::write_bytes(RESULTS_FILE, input);
    const std::optional<json::Value> old_log = fuzz::parse_log(input);
    const bool correct = size % 2 == 0;
    const WordRecord record = small_record();

    json::Value entry = json::Value::object();
    entry.set("word_data", record);
    entry.set("correct", json::Value::boolean(correct));
    entry.set("timestamp", json::Value::string("2026-12-15T09:10:11.000012"));
    ProgramLog results(RESULTS_FILE, fuzz::READ_BLOCK);
    bool saved = false;
    try {
        results.log().append(entry);
        saved = true;
    } catch (const FileError& e) {
        require(e.op() == FileError::Op::Read, "a log that cannot be used must fail as a read");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "the append threw: %s\n", e.what());
        require(false, "the append may only throw FileError");
    }
    require(!temp_file_left(), "a temporary file was left in the data folder");

    const std::optional<std::string> now = fuzz::read_bytes(RESULTS_FILE);
    require(now.has_value(), "the log is gone");
    if (!saved) {
        require(*now == input, "a refused log was changed");
        require(!(old_log && old_log->is_array()), "a log that parses as an array was refused");
        return 0;
    }
    require(old_log && old_log->is_array(), "a log that is not a JSON array was accepted");

    const std::optional<json::Value> new_log = fuzz::parse_log(*now);
    require(new_log && new_log->is_array(), "the appended log does not parse as an array");
    const auto& before = old_log->items();
    const auto& after = new_log->items();
    require(after.size() == before.size() + 1, "the log does not hold exactly one more entry");
    for (std::size_t i = 0; i < before.size(); ++i) require(after[i] == before[i], "an old entry changed");

    // The new entry is the last member, as the log's own reader splits it.
    const json::Value& added = after.back();
    const json::Value* word_data = added.find("word_data");
    const json::Value* flag = added.find("correct");
    const json::Value* timestamp = added.find("timestamp");
    require(word_data && *word_data == record, "the new entry does not hold the record");
    require(flag && flag->is_bool() && flag->as_bool() == correct, "the new entry's answer differs");
    require(timestamp && timestamp->is_string() && timestamp->text().size() >= 19, "the new entry's time stamp");
    // Whatever the old log looked like, the new one is in the writer's layout.
    require(*now == json::to_layout_text(*new_log), "the appended log is not in the layout");
    if (!correct) {
        const WordList review = results.recent_mistakes(20);
        require(!review.empty() && review.front() == record, "the new mistake is not the first review word");
    }
    // A second answer goes in place and leaves what a whole rewrite would.
    require(results.log().append(entry) == AppendKind::InPlace, "the second answer was not appended in place");
    json::Value twice = *new_log;
    twice.push_back(entry);
    require(fuzz::read_bytes(RESULTS_FILE) == json::to_layout_text(twice), "the append in place differs from a rewrite");
    return 0;
}
