/*
 * Recolours a quiz window by pushing colour names into its widgets, whose setters rebuild their
 * style sheets at once; the dark flag is flipped last.
 */
#include "ui/theme_switch.h"

namespace kelvarin {

ThemeSwitch::ThemeSwitch(ThemedWidgets widgets) : widgets_(std::move(widgets)) {
    widgets_.toggle_button->setText(DARK_MODE_TEXT);
}

void ThemeSwitch::toggle() {
    const bool going_dark = !dark_mode_;
    const QString background = going_dark ? QStringLiteral("gray15") : widgets_.light_background;
    // Returning to light names black outright, so a label created with an empty foreground doesn't
    // regain the toolkit's default.
    const QString text = going_dark ? QStringLiteral("white") : QStringLiteral("black");

    set_window_background(widgets_.window, background);
    for (ColoredLabel* label : widgets_.text_labels) {
        label->set_background(background);
        label->set_foreground(text);
    }
    // The button offers the opposite theme: entering dark shows LIGHT_MODE_TEXT.
    widgets_.toggle_button->setText(going_dark ? LIGHT_MODE_TEXT : DARK_MODE_TEXT);
    widgets_.toggle_button->set_background(going_dark ? QStringLiteral("dim gray") : QStringLiteral("light gray"));
    widgets_.toggle_button->set_foreground(text);
    widgets_.play_audio_button->set_background(going_dark ? QStringLiteral("gray30") : QStringLiteral("light cyan"));
    widgets_.play_audio_button->set_foreground(text);
    dark_mode_ = going_dark;
}

}  // namespace kelvarin
