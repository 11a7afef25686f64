#pragma once
// X11 colour names as the windows are specified ("light blue", "gray15",
// "mistyrose"), resolved through the program's own copy of the X11 table:
// Qt knows only the SVG names, and X11's "gray"/"green" differ from those.

#include <QColor>
#include <QString>

namespace kelvarin {

// The colour of an X11 name; case and spaces are ignored ("Light Blue",
// "lightblue"). An invalid QColor for an unknown name.
QColor x11_color(const QString& name);

}  // namespace kelvarin
