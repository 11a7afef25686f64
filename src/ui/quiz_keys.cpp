#include "ui/quiz_keys.h"

#include <QApplication>
#include <QHash>
#include <QKeyEvent>
#include <QPointer>

namespace kelvarin {
namespace {

bool is_study_key(int key) {
    switch (key) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_O:
    case Qt::Key_Left:
    case Qt::Key_X:
    case Qt::Key_Right:
    case Qt::Key_S:
    case Qt::Key_D:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return true;
    default:
        return false;
    }
}

// Lets one press of each study key through per physical press, for the whole
// program. It watches the events the window system delivers to the program's
// windows (each passes a window once), so a repeat is stopped before any
// widget, dialog or newly opened window sees it.
class HeldKeys : public QObject {
public:
    explicit HeldKeys(QObject* parent) : QObject(parent) {
        // A key released while another program has the keyboard never
        // reports its release here: forget what was held.
        connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state != Qt::ApplicationActive) held_.clear();
        });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type != QEvent::KeyPress && type != QEvent::KeyRelease) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if (!is_study_key(key->key())) return false;
        if (!watched->isWindowType()) return act(watched, type, *key);

        const qint64 id = physical_key(*key);
        if (type == QEvent::KeyRelease) {
            if (!key->isAutoRepeat()) {
                held_.remove(id);
                released_at_.insert(id, key->timestamp());
            }
            return false;
        }
        const bool split_repeat = key->timestamp() != 0 && released_at_.value(id, 0) == key->timestamp();
        // Held where it was pressed. A key whose press closed the window that
        // had the keyboard may come up before the next window has it: that
        // release reaches no window of ours. A press in another window is
        // then a new one, unless the window system marks it as a repeat (as
        // X11 does a held key's, in pairs of a release and a press).
        const auto held = held_.constFind(id);
        const bool still_held = held != held_.cend() && !held->isNull() && held->data() == watched;
        const bool repeat = key->isAutoRepeat() || split_repeat || still_held;
        held_.insert(id, watched);
        return repeat;  // a repeat goes no further
    }

private:
    // The fresh press, at the widget that has the focus: the quiz's keys act
    // in a quiz window; elsewhere the key keeps its usual meaning.
    static bool act(QObject* watched, QEvent::Type type, QKeyEvent& key) {
        if (type != QEvent::KeyPress || key.isAutoRepeat()) return false;
        if ((key.modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
        // Not only widgets get key events: a chart's graphics scene does too.
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget) return false;
        auto* keys = widget->window()->findChild<QuizKeys*>(QString(), Qt::FindDirectChildrenOnly);
        return keys && keys->act(key.key(), widget);
    }

    // The key on the keyboard, whatever the modifiers make of it (Tab and
    // Shift+Tab are one key); events without a scan code go by their key.
    static qint64 physical_key(const QKeyEvent& key) {
        return key.nativeScanCode() != 0 ? (qint64{1} << 32) | key.nativeScanCode() : key.key();
    }

    QHash<qint64, QPointer<QObject>> held_;  // each key held, and the window it was pressed in
    QHash<qint64, quint64> released_at_;
};

void watch_held_keys() {
    static HeldKeys* filter = nullptr;
    if (filter) return;
    filter = new HeldKeys(qApp);
    qApp->installEventFilter(filter);
    QObject::connect(filter, &QObject::destroyed, [] { filter = nullptr; });
}

}  // namespace

QuizKeys::QuizKeys(QWidget* window, QuizButtons buttons) : QObject(window), window_(window), buttons_(buttons) {
    watch_held_keys();
    buttons_.show_answer->setToolTip(QStringLiteral("キー: Space / Enter"));
    buttons_.next->setToolTip(QStringLiteral("キー: Space / Enter"));
    buttons_.correct->setToolTip(QStringLiteral("キー: O / ←"));
    buttons_.incorrect->setToolTip(QStringLiteral("キー: X / →"));
    if (buttons_.play_audio) buttons_.play_audio->setToolTip(QStringLiteral("キー: S"));
}

bool QuizKeys::act(int key, QWidget* focus) {
    switch (key) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        advance(focus);
        return true;
    case Qt::Key_O:
    case Qt::Key_Left:
        press(buttons_.correct);
        return true;
    case Qt::Key_X:
    case Qt::Key_Right:
        press(buttons_.incorrect);
        return true;
    case Qt::Key_S:
        press(buttons_.play_audio);
        return true;
    case Qt::Key_D:
        if (!todays_review_) return false;
        todays_review_();  // may replace this window: nothing of it after this
        return true;
    default:
        return false;  // Tab and Shift+Tab move the focus as usual
    }
}

void QuizKeys::press(QPushButton* button) {
    if (button && button->isEnabled() && button->isVisible()) button->click();
}

void QuizKeys::advance(QWidget* focus) {
    // On one of the window's other buttons, Space and Enter press that button.
    if (auto* focused = qobject_cast<QPushButton*>(focus);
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
