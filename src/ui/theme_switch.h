#pragma once
// The light/dark theme of a quiz window. Both windows share this; they differ
// only in the light background they return to ("honeydew" or "mistyrose").

#include "ui/styled_widgets.h"

namespace kelvarin {

class BaseQuizApp;

inline const QString DARK_MODE_TEXT = QStringLiteral("🌙 ダークモード");
// The sun carries the emoji variation selector U+FE0F.
inline const QString LIGHT_MODE_TEXT = QStringLiteral("\u2600\uFE0F ライトモード");

class ThemeSwitch {
public:
    ThemeSwitch(BaseQuizApp& frame, ColoredButton& toggle_button, ColoredButton& play_audio_button);

    // Switches to the other theme: the window, its four text labels, the theme
    // button and the audio button. Nothing else changes.
    void toggle();
    bool dark_mode() const { return dark_mode_; }

private:
    BaseQuizApp& frame_;
    ColoredButton& toggle_button_;
    ColoredButton& play_audio_button_;
    bool dark_mode_ = false;
};

}  // namespace kelvarin
