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

struct Choice {
    QString text;
    QMessageBox::ButtonRole role;
};

// A question with two buttons, the first one's choice or the other's
// (Escape); the first is the default when `first_default`. Whether the
// first was chosen.
bool choose(QMessageBox::Icon icon, const QString& title, const QString& text, const Choice& first,
            const QString& other, bool first_default) {
    QMessageBox box(icon, title, text);
    box.setTextFormat(Qt::PlainText);
    QPushButton* chosen = box.addButton(first.text, first.role);
    QPushButton* declined = box.addButton(other, QMessageBox::RejectRole);
    box.setDefaultButton(first_default ? chosen : declined);
    box.setEscapeButton(declined);
    box.exec();
    return box.clickedButton() == chosen;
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
    // Going on is the risky choice: going back is the default.
    return choose(QMessageBox::Critical, title, text, {go_on, QMessageBox::DestructiveRole}, go_back, false);
}

bool MessageBoxDialogs::ask(const QString& title, const QString& text, const QString& yes, const QString& no) {
    return choose(QMessageBox::Question, title, text, {yes, QMessageBox::AcceptRole}, no, true);
}

}  // namespace kelvarin
