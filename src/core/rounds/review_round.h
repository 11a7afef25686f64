#pragma once
// The review's drill, without a window: the words go round pass after pass
// in their order; a word answered right leaves the round, a word answered
// wrong comes back in the next pass; the round is done when none is left.

#include "core/lists/word_record.h"
#include "core/rounds/share_band.h"

#include <cstddef>

namespace kelvarin {

class ReviewRound {
public:
    explicit ReviewRound(WordList words) : words_(std::move(words)) {}

    bool done() const { return words_.empty(); }
    // Puts the next word on show: the one after the last word answered wrong,
    // or the first word still left when a pass is over. Not when done().
    void advance();
    // A right answer clears the word on show; a wrong one keeps it for the
    // next pass.
    void mark(bool correct);

    // The words still to clear, in the order drilled.
    const WordList& words() const { return words_; }
    const WordRecord& on_show() const { return words_.at(at_); }
    std::size_t on_show_index() const { return at_; }
    // From 1, across the passes.
    long long question_number() const { return question_number_; }
    // The pass the word on show belongs to, from 1 (0 before the first word).
    long long pass() const { return pass_; }
    long long cleared() const { return cleared_; }
    std::size_t size() const { return words_.size() + static_cast<std::size_t>(cleared_); }
    double share_done() const {
        return static_cast<double>(cleared_) / static_cast<double>(size());
    }
    ShareBand band() const { return band_of(share_done()); }

private:
    WordList words_;
    std::size_t at_ = 0;  // the word on show, or where the next pass goes on
    long long question_number_ = 0;
    long long pass_ = 0;
    long long cleared_ = 0;
};

}  // namespace kelvarin
