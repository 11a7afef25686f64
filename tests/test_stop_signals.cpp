// The real program ends when it is told to: SIGTERM (kill, logout, service
// managers), SIGINT (Ctrl+C) and SIGHUP (the terminal closed), in the normal
// quiz and in the review, also while a dialog is open. It ends by the signal
// it was sent, keeps every answer, saves the normal quiz's position as
// "終了" would, and leaves no temporary file behind.

#include "real_program.h"

#include <QElapsedTimer>
#include <QtTest>

#include <QDir>
#include <QFile>
#include <QThread>

#include <csignal>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace kelvarin;
using namespace kelvarin::testing;

namespace {

const QString kQuizTitle = QStringLiteral("Kelvarin");
const QString kReviewTitle = QStringLiteral("Kelvarin（復習モード）");

enum class Situation { NormalAnswered, NormalFarewell, ReviewAnswered, ReviewFarewell };

}  // namespace

class TestStopSignals : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY2(display_.ok(), "Xvfb did not start"); }
    void signalEndsTheProgram_data();
    void signalEndsTheProgram();
    void oddDataFilesNeverHoldTheProgram_data();
    void oddDataFilesNeverHoldTheProgram();
    void signalDuringTheScanEndsAtOnce_data();
    void signalDuringTheScanEndsAtOnce();

private:
    VirtualDisplay display_;
};

void TestStopSignals::signalEndsTheProgram_data() {
    QTest::addColumn<int>("signal");
    QTest::addColumn<int>("situation");
    QTest::addColumn<long long>("progress");  // saved index afterwards; -1: no progress file
    QTest::addColumn<int>("answers");         // entries in the log afterwards
    struct Row {
        const char* name;
        Situation situation;
        long long progress;
        int answers;
    };
    const Row rows[] = {
        // The mark saved 1 (the next word); the signal saves the word on show.
        {"normal quiz, a word answered", Situation::NormalAnswered, 0, 1},
        {"normal quiz, farewell dialog open", Situation::NormalFarewell, 0, 0},
        // The review keeps no position, and no normal quiz opens on the way out.
        {"review, a word answered", Situation::ReviewAnswered, -1, 2},
        {"review, its leaving dialog open", Situation::ReviewFarewell, -1, 1},
    };
    for (const int signal : {SIGTERM, SIGINT, SIGHUP})
        for (const Row& r : rows)
            QTest::addRow("%s, %s", sigabbrev_np(signal), r.name)
                << signal << static_cast<int>(r.situation) << r.progress << r.answers;
}

void TestStopSignals::signalEndsTheProgram() {
    QFETCH(int, signal);
    QFETCH(int, situation);
    QFETCH(long long, progress);
    QFETCH(int, answers);
    const auto where = static_cast<Situation>(situation);
    const bool review = where == Situation::ReviewAnswered || where == Situation::ReviewFarewell;
    const std::vector<json::Value> words = {plain_word("cat", 1), plain_word("dog", 2), plain_word("sun", 3)};
    RealProgram program(words);
    if (review) program.write_results({earlier_answer(words[2], false)});
    program.start({"QT_QPA_PLATFORM=xcb", "DISPLAY=" + display_.name(), "SDL_AUDIODRIVER=dummy", "LC_ALL=C.UTF-8"});
    QVERIFY2(display_.wait_for_window(kQuizTitle), qPrintable(program.output()));

    if (review) {
        for (int i = 0; i < 3; ++i) display_.tap("Tab");  // to "🔁 復習モード"
        display_.tap("space");
        QVERIFY(display_.wait_for_window(kReviewTitle, 20000));
    }
    switch (where) {
    case Situation::NormalAnswered:
    case Situation::ReviewAnswered:
        display_.tap("space");
        display_.tap(review ? "x" : "o");
        QVERIFY(program.wait_for_answers(static_cast<std::size_t>(answers)));
        break;
    case Situation::NormalFarewell:
    case Situation::ReviewFarewell:
        display_.tap("Tab");  // to "終了"
        display_.tap("space");
        QVERIFY(display_.wait_for_window(QStringLiteral("終了"), 20000));
        break;
    }

    QElapsedTimer clock;
    clock.start();
    QCOMPARE(::kill(program.pid(), signal), 0);
    // Not a speed limit: only a bound on waiting for a program that ignores
    // the signal. The time taken is printed.
    const int status = program.wait_for_end(10'000);
    QVERIFY2(status != -1, "the program did not end");
    qInfo("ended %lld ms after %s", static_cast<long long>(clock.elapsed()), sigabbrev_np(signal));
    QVERIFY2(WIFSIGNALED(status) && WTERMSIG(status) == signal, qPrintable(program.output()));

    QCOMPARE(program.progress(), progress);
    QCOMPARE(program.answers().size(), static_cast<std::size_t>(answers));
    QCOMPARE(program.temporary_files(), QStringList());
    QVERIFY2(!program.output().contains("ERROR:"), qPrintable(program.output()));
}

namespace {

// Puts something that is not a regular file at `path`: a FIFO with no
// writer, a socket, a device that never ends (made beside it, like
// /dev/zero: a program that wrote through it would change nothing of the
// machine's), or a link to a FIFO. False when it cannot be made.
bool make_odd_file(const QString& path, const QString& kind) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QByteArray name = QFile::encodeName(path);
    if (kind == QStringLiteral("FIFO")) return ::mkfifo(name.constData(), 0600) == 0;
    if (kind == QStringLiteral("device")) return ::mknod(name.constData(), S_IFCHR | 0600, makedev(1, 5)) == 0;
    if (kind == QStringLiteral("link to a FIFO")) {
        const QByteArray target = name + ".fifo";
        return ::mkfifo(target.constData(), 0600) == 0 && ::symlink(target.constData(), name.constData()) == 0;
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (fd < 0 || static_cast<std::size_t>(name.size()) >= sizeof(address.sun_path)) return false;
    std::memcpy(address.sun_path, name.constData(), static_cast<std::size_t>(name.size()));
    const bool made = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    ::close(fd);
    return made;
}

bool same_kind(const QString& path, const QString& kind) {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return false;
    if (kind == QStringLiteral("FIFO")) return S_ISFIFO(st.st_mode);
    if (kind == QStringLiteral("device")) return S_ISCHR(st.st_mode);
    if (kind == QStringLiteral("link to a FIFO"))
        return S_ISLNK(st.st_mode) && ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISFIFO(st.st_mode);
    return S_ISSOCK(st.st_mode);
}

}  // namespace

void TestStopSignals::oddDataFilesNeverHoldTheProgram_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("due");
    for (const char* file : {"quiz_results.json", "progress.json", "quiz_results.json.rollback"})
        for (const char* kind : {"FIFO", "socket", "device", "link to a FIFO"})
            for (const bool due : {false, true})
                QTest::addRow("%s as a %s%s", file, kind, due ? ", --due" : "") << file << kind << due;
}

