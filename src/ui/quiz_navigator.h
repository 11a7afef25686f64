#pragma once
// The one owner of the quiz window on show. Every quiz window reports here
// as it is built, so the navigator always knows the one on show; every
// switch between quiz windows (the normal quiz and the review either way,
// today's review at start, from a second start or from inside the program),
// the save on a stop signal and the end of the program go through it.
//
// A switch destroys the window on show and builds the next one in the same
// handler, the new window shown before control returns to the event loop (a
// switch deferred past it would find no window and end the program); the
// caller says which theme the new window takes, that of the one it leaves.

#include "core/lists/word_record.h"
#include "ui/review_kind.h"

#include <QPointer>

#include <functional>

class QWidget;

namespace kelvarin {

class BaseQuizApp;
class QuizApp;
class ReviewApp;
class ReviewRound;

class QuizNavigator {
public:
    // The quiz on show, or nullptr.
    BaseQuizApp* on_show() const;
    // The quiz on show when it is the normal quiz, else nullptr.
    QuizApp* normal_quiz_on_show() const;
    // The window on show, or nullptr: where the chart window goes beside.
    QWidget* window_on_show() const;

    // Called by every quiz window as it is built: it is the one on show now.
    void adopt(BaseQuizApp* quiz);

    // Loads the list and opens the normal quiz on it (dark when `dark`),
    // resuming at the saved position; nullptr when the list cannot be
    // loaded (the learner has been told) or is empty.
    QuizApp* open_normal_quiz(bool dark);
    // Opens the review window over `round` (not done), dark when `dark`.
    ReviewApp* open_review(ReviewRound round, bool dark, ReviewKind kind = ReviewKind::Mistakes);

    // Replaces the window on show (no farewell, no position saved: the
    // normal quiz saves at every mark) by the review over `round`.
    ReviewApp* switch_to_review(ReviewRound round, bool dark, ReviewKind kind = ReviewKind::Mistakes);
    // Replaces the window on show by a fresh normal quiz, which reloads the
    // list and the position as a start does. While a stop signal ends the
    // program, no new window; when the list can no longer be loaded, none
    // either, and the program ends.
    void switch_to_normal_quiz(bool dark);

    // The end of the program: the chart windows close with the quiz window.
    void end_program();
    // A stop signal ends the program: the normal quiz on show saves its
    // position as leaving does, without a dialog.
    void save_on_stop();
    // Another start asked for the window: brings it to the front.
    void raise_window();

    // Runs the event loop until the last window has closed or a stop signal
    // has ended the program, then saves on the stop.
    void run();

private:
    void close_on_show();

    QPointer<BaseQuizApp> on_show_;
};

// The program's navigator.
QuizNavigator& quiz_navigator();

}  // namespace kelvarin
