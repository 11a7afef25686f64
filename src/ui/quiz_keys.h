#pragma once
// Keyboard study in a quiz window: keys that press the buttons, acting only
// while the button is enabled and exactly as a click would. Held keys repeat
// nothing, so one press can never mark two words.
//
//   Space, Enter   reveal the answer; once answered, the next word
//   O, ←           正解 (right)
//   X, →           不正解 (wrong)
//   S              speak the card
//
// Space and Enter keep their usual meaning on the window's other buttons
// ("終了", the theme button, …) when one of those has the focus.

#include <QObject>
#include <QPushButton>

namespace kelvarin {

struct QuizButtons {
    QPushButton* show_answer = nullptr;
    QPushButton* correct = nullptr;
    QPushButton* incorrect = nullptr;
    QPushButton* next = nullptr;
    QPushButton* play_audio = nullptr;
};

class QuizKeys : public QObject {
    Q_OBJECT
public:
    // Binds the keys in `window` (which owns this object) and puts each
    // button's keys in its tooltip.
    QuizKeys(QWidget* window, QuizButtons buttons);

private:
    void advance();  // Space / Enter
    static void press(QPushButton* button);

    QWidget* window_;
    QuizButtons buttons_;
};

}  // namespace kelvarin
