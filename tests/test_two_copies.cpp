// Two starts on one list's data, with the real program under an Xvfb of its
// own: the second brings the first to the front and ends without writing,
// however the first is busy marking; a second start with --due opens today's
// review in the first; and a stop signal during a slow start (a large list
// being read) ends the program before it writes anything.

#include "real_program.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <QThread>

#include <csignal>
#include <fstream>
#include <sys/wait.h>

using namespace kelvarin;
using namespace kelvarin::testing;

class TestTwoCopies : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void secondStartRaisesTheFirstAndWritesNothing();
    void secondStartWithDueOpensTodaysReviewInTheFirst();
    void stopSignalDuringASlowStartEndsItAtOnce();
    void lockIsTakenWhenTheFolderSyncFails();

private:
    std::unique_ptr<VirtualDisplay> display_;
    QStringList environment() const {
        return {"QT_QPA_PLATFORM=xcb", "DISPLAY=" + display_->name(), "SDL_AUDIODRIVER=dummy", "LC_ALL=C.UTF-8"};
    }
};

namespace {

const QString kQuizTitle = QStringLiteral("Kelvarin");

// The program started a second time in the first one's working folder; its
// wait status.
int second_start(const RealProgram& first, const QStringList& environment, QString* output, const QStringList& arguments = {}) {
    QProcess second;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString& setting : environment) env.insert(setting.section('=', 0, 0), setting.section('=', 1));
    second.setProcessEnvironment(env);
    second.setWorkingDirectory(first.work_dir());
    second.setProcessChannelMode(QProcess::MergedChannels);
    second.start(QDir(first.work_dir()).filePath("../bin/kelvarin"), arguments);
    // A bound for a program that hangs, not a speed limit.
    if (!second.waitForFinished(30'000)) {
        second.kill();
        second.waitForFinished();
        return -1;
    }
    if (output) *output = QString::fromUtf8(second.readAll());
    return second.exitStatus() == QProcess::NormalExit ? second.exitCode() << 8 : SIGKILL;
}

// The resident memory of `pid` in bytes, or 0 once it has gone.
long long resident_bytes(pid_t pid) {
    std::ifstream statm("/proc/" + std::to_string(pid) + "/statm");
    long long pages = 0, resident = 0;
    if (!(statm >> pages >> resident)) return 0;
    return resident * ::sysconf(_SC_PAGESIZE);
}

}  // namespace

void TestTwoCopies::initTestCase() {
    if (!xvfb_installed()) QSKIP("Xvfb is not installed");
    display_ = std::make_unique<VirtualDisplay>();
    QVERIFY(display_->ok());
}

void TestTwoCopies::secondStartRaisesTheFirstAndWritesNothing() {
    std::vector<json::Value> words;
    for (int i = 0; i < 40; ++i) words.push_back(plain_word("word" + std::to_string(i), i + 1));
    RealProgram first(words);
    QVERIFY(first.start(environment()));
    QVERIFY2(display_->wait_for_window(kQuizTitle), qPrintable(first.output()));

    // Marks in the first copy race second starts: every mark lands, once,
    // and no second start writes a byte.
    constexpr int kTrials = 12;
    for (int trial = 0; trial < kTrials; ++trial) {
        const QByteArray log_before = first.file("Kelvarin/quiz_results.json");
        display_->tap("space");
        display_->key("o", true);  // the mark, while the second copy starts
        QString said;
        const int status = second_start(first, environment(), &said);
        display_->key("o", false);
        QVERIFY2(WIFEXITED(status) && WEXITSTATUS(status) == 0, qPrintable(said));
        QVERIFY2(first.wait_for_answers(static_cast<std::size_t>(trial) + 1), qPrintable(first.output()));
        QVERIFY(first.running());
        display_->tap("space");  // the next word
        QVERIFY(first.file("Kelvarin/quiz_results.json").startsWith(log_before.left(log_before.size() - 2)));
    }
    const auto answers = first.answers();
    QCOMPARE(answers.size(), std::size_t{kTrials});
    for (int i = 0; i < kTrials; ++i) QCOMPARE(answers[static_cast<std::size_t>(i)].first, "word" + std::to_string(i));
    // Each second start rang the first, which came to the front.
    QTRY_COMPARE_WITH_TIMEOUT(first.output().count(QStringLiteral("前面に出します")), kTrials, 60000);
    // Nothing of theirs in the data folder: no temporary files, no record.
    QCOMPARE(QDir(first.work_dir() + "/Kelvarin").entryList(QDir::Files),
             (QStringList{"progress.json", "quiz_results.json"}));
}

