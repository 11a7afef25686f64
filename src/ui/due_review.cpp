#include "ui/due_review.h"

#include "core/history/recent_mistakes.h"
#include "core/memory/due_words.h"
#include "ui/dialogs.h"
#include "core/store/data_manager.h"
#include "ui/open_list.h"
#include "ui/quiz_app.h"
#include "ui/quiz_window.h"
#include "ui/review_app.h"

#include <QApplication>

namespace kelvarin {

namespace {

// The words of `words` due on `today`, as many as a round holds.
WordList due_words_of(const WordList& words, LocalDay today) {
    try {
        // Waits for the scan that start-up began.
        return due_records(memory_states(), words, today, REVIEW_LIMIT);
    } catch (const FileError&) {
        // A log that cannot be read has nothing due; the first mark says
        // what is wrong with it, as in the normal quiz.
        return {};
    }
}

// The normal quiz on show, or nullptr.
QuizApp* normal_quiz_on_show() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* window = qobject_cast<QuizWindow*>(widget);
        if (!window || !window->isVisible() || window->is_destroyed()) continue;
        if (auto* quiz = window->findChild<QuizApp*>(QString(), Qt::FindDirectChildrenOnly)) return quiz;
    }
    return nullptr;
}

}  // namespace

BaseQuizApp* open_due_review(LocalDay today) {
    std::optional<WordList> words = load_study_words();
    if (!words || words->empty()) return nullptr;
    WordList due = due_words_of(*words, today);
    if (due.empty()) {
        dialogs().show_info(NO_DUE_TITLE, NO_DUE_TEXT);
        return new QuizApp(new QuizWindow, std::move(*words));
    }
    return new ReviewApp(new QuizWindow, std::move(due));
}

bool switch_to_due_review(LocalDay today) {
    // A dialog waits for an answer: the learner finishes that first.
    if (QApplication::activeModalWidget()) return false;
    QuizApp* quiz = normal_quiz_on_show();
    if (!quiz) return false;
    // The list as open_due_review() loads it; one that can no longer be
    // read has been reported by the loading, and the quiz stays.
    const std::optional<WordList> words = load_study_words();
    if (!words || words->empty()) return false;
    WordList due = due_words_of(*words, today);
    if (due.empty()) {
        dialogs().show_info(NO_DUE_TITLE, NO_DUE_TEXT);
        return false;
    }
    // As the review button does: the normal quiz gives way (its position
    // is saved at every mark).
    const bool dark = quiz->dark_mode();
    quiz->root()->destroy();
    auto* review = new ReviewApp(new QuizWindow, std::move(due));
    if (dark) review->toggle_theme();
    return true;
}

void launch_due_review() {
    if (open_due_review()) run_quiz_windows();
}

}  // namespace kelvarin
