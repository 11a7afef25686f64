#include "ui/theme_switch.h"

#include "ui/base_quiz_app.h"

namespace kelvarin {

ThemeSwitch::ThemeSwitch(BaseQuizApp& frame, ColoredButton& toggle_button, ColoredButton& play_audio_button)
    : frame_(frame), toggle_button_(toggle_button), play_audio_button_(play_audio_button) {}

void ThemeSwitch::toggle() {
    const bool going_dark = !dark_mode_;
    const QString background = going_dark ? QStringLiteral("gray15") : frame_.bg_color();
    const QString text = going_dark ? QStringLiteral("white") : QStringLiteral("black");

    set_window_background(frame_.root, background);
    for (ColoredLabel* label : {frame_.header_label, frame_.sub_label, frame_.question_label, frame_.answer_label}) {
        label->set_background(background);
        label->set_foreground(text);
    }
    toggle_button_.setText(going_dark ? LIGHT_MODE_TEXT : DARK_MODE_TEXT);
    toggle_button_.set_background(going_dark ? QStringLiteral("dim gray") : QStringLiteral("light gray"));
    toggle_button_.set_foreground(text);
    play_audio_button_.set_background(going_dark ? QStringLiteral("gray30") : QStringLiteral("light cyan"));
    play_audio_button_.set_foreground(text);
    dark_mode_ = going_dark;
}

}  // namespace kelvarin
