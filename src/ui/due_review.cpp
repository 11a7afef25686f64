#include "ui/due_review.h"

#include "core/history/recent_mistakes.h"
#include "core/process/dialogs.h"
#include "core/store/data_manager.h"
#include "ui/open_list.h"
#include "ui/quiz_app.h"
#include "ui/review_app.h"

namespace kelvarin {

BaseQuizApp* open_due_review(LocalDay today) {
    WordList words = load_study_words();
    if (words.empty()) return nullptr;
    WordList due;
    try {
        // Waits for the scan that start-up began.
        due = results_log().due_words(words, today, REVIEW_LIMIT);
    } catch (const FileError&) {
        // A log that cannot be read has nothing due; the first mark says
        // what is wrong with it, as in the normal quiz.
    }
    if (due.empty()) {
        dialogs().show_info(NO_DUE_TITLE, NO_DUE_TEXT);
        return new QuizApp(new QuizWindow, std::move(words));
    }
    return new ReviewApp(new QuizWindow, std::move(due));
}

void launch_due_review() {
    if (open_due_review()) run_quiz_windows();
}

}  // namespace kelvarin
