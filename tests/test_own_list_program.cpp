// The real program with a list of one's own: a CSV that a spreadsheet saved
// in Shift_JIS, given on the command line, studied with real keys under an
// Xvfb of its own; its answers and position land in its own folder and the
// bundled list's files stay as they were. And --help and a wrong option,
// which end before any window, without a display.

#include "real_program.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <sys/wait.h>

using namespace kelvarin;
using namespace kelvarin::testing;

namespace {

const QString kTitle = QStringLiteral("Kelvarin — 英単語テスト1");
const QString kListFolder = QStringLiteral("Kelvarin/lists/英単語テスト1");

}  // namespace

class TestOwnListProgram : public QObject {
    Q_OBJECT
private slots:
    void endsBeforeAnyWindow_data();
    void endsBeforeAnyWindow();
    void spreadsheetListIsStudiedInItsOwnFolder();
};

void TestOwnListProgram::endsBeforeAnyWindow_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("out");  // what standard output starts with ("" for nothing)
    QTest::addColumn<QString>("err");  // what standard error holds ("" for nothing)
    const QString usage = QStringLiteral("使い方: kelvarin [単語リストのファイル]\n");
    QTest::newRow("--help") << QStringList{"--help"} << 0 << usage << "";
    QTest::newRow("-h") << QStringList{"-h"} << 0 << usage << "";
    QTest::newRow("an unknown option") << QStringList{"--nope"} << 2 << ""
                                       << QStringLiteral("kelvarin: 不明なオプションです: --nope\n\n") + usage;
    QTest::newRow("two files") << QStringList{"a.csv", "b.csv"} << 2 << ""
                               << QStringLiteral("kelvarin: 単語リストのファイルは 1 つだけ指定できます。\n\n") + usage;
}

void TestOwnListProgram::endsBeforeAnyWindow() {
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, out);
    QFETCH(QString, err);
    QTemporaryDir home;
    QProcess program;
    // No display and no platform: a window would abort the program.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    env.remove("QT_QPA_PLATFORM");
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(home.path());
    program.start(QStringLiteral(KELVARIN_PROGRAM), arguments);
    QVERIFY(program.waitForFinished(30'000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), status);
    const QString stdout_text = QString::fromUtf8(program.readAllStandardOutput());
    const QString stderr_text = QString::fromUtf8(program.readAllStandardError());
    if (out.isEmpty()) QCOMPARE(stdout_text, QString());
    else QVERIFY2(stdout_text.startsWith(out) && stdout_text.contains("--help"), qPrintable(stdout_text));
    if (err.isEmpty()) QCOMPARE(stderr_text, QString());
    else QVERIFY2(stderr_text.startsWith(err), qPrintable(stderr_text));
    QVERIFY(QDir(home.path()).isEmpty());  // nothing written
}

void TestOwnListProgram::spreadsheetListIsStudiedInItsOwnFolder() {
    VirtualDisplay display;
    QVERIFY2(display.ok(), "Xvfb did not start");
    const std::vector<json::Value> bundled{plain_word("cat", 1), plain_word("dog", 2)};
    RealProgram program(bundled);
    // The bundled list has data of its own, which must stay as it is.
    program.write_results({earlier_answer(bundled[0], false)});
    const QDir work(program.work_dir());
    QFile progress(work.filePath("Kelvarin/progress.json"));
    QVERIFY(progress.open(QIODevice::WriteOnly) && progress.write("{\"index\": 1}") == 12);
    progress.close();
    const QByteArray bundled_log = program.file("Kelvarin/quiz_results.json");
    QVERIFY(QFile::copy(QFINDTESTDATA("fixtures/own_lists/英単語テスト1.csv"), work.filePath("英単語テスト1.csv")));

    // Named relative to the working folder, as typed in a terminal.
    QVERIFY(program.start({"QT_QPA_PLATFORM=xcb", "DISPLAY=" + display.name(), "SDL_AUDIODRIVER=dummy", "LC_ALL=C.UTF-8"},
                          {QStringLiteral("英単語テスト1.csv")}));
    QVERIFY2(display.wait_for_window(kTitle), qPrintable(display.window_titles().join(" | ") + program.output()));
    display.tap("space");
    display.tap("x");
    QVERIFY2(program.wait_for_answers(1, 20'000, kListFolder), qPrintable(program.output()));
    display.tap("Return");
    display.tap("space");
    display.tap("o");
    QVERIFY2(program.wait_for_answers(2, 20'000, kListFolder), qPrintable(program.output()));
    QVERIFY((program.answers(kListFolder) ==
             std::vector<std::pair<std::string, bool>>{{"suggest", false}, {"approach", true}}));
    // The record as the Shift_JIS file held it.
    const json::Value first = json::parse(program.file(kListFolder + "/quiz_results.json").toStdString()).items()[0];
    QCOMPARE(QString::fromStdString(first.find("word_data")->find("meaning")->text()), QStringLiteral("提案する"));
    QCOMPARE(program.file(kListFolder + "/progress.json"), QByteArray("{\"index\": 2}"));
    QCOMPARE(program.file(kListFolder + "/list_file.txt"), work.filePath("英単語テスト1.csv").toUtf8());
    QVERIFY(program.running());

    QCOMPARE(program.file("Kelvarin/quiz_results.json"), bundled_log);
    QCOMPARE(program.file("Kelvarin/progress.json"), QByteArray("{\"index\": 1}"));
    QVERIFY(!program.output().contains("ERROR:root:"));
}

QTEST_MAIN(TestOwnListProgram)
#include "test_own_list_program.moc"
