/*
 * Turns time stamps into day numbers and folds answers into one memory state per word. An answer
 * is hashed and looked up in index_, whose slots hold positions in entries_ plus one; a new word
 * gets an entry and its text, a known one has its state advanced. Each answer is also logged in
 * answers_ under the word's number, from which add_from() can replay it into other states.
 */
#include "core/memory/memory_states.h"

#include <chrono>
#include <cstring>
#include <ctime>

namespace kelvarin {
namespace {

bool leap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int days_in_month(int year, int month) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && leap(year) ? 29 : days[month - 1];
}

// The value of `n` digits at `p`, or -1.
int digits(const char* p, int n) {
    int value = 0;
    for (int i = 0; i < n; ++i) {
        if (p[i] < '0' || p[i] > '9') return -1;
        value = value * 10 + (p[i] - '0');
    }
    return value;
}

}  // namespace

LocalDay day_number(int year, int month, int day) {
    // Days from civil: March-based years, so the leap day ends a year.
    const int y = year - (month <= 2 ? 1 : 0);
    // Division truncates toward zero, so negative years are shifted to round down: January of year
    // 0 has y = -1 and lands in era -1, keeping year_of_era within 0 to 399.
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int year_of_era = y - era * 400;
    // Counts from 1 March as day 0; 29 February gives (153 * 11 + 2) / 5 + 28 = 365.
    const int day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
    // For 1970-01-01, era 4 and day_of_era 135080 give 584388 + 135080 - 719468 = 0.
    return era * 146097 + day_of_era - 719468;
}

std::optional<LocalDay> local_day_of(std::string_view timestamp) {
    if (timestamp.size() < 10 || timestamp[4] != '-' || timestamp[7] != '-') return std::nullopt;
    const char* p = timestamp.data();
    const int year = digits(p, 4), month = digits(p + 5, 2), day = digits(p + 8, 2);
    if (year < 0 || month < 1 || month > 12 || day < 1 || day > days_in_month(year, month)) return std::nullopt;
    return day_number(year, month, day);
}

LocalDay today_local_day() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm tm{};
    localtime_r(&now, &tm);
    return day_number(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
}

std::uint64_t MemoryStates::hash_of(std::string_view word) {
    // Eight bytes at a time, each mixed in by a multiplication.
    constexpr std::uint64_t k = 0x9E3779B97F4A7C15ULL;
    // The length goes into the seed because the last chunk is padded with zeros, which alone would
    // not tell a short word from one ending in zero bytes.
    std::uint64_t h = 0x243F6A8885A308D3ULL ^ (word.size() * k);
    const char* p = word.data();
    std::size_t n = word.size();
    for (; n >= 8; p += 8, n -= 8) {
        std::uint64_t chunk;
        std::memcpy(&chunk, p, 8);
        h = (h ^ chunk) * k;
        h ^= h >> 32;
    }
    if (n) {
        std::uint64_t chunk = 0;
        std::memcpy(&chunk, p, n);
        h = (h ^ chunk) * k;
    }
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ULL;
    return h ^ (h >> 32);
}

std::size_t MemoryStates::slot_of(std::string_view word, std::uint64_t hash) const {
    const std::size_t mask = index_.size() - 1;
    // Ends only because the table is never full; the mask needs a non-empty, power-of-two table.
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        const std::uint32_t at = index_[i];
        if (at == 0) return i;
        const Entry& e = entries_[at - 1];
        if (e.hash == hash && e.word_size == word.size() &&
            std::memcmp(words_.data() + e.word_begin, word.data(), word.size()) == 0)
            return i;
    }
}

void MemoryStates::grow() {
    std::vector<std::uint32_t> index(index_.empty() ? 64 : index_.size() * 2, 0);
    const std::size_t mask = index.size() - 1;
    for (std::size_t n = 0; n < entries_.size(); ++n) {
        // Entries are distinct words, so the stored hash suffices to find a free slot, without
        // comparing text.
        std::size_t i = entries_[n].hash & mask;
        while (index[i] != 0) i = (i + 1) & mask;
        index[i] = static_cast<std::uint32_t>(n + 1);
    }
    index_ = std::move(index);
}

void MemoryStates::add(std::string_view word, bool right, LocalDay day) {
    const Grade grade = right ? Grade::Good : Grade::Again;
    // Growing moves slots, so it comes before the lookup. The first answer makes 64 slots; with 32
    // words held, the next answer doubles them.
    if (2 * (entries_.size() + 1) > index_.size()) grow();
    const std::uint64_t hash = hash_of(word);
    const std::size_t slot = slot_of(word, hash);
    if (index_[slot] == 0) {
        entries_.push_back({hash, static_cast<std::uint32_t>(words_.size()), static_cast<std::uint32_t>(word.size()),
                            WordMemory{first_answer(grade, parameters_), day, 1, right}});
        words_.append(word);
        index_[slot] = static_cast<std::uint32_t>(entries_.size());
        answers_.push_back({static_cast<std::uint32_t>(entries_.size() - 1), day, right});
        return;
    }
    answers_.push_back({index_[slot] - 1, day, right});
    WordMemory& memory = entries_[index_[slot] - 1].memory;
    // Uses last_day before it is moved below; widening first keeps the subtraction from
    // overflowing 32 bits.
    memory.state = next_answer(memory.state, static_cast<long long>(day) - memory.last_day, grade, parameters_);
    // A stamp earlier than the last answer counts as that day: the last day
    // never goes back.
    if (day > memory.last_day) memory.last_day = day;
    ++memory.answers;
}

void MemoryStates::add_from(const MemoryStates& source, std::span<const FitAnswer> answers) {
    // Goes by the word's text, since its number here may differ from the one in `source`.
    for (const FitAnswer& a : answers) add(source.word_at(a.word), a.right, a.day);
}

const WordMemory* MemoryStates::find(std::string_view word) const {
    // Before the first add() there is no table, and slot_of() would read outside it.
    if (index_.empty()) return nullptr;
    const std::uint32_t at = index_[slot_of(word, hash_of(word))];
    return at == 0 ? nullptr : &entries_[at - 1].memory;
}

}  // namespace kelvarin
