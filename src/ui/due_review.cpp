#include "ui/due_review.h"

#include "core/memory/memory_summary.h"
#include "core/rounds/todays_round.h"
#include "core/store/data_manager.h"
#include "ui/dialogs.h"
#include "ui/open_list.h"
#include "ui/quiz_app.h"
#include "ui/quiz_navigator.h"
#include "ui/quiz_window.h"
#include "ui/review_app.h"
#include "ui/store_messages.h"

#include <QApplication>
#include <QDate>

namespace kelvarin {

namespace {

// "12月20日"
QString month_day(LocalDay day) {
    const QDate date = QDate(1970, 1, 1).addDays(day);
    return QStringLiteral("%1月%2日").arg(date.month()).arg(date.day());
}

}  // namespace

QString next_due_line(const MemorySummary& summary) {
    if (!summary.next_due_day) return {};
    return QStringLiteral("次の復習は %1（%2 語）です。").arg(month_day(*summary.next_due_day)).arg(summary.next_due_words);
}

DueOutlook todays_outlook(const WordList& words, LocalDay today) {
    DueOutlook outlook;
    try {
        // Waits for the scan that start-up began.
        const MemoryStates& memory = memory_states();
        const MemorySummary summary = summarize_memory(memory, words, today);
        outlook.due_today = summary.due_today;
        outlook.next_due = next_due_line(summary);
        outlook.round = todays_round(memory, words, today);
    } catch (const FileError& e) {
        dialogs().show_error(QStringLiteral("エラー"), describe_failure(e, QStringLiteral("結果ファイル")) +
                                                         QStringLiteral("\n今日の復習を選べません。"));
        outlook.log_failed = true;
    }
    return outlook;
}

DueOutlook todays_outlook(LocalDay today) {
    const std::optional<WordList> words = load_study_words();
    if (!words) return {};
    return todays_outlook(*words, today);
}

void tell_nothing_due(const DueOutlook& outlook) {
    if (outlook.log_failed) return;  // told already
    dialogs().show_info(NO_DUE_TITLE, outlook.next_due.isEmpty() ? NO_DUE_TEXT : NO_DUE_TEXT + "\n" + outlook.next_due);
}

BaseQuizApp* open_due_review(LocalDay today) {
    std::optional<WordList> words = load_study_words();
    if (!words || words->empty()) return nullptr;
    DueOutlook due = todays_outlook(*words, today);
    if (!due.round) {
        tell_nothing_due(due);
        return new QuizApp(new QuizWindow, std::move(*words));
    }
    return quiz_navigator().open_review(std::move(*due.round), false, ReviewKind::Today);
}

bool switch_to_due_review(LocalDay today) {
    // A dialog waits for an answer: the learner finishes that first.
    if (QApplication::activeModalWidget()) return false;
    QuizApp* quiz = quiz_navigator().normal_quiz_on_show();
    if (!quiz || !quiz->root()->isVisible()) return false;
    if (!quiz->may_leave(QStringLiteral("保存せずに移る"))) return false;
    // The list as open_due_review() loads it; one that can no longer be
    // read has been reported by the loading, and the quiz stays.
    const std::optional<WordList> words = load_study_words();
    if (!words || words->empty()) return false;
    DueOutlook due = todays_outlook(*words, today);
    if (!due.round) {
        tell_nothing_due(due);
        return false;
    }
    // As the review button does: the normal quiz gives way (its position
    // is saved at every mark).
    quiz_navigator().switch_to_review(std::move(*due.round), quiz->dark_mode(), ReviewKind::Today);
    return true;
}

void launch_due_review() {
    if (open_due_review()) quiz_navigator().run();
}

}  // namespace kelvarin
