#include "ui/message_box_dialogs.h"

#include <QMessageBox>

namespace kelvarin {
namespace {

void show(QMessageBox::Icon icon, const QString& title, const QString& text) {
    QMessageBox box(icon, title, text, QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

}  // namespace

void MessageBoxDialogs::show_info(const QString& title, const QString& text) {
    show(QMessageBox::Information, title, text);
}

void MessageBoxDialogs::show_error(const QString& title, const QString& text) {
    show(QMessageBox::Critical, title, text);
}

}  // namespace kelvarin