void TestTwoCopies::secondStartWithDueOpensTodaysReviewInTheFirst() {
    std::vector<json::Value> words;
    for (int i = 0; i < 5; ++i) words.push_back(plain_word("word" + std::to_string(i), i + 1));
    RealProgram first(words);
    // word3 missed two weeks ago: due today.
    first.write_results({earlier_answer(words[3], false)});
    QVERIFY(first.start(environment()));
    QVERIFY2(display_->wait_for_window(kQuizTitle), qPrintable(first.output()));
    const QByteArray log_before = first.file("Kelvarin/quiz_results.json");
    // As the desktop action starts it while the quiz is open.
    QString said;
    const int status = second_start(first, environment(), &said, {QStringLiteral("--due")});
    QVERIFY2(WIFEXITED(status) && WEXITSTATUS(status) == 0, qPrintable(said));
    const QString review_title = QStringLiteral("Kelvarin（今日の復習）");
    QVERIFY2(display_->wait_for_window(review_title), qPrintable(first.output() + display_->window_titles().join(", ")));
    QVERIFY(display_->wait_for_window(kQuizTitle, 20'000, false));
    QVERIFY(first.output().contains(QStringLiteral("今日の復習を開きました")));
    // Its word is the due one: answered right, it is logged after the
    // earlier answer.
    display_->tap("space");
    display_->tap("o");
    QVERIFY2(first.wait_for_answers(2), qPrintable(first.output()));
    QCOMPARE(first.answers().back(), (std::pair<std::string, bool>{"word3", true}));
    QVERIFY(first.file("Kelvarin/quiz_results.json").startsWith(log_before.left(log_before.size() - 2)));
    QVERIFY(first.running());
}

void TestTwoCopies::stopSignalDuringASlowStartEndsItAtOnce() {
    RealProgram program({plain_word("cat", 1)});
    // A large list of one's own: a few seconds of reading before any window.
    const QString list = program.work_dir() + "/big.csv";
    {
        QFile file(list);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QByteArray rows;
        for (int i = 0; i < 20000; ++i) rows += "word" + QByteArray::number(i) + ",意味 " + QByteArray::number(i) + ",An example sentence of the word.\n";
        while (file.size() < (60ll << 20)) file.write(rows);
    }
    QVERIFY(program.start(environment(), {list}));
    // Once the list is in memory, the program is reading it.
    QElapsedTimer clock;
    clock.start();
    while (resident_bytes(program.pid()) < (60ll << 20) && program.running() && clock.elapsed() < 60'000)
        QThread::msleep(1);
    QVERIFY2(program.running(), qPrintable(program.output()));
    QCOMPARE(::kill(program.pid(), SIGTERM), 0);
    const int status = program.wait_for_end(60'000);
    QVERIFY2(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM, qPrintable(program.output()));
    // Ended while reading: its folder was never claimed, no window came.
    QVERIFY(!QFileInfo::exists(program.work_dir() + "/Kelvarin/lists/big"));
    QVERIFY(display_->window(kQuizTitle + " — big") == 0);
}

void TestTwoCopies::lockIsTakenWhenTheFolderSyncFails() {
    RealProgram first({plain_word("cat", 1), plain_word("dog", 2)});
    QVERIFY(!QFileInfo::exists(first.work_dir() + "/Kelvarin"));  // a first start
    // The sync that makes the new data folder durable fails; the next save
    // syncs it again.
    QStringList failing = environment();
    failing << "LD_PRELOAD=" KELVARIN_FAIL_FOLDER_SYNC << "KELVARIN_FAILING_FOLDER_SYNCS=1"
            << "ASAN_OPTIONS=verify_asan_link_order=0";
    QVERIFY(first.start(failing));
    QVERIFY2(display_->wait_for_window(kQuizTitle), qPrintable(first.output()));
    QVERIFY2(first.output().contains("a folder sync fails"), qPrintable(first.output()));
    // A second start on the same data only hands over: the first comes to
    // the front, and there is still one quiz window.
    QString said;
    const int status = second_start(first, environment(), &said);
    QVERIFY2(WIFEXITED(status) && WEXITSTATUS(status) == 0, qPrintable(said));
    QTRY_VERIFY_WITH_TIMEOUT(first.output().contains(QStringLiteral("前面に出します")), 20000);
    QCOMPARE(display_->window_titles().count(kQuizTitle), 1);
    QVERIFY(first.running());
    // And the first saves as usual.
    display_->tap("space");
    display_->tap("o");
    QVERIFY2(first.wait_for_answers(1), qPrintable(first.output()));
}

QTEST_MAIN(TestTwoCopies)
#include "test_two_copies.moc"
