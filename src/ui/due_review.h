#pragma once
// Today's review, the way in of `kelvarin --due`: the review window over the
// words of the list being studied that are due today (core/memory), then
// the normal quiz, as after any review.

#include "core/memory/memory_states.h"

#include <QString>

namespace kelvarin {

class BaseQuizApp;

inline const QString NO_DUE_TITLE = QStringLiteral("お知らせ");
inline const QString NO_DUE_TEXT = QStringLiteral("今日復習する単語はありません。");

// Loads the list being studied and opens the review window over its words
// due on `today` (at most REVIEW_LIMIT, as select_due picks them). With
// none due (or a log that cannot be read), says so and opens the normal
// quiz on the same words. The window opened, or nullptr when the list could
// not be loaded or is empty (no window, as for the normal quiz).
BaseQuizApp* open_due_review(LocalDay today = today_local_day());

// In the program already running, when a second start asked for today's
// review: from the normal quiz on show (no dialog open), replaces its window
// by the review over the due words, in the same theme, or says that none is
// due and leaves it as it is. Anywhere else (a review on show, a dialog open)
// nothing changes. Whether the review opened.
bool switch_to_due_review(LocalDay today = today_local_day());

// Start-up with --due: open_due_review(), then the event loop until the
// program's last window has closed.
void launch_due_review();

}  // namespace kelvarin
