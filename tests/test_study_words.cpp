// The windows' side of loading the list studied: what the learner is shown
// when it cannot be read, and nothing when it can.

#include "core/json/json.h"
#include "core/process/process_log.h"
#include "core/store/data_manager.h"
#include "dialog_recorder.h"
#include "test_support.h"
#include "ui/open_list.h"

#include <QTest>

using namespace kelvarin;
using namespace kelvarin::testing;

namespace {

// What load_words() throws, or "" when it loads.
QString word_list_failure() {
    try {
        load_words();
    } catch (const WordListError& e) {
        return e.message();
    }
    return {};
}

}  // namespace

class TestStudyWords : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { install_process_log(); }
    void missingWordListIsReported();
    void emptyWordListIsSilent();
    void unusableWordList_data();
    void unusableWordList();
    void readableListIsTheCoresWithNoDialog_data();
    void readableListIsTheCoresWithNoDialog();
};

void TestStudyWords::missingWordListIsReported() {
    ScopedWorkDir dir;
    ScopedDialogs dialogs;
    const QString expected = QDir(dir.path()).filePath("premium_words.json") + " が見つかりません。";
    // The core says why.
    QCOMPARE(word_list_failure(), expected);
    // The windows' side shows it and puts it on the process log.
    StderrCapture err;
    const std::optional<WordList> words = load_study_words();
    const QByteArray log = err.text();
    QVERIFY(!words);
    QCOMPARE(only_dialog(*dialogs), (RecordedDialog{QStringLiteral("error"), QStringLiteral("エラー"), expected}));
    QCOMPARE(QString::fromUtf8(log), "ERROR:root:" + expected + "\n");
}

void TestStudyWords::emptyWordListIsSilent() {
    ScopedWorkDir dir;
    ScopedDialogs dialogs;
    write_bytes("premium_words.json", "[]");
    QVERIFY(load_words().empty());
    // An empty list, not a list that could not be read.
    const std::optional<WordList> words = load_study_words();
    QVERIFY(words && words->empty());
    QVERIFY(dialogs->shown.isEmpty());
}

void TestStudyWords::unusableWordList_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("reason");
    QTest::newRow("not json") << QByteArray("apply, achieve") << "JSON として正しくありません";
    QTest::newRow("not an array") << QByteArray("{\"word\": \"apply\"}") << "単語の配列ではありません";
    QTest::newRow("invalid utf-8") << QByteArray("[{\"word\": \"\xff\"}]") << "UTF-8 として正しくありません";
    QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF[]") << "バイト順マーク";
    QTest::newRow("empty file") << QByteArray("") << "中身が空です";
}

void TestStudyWords::unusableWordList() {
    QFETCH(QByteArray, content);
    QFETCH(QString, reason);
    ScopedWorkDir dir;
    ScopedDialogs dialogs;
    write_bytes("premium_words.json", content);
    const QString failure = word_list_failure();
    StderrCapture err;
    QVERIFY(!load_study_words());
    const QByteArray log = err.text();
    QCOMPARE(dialogs->shown.size(), 1);
    QCOMPARE(dialogs->shown[0].title, QStringLiteral("エラー"));
    const QString text = dialogs->shown[0].text;
    QCOMPARE(text, failure);  // the core's message, word for word
    QVERIFY2(text.startsWith(QDir(dir.path()).filePath("premium_words.json") + " を読み込めませんでした（"), qPrintable(text));
    QVERIFY2(text.contains(reason), qPrintable(text));
    QVERIFY(log.startsWith("ERROR:root:"));
}

void TestStudyWords::readableListIsTheCoresWithNoDialog_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("records");
    // The deepest list the word list may hold: the array, the record, then arrays.
    const auto inner = static_cast<qsizetype>(json::MAX_DEPTH - 2);
    QTest::newRow("order and extra keys")
        << QByteArray(R"([{"word": "b", "note": {"x": null}, "rank": 2}, {"word": "a"}, "odd"])") << 3;
    QTest::newRow("the deepest record")
        << "[{\"word\": \"deep\", \"x\": " + QByteArray(inner, '[') + QByteArray(inner, ']') + "}]" << 1;
}

void TestStudyWords::readableListIsTheCoresWithNoDialog() {
    QFETCH(QByteArray, content);
    QFETCH(int, records);
    ScopedWorkDir dir;
    ScopedDialogs dialogs;
    write_bytes("premium_words.json", content);
    const std::optional<WordList> words = load_study_words();
    QVERIFY(words);
    QCOMPARE(words->size(), static_cast<std::size_t>(records));
    QCOMPARE(*words, load_words());
    QVERIFY(dialogs->shown.isEmpty());
}

QTEST_MAIN(TestStudyWords)
#include "test_study_words.moc"
