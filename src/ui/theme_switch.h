#pragma once
// The light/dark theme of a quiz window. Both windows share this; they differ
// only in the light background they return to ("honeydew" or "mistyrose").

#include "ui/styled_widgets.h"

#include <QList>

namespace kelvarin {

inline const QString DARK_MODE_TEXT = QStringLiteral("🌙 ダークモード");
// The sun carries the emoji variation selector U+FE0F.
inline const QString LIGHT_MODE_TEXT = QStringLiteral("\u2600\uFE0F ライトモード");

// What the theme recolours; nothing else in the window changes with it.
struct ThemedWidgets {
    QWidget* window = nullptr;
    QString light_background;          // the window's own background
    QList<ColoredLabel*> text_labels;  // header, sub line, question, answer
    ColoredButton* toggle_button = nullptr;
    ColoredButton* play_audio_button = nullptr;
};

class ThemeSwitch {
public:
    // The widgets start light; the toggle button gets its text here.
    explicit ThemeSwitch(ThemedWidgets widgets);

    // Switches to the other theme.
    void toggle();
    bool dark_mode() const { return dark_mode_; }

private:
    ThemedWidgets widgets_;
    bool dark_mode_ = false;
};

}  // namespace kelvarin
