#pragma once
// X11 colour names as the windows use them ("light blue", "gray15",
// "mistyrose"), resolved through the program's own copy of the X11 table:
// Qt knows only the SVG names, and X11's "gray"/"green" differ from those.

#include <QColor>
#include <QString>

#include <optional>

namespace kelvarin {

// What an unknown name paints: magenta, which no window uses, so a misspelt
// name shows up at once instead of as black.
inline constexpr QRgb UNKNOWN_COLOR_RGB = 0xff00ff;

// The colour of an X11 name; case and spaces are ignored ("Light Blue",
// "lightblue"). An unknown name (the empty one too) gives UNKNOWN_COLOR_RGB
// and a warning on the process log, once per name as folded.
QColor x11_color(const QString& name);

// The colour of an X11 name, folded as above, or nothing for an unknown name;
// never warns.
std::optional<QColor> find_x11_color(const QString& name);

}  // namespace kelvarin
