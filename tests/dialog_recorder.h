#pragma once
// A recorder in place of the program's dialogs, for the tests of the windows'
// side: it never blocks, and says which dialogs were shown.

#include "test_support.h"
#include "ui/dialogs.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace kelvarin::testing {

struct RecordedDialog {
    QString kind;  // "info", "error" or "question"
    QString title;
    QString text;
    bool operator==(const RecordedDialog&) const = default;
};

// How QCOMPARE prints a dialog.
inline char* toString(const RecordedDialog& d) {
    return qstrdup(QStringLiteral("%1 「%2」: %3").arg(d.kind, d.title, d.text).toUtf8().constData());
}

// Records dialogs instead of showing them; optionally runs a callback while
// "open", to look at the window under a dialog.
class DialogRecorder : public Dialogs {
public:
    void show_info(const QString& title, const QString& text) override { add({"info", title, text}); }
    void show_error(const QString& title, const QString& text) override { add({"error", title, text}); }
    bool ask_after_error(const QString& title, const QString& text, const QString&, const QString&) override {
        add({"question", title, text});
        return go_on;
    }
    bool ask(const QString& title, const QString& text, const QString&, const QString&) override {
        add({"question", title, text});
        return yes;
    }

    QList<RecordedDialog> shown;
    std::function<void(const RecordedDialog&)> while_open;
    bool go_on = false;  // the answer to every question after an error
    bool yes = false;    // and to every other question

private:
    void add(RecordedDialog d) {
        shown.append(d);
        if (while_open) while_open(d);
    }
};

// The one dialog that was shown; when there were none or several, a dialog
// of kind "N dialogs" listing their titles, so a QCOMPARE against the
// expected dialog says what happened.
inline RecordedDialog only_dialog(const DialogRecorder& recorder) {
    if (recorder.shown.size() == 1) return recorder.shown.front();
    QStringList titles;
    for (const RecordedDialog& d : recorder.shown) titles << d.title;
    return {QStringLiteral("%1 dialogs").arg(recorder.shown.size()), titles.join(QStringLiteral(", ")), {}};
}

// A DialogRecorder in place of the dialogs.
class ScopedDialogs : public ScopedService<Dialogs, DialogRecorder> {
public:
    ScopedDialogs() : ScopedService(install_dialogs) {}
};

}  // namespace kelvarin::testing