void TestStopSignals::oddDataFilesNeverHoldTheProgram() {
    QFETCH(QString, file);
    QFETCH(QString, kind);
    QFETCH(bool, due);
    const std::vector<json::Value> words = {plain_word("cat", 1), plain_word("dog", 2)};
    RealProgram program(words);
    const QString path = program.work_dir() + "/Kelvarin/" + file;
    if (!make_odd_file(path, kind)) {
        if (kind == QStringLiteral("device") && errno == EPERM) QSKIP("only root may make a device");
        QFAIL(std::strerror(errno));
    }
    program.start({"QT_QPA_PLATFORM=xcb", "DISPLAY=" + display_.name(), "SDL_AUDIODRIVER=dummy", "LC_ALL=C.UTF-8"},
                  due ? QStringList{"--due"} : QStringList{});
    // A window comes: the quiz, or a dialog saying what is wrong (an odd
    // log or record) or that nothing is due.
    QElapsedTimer clock;
    clock.start();
    bool shown = false;
    while (!shown && clock.elapsed() < 20'000 && program.running()) {
        for (const QString& title : display_.window_titles())
            shown = shown || title == kQuizTitle || title == QStringLiteral("エラー") || title == QStringLiteral("お知らせ");
        if (!shown) QTest::qWait(20);
    }
    QVERIFY2(shown, qPrintable(program.output() + display_.window_titles().join(", ")));
    QCOMPARE(::kill(program.pid(), SIGTERM), 0);
    const int status = program.wait_for_end(10'000);
    QVERIFY2(status != -1, "the program did not end");
    QVERIFY2(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM, qPrintable(program.output()));
    // Nothing is written over any of them, nor through a link.
    QVERIFY(same_kind(path, kind));
    QCOMPARE(program.temporary_files(), QStringList());
}

void TestStopSignals::signalDuringTheScanEndsAtOnce_data() {
    QTest::addColumn<bool>("due");
    QTest::newRow("the normal quiz") << false;
    QTest::newRow("--due: the start waits for the scan") << true;
}

void TestStopSignals::signalDuringTheScanEndsAtOnce() {
    QFETCH(bool, due);
    const std::vector<json::Value> words = {plain_word("cat", 1), plain_word("dog", 2)};
    RealProgram program(words);
    // A long history: a few hundred milliseconds of scanning or more.
    std::vector<json::Value> history;
    for (int i = 0; i < 150'000; ++i) history.push_back(earlier_answer(words[static_cast<std::size_t>(i % 2)], i % 3 != 0));
    program.write_results(history);
    const QByteArray log = program.file("Kelvarin/quiz_results.json");
    program.start({"QT_QPA_PLATFORM=xcb", "DISPLAY=" + display_.name(), "SDL_AUDIODRIVER=dummy", "LC_ALL=C.UTF-8"},
                  due ? QStringList{"--due"} : QStringList{});
    // Once the program has read the first megabytes of the log, it scans.
    QElapsedTimer clock;
    clock.start();
    const auto read_so_far = [&] {
        QFile io(QStringLiteral("/proc/%1/io").arg(program.pid()));
        if (!io.open(QIODevice::ReadOnly)) return 0LL;
        const QByteArray text = io.readAll();
        const qsizetype at = text.indexOf("rchar: ");
        return at < 0 ? 0LL : text.mid(at + 7, text.indexOf('\n', at) - at - 7).toLongLong();
    };
    while (read_so_far() < (4LL << 20) && program.running() && clock.elapsed() < 30'000) QThread::usleep(200);
    const long long read_at_signal = read_so_far();
    QCOMPARE(::kill(program.pid(), SIGTERM), 0);
    clock.restart();
    const int status = program.wait_for_end(10'000);
    QVERIFY2(status != -1, "the program did not end");
    qInfo("ended %lld ms after SIGTERM, %lld of %lld bytes read", static_cast<long long>(clock.elapsed()),
          read_at_signal, static_cast<long long>(log.size()));
    QVERIFY2(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM, qPrintable(program.output()));
    QCOMPARE(program.file("Kelvarin/quiz_results.json"), log);
}

int main(int argc, char** argv) {
    if (!xvfb_installed()) {
        std::puts("SKIP: Xvfb is not installed");
        return SKIP_STATUS;
    }
    QCoreApplication app(argc, argv);
    TestStopSignals test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_stop_signals.moc"
