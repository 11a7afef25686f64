#pragma once
// Today's review's reader of the answers: every word's memory state
// (MemoryStates), from the entries that are objects with a "word" string in
// "word_data" and a time stamp that starts with a date; a truthy "correct"
// is a right answer, anything else (a missing one too) a wrong one.
//
// A whole run of answers (the log's scan) is folded by a worker thread
// beside the one reading the log (MemoryFeed): with a second core free the
// states add little more than a copy of each word and date to the scan's
// time (bench/README.md). A single answer (an append) is folded at once.

#include "core/history/answer.h"
#include "core/memory/memory_feed.h"
#include "core/memory/memory_states.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>

namespace kelvarin {

class MemoryReader final : public AnswerReader {
public:
    // `batch`: answers handed to the worker at a time, about one read
    // block's worth of a real log; the states are folded by `parameters`.
    explicit MemoryReader(std::size_t batch = 8192, const FsrsParameters& parameters = FsrsParameters::fsrs5_defaults())
        : batch_(batch), parameters_(parameters), states_(parameters) {}

    void start_over() override;
    void add(const Answer& answer) override;
    void caught_up() override;
    void given_up() override { feed_.reset(); }  // the worker stops, dropping what it holds

    const MemoryStates& states() const { return states_; }
    const FsrsParameters& parameters() const { return parameters_; }
    // Counts the runs started: states taken under another count came from
    // another reading of the log.
    std::uint64_t generation() const { return generation_; }

    // The states folded again under other parameters (from the answers the
    // refit holds), in place of these; later runs fold by them too. Only
    // between runs.
    void adopt(const FsrsParameters& parameters, MemoryStates states) {
        parameters_ = parameters;
        states_ = std::move(states);
    }

private:
    // While a run lasts the worker folds into states_ as this thread fills
    // the feed's batch: on cache lines of their own, or every answer would
    // move a line from one core to the other (a few per cent of the scan).
    static constexpr std::size_t kCacheLine = 64;

    std::size_t batch_;
    FsrsParameters parameters_;
    std::uint64_t generation_ = 0;
    alignas(kCacheLine) MemoryStates states_;
    alignas(kCacheLine) std::optional<MemoryFeed> feed_;  // while a run lasts
};

}  // namespace kelvarin
