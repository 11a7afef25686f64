#pragma once
// The one owner of the results log. One streaming scan checks every entry
// once and keeps a small summary: which file it read, whether its bytes are
// exactly the log layout, the per-day tally, the newest wrong answers and
// every word's memory state (core/memory), which today's review schedules
// by. Appending then writes one entry in place when the file is known to be
// in the layout and unchanged since; anything else rewrites the whole file
// beside the old one, which also puts it in the layout.

#include "core/files/file_io.h"
#include "core/history/daily_stats.h"
#include "core/history/recent_mistakes.h"
#include "core/json/json.h"
#include "core/lists/word_record.h"
#include "core/memory/memory_feed.h"
#include "core/memory/memory_states.h"
#include "core/store/log_entry.h"
#include "core/store/log_stream.h"

#include <atomic>
#include <cstdint>
#include <future>
#include <optional>
#include <string>
#include <vector>

namespace kelvarin {

// Which file a summary describes, as the system saw it when it was read.
struct LogIdentity {
    std::string absolute_path;
    bool exists = false;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t mtime_ns = 0;

    static LogIdentity of(std::string absolute_path, const struct stat& st);
    // The file at `path` now (following links, as reading does).
    static LogIdentity now(const std::string& path);
    friend bool operator==(const LogIdentity&, const LogIdentity&) = default;
};

// What the log holds, fed one entry at a time.
class LogContent {
public:
    // `memory`: whether to keep the words' memory states (the benchmark
    // measures the scan without them).
    explicit LogContent(std::size_t review_capacity, bool memory = true)
        : mistakes_(review_capacity), keep_memory_(memory) {}

    // One entry, its facts and its text (kept only for a wrong answer).
    void add(const EntryFacts& facts, std::string_view entry_text);

    std::size_t entries() const { return entries_; }
    const DailyTally& tally() const { return tally_; }
    // Why the log cannot make a chart (an entry without a string "timestamp"
    // or without "correct"), if it cannot.
    const std::optional<std::string>& tally_problem() const { return tally_problem_; }
    const RecentMistakes& mistakes() const { return mistakes_; }
    // Every word answered, from the entries that are objects with a "word"
    // string in "word_data" and a time stamp that starts with a date; a
    // truthy "correct" is a right answer, anything else (a missing one too)
    // a wrong one.
    const MemoryStates& memory() const { return memory_; }
    // While the scan runs, `feed` (which folds into memory_target()) takes
    // the answers instead of add() folding them itself; nullptr after.
    void fold_memory_through(MemoryFeed* feed) { feed_ = feed; }
    MemoryStates& memory_target() { return memory_; }

private:
    std::size_t entries_ = 0;
    DailyTally tally_;
    std::optional<std::string> tally_problem_;
    RecentMistakes mistakes_;
    bool keep_memory_;
    MemoryStates memory_;
    MemoryFeed* feed_ = nullptr;
};

struct LogSummary {
    LogIdentity identity;
    // Set when the log cannot be read or is not a JSON array of valid
    // members (or an interrupted append cannot be undone).
    std::optional<FileError> unusable;
    bool in_layout = false;  // its bytes are exactly what the writer makes of its content
    LogContent content;
};

// Reads the log at `path` once and changes nothing: a log with an append that
// a crash cut short must be put back first (restore_from_rollback, which the
// owner does before every scan). Never throws: what went wrong is in
// `unusable`. Setting `*stop` ends it early, with an unusable summary.
LogSummary scan_results_log(const std::string& path, std::size_t review_capacity = REVIEW_LIMIT,
                            std::size_t block = LOG_READ_BLOCK, const std::atomic<bool>* stop = nullptr,
                            bool memory = true);

enum class AppendKind { InPlace, Rewrite };

class ResultsLog {
public:
    // `block`: how much of the file each read takes.
    explicit ResultsLog(std::string path, std::size_t review_capacity = REVIEW_LIMIT,
                        std::size_t block = LOG_READ_BLOCK);
    ~ResultsLog();
    ResultsLog(const ResultsLog&) = delete;
    ResultsLog& operator=(const ResultsLog&) = delete;

    const std::string& path() const { return path_; }

    // Starts the scan in a worker thread; whatever needs the summary first
    // waits for it.
    void start_scan();

    // Appends `entry`. Throws FileError; the file then holds what it held.
    AppendKind append(const json::Value& entry);

    // The summary of the file as it is now: read again when it has changed.
    const LogSummary& summary();

    bool exists() { return summary().identity.exists; }
    // The chart's days. Throws FileError for a log that cannot make a chart.
    std::vector<DayStats> daily_stats();
    // Up to `limit` review words, newest mistake first. Throws FileError
    // for a log that cannot be used.
    WordList recent_mistakes(std::size_t limit);
    // The records of `list` due on `today`, at most `limit`, in the order
    // drilled (due_words.h). Throws FileError for a log that cannot be
    // used.
    WordList due_words(const WordList& list, LocalDay today, std::size_t limit);

private:
    // Waits for the background scan, if one runs, and takes its summary.
    void settle();
    // Puts back an append that a crash cut short, then reads the log.
    LogSummary restore_and_scan(std::size_t review_capacity, const std::atomic<bool>* stop = nullptr) const;
    bool append_in_place(const json::Value& entry);

    std::string path_;
    std::size_t review_capacity_;
    std::size_t block_;
    std::atomic<bool> stop_{false};  // the program ends: a scan still running gives up
    std::future<LogSummary> pending_;
    std::optional<LogSummary> summary_;
};

}  // namespace kelvarin
