#pragma once
// Today's review, the way in of `kelvarin --due`: the review window over the
// words of the list being studied that are due today (core/memory), then
// the normal quiz, as after any review.

#include "core/memory/memory_states.h"
#include "core/memory/memory_summary.h"
#include "core/rounds/review_round.h"

#include <QString>

#include <optional>

namespace kelvarin {

class BaseQuizApp;

inline const QString NO_DUE_TITLE = QStringLiteral("お知らせ");
inline const QString NO_DUE_TEXT = QStringLiteral("今日復習する単語はありません。");

// Today's review as it stands for the list being studied: the next round
// (none when nothing is due, or when the log cannot be read, which is then
// told), how many words are due today, and when the next ones fall due.
struct DueOutlook {
    std::optional<ReviewRound> round;
    std::size_t due_today = 0;
    QString next_due;  // 「次の復習は 12月20日（8 語）です。」, or empty
    bool log_failed = false;
};
DueOutlook todays_outlook(LocalDay today = today_local_day());
DueOutlook todays_outlook(const WordList& words, LocalDay today);

// When the next words fall due after today, as the notices say it; empty
// when none will.
QString next_due_line(const MemorySummary& summary);

// 「今日復習する単語はありません。」 and when the next words fall due.
void tell_nothing_due(const DueOutlook& outlook);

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
