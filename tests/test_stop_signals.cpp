// The real program ends when it is told to: SIGTERM (kill, logout, service
// managers), SIGINT (Ctrl+C) and SIGHUP (the terminal closed), in the normal
// quiz and in the review, also while a dialog is open. It ends by the signal
// it was sent, keeps every answer, saves the normal quiz's position as
// "終了" would, and leaves no temporary file behind.

#include "real_program.h"

#include <QElapsedTimer>
#include <QtTest>

#include <csignal>
#include <cstring>
#include <sys/wait.h>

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
