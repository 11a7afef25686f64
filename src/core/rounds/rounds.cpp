/*
 * Steps through the two quiz rounds and bands their progress. In both, advance() puts a word on
 * show; the review round also needs one mark() after each advance(), since only mark() changes
 * which word comes next.
 */
#include "core/rounds/normal_round.h"
#include "core/rounds/review_round.h"
#include "core/rounds/share_band.h"

#include <stdexcept>

namespace kelvarin {

ShareBand band_of(double share_done) {
    if (share_done < 0.5) return ShareBand::Red;
    if (share_done < 0.8) return ShareBand::Yellow;
    return ShareBand::Green;
}

NormalRound::NormalRound(std::size_t list_size, long long saved_position)
    : size_(list_size), next_(saved_position < 0 ? 0 : saved_position) {
    if (size_ == 0) throw std::invalid_argument("a normal round needs at least one word");
}

NormalRound::Step NormalRound::advance() {
    Step step;
    // With 3 words and next_ at 3, this shows word 0 as question 1 and leaves next_ at 1.
    if (next_ >= static_cast<long long>(size_)) {
        next_ = 0;
        question_number_ = 0;
        step.wrapped = true;
    }
    step.word = static_cast<std::size_t>(next_++);
    ++question_number_;
    return step;
}

void ReviewRound::advance() {
    if (done()) throw std::logic_error("the review round is done");
    // With A, B, C: A right, B and C wrong leaves at_ at 2 of 2 words, so pass 2 starts at B.
    if (pass_ == 0 || at_ >= words_.size()) {
        // The first pass, or a new one over the words still left.
        at_ = 0;
        ++pass_;
    }
    ++question_number_;
}

void ReviewRound::mark(bool correct) {
    if (correct) {
        // The next word moves up into its place.
        words_.erase(words_.begin() + static_cast<std::ptrdiff_t>(at_));
        ++cleared_;
    } else {
        ++at_;
    }
}

}  // namespace kelvarin
