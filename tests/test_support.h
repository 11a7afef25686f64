#pragma once
// Shared helpers of the tests: the data files' paths, a temporary working
// directory per test, a dialog recorder that never blocks, file helpers and a
// standard-error capture.

#include "core/data_manager.h"
#include "core/dialogs.h"
#include "core/rollback_record.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QString>
#include <QTemporaryDir>

#include <QFileInfo>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>

namespace kelvarin::testing {

// The learner's data files, relative to the working directory (a test's own
// temporary one), and the rollback record of an append to the results log.
inline const QString kResultsFile = QString::fromStdString(RESULTS_FILE);
inline const QString kProgressFile = QString::fromStdString(PROGRESS_FILE);
inline const QString kResultsRollbackFile = QString::fromStdString(rollback_path(RESULTS_FILE));

struct RecordedDialog {
    QString kind;  // "info", "error" or "question"
    QString title;
    QString text;
};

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

    QList<RecordedDialog> shown;
    std::function<void(const RecordedDialog&)> while_open;
    bool go_on = false;  // the answer to every question

private:
    void add(RecordedDialog d) {
        shown.append(d);
        if (while_open) while_open(d);
    }
};

// Installs a DialogRecorder for the lifetime of the object.
class ScopedDialogs {
public:
    ScopedDialogs() {
        auto recorder = std::make_unique<DialogRecorder>();
        recorder_ = recorder.get();
        previous_ = install_dialogs(std::move(recorder));
    }
    ~ScopedDialogs() { install_dialogs(std::move(previous_)); }
    DialogRecorder& operator*() { return *recorder_; }
    DialogRecorder* operator->() { return recorder_; }

private:
    DialogRecorder* recorder_;
    std::unique_ptr<Dialogs> previous_;
};

// Makes a fresh temporary directory the working directory, and goes back after.
class ScopedWorkDir {
public:
    ScopedWorkDir() : previous_(QDir::currentPath()) { QDir::setCurrent(dir_.path()); }
    ~ScopedWorkDir() { QDir::setCurrent(previous_); }
    QString path() const { return dir_.path(); }
    QString file(const QString& relative) const { return dir_.filePath(relative); }

private:
    QTemporaryDir dir_;
    QString previous_;
};

inline QByteArray read_bytes(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

inline void write_bytes(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) qFatal("cannot write %s", qPrintable(path));
    f.write(bytes);
}

// Captures what is written to file descriptor 2 while it lives.
class StderrCapture {
public:
    StderrCapture() {
        std::fflush(stderr);
        saved_ = ::dup(2);
        file_ = std::tmpfile();
        ::dup2(::fileno(file_), 2);
    }
    ~StderrCapture() {
        restore();
        std::fclose(file_);
    }
    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;
    QByteArray text() {
        restore();
        std::rewind(file_);
        QByteArray out;
        char buf[4096];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, file_)) > 0) out.append(buf, static_cast<qsizetype>(n));
        return out;
    }

private:
    void restore() {
        if (saved_ < 0) return;
        std::fflush(stderr);
        ::dup2(saved_, 2);
        ::close(saved_);
        saved_ = -1;
    }
    int saved_ = -1;
    std::FILE* file_ = nullptr;
};

}  // namespace kelvarin::testing
