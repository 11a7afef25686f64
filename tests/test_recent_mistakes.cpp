// Choosing the review words from the results log.

#include "core/history/mistakes_reader.h"
#include "core/json/json_writer.h"
#include "core/store/data_manager.h"
#include "core/store/log_entry.h"
#include "log_files.h"
#include "test_support.h"

#include <QRegularExpression>
#include <QTest>

using namespace kelvarin;
using namespace kelvarin::testing;

namespace {

// A log from a compact script: "a-" is a wrong answer to "a", "a+" a right
// one; "a-3" stores the record with "n": 3, so tests can tell copies apart.
json::Value log_from(const QStringList& script) {
    // A step needs a "+" or "-": the first one found splits it, so a word here cannot contain a
    // hyphen. What follows the sign, if anything, becomes "n".
    LogBuilder log;
    for (const QString& step : script) {
        const qsizetype mark = step.indexOf(QRegularExpression("[+-]"));
        WordRecord record = word_record(step.left(mark).toStdString(), "");
        // For "a-3" the mark is at 1 and 2 < 3, so "n" is 3. For "a-" 2 < 2 fails, and the record
        // gets no "n" at all.
        if (mark + 1 < step.size()) record.set("n", json::Value::integer(step.mid(mark + 1).toStdString()));
        // All answers carry the same time, so only their position in the log says which is newer.
        log.answer(record, step[mark] == '+', "2026-12-15T08:00:00");
    }
    return log.tree();
}

// Gives each word in list order, with "#" and its "n" where the record has one: "a#3" shows that
// the third copy was picked, a plain "a" that the record has no "n".
QStringList words_of(const WordList& words) {
    QStringList out;
    for (const auto& w : words) {
        QString text = field_text(w, "word");
        if (const json::Value* n = w.find("n")) text += "#" + QString::fromStdString(n->text());
        out << text;
    }
    return out;
}

}  // namespace

class TestRecentMistakes : public QObject {
    Q_OBJECT
private slots:
    void selection_data();
    void selection();
    void falsyCorrectValuesCountAsWrong();
    void entriesOfAnotherShapeArePassedOver();
    void unusableLogGivesNothing_data();
    void unusableLogGivesNothing();
    void missingLogGivesNothingAndMakesTheFolder();
    void readerKeepsTheNewestWrongAnswersOnly_data();
    void readerKeepsTheNewestWrongAnswersOnly();
};

void TestRecentMistakes::selection_data() {
    QTest::addColumn<QStringList>("script");
    QTest::addColumn<int>("limit");
    QTest::addColumn<QStringList>("expected");
    QStringList twenty_five;
    QStringList newest_twenty;
    // w0 is the oldest and w24 the newest, so a limit of 20 leaves out w0 to w4 and the result
    // runs from w24 down to w5.
    for (int i = 0; i < 25; ++i) twenty_five << QStringLiteral("w%1-").arg(i);
    for (int i = 24; i >= 5; --i) newest_twenty << QStringLiteral("w%1").arg(i);
    QTest::newRow("empty log") << QStringList{} << 20 << QStringList{};
    QTest::newRow("only right answers") << QStringList{"a+", "b+", "a+"} << 20 << QStringList{};
    // Right answers given later do not take a word off the list; one wrong answer in the log is
    // enough.
    QTest::newRow("wrong then right is still picked") << QStringList{"a-", "a+", "a+"} << 20 << QStringList{"a"};
    QTest::newRow("three wrongs: once, newest record") << QStringList{"a-1", "a-2", "b+", "a-3"} << 20 << QStringList{"a#3"};
    QTest::newRow("25 wrong words: the newest 20") << twenty_five << 20 << newest_twenty;
    QTest::newRow("letter case makes two words") << QStringList{"Apple-", "apple-"} << 20 << QStringList{"apple", "Apple"};
    // The last wrong answers stand at positions 0 for a, 1 for b and 3 for c, hence c, b, a. The
    // later right answers to a and b do not move them.
    QTest::newRow("interleaved: by newest wrong answer")
        << QStringList{"a-", "b-", "a+", "c-", "b+", "a+"} << 20 << QStringList{"c", "b", "a"};
    QTest::newRow("limit stops the walk") << QStringList{"a-", "b-", "c-", "d-"} << 2 << QStringList{"d", "c"};
}

