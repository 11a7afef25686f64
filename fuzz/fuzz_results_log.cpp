// The results log's owner through random sequences of appends, outside edits
// (text written over the log, the log cut short, re-laid out, replaced by a
// fresh copy of the program) and restarts: after every step its readers'
// review words, daily tally and every word's memory state (fed by the scan
// and each append) equal those recomputed from scratch from the log parsed
// as a tree, it says the log is in the layout exactly when it is, a usable
// log gains exactly the appended entry (laid out as a whole rewrite would),
// and an unusable one is never changed.

#include "core/files/file_io.h"
#include "core/history/daily_stats.h"
#include "core/history/recent_mistakes.h"
#include "core/json/json.h"
#include "core/json/json_writer.h"
#include "core/memory/fsrs.h"
#include "core/memory/memory_states.h"
#include "core/store/data_manager.h"
#include "core/store/log_readers.h"
#include "core/store/results_log.h"
#include "fuzz_common.h"
#include "fuzz_log.h"
#include "reference_readers.h"

#include <map>
#include <memory>
#include <tuple>

using namespace kelvarin;
using kelvarin::fuzz::require;

namespace {

// Reads the fuzzer's bytes as a script.
class Script {
public:
    explicit Script(std::string_view bytes) : bytes_(bytes) {}
    bool done() const { return pos_ >= bytes_.size(); }
    unsigned byte() { return done() ? 0 : static_cast<unsigned char>(bytes_[pos_++]); }
    std::string_view take(std::size_t n) {
        n = std::min(n, bytes_.size() - pos_);
        const std::string_view out = bytes_.substr(pos_, n);
        pos_ += n;
        return out;
    }

private:
    std::string_view bytes_;
    std::size_t pos_ = 0;
};

json::Value make_entry(unsigned code, unsigned stamp) {
    static const char* const words[] = {"apply", "Apply", "a\"b", "改善", "x\\y"};
    static const char* const stamps[] = {"2026-12-01T08:00:00", "2026-12-02T09:00:00.000001", "2026-12-0\u00e9T",
                                         "2026-12-01\nT", "2026-12-05T07:00:00", "2026-11-20T23:59:59.999999",
                                         "2027-01-31T12:00:00", "2024-02-29T00:00:00"};
    json::Value record = json::Value::object();
    record.set("word", json::Value::string(words[code % 5]));
    if (code & 8) record.set("score", json::Value::real(code * 0.37e-3));
    if (code & 16) record.set("n", json::Value::integer(-static_cast<long long>(code)));
    json::Value entry = json::Value::object();
    entry.set("word_data", std::move(record));
    entry.set("correct", json::Value::boolean(code & 32));
    entry.set("timestamp", json::Value::string(stamps[((code >> 6) + stamp) % 8]));
    return entry;
}

// Every word's memory recomputed from scratch: the answers of each word
// gathered from the tree (an object entry with a "word" string in a
// "word_data" object and a string time stamp starting with a date), then
// folded from the first, each elapsed time counted from the latest day seen.
struct Recomputed {
    MemoryState state;
    LocalDay last_day;
    int answers;
};
std::map<std::string, Recomputed> memory_from_scratch(const json::Value& log) {
    std::map<std::string, std::vector<std::pair<LocalDay, bool>>> answers;
    for (const json::Value& e : log.items()) {
        if (!e.is_object()) continue;
        const json::Value* data = e.find("word_data");
        const json::Value* word = data && data->is_object() ? data->find("word") : nullptr;
        const json::Value* stamp = e.find("timestamp");
        if (!word || !word->is_string() || !stamp || !stamp->is_string()) continue;
        const std::optional<LocalDay> day = local_day_of(stamp->text());
        if (!day) continue;
        const json::Value* correct = e.find("correct");
        answers[word->text()].emplace_back(*day, correct && !is_falsy(*correct));
    }
    std::map<std::string, Recomputed> out;
    for (const auto& [word, list] : answers) {
        const Grade first = list[0].second ? Grade::Good : Grade::Again;
        Recomputed r{first_answer(first), list[0].first, 1};
        for (std::size_t i = 1; i < list.size(); ++i) {
            const Grade grade = list[i].second ? Grade::Good : Grade::Again;
            r.state = next_answer(r.state, static_cast<long long>(list[i].first) - r.last_day, grade);
            r.last_day = std::max(r.last_day, list[i].first);
            ++r.answers;
        }
        out.emplace(word, r);
    }
    return out;
}

void check_memory(const MemoryStates& kept, const json::Value& log) {
    const std::map<std::string, Recomputed> expected = memory_from_scratch(log);
    require(kept.size() == expected.size(), "the memory states are of other words than the log's");
    for (const auto& [word, r] : expected) {
        const WordMemory* m = kept.find(word);
        require(m != nullptr, "a word of the log has no memory state");
        require(m->state == r.state && m->last_day == r.last_day && m->answers == r.answers,
                "a memory state differs from the one recomputed from scratch");
    }
}

// The owner's view of the log against the log read whole as a tree.
void check_readers(ProgramLog& log, const std::optional<std::string>& bytes) {
    const std::optional<json::Value> tree = bytes ? fuzz::parse_log(*bytes) : std::nullopt;
    const bool usable = tree && tree->is_array();
    WordList review;
    bool review_ok = true;
    try {
        review = log.recent_mistakes(REVIEW_LIMIT);
    } catch (const FileError&) {
        review_ok = false;
    }
    if (!bytes) {
        require(review_ok && review.empty() && !log.log().exists(), "a missing log is not empty");
        return;
    }
    require(review_ok == usable, "review words from a log that is not a JSON array, or none from one that is");
    if (!usable) return;
    require(review == testing::reference_mistakes(*tree, REVIEW_LIMIT), "review words differ from the tree's");
    const auto expected = testing::reference_days(*tree);
    // Each day as (date, total, right), to compare.
    const auto days = [](const std::vector<DayStats>& stats) {
        std::vector<std::tuple<std::string, long long, long long>> out;
        for (const DayStats& d : stats) out.emplace_back(d.date, d.total, d.correct);
        return out;
    };
    try {
        const auto got = days(log.daily_stats());
        require(expected.has_value(), "a tally from a log with an unusable entry");
        require(got == days(*expected), "the tally differs from the tree's");
    } catch (const FileError&) {
        require(!expected, "no tally from a log whose entries are all usable");
    }
    require(log.log().state().in_layout == (json::to_layout_text(*tree) == *bytes), "the layout is judged wrongly");
    require(log.log().state().entries == tree->items().size(), "the number of entries differs");
    check_memory(log.memory_states(), *tree);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::enter_work_dir();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Script script(fuzz::as_text(data, size));
    ensure_data_folder();
    std::error_code ec;
    std::filesystem::remove(RESULTS_FILE, ec);
    std::filesystem::remove(RESULTS_FILE + ".rollback", ec);
    // A block of 16 bytes to 2 KiB, so members straddle blocks anywhere.
    const std::size_t block = std::size_t{16} << (script.byte() % 8);
    auto log = std::make_unique<ProgramLog>(RESULTS_FILE, block);
    log->log().start_scan();
    for (int step = 0; step < 24 && !script.done(); ++step) {
        const std::optional<std::string> before = fuzz::read_bytes(RESULTS_FILE);
        switch (script.byte() % 6) {
        case 0:
        case 1: {  // an answer
            const unsigned code = script.byte();
            const json::Value entry = make_entry(code, script.byte());
            const std::optional<json::Value> tree = before ? fuzz::parse_log(*before) : std::nullopt;
            bool saved = true;
            try {
                log->log().append(entry);
            } catch (const FileError&) {
                saved = false;
            }
            const std::optional<std::string> after = fuzz::read_bytes(RESULTS_FILE);
            if (!before || (tree && tree->is_array())) {
                require(saved, "an answer to a usable log was refused");
                json::Value expected = before ? *tree : json::Value::array();
                expected.push_back(entry);
                require(after == json::to_layout_text(expected), "the log is not the old content plus the entry, laid out");
            } else {
                require(!saved && after == before, "an unusable log was changed");
            }
            break;
        }
        case 2:  // text written over the log from outside
            fuzz::write_bytes(RESULTS_FILE, script.take(script.byte()));
            break;
        case 3:  // the log cut short, as by a crash of an older writer
            if (before) fuzz::write_bytes(RESULTS_FILE, std::string_view(*before).substr(0, before->size() * script.byte() / 256));
            break;
        case 4:  // re-laid out, or given a final line break
            if (before) {
                const std::optional<json::Value> tree = fuzz::parse_log(*before);
                fuzz::write_bytes(RESULTS_FILE, tree ? json::to_layout_text(*tree) : *before + "\n");
            }
            break;
        case 5:  // the program starts again
            log = std::make_unique<ProgramLog>(RESULTS_FILE, block);
            log->log().start_scan();
            break;
        }
        check_readers(*log, fuzz::read_bytes(RESULTS_FILE));
    }
    return 0;
}
