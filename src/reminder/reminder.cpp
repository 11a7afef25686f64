// kelvarin-reminder: started at login by the autostart entry the 「記憶」 page
// installs, in the folder that holds the learner's data. When words of the
// bundled list are due today it shows one desktop notification through the
// freedesktop notification service; its action starts `kelvarin --due`
// there. It never opens a window, and shows nothing when nothing is due or
// Kelvarin already runs on that data.

#include "core/files/file_io.h"
#include "core/memory/memory_summary.h"
#include "core/process/process_log.h"
#include "core/store/data_manager.h"
#include "core/store/folder_lock.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>

#include <cstdio>
#include <optional>

namespace kelvarin {

inline const QString kService = QStringLiteral("org.freedesktop.Notifications");
inline const QString kPath = QStringLiteral("/org/freedesktop/Notifications");

// The program: beside this one, or in the bin/ folder two levels up (from
// the modules' folder in the build, from libexec/kelvarin as installed).
QString kelvarin_program() {
    const QDir here(QCoreApplication::applicationDirPath());
    const QString beside = here.filePath(QStringLiteral("kelvarin"));
    return QFileInfo::exists(beside) ? beside : here.filePath(QStringLiteral("../../bin/kelvarin"));
}

// Waits for the learner's answer to the one notification.
class Reminder : public QObject {
    Q_OBJECT
public:
    explicit Reminder(uint id) : id_(id) {}

public slots:
    void action_invoked(uint id, const QString& action) {
        if (id != id_ || action != QStringLiteral("default")) return;
        qint64 pid = 0;
        QProcess kelvarin;
        kelvarin.setProgram(kelvarin_program());
        kelvarin.setArguments({QStringLiteral("--due")});
        kelvarin.setWorkingDirectory(QDir::currentPath());
        // It outlives this program: nothing of ours (a pipe that closes with
        // us) may be its output.
        kelvarin.setStandardInputFile(QProcess::nullDevice());
        kelvarin.setStandardOutputFile(QProcess::nullDevice());
        kelvarin.setStandardErrorFile(QProcess::nullDevice());
        const QString program = kelvarin.program();
        if (kelvarin.startDetached(&pid))
            std::printf("started kelvarin --due: %lld\n", static_cast<long long>(pid));
        else
            qWarning().noquote() << program + QStringLiteral(" を起動できませんでした。");
        std::fflush(stdout);
        QCoreApplication::quit();
    }
    void closed(uint id, uint) {
        if (id == id_) QCoreApplication::quit();
    }

private:
    uint id_;
};

namespace {

// The words due today in the data of the working folder; none when there
// is nothing to tell (no data, or Kelvarin runs on it).
std::optional<std::size_t> due_today() {
    if (!is_directory(DATA_FOLDER) || !path_exists(RESULTS_FILE)) return std::nullopt;
    // Reading can put back an append a crash cut short: only with the lock.
    const FolderLock lock(DATA_FOLDER, FolderLock::Wait::No);
    if (!lock.held()) return std::nullopt;  // the learner is studying already
    const WordList words = load_words();
    return summarize_memory(memory_states(), words, today_local_day()).due_today;
}

}  // namespace

int run_reminder() {
    std::optional<std::size_t> due;
    try {
        due = due_today();
    } catch (const std::exception& e) {
        qWarning().noquote() << QString::fromUtf8(e.what());
        return 1;
    }
    if (!due || *due == 0) return 0;
    QDBusInterface notifications(kService, kPath, kService, QDBusConnection::sessionBus());
    if (!notifications.isValid()) {
        qWarning().noquote() << QStringLiteral("通知サービスに接続できないため、お知らせを表示できません。");
        return 1;
    }
    const QDBusReply<uint> id = notifications.call(
        QStringLiteral("Notify"), QStringLiteral("Kelvarin"), 0u, QStringLiteral("io.github.kelvarin.Kelvarin"),
        QStringLiteral("今日の復習: %1 語").arg(*due),
        QStringLiteral("忘れかけた単語を、忘れる前にもう一度。クリックで今日の復習を始めます。"),
        QStringList{QStringLiteral("default"), QStringLiteral("今日の復習を始める")},
        QVariantMap{{QStringLiteral("desktop-entry"), QStringLiteral("io.github.kelvarin.Kelvarin")}}, -1);
    if (!id.isValid()) {
        qWarning().noquote() << QStringLiteral("お知らせを表示できませんでした: ") + id.error().message();
        return 1;
    }
    std::printf("notified: %u\n", id.value());
    std::fflush(stdout);
    Reminder reminder(id.value());
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.connect(kService, kPath, kService, QStringLiteral("ActionInvoked"), &reminder,
                SLOT(action_invoked(uint, QString)));
    bus.connect(kService, kPath, kService, QStringLiteral("NotificationClosed"), &reminder, SLOT(closed(uint, uint)));
    // A notification left alone all day: the reminder goes, it stays.
    QTimer::singleShot(12 * 3600 * 1000, &reminder, [] { QCoreApplication::quit(); });
    return QCoreApplication::exec();
}

}  // namespace kelvarin

int main(int argc, char** argv) {
    kelvarin::install_process_log();
    QCoreApplication app(argc, argv);
    return kelvarin::run_reminder();
}

#include "reminder.moc"
