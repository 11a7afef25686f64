#pragma once
// The learner's data: the data folder under the working directory, the
// bundled word list, the progress file and the results log. The word list
// and the progress file are read whole at each call; the results log is
// scanned once and then kept current by its owner (results_log.h). The data
// folder and its two files are those of the list being studied
// (study_list.h); the constants below are the bundled list's.

#include "core/history/daily_stats.h"
#include "core/json/json.h"
#include "core/lists/word_record.h"
#include "core/memory/memory_states.h"
#include "core/store/data_paths.h"
#include "core/store/results_log.h"

#include <QString>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace kelvarin {


// Creates the data folder when nothing of that name exists; throws FileError
// (CreateFolder) when it cannot be created. Something else of that name is
// left alone: the saves then fail. Removes the temporary files of both data
// files that writers which died mid-save left behind.
void ensure_data_folder();

// The first half of that: the data folder of the list being studied (with
// its owner file), made durable, and nothing else touched. Throws FileError.
void create_data_folder();

// `filename` in the resource base directory.
QString get_resource_path(const QString& filename);

// Why the bundled word list cannot be studied. what() is the learner's
// message, in UTF-8: "<file> が見つかりません。" or
// "<file> を読み込めませんでした（<reason>）。".
class WordListError : public std::runtime_error {
public:
    explicit WordListError(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromUtf8(what()); }
};

// The bundled word list in file order; an empty array is an empty list.
// Throws WordListError when the file is missing or unusable.
WordList load_words();

// The saved progress index, or 0. A file that is not usable, or an index that
// is not a whole number of at least 0, is logged as a warning and read as 0.
long long load_progress();

// Writes {"index": N}. Throws FileError.
void save_progress(long long index);

// Appends {word_data, correct, timestamp} to the results log. Throws
// FileError; the log is then exactly as it was, or, with NotDurableError,
// holds the answer unconfirmed: it is pending until finish_pending_result().
void save_result(const WordRecord& word_data, bool correct);

// Saves the answer whose save could not be confirmed again, with the mark
// `correct` if given and its first time stamp, once. Throws as save_result.
void finish_pending_result(std::optional<bool> correct = std::nullopt);

// Up to `limit` distinct words answered wrong, newest mistake first, each
// with the record stored with its newest wrong answer. A missing log, or one
// that is not a JSON array, gives an empty list without a word.
WordList load_recent_incorrect_words(std::size_t limit = 20);

// The same selection over a log already parsed (an array of result entries),
// the newest entry last. The program takes its review words from the results
// log's mistakes reader; this is the rule in its plainest form.
WordList extract_unique_incorrect(const json::Value& results, std::size_t limit);

// The results log of the list being studied (results_file()), the only
// reader and writer of it, with the program's readers of its answers.
// Start-up starts its scan; the calls below wait for it.
ResultsLog& results_log();

// The chart's days from results_log(). Throws FileError for a log that
// cannot be used or cannot make a chart.
std::vector<DayStats> daily_stats();

// Every word's memory state from results_log(), for today's review
// (core/memory/due_words.h). Throws FileError for a log that cannot be used.
const MemoryStates& memory_states();

// Once the start's scan of results_log() is done: chooses the memory
// model's parameters again in a worker thread when memory_parameters_file()
// is missing, damaged or stale (ProgramLog::start_refit()); memory_states()
// takes the outcome. False, with nothing done, while the scan still runs:
// it never waits for it. Never throws.
bool start_memory_refit();

}  // namespace kelvarin
