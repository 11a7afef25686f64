#pragma once
// The program's dialogs: application-modal message boxes without a parent,
// so a dialog can never outlive the window it was shown over.

#include "ui/dialogs.h"

namespace kelvarin {

class MessageBoxDialogs : public Dialogs {
public:
    void show_info(const QString& title, const QString& text) override;
    void show_error(const QString& title, const QString& text) override;
    bool ask_after_error(const QString& title, const QString& text, const QString& go_on,
                         const QString& go_back) override;
    bool ask(const QString& title, const QString& text, const QString& yes, const QString& no) override;
};

}  // namespace kelvarin
