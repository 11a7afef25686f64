// The windows' side of loading the list studied: what the learner is shown
// when it cannot be read, and nothing when it can.

#include "core/json/json.h"
#include "core/process/process_log.h"
#include "core/store/data_manager.h"
#include "dialog_recorder.h"
#include "bad_word_lists.h"
#include "test_support.h"
#include "ui/open_list.h"

#include <QTest>

using namespace kelvarin;
using namespace kelvarin::testing;

class TestStudyWords : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { install_process_log(); }
    void failureIsShownAndLogged_data();
    void failureIsShownAndLogged();
    void emptyWordListIsSilent();
    void readableListIsTheCoresWithNoDialog_data();
    void readableListIsTheCoresWithNoDialog();
};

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

void TestStudyWords::failureIsShownAndLogged_data() { add_bad_word_list_rows(); }

// The core's message (test_data_manager checks what it says), shown in the
// one dialog 「エラー」 word for word and put on the process log.
void TestStudyWords::failureIsShownAndLogged() {
    QFETCH(int, row);
    const BadWordList& bad = bad_word_lists()[static_cast<std::size_t>(row)];
    ScopedWorkDir dir;
    ScopedDialogs dialogs;
    if (bad.content) write_bytes("premium_words.json", *bad.content);
    const QString failure = word_list_failure();
    QVERIFY(!failure.isEmpty());
    StderrCapture err;
    const std::optional<WordList> words = load_study_words();
    const QByteArray log = err.text();
    QVERIFY(!words);
    QCOMPARE(only_dialog(*dialogs), (RecordedDialog{QStringLiteral("error"), QStringLiteral("エラー"), failure}));
    QCOMPARE(QString::fromUtf8(log), "ERROR:root:" + failure + "\n");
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