void TestRecentMistakes::selection() {
    QFETCH(QStringList, script);
    QFETCH(int, limit);
    QFETCH(QStringList, expected);
    const json::Value log = log_from(script);
    // Each row is checked twice against the same expected list, from the tree in memory and from
    // the file, so the two ways of choosing cannot drift apart unnoticed.
    QCOMPARE(words_of(extract_unique_incorrect(log, static_cast<std::size_t>(limit))), expected);
    // The same selection streamed from the file.
    ScopedWorkDir dir;
    write_bytes(kResultsFile, QByteArray::fromStdString(json::to_layout_text(log)));
    QCOMPARE(words_of(load_recent_incorrect_words(static_cast<std::size_t>(limit))), expected);
}

// The verdict goes by truthiness, not by type: null, 0, "" and false are wrong answers, while 1
// and any text with characters in it, even "no", are right ones.
void TestRecentMistakes::falsyCorrectValuesCountAsWrong() {
    ScopedWorkDir dir;
    write_bytes(kResultsFile, R"([
        {"word_data": {"word": "null"}, "correct": null},
        {"word_data": {"word": "zero"}, "correct": 0},
        {"word_data": {"word": "empty"}, "correct": ""},
        {"word_data": {"word": "one"}, "correct": 1},
        {"word_data": {"word": "text"}, "correct": "no"},
        {"word_data": {"word": "false"}, "correct": false}
    ])");
    // The newest comes first, so the four wrong words appear in the reverse of their order in the
    // file.
    QCOMPARE(words_of(load_recent_incorrect_words()), (QStringList{"false", "empty", "zero", "null"}));
}

// One odd entry does not spoil the log as long as the whole is valid JSON. An entry with no
// "correct" is skipped, whereas a "correct" of null counts as wrong.
void TestRecentMistakes::entriesOfAnotherShapeArePassedOver() {
    ScopedWorkDir dir;
    write_bytes(kResultsFile, R"([
        {"word_data": {"word": "kept", "extra": [1, {"x": null}]}, "correct": false},
        "not an entry",
        42,
        {"correct": false},
        {"word_data": "apply", "correct": false},
        {"word_data": {"word": 7}, "correct": false},
        {"word_data": {"meaning": "no word"}, "correct": false},
        {"word_data": {"word": "no verdict"}}
    ])");
    const WordList words = load_recent_incorrect_words();
    QCOMPARE(words_of(words), QStringList{"kept"});
    // The record must come back whole, with nested fields the selection itself has no use for.
    QCOMPARE(words[0], json::parse(R"({"word": "kept", "extra": [1, {"x": null}]})"));
}

void TestRecentMistakes::unusableLogGivesNothing_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("empty file") << QByteArray("");
    QTest::newRow("not json") << QByteArray("apply: wrong");
    QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF[{\"word_data\": {\"word\": \"a\"}, \"correct\": false}]");
    QTest::newRow("object, not array") << QByteArray("{\"word_data\": {\"word\": \"a\"}, \"correct\": false}");
    // The first entry is complete and wrong, yet it must not be salvaged from a log that breaks
    // off after it.
    QTest::newRow("cut off") << QByteArray("[{\"word_data\": {\"word\": \"a\"}, \"correct\": false}, {\"word_");
    QTest::newRow("trailing text") << QByteArray("[{\"word_data\": {\"word\": \"a\"}, \"correct\": false}] x");
    QTest::newRow("broken newest entry") << QByteArray("[{\"word_data\": {\"word\": \"a\"}, \"correct\": fals}]");
    // Faults inside values the selection does not need still make the log unusable.
    const QByteArray wrong_answer = R"({"correct": false, "word_data": {"word": "w"}})";
    // The sound wrong answer after the fault would yield "w" if a reader merely skipped what it
    // could not parse; the same holds for the next three rows.
    QTest::newRow("bad literal in a right answer") << "[{\"correct\": true, \"x\": tru}, " + wrong_answer + "]";
    QTest::newRow("leading zero in a right answer") << "[{\"correct\": true, \"n\": 01}, " + wrong_answer + "]";
    QTest::newRow("broken object in a right answer") << "[{\"correct\": true, \"word_data\": {\"a\" 1}}, " + wrong_answer + "]";
    QTest::newRow("not json between entries") << "[tru, 01, " + wrong_answer + "]";
    // The brackets balance, so depth is the only fault: 257 arrays inside the log's array, the
    // entry and its record.
    QTest::newRow("nested deeper than a log may") << "[{\"correct\": false, \"word_data\": {\"word\": \"deep\", \"x\": " +
                                                        QByteArray(257, '[') + QByteArray(257, ']') + "}}]";
}

