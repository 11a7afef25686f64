#include "ui/quiz_window.h"

#include <QCloseEvent>

namespace kelvarin {

QuizWindow::QuizWindow() { setAttribute(Qt::WA_DeleteOnClose); }

void QuizWindow::destroy() {
    if (destroyed_) return;
    destroyed_ = true;
    close_handler_ = nullptr;
    // Deletion waits for the event loop, so the handler that called this can
    // finish; the window is hidden, and ignores its buttons, from now on.
    setEnabled(false);
    // Inside closeEvent a nested close() would be ignored: accepting the
    // event there closes the window instead.
    if (!handling_close_) close();
}

void QuizWindow::closeEvent(QCloseEvent* event) {
    if (close_handler_) {
        // Copied: the handler may destroy this window.
        auto handler = close_handler_;
        handling_close_ = true;
        handler();
        handling_close_ = false;
        if (!destroyed_) {
            event->ignore();
            return;
        }
    }
    event->accept();
}

}  // namespace kelvarin
