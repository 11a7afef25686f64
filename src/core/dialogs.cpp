/*
 * Keeps one process-wide Dialogs object, created on first use, which dialogs() lends by reference;
 * a reference kept across install_dialogs() still means the earlier object.
 */
#include "core/dialogs.h"

#include <QDebug>

namespace kelvarin {
namespace {

class LogDialogs : public Dialogs {
public:
    void show_info(const QString& title, const QString& text) override { qInfo().noquote() << title << text; }
    void show_error(const QString& title, const QString& text) override {
        qCritical().noquote() << title << text;
    }
};

std::unique_ptr<Dialogs>& current() {
    static std::unique_ptr<Dialogs> installed = std::make_unique<LogDialogs>();
    return installed;
}

}  // namespace

Dialogs& dialogs() { return *current(); }

std::unique_ptr<Dialogs> install_dialogs(std::unique_ptr<Dialogs> next) {
    auto previous = std::move(current());
    // Null brings back a LogDialogs, so dialogs() has something to dereference.
    current() = next ? std::move(next) : std::make_unique<LogDialogs>();
    return previous;
}

}  // namespace kelvarin
