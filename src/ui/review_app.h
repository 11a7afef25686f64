#pragma once
// The review quiz: presents a review round (core/rounds/review_round.h) over
// up to twenty recently missed words, pass after pass, until each has been
// answered right once, then hands back to a fresh normal quiz. Also the two
// switches between the normal quiz and the review, which the navigator
// carries out.

#include "core/rounds/review_round.h"
#include "ui/base_quiz_app.h"
#include "ui/review_kind.h"

namespace kelvarin {

class ReviewApp : public BaseQuizApp {
    Q_OBJECT
public:
    // `words` must not be empty; the window takes them over.
    ReviewApp(QuizWindow* root, WordList words);
    // The same over a round not yet started (today's review builds its own).
    ReviewApp(QuizWindow* root, ReviewRound round, ReviewKind kind = ReviewKind::Mistakes);
    ReviewKind kind() const { return kind_; }

    void next_question() override;
    void record(bool correct) override;
    void exit_quiz() override;

    const WordList& words() const override { return round_.words(); }
    std::size_t word_index() const override { return round_.on_show_index(); }
    long long correct_count() const { return round_.cleared(); }

private:
    // Today's review at its end: the next round, or the normal quiz.
    void finish_todays_review();

    ReviewRound round_;
    ReviewKind kind_;
};

inline const QString REVIEW_TITLE = QStringLiteral("Kelvarin（復習モード）");
inline const QString TODAYS_REVIEW_TITLE = QStringLiteral("Kelvarin（今日の復習）");

// From the normal quiz in `current_root`: picks up to 20 recent mistakes and,
// if there are any, replaces the window by a review window (dark when
// `dark_mode`). Without mistakes it only says so; the window stays as it was.
void launch_review_mode(QuizWindow* current_root, bool dark_mode = false);

// Opens a fresh normal quiz (dark when `dark_mode`) that resumes at the saved
// position, or no window when the word list cannot be loaded.
void launch_normal_mode(bool dark_mode = false);

}  // namespace kelvarin
