#pragma once
// What the program asks of a results log through its readers, and the log
// with the readers the program gives it. Each question brings the log's
// readers current with the file first and throws FileError for a log that
// cannot be used; the reader asked must be one the log was given.

#include "core/history/daily_stats.h"
#include "core/history/mistakes_reader.h"
#include "core/history/tally_reader.h"
#include "core/lists/word_record.h"
#include "core/memory/memory_reader.h"
#include "core/store/memory_refit.h"
#include "core/store/parameters_file.h"
#include "core/store/results_log.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace kelvarin {

// The chart's days; also throws FileError for a log that cannot make a
// chart (DailyTallyReader::problem()).
std::vector<DayStats> daily_stats(ResultsLog& log, const DailyTallyReader& tally);

// Up to `limit` review words, newest mistake first. More than `mistakes`
// keeps: one scan of the log for this call alone.
WordList recent_mistakes(ResultsLog& log, const MistakesReader& mistakes, std::size_t limit);

// Every word's memory state, for today's review (core/memory/due_words.h).
const MemoryStates& memory_states(ResultsLog& log, const MemoryReader& memory);

// A results log with the program's readers: the chart's tally, the review's
// mistakes and today's memory states (with the answers the memory model's
// refit reads). A new reader of the answers is one more member here; the log
// itself knows only AnswerReader.
//
// The memory states are folded by the parameters of `parameters_file`
// (parameters_file.h) when it holds valid ones, else by the defaults;
// start_refit() chooses them again in a worker when the file is missing,
// damaged or stale, and the states are folded again when new ones are
// adopted. An empty `parameters_file`: the defaults, never refitted.
class ProgramLog {
public:
    explicit ProgramLog(std::string path, std::size_t block = LOG_READ_BLOCK, std::string parameters_file = {});
    ProgramLog(const ProgramLog&) = delete;
    ProgramLog& operator=(const ProgramLog&) = delete;

    ResultsLog& log() { return log_; }
    // The readers, for a scan of a log of one's own (scan_results_log).
    const AnswerReaders& readers() const { return readers_; }

    std::vector<DayStats> daily_stats() { return kelvarin::daily_stats(log_, tally_); }
    WordList recent_mistakes(std::size_t limit) { return kelvarin::recent_mistakes(log_, mistakes_, limit); }
    // Takes a refit's outcome first, when one is done.
    const MemoryStates& memory_states();

    // After the start's scan (a scan still running is waited for here, so
    // the program asks only once it is done: start_memory_refit()): starts
    // the refit in a worker when one is due. Throws FileError for a log
    // that cannot be used.
    void start_refit();
    // Waits for a refit that runs (its outcome is taken at the next
    // memory_states()).
    void wait_for_refit() { refit_.wait(); }

private:
    void take_refit();

    std::string parameters_file_;
    std::optional<ParametersRecord> parameters_;  // the file's, as read or last written
    DailyTallyReader tally_;
    MistakesReader mistakes_;
    MemoryReader memory_;
    MemoryRefit refit_;  // stopped before the readers go
    AnswerReaders readers_;
    ResultsLog log_;  // declared last: it stops its scan before the readers go
};

}  // namespace kelvarin
