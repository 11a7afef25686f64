#pragma once
// The one owner of the results log. One streaming scan checks every entry
// once, hands each to the log's readers (core/history/answer.h: the daily
// tally, the recent mistakes, the memory states, whoever else is given) and
// keeps only what writing needs: which file it read, whether its bytes are
// exactly the log layout, how many entries it holds. Appending then writes
// one entry in place when the file is known to be in the layout and
// unchanged since, and hands that entry to the readers; anything else
// rewrites the whole file beside the old one, which also puts it in the
// layout, and the readers read it all again. What keeps the file safe is
// numbered in durability.h.

#include "core/files/file_io.h"
#include "core/history/answer.h"
#include "core/json/json.h"
#include "core/store/log_entry.h"
#include "core/store/log_stream.h"

#include <atomic>
#include <cstdint>
#include <future>
#include <optional>
#include <string>
#include <vector>

namespace kelvarin {

// Which file a scan describes, as the system saw it when it was read.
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

// The readers a log hands its answers to, in the order they get them. They
// must outlive the log.
using AnswerReaders = std::vector<AnswerReader*>;

// What the owner itself knows of the log.
struct LogState {
    LogIdentity identity;
    // Set when the log cannot be read or is not a JSON array of valid
    // members (or an interrupted append cannot be undone).
    std::optional<FileError> unusable;
    bool in_layout = false;  // its bytes are exactly what the writer makes of its content
    std::size_t entries = 0;
};

// Reads the log at `path` once, handing every entry to each of `readers`
// (started over first), and changes nothing: a log with an append that a
// crash cut short must be put back first (restore_from_rollback, which the
// owner does before every scan). Never throws: what went wrong is in
// `unusable`, and the readers have then given up. Setting `*stop` ends it
// early, with an unusable state.
LogState scan_results_log(const std::string& path, const AnswerReaders& readers = {},
                          std::size_t block = LOG_READ_BLOCK, const std::atomic<bool>* stop = nullptr);

enum class AppendKind { InPlace, Rewrite };

class ResultsLog {
public:
    // `readers` get every answer, scanned or appended; `block`: how much of
    // the file each read takes.
    explicit ResultsLog(std::string path, AnswerReaders readers = {}, std::size_t block = LOG_READ_BLOCK);
    ~ResultsLog();
    ResultsLog(const ResultsLog&) = delete;
    ResultsLog& operator=(const ResultsLog&) = delete;

    const std::string& path() const { return path_; }

    // Starts the scan in a worker thread; whatever needs the log first
    // waits for it.
    void start_scan();
    // Whether that scan still runs (nothing waits for it here).
    bool scanning() const;

    // Appends `entry` and hands it to the readers. Throws FileError; the
    // file then holds what it held. Throws NotDurableError when the file
    // holds the entry but the save could not be confirmed: the entry is then
    // pending (below), and the answer is not to be taken as saved.
    AppendKind append(const json::Value& entry);

    // The newest answer whose save could not be confirmed in this run, or
    // null. The file holds it, but a power cut could still lose it.
    const json::Value* pending() const { return pending_answer_ ? &*pending_answer_ : nullptr; }
    // Saves the pending answer again, with the mark `correct` if given and
    // its first time stamp, in place of the unconfirmed one: never twice.
    // It is a whole rewrite on fresh descriptors, as is every append while
    // an answer is pending (durability rule 8). Throws as append() does.
    void finish_pending(std::optional<bool> correct = std::nullopt);

    // The log as it is now: read again (the readers started over) when the
    // file has changed since the last scan or write.
    const LogState& state();
    bool exists() { return state().identity.exists; }
    // state(), throwing FileError for a log that cannot be used: once it
    // has returned, every reader is current with the file.
    void catch_up();
    // One scan of the file as it is now for `reader` alone (one that keeps
    // more than the registered readers do), once the background scan is
    // done with the file. Throws FileError for a log that cannot be used.
    void scan_for(AnswerReader& reader);

private:
    // Waits for the background scan, if one runs, and takes its state.
    void settle();
    // Puts back an append that a crash cut short, then reads the log into
    // `readers`.
    LogState restore_and_scan(const AnswerReaders& readers, const std::atomic<bool>* stop = nullptr) const;
    bool append_in_place(const json::Value& entry);
    // The whole log written anew with `entry` at its end, in place of the
    // pending answer when `replace_pending`.
    void rewrite(const json::Value& entry, bool replace_pending);

    std::string path_;
    AnswerReaders readers_;
    std::size_t block_;
    std::atomic<bool> stop_{false};  // the program ends: a scan still running gives up
    std::future<LogState> pending_;
    std::optional<LogState> state_;
    std::optional<json::Value> pending_answer_;
};

}  // namespace kelvarin
