/*
 * Keeps the dialogs in use for the whole process, starting with ones that only write to the log.
 */
#include "ui/dialogs.h"

#include "core/process/replaceable.h"

#include <QDebug>

namespace kelvarin {
namespace {

// The inherited questions never wait: ask_after_error() logs and goes on, ask() logs and answers
// no.
class LogDialogs : public Dialogs {
public:
    void show_info(const QString& title, const QString& text) override { qInfo().noquote() << title << text; }
    void show_error(const QString& title, const QString& text) override {
        qCritical().noquote() << title << text;
    }
};

// A function-local static, built on first use whatever the start-up order.
Replaceable<Dialogs>& slot() {
    static Replaceable<Dialogs> dialogs([]() -> std::unique_ptr<Dialogs> { return std::make_unique<LogDialogs>(); });
    return dialogs;
}

}  // namespace

Dialogs& dialogs() { return slot().get(); }

std::unique_ptr<Dialogs> install_dialogs(std::unique_ptr<Dialogs> next) { return slot().install(std::move(next)); }

}  // namespace kelvarin
