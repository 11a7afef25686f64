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
#include "core/store/results_log.h"

#include <cstddef>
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
// mistakes and today's memory states. A new reader of the answers is one
// more member here; the log itself knows only AnswerReader.
class ProgramLog {
public:
    explicit ProgramLog(std::string path, std::size_t block = LOG_READ_BLOCK);
    ProgramLog(const ProgramLog&) = delete;
    ProgramLog& operator=(const ProgramLog&) = delete;

    ResultsLog& log() { return log_; }
    // The readers, for a scan of a log of one's own (scan_results_log).
    const AnswerReaders& readers() const { return readers_; }

    std::vector<DayStats> daily_stats() { return kelvarin::daily_stats(log_, tally_); }
    WordList recent_mistakes(std::size_t limit) { return kelvarin::recent_mistakes(log_, mistakes_, limit); }
    const MemoryStates& memory_states() { return kelvarin::memory_states(log_, memory_); }

private:
    DailyTallyReader tally_;
    MistakesReader mistakes_;
    MemoryReader memory_;
    AnswerReaders readers_;
    ResultsLog log_;  // declared last: it stops its scan before the readers go
};

}  // namespace kelvarin
