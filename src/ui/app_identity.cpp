#include "ui/app_identity.h"

#include <QApplication>
#include <QIcon>

namespace kelvarin {

void apply_app_identity() {
    QApplication::setApplicationName(QStringLiteral("kelvarin"));  // the window class of the desktop entry
    QGuiApplication::setDesktopFileName(QStringLiteral("io.github.kelvarin.Kelvarin"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/kelvarin/io.github.kelvarin.Kelvarin.svg")));
}

}  // namespace kelvarin