void TestRecentMistakes::unusableLogGivesNothing() {
    QFETCH(QByteArray, content);
    ScopedWorkDir dir;
    // Without a word: the core shows nothing, and says nothing either.
    QTest::failOnWarning(QRegularExpression(".*"));
    write_bytes(kResultsFile, content);
    QVERIFY(load_recent_incorrect_words().empty());
    // Reading must leave an unusable log as it was, byte for byte, not repair or replace it.
    QCOMPARE(read_bytes(kResultsFile), content);
}

void TestRecentMistakes::missingLogGivesNothingAndMakesTheFolder() {
    ScopedWorkDir dir;
    // This call is what makes the folder checked next, though there is nothing to read.
    QVERIFY(load_recent_incorrect_words().empty());
    QVERIFY(QFileInfo("Kelvarin").isDir());
}

void TestRecentMistakes::readerKeepsTheNewestWrongAnswersOnly_data() {
    QTest::addColumn<QStringList>("script");
    QTest::addColumn<int>("capacity");
    QTest::newRow("right answers are passed over") << QStringList{"a-1", "b+", "a+", "c-2"} << 20;
    QTest::newRow("a newer mistake brings its record") << QStringList{"a-1", "b-1", "a-2"} << 20;
    // With room for two, d and c are left after four answers. Then b, which had dropped out,
    // returns with its new record, giving b#5, d.
    QTest::newRow("more words than it keeps") << QStringList{"a-", "b-", "c-", "d-", "b-5"} << 2;
    QTest::newRow("a word that fell out comes back newer") << QStringList{"a-1", "b-", "c-", "a-2"} << 2;
}

// Expected lists are not written out in the rows: the reader, fed one answer at a time, must agree
// with reference_mistakes, which is given the whole log.
void TestRecentMistakes::readerKeepsTheNewestWrongAnswersOnly() {
    QFETCH(QStringList, script);
    QFETCH(int, capacity);
    // Answers as the results log hands them over, each with its entry's text.
    const json::Value log = log_from(script);
    const auto cap = static_cast<std::size_t>(capacity);
    MistakesReader reader(cap);
    // The order matters here: start_over before the first answer, add from oldest to newest,
    // caught_up after the last, and only then the questions.
    reader.start_over();
    for (const json::Value& e : log.items()) {
        const std::string text = json::to_layout_text(e);
        reader.add(Answer{facts_of(e), text});
    }
    reader.caught_up();
    QCOMPARE(reader.capacity(), cap);
    QCOMPARE(words_of(reader.newest_records(cap)), words_of(reference_mistakes(log, cap)));
    // Asking for fewer than the reader holds must give the newest one, not just any of those kept.
    QCOMPARE(words_of(reader.newest_records(1)), words_of(reference_mistakes(log, std::min<std::size_t>(1, cap))));
    // Starting over must drop the words already gathered, or a second reading would mix with the
    // first.
    reader.start_over();
    QVERIFY(reader.newest_records(cap).empty());
}

QTEST_GUILESS_MAIN(TestRecentMistakes)
#include "test_recent_mistakes.moc"
