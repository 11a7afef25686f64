#pragma once
// Keyboard study in a quiz window: keys that press the buttons, acting only
// while the button is enabled and exactly as a click would.
//
//   Space, Enter   reveal the answer; once answered, the next word
//   O, ←           正解 (right)
//   X, →           不正解 (wrong)
//   S              speak the card
//   D              today's review (the normal quiz only: a way in without a
//                  button of its own)
//   Tab, Shift+Tab move between the buttons
//
// Space and Enter keep their usual meaning on the window's other buttons
// ("終了", the theme button, …) when one of those has the focus.
//
// Each of these keys acts once per physical press, anywhere in the program:
// auto-repeat never acts, and a key still held from one action does nothing
// more until it is released, not in the next state of the quiz, not in the
// window a switch opens and not in a dialog the action opened. Under X11 a
// repeat can reach the program as a release and a press that look real; both
// carry the same server time, which no real release and press can share, so
// such a press counts as a repeat too. A key released while no window of the
// program had the keyboard (its press closed the window, and the next one had
// not yet taken the keyboard) acts again at its next press in another window.

#include <QObject>
#include <QPushButton>

#include <functional>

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

    // Acts on a fresh press of `key` delivered to `focus` in this window;
    // whether the key belongs to the quiz (and is then used up).
    bool act(int key, QWidget* focus);
    // What D does in this window; nothing when not set.
    void set_todays_review(std::function<void()> open) { todays_review_ = std::move(open); }

private:
    void advance(QWidget* focus);  // Space / Enter
    static void press(QPushButton* button);

    QWidget* window_;
    QuizButtons buttons_;
    std::function<void()> todays_review_;
};

}  // namespace kelvarin
