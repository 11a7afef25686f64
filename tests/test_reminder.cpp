// The reminder of today's review at login: the autostart entry the 「記憶」
// page installs (valid for the desktop, in any folder), and the reminder
// itself against a real notification daemon (dunst) on a private session
// bus under an Xvfb of its own: one notification when words are due, whose
// action starts today's review; none when nothing is due.

#include "core/process/reminder_entry.h"
#include "real_program.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <csignal>

using namespace kelvarin;
using namespace kelvarin::testing;

// Checks the reminder from outside, through what other programs and the file system see of it. The
// entry's text goes to a file that a separate validator reads, and installing and removing run
// against a throwaway configuration folder. The full run starts its processes in order: the bus,
// then dunst, then the reminder. They share one environment, so they meet on the same bus and
// display. What was shown comes back through a file written by a dunst script, and the process
// started by the click through the reminder's standard output.
class TestReminder : public QObject {
    Q_OBJECT
private slots:
    void entryIsValid_data();
    void entryIsValid();
    void installedAndRemoved();
    void notifiesWhenWordsAreDue_data();
    void notifiesWhenWordsAreDue();
};

namespace {

// Empty when the program is not on the PATH; the tests take that as the cue to skip.
QString tool(const char* name) { return QStandardPaths::findExecutable(QString::fromLatin1(name)); }

// What desktop-file-validate says of `file`: empty when it is valid.
QString validation_of(const QString& file) {
    QProcess validate;
    validate.setProcessChannelMode(QProcess::MergedChannels);
    validate.start(tool("desktop-file-validate"), {file});
    if (!validate.waitForFinished(30'000)) return QStringLiteral("did not finish");
    const QString said = QString::fromUtf8(validate.readAll()).trimmed();
    // Any output counts as a complaint, even with status 0. A failure that prints nothing still
    // gives text, such as " (status 1)", so it cannot pass for a valid file.
    return validate.exitCode() == 0 ? said : said + QStringLiteral(" (status %1)").arg(validate.exitCode());
}

// Sets an environment variable for as long as it lives.
class ScopedEnv {
public:
    // had_ is kept beside old_ because qgetenv gives an empty array both for an unset variable and
    // for one set to nothing. Both are read before the body overwrites the variable.
    ScopedEnv(const char* name, const QByteArray& value) : name_(name), old_(qgetenv(name)), had_(qEnvironmentVariableIsSet(name)) {
        qputenv(name, value);
    }
    ~ScopedEnv() {
        if (had_) qputenv(name_, old_);
        else qunsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; a string literal does.
    const char* name_;
    QByteArray old_;
    bool had_;
};

}  // namespace

void TestReminder::entryIsValid_data() {
    QTest::addColumn<QString>("folder");
    QTest::newRow("a plain folder") << "/home/learner";
    QTest::newRow("spaces and Japanese") << "/home/learner/英単語 テスト";
    // Without the C++ escapes the folder is /tmp/a"b$c`d\e f: characters with a meaning inside a
    // quoted desktop entry value, and a space.
    QTest::newRow("quotes, $, ` and a backslash") << "/tmp/a\"b$c`d\\e f";
}

void TestReminder::entryIsValid() {
    QFETCH(QString, folder);
    if (tool("desktop-file-validate").isEmpty()) QSKIP("desktop-file-validate is not installed");
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("reminder.desktop"));
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(QByteArray::fromStdString(reminder_entry_text((folder + "/bin/kelvarin-reminder").toStdString(), folder.toStdString())));
    // Closing flushes the text to disk, which the validator, a process of its own, needs before it
    // reads the file.
    out.close();
    QCOMPARE(validation_of(file), QString());
}

void TestReminder::installedAndRemoved() {
    QTemporaryDir config;
    QVERIFY(QDir(config.path()).mkdir(QStringLiteral("fresh")));  // the home folder
    // Declared after the temporary folder, so the variable is restored before the folder is
    // deleted.
    const ScopedEnv xdg("XDG_CONFIG_HOME", QFile::encodeName(config.filePath(QStringLiteral("fresh/.config"))));
    const std::string here = "/home/learner/study", there = "/home/learner/other";
    QVERIFY(!reminder_installed(here));
    // A fresh account: neither .config nor autostart is there yet.
    install_reminder("/usr/bin/kelvarin-reminder", here);
    QVERIFY(reminder_installed(here));
    QVERIFY(!reminder_installed(there));  // each data folder its own
    const QString entry = QString::fromStdString(reminder_entry_path(here));
    QVERIFY(entry.startsWith(config.filePath(QStringLiteral("fresh/.config/autostart/"))));
    QFile file(entry);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The line break in the pattern pins the end of the path: a longer one such as
    // /home/learner/study2 would not match.
    QVERIFY(file.readAll().contains("Path=/home/learner/study\n"));
    remove_reminder(here);
    QVERIFY(!reminder_installed(here));
    remove_reminder(here);  // removing what is gone is no error
}

void TestReminder::notifiesWhenWordsAreDue_data() {
    QTest::addColumn<bool>("due");
    QTest::newRow("a word due: one notification, its action opens today's review") << true;
    QTest::newRow("nothing due: nothing shown") << false;
}

void TestReminder::notifiesWhenWordsAreDue() {
    QFETCH(bool, due);
    if (!xvfb_installed() || tool("dunst").isEmpty() || tool("dunstctl").isEmpty() || tool("dbus-daemon").isEmpty())
        QSKIP("Xvfb, dunst or dbus-daemon is not installed");
    VirtualDisplay display;
    QVERIFY(display.ok());
    QTemporaryDir scratch;
    // A session bus of the test's own.
    const QString bus_path = scratch.filePath(QStringLiteral("bus"));
    const QString bus = QStringLiteral("unix:path=") + bus_path;
    QProcess daemon;
    // With --nofork the bus stays the child this QProcess started, so terminate() at the end
    // reaches it.
    daemon.start(tool("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--address=") + bus});
    QVERIFY(daemon.waitForStarted());
    // The socket appears once the bus listens; dunst started earlier could find nothing to connect
    // to.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(bus_path), 20'000);
    // dunst on it, recording what it is asked to show.
    const QString seen = scratch.filePath(QStringLiteral("seen.txt"));
    const QString record = scratch.filePath(QStringLiteral("record.sh"));
    {
        // The inner block closes the script before dunst runs it: the text is flushed, and no
        // handle is left open for writing.
        QFile script(record);
        QVERIFY(script.open(QIODevice::WriteOnly));
        // dunst passes the summary as $2 and the body as $3, giving one line "summary|body" for
        // each notification. Appending keeps a second notification visible as a second line.
        script.write(QStringLiteral("#!/bin/sh\nprintf '%s|%s\\n' \"$2\" \"$3\" >> '%1'\n").arg(seen).toUtf8());
    }
    QFile::setPermissions(record, QFile::permissions(record) | QFileDevice::ExeOwner);
    QDir(scratch.path()).mkpath(QStringLiteral("config/dunst"));
    {
        QFile rc(scratch.filePath(QStringLiteral("config/dunst/dunstrc")));
        QVERIFY(rc.open(QIODevice::WriteOnly));
        // A timeout of 0 keeps the notification up until it is clicked. The script runs only for
        // the application name "Kelvarin", so the reminder has to send exactly that name.
        rc.write(QStringLiteral("[global]\n    timeout = 0\n[record]\n    appname = \"Kelvarin\"\n    script = \"%1\"\n").arg(record).toUtf8());
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display.name());
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), scratch.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("SDL_AUDIODRIVER"), QStringLiteral("dummy"));
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    QProcess dunst;
    dunst.setProcessEnvironment(env);
    dunst.setProcessChannelMode(QProcess::MergedChannels);
    dunst.start(tool("dunst"), {});
    QVERIFY(dunst.waitForStarted());
    // Connection names are shared by the whole process, so each data row gets its own.
    const QString connection_name = QStringLiteral("test-%1").arg(due);
    QDBusConnection connection = QDBusConnection::connectToBus(bus, connection_name);
    QVERIFY(connection.isConnected());
    // Waits until dunst owns the notification service, so the reminder does not start before there
    // is anyone to show its message.
    QTRY_VERIFY_WITH_TIMEOUT(connection.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.Notifications")), 20'000);

    const std::vector<json::Value> words = {plain_word("cat", 1), plain_word("dog", 2)};
    RealProgram program(words);
    QVERIFY(QFile::copy(QStringLiteral(KELVARIN_REMINDER), program.work_dir() + "/../bin/kelvarin-reminder"));
    // dog missed two weeks ago is due today; cat right today is not.
    std::vector<json::Value> log;
    if (due) log.push_back(earlier_answer(words[1], false));
    program.write_results(log);
    QProcess reminder;
    reminder.setProcessEnvironment(env);
    reminder.setWorkingDirectory(program.work_dir());
    reminder.start(program.work_dir() + "/../bin/kelvarin-reminder", {});
    QVERIFY(reminder.waitForStarted());
    if (!due) {
        // The reminder has to end by itself here. Looking for the file before it has ended would
        // prove nothing.
        QVERIFY(reminder.waitForFinished(60'000));
        QCOMPARE(reminder.exitCode(), 0);
        QVERIFY2(!QFile::exists(seen), "a notification with nothing due");
        QVERIFY(display.window_titles().filter(QStringLiteral("Kelvarin")).isEmpty());
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(seen), 60'000);
        QFile shown(seen);
        QVERIFY(shown.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(shown.readAll()).trimmed(),
                 QStringLiteral("今日の復習: 1 語|忘れかけた単語を、忘れる前にもう一度。クリックで今日の復習を始めます。"));
        // No window of its own: only the notification.
        QVERIFY(display.window_titles().filter(QStringLiteral("Kelvarin")).isEmpty());
        // The learner clicks it: today's review opens in the data's folder.
        QProcess click;
        click.setProcessEnvironment(env);
        // Action 0 belongs to the notification on show. dunstctl reaches dunst over the private
        // bus, hence the same environment.
        click.start(tool("dunstctl"), {QStringLiteral("action"), QStringLiteral("0")});
        QVERIFY(click.waitForFinished(30'000));
        QVERIFY(reminder.waitForFinished(60'000));
        QCOMPARE(reminder.exitCode(), 0);
        const QString said = QString::fromUtf8(reminder.readAllStandardOutput());
        const qsizetype at = said.indexOf(QStringLiteral("started kelvarin --due: "));
        QVERIFY2(at >= 0, qPrintable(said));
        // 24 is the length of "started kelvarin --due: ", so "started kelvarin --due: 4711" gives
        // 4711. The number must end the output: with other text after it the conversion gives 0.
        const pid_t started = static_cast<pid_t>(said.mid(at + 24).trimmed().toLongLong());
        // Guards the kill below: a process id of 0 would signal the test's own process group.
        QVERIFY(started > 0);
        // The result is kept and checked only after the kill, because a failing QVERIFY returns at
        // once and would leave the started program running.
        const bool opened = display.wait_for_window(QStringLiteral("Kelvarin（今日の復習）"), 60'000);
        ::kill(started, SIGTERM);
        QVERIFY2(opened, qPrintable(display.window_titles().join(", ")));
    }
    QDBusConnection::disconnectFromBus(connection_name);
    // Stopped in reverse order of starting, so dunst does not lose its bus while still running.
    dunst.terminate();
    dunst.waitForFinished(10'000);
    daemon.terminate();
    daemon.waitForFinished(10'000);
}

QTEST_MAIN(TestReminder)
#include "test_reminder.moc"
