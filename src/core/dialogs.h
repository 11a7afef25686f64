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
};

// The dialogs in use. Before any are installed, messages go to the process log.
Dialogs& dialogs();

// Installs `next` and returns the previous dialogs.
std::unique_ptr<Dialogs> install_dialogs(std::unique_ptr<Dialogs> next);

}  // namespace kelvarin
