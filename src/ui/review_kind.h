#pragma once
// What a review window drills: the recent mistakes (the review button), or
// today's review (the words whose time has come), which says so in its own
// header and, at its end, offers the words still due today.

namespace kelvarin {

enum class ReviewKind { Mistakes, Today };

}  // namespace kelvarin
