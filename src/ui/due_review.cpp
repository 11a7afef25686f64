#include "ui/due_review.h"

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

namespace kelvarin {

namespace {

// Today's round over `words`: none when nothing is due, or when the log
// cannot be read, which the learner is then told.
struct DueRound {
    std::optional<ReviewRound> round;
    bool log_failed = false;
};

DueRound round_of(const WordList& words, LocalDay today) {
    try {
        // Waits for the scan that start-up began.
        return {todays_round(memory_states(), words, today)};
    } catch (const FileError& e) {
        dialogs().show_error(QStringLiteral("エラー"), describe_failure(e, QStringLiteral("結果ファイル")) +
                                                         QStringLiteral("\n今日の復習を選べません。"));
        return {std::nullopt, true};
    }
}

}  // namespace

BaseQuizApp* open_due_review(LocalDay today) {
    std::optional<WordList> words = load_study_words();
    if (!words || words->empty()) return nullptr;
    DueRound due = round_of(*words, today);
    if (!due.round) {
        if (!due.log_failed) dialogs().show_info(NO_DUE_TITLE, NO_DUE_TEXT);
        return new QuizApp(new QuizWindow, std::move(*words));
    }
    return quiz_navigator().open_review(std::move(*due.round), false);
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
    DueRound due = round_of(*words, today);
    if (!due.round) {
        if (!due.log_failed) dialogs().show_info(NO_DUE_TITLE, NO_DUE_TEXT);
        return false;
    }
    // As the review button does: the normal quiz gives way (its position
    // is saved at every mark).
    quiz_navigator().switch_to_review(std::move(*due.round), quiz->dark_mode());
    return true;
}

void launch_due_review() {
    if (open_due_review()) quiz_navigator().run();
}

}  // namespace kelvarin
