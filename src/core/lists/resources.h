#pragma once
// Where the bundled word list lies. Installed, the program runs from
// <prefix>/bin with its resources in <prefix>/share/kelvarin; the build tree
// mirrors that. Anywhere else the working directory is the resource folder.

#include <QString>

namespace kelvarin {

// The absolute resource base directory.
QString resource_base_dir();

// The resource directory of the install layout beside `executable_dir`.
QString packaged_resource_dir(const QString& executable_dir);

}  // namespace kelvarin
