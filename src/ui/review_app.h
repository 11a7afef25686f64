#pragma once
// The review quiz: drills up to twenty recently missed words, pass after
// pass, until each has been answered right once, then hands back to a fresh
// normal quiz. Also the two switches between the normal quiz and the review.

#include "ui/base_quiz_app.h"

namespace kelvarin {

class ReviewApp : public BaseQuizApp {
    Q_OBJECT
public:
    // `words` must not be empty; the window takes them over.
    ReviewApp(QuizWindow* root, WordList words);

    void next_question() override;
    void record(bool correct) override;
    void exit_quiz() override;
    void toggle_theme() { theme().toggle(); }

    long long correct_count() const { return correct_count_; }
    bool dark_mode() const { return theme().dark_mode(); }

private:
    // Closes this window for good and opens a fresh normal quiz.
    void return_to_normal_quiz();

    long long correct_count_ = 0;
};

inline const QString REVIEW_TITLE = QStringLiteral("Kelvarin（復習モード）");

// From the normal quiz in `current_root`: picks up to 20 recent mistakes and,
// if there are any, replaces the window by a review window (dark when
// `dark_mode`). Without mistakes it only says so; the window stays as it was.
void launch_review_mode(QuizWindow* current_root, bool dark_mode = false);

// Opens a fresh normal quiz (dark when `dark_mode`) that resumes at the saved
// position, or no window when the word list cannot be loaded.
void launch_normal_mode(bool dark_mode = false);

}  // namespace kelvarin
