#pragma once
// Every word's memory, as the results log tells it: the FSRS state after the
// word's answers so far and the local day of its last answer. Fed one answer
// at a time, oldest first, by the log's one scan and by each append; nothing
// of it is written anywhere. The answers themselves are kept too (12 bytes
// each), so the memory model can be fitted to them and the states folded
// again under other parameters without a second pass over the log.

#include "core/memory/fsrs.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kelvarin {

// A local calendar day as a day number (0 is 1970-01-01).
using LocalDay = std::int32_t;

// The day of a log time stamp: its first ten characters, "YYYY-MM-DD", as a
// real date of the proleptic Gregorian calendar (the stamps are local time,
// so this is the local day). Nothing for anything else.
std::optional<LocalDay> local_day_of(std::string_view timestamp);

// The day number of a calendar date (valid dates only).
LocalDay day_number(int year, int month, int day);

// Today in local time.
LocalDay today_local_day();

// One answer of the log: which word (a number for each word), its local
// day, right (Good) or wrong (Again). The memory model's fit reads these
// (core/memory/fit/fit_history.h).
struct FitAnswer {
    std::uint32_t word = 0;
    LocalDay day = 0;
    bool right = false;
};

struct WordMemory {
    MemoryState state;
    LocalDay last_day = 0;     // of the last answer
    std::int32_t answers = 0;  // answers taken into the state
    bool first_right = false;  // whether the word's first answer was right

    // The day from which the word is due: the interval for the desired
    // retention after the last answer, in whole days, at least one; by the
    // forgetting curve of `parameters` (the states' own: MemoryStates::parameters()).
    LocalDay due_day(const FsrsParameters& parameters = FsrsParameters::fsrs5_defaults()) const {
        return last_day + scheduled_days(state.stability, DESIRED_RETENTION, parameters);
    }
    // The predicted recall on `day`.
    double recall_on(LocalDay day, const FsrsParameters& parameters = FsrsParameters::fsrs5_defaults()) const {
        return retrievability(static_cast<double>(day - last_day), state.stability, parameters);
    }

    friend bool operator==(const WordMemory&, const WordMemory&) = default;
};

class MemoryStates {
public:
    // The states under `parameters` (a copy is kept: every answer is folded by them).
    explicit MemoryStates(const FsrsParameters& parameters = FsrsParameters::fsrs5_defaults()) : parameters_(parameters) {}

    const FsrsParameters& parameters() const { return parameters_; }

    // One answer about `word` on `day`: right is Good, wrong is Again.
    void add(std::string_view word, bool right, LocalDay day);

    // The word's memory, or nullptr for a word never answered. Valid until
    // the next add().
    const WordMemory* find(std::string_view word) const;
    std::size_t size() const { return entries_.size(); }

    // Every answer taken, oldest first; a word's number is its place in the
    // order first answered (word_at()).
    const std::vector<FitAnswer>& answers() const { return answers_; }
    std::string_view word_at(std::uint32_t number) const {
        const Entry& e = entries_[number];
        return std::string_view(words_).substr(e.word_begin, e.word_size);
    }
    // Folds `answers` of `source` (its word numbers) into these states.
    void add_from(const MemoryStates& source, std::span<const FitAnswer> answers);

    // Every word with its memory, in the order first answered.
    template <class F>
    void for_each(F&& f) const {
        for (const Entry& e : entries_) f(std::string_view(words_).substr(e.word_begin, e.word_size), e.memory);
    }

private:
    // The words' text end to end in words_; an open-addressing index of
    // entry numbers (plus one, 0 for a free slot) over a power-of-two table,
    // at most half full. Long logs ask this once per answer: it is kept small
    // and cheap to hash.
    struct Entry {
        std::uint64_t hash;
        std::uint32_t word_begin;
        std::uint32_t word_size;
        WordMemory memory;
    };
    static std::uint64_t hash_of(std::string_view word);
    // The slot that holds `word`, or the free slot where it would go.
    std::size_t slot_of(std::string_view word, std::uint64_t hash) const;
    void grow();

    FsrsParameters parameters_;
    std::string words_;
    std::vector<Entry> entries_;
    std::vector<std::uint32_t> index_;
    std::vector<FitAnswer> answers_;
};

}  // namespace kelvarin
