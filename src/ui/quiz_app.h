#pragma once
// The normal quiz: presents the normal round (core/rounds/normal_round.h)
// over the whole word list from the saved position, appends every mark to
// the results log, saves the position, and colours its progress bar by the
// share done. It is the program's first window and hub.

#include "core/rounds/normal_round.h"
#include "ui/base_quiz_app.h"

namespace kelvarin {

class QuizApp : public BaseQuizApp {
    Q_OBJECT
public:
    QuizApp(QuizWindow* root, WordList words);

    void next_question() override;
    void record(bool correct) override;
    void exit_quiz() override;

    const WordList& words() const override { return words_; }
    std::size_t word_index() const override { return round_.on_show(); }

    // When a stop signal ends the program: saves the position of the word on
    // show, as leaving does, without a dialog; a failure is only logged.
    void save_position_on_stop();

private:
    WordList words_;
    NormalRound round_;
};

// The sub line of the normal quiz window.
inline const QString QUIZ_CREDIT = QStringLiteral("毎日少しずつ、確かな語彙力を ― Kelvarin 開発チーム");

// Loads the word list and, unless it is empty, opens a normal quiz window
// (dark when `dark_mode`) that resumes at the saved position. Null when the
// list cannot be loaded (the learner has been told).
QuizApp* open_normal_quiz(bool dark_mode = false);

// Loads the word list and, unless it is empty, opens the normal quiz and runs
// the event loop until the program's last window has closed or a stop signal
// has ended it.
void launch_quiz();

}  // namespace kelvarin
