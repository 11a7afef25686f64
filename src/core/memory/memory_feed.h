#pragma once
// Folding a long run of answers into MemoryStates beside the one who reads
// them: the reader hands each answer over (the word, right or wrong, the
// time stamp) and goes on; a worker thread takes them in batches, in the
// order given, and updates the states. The memory reader folds a whole
// scan of the results log through it, so with a second core free the memory
// model adds little more than a copy of each word and date to the time the
// scan takes. A run shorter than one
// batch never starts the thread: it is folded at finish().

#include "core/memory/memory_states.h"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace kelvarin {

class MemoryFeed {
public:
    // Answers go to `target`, which nobody else may touch until finish()
    // has returned; `batch` answers at a time.
    explicit MemoryFeed(MemoryStates& target, std::size_t batch = 8192);
    // Stops the worker, dropping what it has not folded (a scan that failed).
    ~MemoryFeed();
    MemoryFeed(const MemoryFeed&) = delete;
    MemoryFeed& operator=(const MemoryFeed&) = delete;

    // One answer; a stamp without a date is left out, as MemoryStates leaves it.
    void add(std::string_view word, bool right, std::string_view timestamp);
    // Waits until every answer given has been folded into the target.
    void finish();

private:
    struct Answer {
        std::size_t word_end;  // in Batch::words, where the previous one's ends
        char date[10];         // the stamp's first ten characters
        bool right;
    };
    struct Batch {
        std::string words;
        std::vector<Answer> answers;
    };

    static void fold(MemoryStates& target, const Batch& batch);
    void hand_over();
    void work();

    MemoryStates& target_;
    std::size_t batch_size_;
    Batch filling_;
    std::thread worker_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Batch> queue_;
    bool closing_ = false;
    bool cancelled_ = false;
};

}  // namespace kelvarin
