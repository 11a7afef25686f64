#pragma once
// One answer as the results log hands it to its readers, and what a reader
// is. The log's owner (core/store/results_log.h) reads every entry once, at
// the scan and at each append, and gives each of its readers the same
// Answer; each reader keeps what it needs of it, in its own room.

#include "core/json/json.h"

#include <optional>
#include <string_view>

namespace kelvarin {

// An entry holds its word record one level down, so an entry on its own may
// nest one level deeper than a word list.
inline constexpr std::size_t ENTRY_MAX_DEPTH = json::MAX_DEPTH + 1;

// What the log's reading takes from an entry. The views point into the tree
// or the text the facts were read from.
struct EntryFacts {
    bool is_object = false;
    bool has_timestamp = false;
    std::optional<std::string_view> timestamp;  // when it is a string
    std::optional<bool> correct;                // whether "correct" is truthy, when present
    std::optional<std::string_view> word;       // "word" of a "word_data" object, when a string

    friend bool operator==(const EntryFacts&, const EntryFacts&) = default;
};

// One entry of the log, oldest first: its facts, and its text as the log's
// writer lays it out at the array's level ("{...}", deeper lines indented
// two spaces more), for a reader that keeps whole entries. Both are valid
// only during the call that hands them over.
struct Answer {
    EntryFacts facts;
    std::string_view entry_text;
};

// A reader of the answers. The log calls start_over() before it reads the
// file from its start (the scan at start-up, a scan after the file changed
// behind its back, a whole rewrite), add() for every entry, oldest first,
// and caught_up() once that run has read the whole log, or given_up() when
// it ended early (the log is then unusable, and the reader is started over
// before anyone asks it again); an append in place calls add() alone. A run
// that read the whole log can still leave the log unusable (a rollback
// record beside it that does not fit it): the log says so, and is read again
// before any reader is asked. The
// calls of one run may come from a worker thread: a reader is asked only
// once its log says it is current.
class AnswerReader {
public:
    virtual ~AnswerReader() = default;
    // Forget every answer: the whole log follows.
    virtual void start_over() = 0;
    virtual void add(const Answer& answer) = 0;
    // The run since start_over() has read the whole log.
    virtual void caught_up() {}
    // The run since start_over() ended early: what it holds is never asked.
    virtual void given_up() {}
};

}  // namespace kelvarin
