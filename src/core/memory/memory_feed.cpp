#include "core/memory/memory_feed.h"

#include <cstring>

namespace kelvarin {
namespace {

// Batches waiting at most: the reader waits beyond that, so a slow worker
// never holds more than a few batches in memory.
constexpr std::size_t kMaxQueued = 4;

}  // namespace

MemoryFeed::MemoryFeed(MemoryStates& target, std::size_t batch) : target_(target), batch_size_(batch ? batch : 1) {
    filling_.answers.reserve(batch_size_);
}

MemoryFeed::~MemoryFeed() {
    if (!worker_.joinable()) return;
    {
        std::lock_guard lock(mutex_);
        cancelled_ = closing_ = true;
    }
    changed_.notify_all();
    worker_.join();
}

void MemoryFeed::add(std::string_view word, bool right, std::string_view timestamp) {
    if (timestamp.size() < 10) return;  // no date: never a day
    Answer answer{};
    filling_.words.append(word);
    answer.word_end = filling_.words.size();
    std::memcpy(answer.date, timestamp.data(), sizeof answer.date);
    answer.right = right;
    filling_.answers.push_back(answer);
    if (filling_.answers.size() >= batch_size_) hand_over();
}

void MemoryFeed::fold(MemoryStates& target, const Batch& batch) {
    std::size_t begin = 0;
    // Answers come a day at a time: a date like the one before is that day.
    char last_date[sizeof Answer::date] = {};
    std::optional<LocalDay> last_day = local_day_of(std::string_view(last_date, sizeof last_date));
    for (const Answer& a : batch.answers) {
        if (std::memcmp(a.date, last_date, sizeof last_date) != 0) {
            std::memcpy(last_date, a.date, sizeof last_date);
            last_day = local_day_of(std::string_view(a.date, sizeof a.date));
        }
        if (last_day) target.add(std::string_view(batch.words).substr(begin, a.word_end - begin), a.right, *last_day);
        begin = a.word_end;
    }
}

void MemoryFeed::hand_over() {
    if (!worker_.joinable()) worker_ = std::thread([this] { work(); });
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return queue_.size() < kMaxQueued; });
        queue_.push_back(std::move(filling_));
    }
    changed_.notify_all();
    filling_ = Batch{};
    filling_.answers.reserve(batch_size_);
}

void MemoryFeed::work() {
    // The thread runs at the priority of the one that started it (the
    // program's scan: the background's).
    for (;;) {
        Batch batch;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [this] { return !queue_.empty() || closing_; });
            if (cancelled_ || queue_.empty()) return;
            batch = std::move(queue_.front());
            queue_.pop_front();
        }
        changed_.notify_all();
        fold(target_, batch);
    }
}

void MemoryFeed::finish() {
    if (worker_.joinable()) {
        {
            std::lock_guard lock(mutex_);
            closing_ = true;
        }
        changed_.notify_all();
        worker_.join();
    }
    // What is left: folded here, after everything the worker folded.
    fold(target_, filling_);
    filling_ = Batch{};
    closing_ = false;
}

}  // namespace kelvarin
