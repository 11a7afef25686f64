#pragma once
// The normal quiz's walk through the word list, without a window: which word
// is on show, the number its question carries, the wrap back to the first
// word once the list is done, the share of the list done, and the position
// that a mark or leaving saves.
//
// The saved position is the index of the next word to ask: a mark saves the
// word after the one on show (the next start goes on from there), leaving
// saves the word on show (the next start asks it again).

#include "core/rounds/share_band.h"

#include <cstddef>

namespace kelvarin {

class NormalRound {
public:
    // A round over `list_size` words (at least one) that resumes at
    // `saved_position`; a position at or past the end wraps at the first step.
    NormalRound(std::size_t list_size, long long saved_position);

    struct Step {
        std::size_t word = 0;  // the index of the word now on show
        bool wrapped = false;  // the list was done and starts again at its first word
    };
    // Puts the next word on show.
    Step advance();

    std::size_t size() const { return size_; }
    // Valid once advance() has run.
    std::size_t on_show() const { return static_cast<std::size_t>(next_ - 1); }
    // From 1; starts again at 1 when the list wraps.
    long long question_number() const { return question_number_; }
    // The words up to and including the one on show: the bar's value.
    long long words_done() const { return next_; }
    double share_done() const { return static_cast<double>(next_) / static_cast<double>(size_); }
    ShareBand band() const { return band_of(share_done()); }

    long long position_after_mark() const { return next_; }
    long long position_on_leaving() const { return next_ - 1; }

private:
    std::size_t size_;
    long long next_;  // the index of the word the next advance() shows, unless it wraps
    long long question_number_ = 0;
};

}  // namespace kelvarin
