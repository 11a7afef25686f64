#include "ui/quiz_keys.h"

#include <QApplication>
#include <QShortcut>

namespace kelvarin {

QuizKeys::QuizKeys(QWidget* window, QuizButtons buttons) : QObject(window), window_(window), buttons_(buttons) {
    const auto bind = [this](std::initializer_list<int> keys, auto action) {
        for (int key : keys) {
            auto* shortcut = new QShortcut(QKeySequence(key), window_);
            shortcut->setAutoRepeat(false);
            connect(shortcut, &QShortcut::activated, this, action);
        }
    };
    bind({Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter}, [this] { advance(); });
    bind({Qt::Key_O, Qt::Key_Left}, [this] { press(buttons_.correct); });
    bind({Qt::Key_X, Qt::Key_Right}, [this] { press(buttons_.incorrect); });
    bind({Qt::Key_S}, [this] { press(buttons_.play_audio); });

    buttons_.show_answer->setToolTip(QStringLiteral("キー: Space / Enter"));
    buttons_.next->setToolTip(QStringLiteral("キー: Space / Enter"));
    buttons_.correct->setToolTip(QStringLiteral("キー: O / ←"));
    buttons_.incorrect->setToolTip(QStringLiteral("キー: X / →"));
    if (buttons_.play_audio) buttons_.play_audio->setToolTip(QStringLiteral("キー: S"));
}

void QuizKeys::press(QPushButton* button) {
    if (button && button->isEnabled() && button->isVisible()) button->click();
}

void QuizKeys::advance() {
    // On one of the window's other buttons, Space and Enter press that button.
    if (auto* focused = qobject_cast<QPushButton*>(QApplication::focusWidget());
        focused && focused->window() == window_ && focused != buttons_.show_answer && focused != buttons_.next &&
        focused != buttons_.correct && focused != buttons_.incorrect && focused != buttons_.play_audio) {
        press(focused);
        return;
    }
    if (buttons_.show_answer->isEnabled())
        press(buttons_.show_answer);
    else
        press(buttons_.next);
}

}  // namespace kelvarin
