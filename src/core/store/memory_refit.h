#pragma once
// The memory model's parameters chosen again in a worker thread, never on
// the UI thread: the held-out rule (core/memory/fit/held_out.h) over both
// model versions, on a copy of the memory states' answers; the derived file written
// either way (parameters_file.h); the memory states folded again under the
// parameters chosen, from the same answers. The owner takes the outcome
// when it next needs the states (take()); the handover is under a mutex.

#include "core/memory/memory_states.h"
#include "core/store/parameters_file.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace kelvarin {

struct RefitOutcome {
    ParametersRecord record;  // as written to the file
    bool adopted = false;     // fitted parameters beat those in use
    MemoryStates states;      // under record.parameters, the first `folded` answers (when adopted)
    std::size_t folded = 0;
    std::uint64_t generation = 0;  // of the answers (MemoryReader::generation())
};

class MemoryRefit {
public:
    explicit MemoryRefit(std::string file) : file_(std::move(file)) {}
    // A fit still running is stopped (at its next evaluation of the loss),
    // writing and handing over nothing: the program never waits for it to end.
    ~MemoryRefit() {
        request_stop();
        wait();
    }
    MemoryRefit(const MemoryRefit&) = delete;
    MemoryRefit& operator=(const MemoryRefit&) = delete;

    // Starts a worker on a copy of `states` (their answers, of a log of
    // `entries` entries, read in run `generation`), weighing a fit against
    // the states' parameters. One at a time: ignored while one runs or its
    // outcome has not been taken.
    void start(const MemoryStates& states, std::size_t entries, std::uint64_t generation);
    // Whether a worker has been started and its outcome not taken yet.
    bool busy() const { return started_; }
    // The worker's outcome once it is done; nothing before (or when none ran).
    std::optional<RefitOutcome> take();
    // Waits for a worker that runs.
    void wait();
    // Asks a worker that runs to stop without an outcome.
    void request_stop() { stop_ = true; }

    // A test seam: called in the worker just before the fit.
    static void set_fit_observer(std::function<void()> observer);

private:
    std::string file_;
    std::thread worker_;
    bool started_ = false;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::optional<RefitOutcome> outcome_;  // under mutex_
};

}  // namespace kelvarin
