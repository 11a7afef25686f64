#pragma once
// The one seam for modal information and error dialogs. The program installs
// real message boxes; tests install a recorder so nothing ever blocks.

#include <QString>

#include <memory>

namespace kelvarin {

class Dialogs {
public:
    virtual ~Dialogs() = default;
    // Both return once the learner has dismissed the dialog.
    virtual void show_info(const QString& title, const QString& text) = 0;
    virtual void show_error(const QString& title, const QString& text) = 0;
    // An error that leaves the learner a choice between going on (`go_on`,
    // e.g. "保存せずに終了") and going back (`go_back`, the default).
    // Whether the learner chose to go on. Without a way to ask, the error is
    // shown and the answer is to go on.
    virtual bool ask_after_error(const QString& title, const QString& text, const QString& go_on,
                                 const QString& go_back) {
        (void)go_on;
        (void)go_back;
        show_error(title, text);
        return true;
    }
    // A question that is no error: `yes` (the default) or `no`. Whether the
    // learner chose `yes`. Without a way to ask, the text is shown and the
    // answer is no.
    virtual bool ask(const QString& title, const QString& text, const QString& yes, const QString& no) {
        (void)yes;
        (void)no;
        show_info(title, text);
        return false;
    }
};

// The dialogs in use. Before any are installed, messages go to the process log.
Dialogs& dialogs();

// Installs `next` and returns the previous dialogs.
std::unique_ptr<Dialogs> install_dialogs(std::unique_ptr<Dialogs> next);

}  // namespace kelvarin
