/*
 * Finds a module's library in one folder, loads it on the first resolve and looks up functions in
 * it.
 */
#include "core/process/modules.h"

#include <QCoreApplication>
#include <QDir>

namespace kelvarin {
namespace {

QString& overridden_dir() {
    static QString dir;
    return dir;
}

}  // namespace

QString module_dir() {
    // An empty override means none is set, so set_module_dir with an empty string restores the
    // default folder.
    if (!overridden_dir().isEmpty()) return overridden_dir();
    return QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("../lib/kelvarin"));
}

void set_module_dir(const QString& dir) { overridden_dir() = dir; }

Module::Module(QString name) : name_(std::move(name)) {}

QFunctionPointer Module::resolve(const char* symbol) {
    if (!library_.isLoaded()) {
        // Only ever the program's own folder: never a search path.
        library_.setFileName(QDir(module_dir()).absoluteFilePath(QStringLiteral("lib%1.so").arg(name_)));
        // A failed load leaves the library unloaded, so the next resolve works out the path afresh
        // and tries again.
        if (!library_.load())
            throw ModuleError(QStringLiteral("%1 を読み込めませんでした（%2）")
                                  .arg(library_.fileName(), library_.errorString())
                                  .toStdString());
    }
    if (QFunctionPointer f = library_.resolve(symbol)) return f;
    throw ModuleError(QStringLiteral("%1 に %2 がありません").arg(library_.fileName(), QString::fromLatin1(symbol)).toStdString());
}

}  // namespace kelvarin
