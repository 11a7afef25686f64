#pragma once
// Shared helpers of the tests, the core's as much as the windows': the data
// files' paths, a temporary working directory per test, file helpers, the
// results log read back plainly, and a standard-error capture. The dialog
// recorder, which needs the windows' side, is in dialog_recorder.h.

#include "core/history/daily_stats.h"
#include "core/history/recent_mistakes.h"
#include "core/json/json.h"
#include "core/store/data_manager.h"
#include "core/store/rollback_record.h"
#include "reference_readers.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <QFileInfo>

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace kelvarin::testing {

// The learner's data files, relative to the working directory (a test's own
// temporary one), and the rollback record of an append to the results log.
inline const QString kResultsFile = QString::fromStdString(RESULTS_FILE);
inline const QString kProgressFile = QString::fromStdString(PROGRESS_FILE);
inline const QString kResultsRollbackFile = QString::fromStdString(rollback_path(RESULTS_FILE));

// Puts a stand-in for one of the program's replaceable services (dialogs,
// speech engine, audio player) in place for the lifetime of the object, and
// the previous one back after.
template <class Service, class StandIn>
class ScopedService {
public:
    using Installer = std::unique_ptr<Service> (*)(std::unique_ptr<Service>);
    explicit ScopedService(Installer install, std::unique_ptr<StandIn> stand_in = std::make_unique<StandIn>())
        : install_(install), stand_in_(stand_in.get()), previous_(install(std::move(stand_in))) {}
    ~ScopedService() { install_(std::move(previous_)); }
    ScopedService(const ScopedService&) = delete;
    ScopedService& operator=(const ScopedService&) = delete;
    StandIn* get() const { return stand_in_; }
    StandIn& operator*() const { return *stand_in_; }
    StandIn* operator->() const { return stand_in_; }

private:
    Installer install_;
    StandIn* stand_in_;
    std::unique_ptr<Service> previous_;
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

// The temporary files a write of a data file left in `data_folder` (the
// working directory's data folder unless told).
inline QStringList leftover_temp_files(const QString& data_folder = QString::fromStdString(DATA_FOLDER)) {
    return QDir(data_folder).entryList({QStringLiteral("*.tmp-*")}, QDir::Files | QDir::Hidden);
}

// The number of entries in the working directory's results log; 0 without one.
inline std::size_t log_size() {
    return QFileInfo::exists(kResultsFile) ? json::parse(read_bytes(kResultsFile).toStdString()).items().size() : 0;
}

// Days of the tally as "date total correct" lines, for comparing.
inline QStringList day_lines(const std::vector<DayStats>& days) {
    QStringList out;
    for (const DayStats& d : days)
        out << QStringLiteral("%1 %2 %3").arg(QString::fromStdString(d.date)).arg(d.total).arg(d.correct);
    return out;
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
