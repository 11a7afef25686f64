/*
 * Finds the resource folder relative to the running binary, with symbolic links resolved through
 * /proc/self/exe, and falls back to the working directory when that folder does not exist.
 */
#include "core/lists/resources.h"

#include <QDir>
#include <QFileInfo>

namespace kelvarin {

QString packaged_resource_dir(const QString& executable_dir) {
    return QDir::cleanPath(executable_dir + QStringLiteral("/../") + QStringLiteral(KELVARIN_RESOURCE_SUBDIR));
}

QString resource_base_dir() {
    const QFileInfo exe(QStringLiteral("/proc/self/exe"));
    const QString packaged = packaged_resource_dir(QFileInfo(exe.canonicalFilePath()).absolutePath());
    if (QFileInfo(packaged).isDir()) return packaged;
    return QDir::currentPath();
}

}  // namespace kelvarin
