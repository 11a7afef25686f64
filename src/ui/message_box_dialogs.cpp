#include "ui/message_box_dialogs.h"

#include <QMessageBox>
#include <QPushButton>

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

bool MessageBoxDialogs::ask_after_error(const QString& title, const QString& text, const QString& go_on,
                                        const QString& go_back) {
    QMessageBox box(QMessageBox::Critical, title, text);
    box.setTextFormat(Qt::PlainText);
    QPushButton* on = box.addButton(go_on, QMessageBox::DestructiveRole);
    QPushButton* back = box.addButton(go_back, QMessageBox::RejectRole);
    box.setDefaultButton(back);
    box.setEscapeButton(back);
    box.exec();
    return box.clickedButton() == on;
}

bool MessageBoxDialogs::ask(const QString& title, const QString& text, const QString& yes, const QString& no) {
    QMessageBox box(QMessageBox::Question, title, text);
    box.setTextFormat(Qt::PlainText);
    QPushButton* accept = box.addButton(yes, QMessageBox::AcceptRole);
    QPushButton* decline = box.addButton(no, QMessageBox::RejectRole);
    box.setDefaultButton(accept);
    box.setEscapeButton(decline);
    box.exec();
    return box.clickedButton() == accept;
}

}  // namespace kelvarin
