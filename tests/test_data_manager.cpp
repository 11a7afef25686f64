// The data folder, the word list, the progress file and the results log.

#include "core/files/file_io.h"
#include "core/history/timestamp.h"
#include "core/json/json_writer.h"
#include "core/lists/resources.h"
#include "core/process/process_log.h"
#include "core/store/data_manager.h"
#include "log_files.h"
#include "bad_word_lists.h"
#include "test_support.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <cerrno>
#include <functional>

using namespace kelvarin;
using namespace kelvarin::testing;

namespace {

// Parses without catching anything, so a malformed literal in a test ends it with json::ParseError
// instead of passing on an empty record.
WordRecord record(const char* json_text) { return json::parse(json_text); }


}  // namespace

// Tests that touch files open with a ScopedWorkDir, because the data paths are relative to the
// working directory and one test's log must not reach the next. A slot ending in _data fills a
// table first, and Qt Test then runs the slot of the same name once for each row, where QFETCH
// reads the columns by name and type. Most checks go through the public save and load functions
// and then compare the raw bytes on disk, so a change in layout fails here even if the file still
// parses.
class TestDataManager : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this once before the first test function, so the process log is already
    // installed when loadProgress() compares what reaches stderr.
    void initTestCase() { install_process_log(); }

    void dataFolderIsCreatedOnDemand();
    void progressFileIsExactlyOneLine();
    void loadProgress_data();
    void loadProgress();
    void saveResultCreatesThenAppends();
    void appendKeepsEveryEarlierByte();
    void handReformattedLogIsNormalised();
    void unusableLogIsNeverOverwritten_data();
    void unusableLogIsNeverOverwritten();
    void folderInTheWayFailsCleanly();
    void deletedDataFolderIsCreatedAgain();
    void dataFolderThatCannotBeMadeFails();
    void onlyTemporaryFilesOfDeadWritersAreRemoved();
    void staleTemporaryFilesOfBothFilesGo_data();
    void staleTemporaryFilesOfBothFilesGo();
    void deepestWordRecordStillFitsTheLog();
    void timestamps_data();
    void timestamps();
    void currentTimestampIsLocalMicroseconds();
    void resourcesLieBesideTheExecutableOrInTheWorkingDirectory();
    void wordListFailuresAreSaid_data();
    void wordListFailuresAreSaid();
    void emptyWordListIsAList();
    void wordListKeepsOrderAndExtraKeys();
    void displayTextOfIncompleteRecords_data();
    void displayTextOfIncompleteRecords();
};

void TestDataManager::dataFolderIsCreatedOnDemand() {
    ScopedWorkDir dir;
    QVERIFY(!QFileInfo::exists("Kelvarin"));
    ensure_data_folder();
    QVERIFY(QFileInfo("Kelvarin").isDir());
    ensure_data_folder();  // already there: nothing happens
    QVERIFY(QFileInfo("Kelvarin").isDir());
    // With no file saved yet the position is 0, and asking for it must not create either data
    // file, which the next two checks confirm.
    QCOMPARE(load_progress(), 0);
    QVERIFY(!QFileInfo::exists(kProgressFile));
    QVERIFY(!QFileInfo::exists(kResultsFile));
}

void TestDataManager::progressFileIsExactlyOneLine() {
    ScopedWorkDir dir;
    save_progress(12);
    QCOMPARE(read_bytes(kProgressFile), QByteArray("{\"index\": 12}"));
    // The 13 bytes are the braces, the quoted key, the colon, one space and two digits, so a final
    // line break would already fail here.
    QCOMPARE(read_bytes(kProgressFile).size(), 13);
    QCOMPARE(load_progress(), 12);
    // The second text is one byte shorter than the first. Writing over the old file without
    // cutting it would leave a stray brace at the end, which the exact comparison catches.
    save_progress(0);
    QCOMPARE(read_bytes(kProgressFile), QByteArray("{\"index\": 0}"));
    QVERIFY(leftover_temp_files().isEmpty());
}

void TestDataManager::loadProgress_data() {
    QTest::addColumn<QByteArray>("content");  // a null array: no file
    QTest::addColumn<long long>("expected");
    QTest::addColumn<bool>("warns");
    QTest::newRow("missing") << QByteArray() << 0LL << false;
    QTest::newRow("empty object") << QByteArray("{}") << 0LL << false;
    QTest::newRow("saved index") << QByteArray("{\"index\": 7}") << 7LL << false;
    QTest::newRow("hand-spaced") << QByteArray("{ \"index\" :\n 3 }\n") << 3LL << false;
    QTest::newRow("negative") << QByteArray("{\"index\": -3}") << 0LL << true;
    QTest::newRow("real") << QByteArray("{\"index\": 2.5}") << 0LL << true;
    QTest::newRow("text") << QByteArray("{\"index\": \"3\"}") << 0LL << true;
    // The number is a valid JSON integer but far beyond 64 bits (at most 19 digits), so it must
    // end as 0 with a warning and not as a wrapped or clamped index.
    QTest::newRow("30 digits") << QByteArray("{\"index\": 123456789012345678901234567890}") << 0LL << true;
    QTest::newRow("array") << QByteArray("[1]") << 0LL << true;
    QTest::newRow("not json") << QByteArray("index=3") << 0LL << true;
    // QByteArray("") is empty but not null, so loadProgress() does write a file of zero bytes.
    // With QByteArray() this row would silently repeat the "missing" one, which expects no
    // warning.
    QTest::newRow("empty file") << QByteArray("") << 0LL << true;
    QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF{\"index\": 4}") << 0LL << true;
}

void TestDataManager::loadProgress() {
    QFETCH(QByteArray, content);
    QFETCH(long long, expected);
    QFETCH(bool, warns);
    ScopedWorkDir dir;
    if (!content.isNull()) write_bytes(kProgressFile, content);
    StderrCapture err;
    QCOMPARE(kelvarin::load_progress(), expected);
    const QByteArray log = err.text();
    // Compared in both directions: a row that expects no warning fails if one comes first on
    // stderr, just as a bad file fails if it is passed over in silence.
    QCOMPARE(log.startsWith("WARNING:root:"), warns);
    if (!content.isNull()) QCOMPARE(read_bytes(kProgressFile), content);  // reading never rewrites
}

void TestDataManager::saveResultCreatesThenAppends() {
    ScopedWorkDir dir;
    const WordRecord first = record(R"({"word": "apply", "meaning": "申し込む", "derivatives": [], "example": "x", "rank": 1, "extra": {"z": [1, 2.5]}})");
    const WordRecord second = record(R"({"word": "achieve", "rank": 2})");
    save_result(first, true);
    json::Value log = read_log();
    QCOMPARE(log.items().size(), std::size_t{1});
    const json::Value& entry = log.items()[0];
    // The count is checked along with each name and position, so an added, dropped or reordered
    // member of a log entry fails here. The record itself is nested whole under the first member.
    QCOMPARE(entry.members().size(), std::size_t{3});
    QCOMPARE(entry.members()[0].first, std::string("word_data"));
    QCOMPARE(entry.members()[1].first, std::string("correct"));
    QCOMPARE(entry.members()[2].first, std::string("timestamp"));
    QCOMPARE(entry.members()[0].second, first);  // every key, value and order unchanged
    QVERIFY(entry.members()[1].second.as_bool());

    // The second answer is a wrong one and goes to a log that already exists, so this covers the
    // append path and shows that the flag belongs to each entry. The first entry is compared again
    // afterwards to prove the append left it alone.
    save_result(second, false);
    log = read_log();
    QCOMPARE(log.items().size(), std::size_t{2});
    QCOMPARE(*log.items()[0].find("word_data"), first);
    QCOMPARE(*log.items()[1].find("word_data"), second);
    QVERIFY(!log.items()[1].find("correct")->as_bool());
    // The file is exactly the layout of what it holds, with no final line break.
    QCOMPARE(read_bytes(kResultsFile), QByteArray::fromStdString(json::to_layout_text(log)));
    QVERIFY(leftover_temp_files().isEmpty());
}

void TestDataManager::appendKeepsEveryEarlierByte() {
    ScopedWorkDir dir;
    const QByteArray fixture = read_bytes(QFINDTESTDATA("fixtures/results_log.json"));
    write_bytes(kResultsFile, fixture);
    save_result(record(R"({"word": "new", "derivatives": []})"), false);
    const QByteArray after = read_bytes(kResultsFile);
    // The next check depends on this ending. chopped(2) removes the line break and the closing
    // bracket, which leaves the last entry's brace for the comma and the new entry to follow.
    QVERIFY(fixture.endsWith("\n  }\n]"));
    // The expected text stops at the opening quote of the timestamp, since its value comes from
    // the clock. The check after it picks up again at the closing quote, so only the time itself
    // stays uncompared.
    QVERIFY(after.startsWith(fixture.chopped(2) + ",\n  {\n    \"word_data\": {\n      \"word\": \"new\",\n"
                                                  "      \"derivatives\": []\n    },\n    \"correct\": false,\n"
                                                  "    \"timestamp\": \""));
    QVERIFY(after.endsWith("\"\n  }\n]"));
    QCOMPARE(read_log().items().size(), std::size_t{3});
}

void TestDataManager::handReformattedLogIsNormalised() {
    ScopedWorkDir dir;
    // Valid JSON, but not in the log's own layout: everything on one line, a space inside the
    // empty list, 1.50 and a final line break. Adding an entry must therefore rewrite the old one
    // too, and the number comes back as 1.5 with its value unchanged.
    write_bytes(kResultsFile, "[{\"word_data\":{\"word\":\"a\",\"derivatives\":[ ],\"n\":1.50},\"correct\":true,"
                          "\"timestamp\":\"2026-01-02T03:04:05\"}]\n");
    save_result(record(R"({"word": "b"})"), true);
    const QByteArray after = read_bytes(kResultsFile);
    QVERIFY(after.startsWith("[\n  {\n    \"word_data\": {\n      \"word\": \"a\",\n      \"derivatives\": [],\n"
                             "      \"n\": 1.5\n    },\n    \"correct\": true,\n"
                             "    \"timestamp\": \"2026-01-02T03:04:05\"\n  },\n  {\n"));
    QCOMPARE(read_log().items().size(), std::size_t{2});
}

void TestDataManager::unusableLogIsNeverOverwritten_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("not json") << QByteArray("this is not json");
    QTest::newRow("empty file") << QByteArray("");
    QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF[]");
    QTest::newRow("object, not array") << QByteArray("{\"entries\": []}");
    // \xC3 opens a two-byte UTF-8 sequence, but \x28 is a plain parenthesis and cannot continue
    // it. The JSON around it is well formed, so only the encoding check can reject this row.
    QTest::newRow("invalid utf-8") << QByteArray("[{\"word_data\": {\"word\": \"\xC3\x28\"}}]");
    QTest::newRow("cut off mid-entry") << QByteArray("[\n  {\n    \"word_data\": {\n      \"word\": \"a\"");
    QTest::newRow("trailing garbage") << QByteArray("[]\n[]");
    // The brackets balance, so the text is well-formed JSON and only the nesting limit rejects it.
    QTest::newRow("too deep") << QByteArray(5000, '[') + QByteArray(5000, ']');
    // This row and the next two begin like a valid member and go wrong just after it. A reader
    // that matched only the first letters of a literal, or stopped at a closing quote, would take
    // them for usable logs.
    QTest::newRow("a member that is no literal") << QByteArray("[false2]");
    QTest::newRow("no literal after an entry") << QByteArray(R"([{"correct": true, "timestamp": "2024-05-01T10:00:00"}, falsey])");
    QTest::newRow("text after a string member") << QByteArray(R"(["a"x])");
}

void TestDataManager::unusableLogIsNeverOverwritten() {
    QFETCH(QByteArray, content);
    ScopedWorkDir dir;
    write_bytes(kResultsFile, content);
    try {
        save_result(record(R"({"word": "x"})"), true);
        QFAIL("an unusable log was accepted");
    } catch (const FileError& e) {
        // The operation must be Read: the log is turned down while it is being read, before any
        // writing starts. The byte comparison below and the check for temporary files confirm that
        // nothing was written.
        QCOMPARE(e.op(), FileError::Op::Read);
        QCOMPARE(QString::fromStdString(e.path()), kResultsFile);
        QVERIFY(!e.reason().empty());
    }
    QCOMPARE(read_bytes(kResultsFile), content);
    QVERIFY(leftover_temp_files().isEmpty());
}

void TestDataManager::folderInTheWayFailsCleanly() {
    ScopedWorkDir dir;
    // A folder where the log should be.
    QDir().mkpath(kResultsFile + "/inner");
    QVERIFY_THROWS_EXCEPTION(FileError, save_result(record(R"({"word": "x"})"), true));
    QVERIFY(QFileInfo(kResultsFile).isDir());
    QVERIFY(leftover_temp_files().isEmpty());
    // Clears the folder out of the way so that the second half meets a different obstacle, with
    // the data folder's own name taken by a plain file.
    QDir(kResultsFile).removeRecursively();

    // A plain file named like the data folder: it is left alone, reading
    // finds nothing, and each save fails writing its file.
    QDir("Kelvarin").removeRecursively();
    write_bytes("Kelvarin", "not a folder");
    // Must return without throwing here, although no folder can be made. The failure shows up only
    // when something is saved.
    ensure_data_folder();
    // The two lambdas have different types, so std::function gives them a common one for the list.
    // Both savers must fail in the same way.
    for (const auto& save : std::initializer_list<std::function<void()>>{
             [] { save_progress(3); }, [] { save_result(record(R"({"word": "x"})"), true); }}) {
        try {
            save();
            QFAIL("saved into a file");
        } catch (const FileError& e) {
            QCOMPARE(e.op(), FileError::Op::Write);
            // ENOTDIR is what the system reports when a folder in the path turns out to be a plain
            // file, so the original error number has to survive into the FileError.
            QCOMPARE(e.error_number(), ENOTDIR);
        }
    }
    QCOMPARE(read_bytes("Kelvarin"), QByteArray("not a folder"));
    QCOMPARE(kelvarin::load_progress(), 0);
    QVERIFY(load_recent_incorrect_words().empty());
}

void TestDataManager::dataFolderThatCannotBeMadeFails() {
    ScopedWorkDir dir;
    // The working directory itself is gone: nothing can be made in it.
    QVERIFY(QDir().rmdir(dir.path()));
    try {
        ensure_data_folder();
        QFAIL("made a folder in a directory that is gone");
    } catch (const FileError& e) {
        QCOMPARE(e.op(), FileError::Op::CreateFolder);
        QCOMPARE(e.error_number(), ENOENT);
    }
}

void TestDataManager::deletedDataFolderIsCreatedAgain() {
    ScopedWorkDir dir;
    save_result(record(R"({"word": "a"})"), true);
    // Two saves come before the folder is deleted, so anything remembered about the log between
    // saves is out of date by the third. That save must begin a new log with a single entry, not
    // continue at the old position.
    save_result(record(R"({"word": "b"})"), true);
    QVERIFY(QDir("Kelvarin").removeRecursively());
    save_result(record(R"({"word": "c"})"), false);
    const json::Value log = read_log();
    QCOMPARE(log.items().size(), std::size_t{1});
    QCOMPARE(log.items()[0].find("word_data")->find("word")->text(), std::string("c"));
}

void TestDataManager::onlyTemporaryFilesOfDeadWritersAreRemoved() {
    ScopedWorkDir dir;
    QDir().mkpath("Kelvarin");
    // A process started after the file was written cannot be its writer.
    QProcess later;
    later.start("sleep", {"30"});
    // processId() is 0 until the process runs, and the name of the reused file is built from it
    // below.
    QVERIFY(later.waitForStarted());
    const QString live = kResultsFile + ".tmp-1-0";  // init: running since boot, before any file
    const QString dead = kResultsFile + ".tmp-999999999-0";
    const QString reused = kResultsFile + QStringLiteral(".tmp-%1-0").arg(later.processId());
    for (const QString& f : {live, dead, reused}) write_bytes(f, "partial");
    QFile old_file(reused);
    QVERIFY(old_file.open(QIODevice::ReadWrite));
    // Moves the file's modification time back an hour, to before the sleep process started. Left
    // at the present time, the file would be younger than the process with its id and would look
    // like the work of a writer still running.
    QVERIFY(old_file.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
    old_file.close();
    save_result(json::parse(R"({"word": "a"})"), true);
    // Killed only after the save, because the process has to be alive while the save decides about
    // its file. Otherwise the file would go for the same reason as the dead one and the comparison
    // of times would not be tested.
    later.kill();
    later.waitForFinished();
    QVERIFY(QFileInfo::exists(live));
    QVERIFY(!QFileInfo::exists(dead));
    QVERIFY(!QFileInfo::exists(reused));
}

void TestDataManager::staleTemporaryFilesOfBothFilesGo_data() {
    QTest::addColumn<QString>("next");  // what runs after the crash
    // Each row names one of the three calls that must clean up the temporary files of both data
    // files, not just those of the file it writes.
    QTest::newRow("an answer saved") << "result";
    QTest::newRow("the position saved") << "progress";
    QTest::newRow("the next start") << "start";
}

void TestDataManager::staleTemporaryFilesOfBothFilesGo() {
    QFETCH(QString, next);
    ScopedWorkDir dir;
    // Both data files exist before the leftovers are placed, and the log holds exactly one entry,
    // which the count at the end builds on.
    save_result(record(R"({"word": "a"})"), true);
    save_progress(1);
    // Left by a writer killed mid-save (no process has this id), of each data
    // file and of the log's rollback record, beside a file that is not a data
    // file's temporary.
    const QStringList stale = {kResultsFile + ".tmp-999999999-0", kResultsFile + ".tmp-999999999-1",
                               kProgressFile + ".tmp-999999999-2", kResultsFile + ".rollback.tmp-999999999-3"};
    for (const QString& f : stale) write_bytes(f, "partial");
    write_bytes("Kelvarin/notes.tmp-999999999-0", "the learner's own");
    if (next == "result")
        save_result(record(R"({"word": "b"})"), false);
    else if (next == "progress")
        save_progress(2);
    else
        ensure_data_folder();
    // The notes file has the same ending as a real leftover, so the helper lists it, but its name
    // does not start with that of a data file. It must be the only one left.
    QCOMPARE(leftover_temp_files(), QStringList{"notes.tmp-999999999-0"});
    // Only the "result" row adds an answer, giving 2 entries. The other two rows must clean up and
    // leave the log at 1.
    QCOMPARE(read_log().items().size(), std::size_t{next == "result" ? 2u : 1u});
}

void TestDataManager::deepestWordRecordStillFitsTheLog() {
    ScopedWorkDir dir;
    // The deepest list the word list may hold: the array, the record, then arrays.
    const std::size_t inner = json::MAX_DEPTH - 2;
    const QByteArray nested = QByteArray(static_cast<qsizetype>(inner), '[') + QByteArray(static_cast<qsizetype>(inner), ']');
    write_bytes("premium_words.json", "[{\"word\": \"deep\", \"x\": " + nested + "}]");
    // The list sits exactly at json::MAX_DEPTH: one level for the array, one for the record and
    // MAX_DEPTH - 2 for the nested arrays. It must still load.
    const WordList words = load_words();
    QCOMPARE(words.size(), std::size_t{1});
    save_result(words[0], false);
    save_result(words[0], false);  // the log, two levels deeper, is read back
    // The same word was answered wrongly twice, yet the review list holds it once, and equal to
    // the record first loaded, down to its innermost array.
    const WordList review = load_recent_incorrect_words();
    QCOMPARE(review.size(), std::size_t{1});
    QCOMPARE(review[0], words[0]);
}

void TestDataManager::timestamps_data() {
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("day");
    QTest::addColumn<int>("hour");
    QTest::addColumn<int>("minute");
    QTest::addColumn<int>("second");
    QTest::addColumn<int>("micro");
    QTest::addColumn<QString>("text");
    QTest::newRow("with microseconds") << 2026 << 12 << 15 << 8 << 5 << 9 << 123456 << "2026-12-15T08:05:09.123456";
    // With zero microseconds the fraction is left out altogether, while the next row shows that a
    // single microsecond is padded to six digits.
    QTest::newRow("zero microseconds") << 2026 << 12 << 15 << 8 << 5 << 9 << 0 << "2026-12-15T08:05:09";
    QTest::newRow("one microsecond") << 2027 << 1 << 2 << 0 << 0 << 0 << 1 << "2027-01-02T00:00:00.000001";
    // A year below 1000 is padded to four digits, so the text keeps its fixed width: 999 becomes
    // 0999.
    QTest::newRow("end of day") << 999 << 3 << 4 << 23 << 59 << 59 << 999999 << "0999-03-04T23:59:59.999999";
}

void TestDataManager::timestamps() {
    QFETCH(int, year);
    QFETCH(int, month);
    QFETCH(int, day);
    QFETCH(int, hour);
    QFETCH(int, minute);
    QFETCH(int, second);
    QFETCH(int, micro);
    QFETCH(QString, text);
    QCOMPARE(QString::fromStdString(format_timestamp({year, month, day, hour, minute, second, micro})), text);
}

void TestDataManager::currentTimestampIsLocalMicroseconds() {
    ScopedWorkDir dir;
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    save_result(record(R"({"word": "a"})"), true);
    const QDateTime after = QDateTime::currentDateTime().addSecs(1);
    const QString stamp = QString::fromStdString(read_log().items()[0].find("timestamp")->text());
    // The fraction is optional in the pattern because a save that falls exactly on a whole second
    // writes none.
    QVERIFY2(QRegularExpression(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d{6})?$)").match(stamp).hasMatch(), qPrintable(stamp));
    // The first 19 characters are the date and time down to the second. With no offset in the
    // text, Qt reads it as local time, so a stamp written in UTC would fall outside the range
    // wherever the two differ.
    const QDateTime parsed = QDateTime::fromString(stamp.left(19), Qt::ISODate);
    // The parsed stamp has lost its fraction, so the lower bound is cut to a whole second as well.
    // The extra second on each side absorbs the time the save takes.
    QVERIFY(parsed >= before.addMSecs(-before.time().msec()) && parsed <= after);
}

void TestDataManager::resourcesLieBesideTheExecutableOrInTheWorkingDirectory() {
    ScopedWorkDir dir;
    // Worked out from the given path alone: the folder is share/kelvarin beside bin, and it need
    // not exist.
    QCOMPARE(packaged_resource_dir("/opt/kelvarin/bin"), QStringLiteral("/opt/kelvarin/share/kelvarin"));
    // The tests do not run from an install layout, so the working directory serves.
    QCOMPARE(get_resource_path("premium_words.json"), QDir(dir.path()).filePath("premium_words.json"));
}

// The rows come from a shared header, and each holds only an index into bad_word_lists(), which
// the test uses to look up the content and the expected reason.
void TestDataManager::wordListFailuresAreSaid_data() { add_bad_word_list_rows(); }

// The core says why a list cannot be read; the windows show it
// (test_study_words).
void TestDataManager::wordListFailuresAreSaid() {
    QFETCH(int, row);
    const BadWordList& bad = bad_word_lists()[static_cast<std::size_t>(row)];
    ScopedWorkDir dir;
    if (bad.content) write_bytes("premium_words.json", *bad.content);
    const QString failure = word_list_failure();
    const QString path = QDir(dir.path()).filePath("premium_words.json");
    // A row without content means no file at all. That case has a message of its own with no
    // reason in brackets, so the test ends here and the checks below cover files that exist but
    // cannot be used.
    if (!bad.content) {
        QCOMPARE(failure, path + " が見つかりません。");
        return;
    }
    QVERIFY2(failure.startsWith(path + " を読み込めませんでした（"), qPrintable(failure));
    QVERIFY2(failure.contains(bad.reason), qPrintable(failure));
}

void TestDataManager::emptyWordListIsAList() {
    ScopedWorkDir dir;
    write_bytes("premium_words.json", "[]");
    // An empty string means the list can be read. A list without words is not a failure, so
    // callers have to handle an empty one themselves.
    QCOMPARE(word_list_failure(), QString());
    QVERIFY(load_words().empty());
}

void TestDataManager::wordListKeepsOrderAndExtraKeys() {
    ScopedWorkDir dir;
    write_bytes("premium_words.json", R"([{"word": "b", "note": {"x": null}, "rank": 2}, {"word": "a"}, "odd"])");
    const WordList words = load_words();
    QCOMPARE(words.size(), std::size_t{3});
    QCOMPARE(field_text(words[0], "word"), QStringLiteral("b"));
    // "note" is in second place, between "word" and "rank", so this shows that an unknown key is
    // kept and that the members stay in file order.
    QCOMPARE(words[0].members()[1].first, std::string("note"));
    QCOMPARE(field_text(words[1], "word"), QStringLiteral("a"));
    QVERIFY(words[2].is_string());  // records are not validated when read
}

void TestDataManager::displayTextOfIncompleteRecords_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("question");
    QTest::addColumn<QString>("answer");
    QTest::newRow("complete") << QByteArray(R"({"word": "apply", "meaning": "申し込む", "derivatives": ["application", "applicant"], "example": "Apply now.", "rank": 1})")
                              << "Q3: apply（登録番号#1）" << "意味: 申し込む\n派生語: application, applicant\n例文: Apply now.";
    QTest::newRow("empty derivatives") << QByteArray(R"({"word": "a", "meaning": "m", "derivatives": [], "example": "e", "rank": 5})")
                                       << "Q3: a（登録番号#5）" << "意味: m\n派生語: \n例文: e";
    // A missing rank shows as a question mark, while the other missing fields in the rows below
    // become empty text behind their labels.
    QTest::newRow("no rank") << QByteArray(R"({"word": "a", "meaning": "m", "derivatives": [], "example": "e"})")
                             << "Q3: a（登録番号#?）" << "意味: m\n派生語: \n例文: e";
    QTest::newRow("only a word") << QByteArray(R"({"word": "a"})") << "Q3: a（登録番号#?）" << "意味: \n派生語: \n例文: ";
    QTest::newRow("nothing at all") << QByteArray(R"({})") << "Q3: （登録番号#?）" << "意味: \n派生語: \n例文: ";
    // Gives the same text as the empty object above: looking up a field in a value that is not an
    // object must count as missing and not throw.
    QTest::newRow("not an object") << QByteArray(R"("apply")") << "Q3: （登録番号#?）" << "意味: \n派生語: \n例文: ";
    // Values of other types are shown, not dropped: null as None, true as True, and numbers as
    // their digits. Derivatives given as plain text appear as they are, without being joined like
    // a list.
    QTest::newRow("other scalar types") << QByteArray(R"({"word": 42, "meaning": null, "derivatives": "x", "example": true, "rank": 1.5})")
                                        << "Q3: 42（登録番号#1.5）" << "意味: None\n派生語: x\n例文: True";
    QTest::newRow("rank as text") << QByteArray(R"({"word": "a", "rank": "A-7"})") << "Q3: a（登録番号#A-7）" << "意味: \n派生語: \n例文: ";
    // Guards against filling the template with chained arg() calls, where a %1 inside the word
    // would itself be replaced by the next value. The record's own text must come through
    // unchanged.
    QTest::newRow("placeholders stay literal") << QByteArray(R"({"word": "%1 %2", "meaning": "%3", "rank": "%1"})")
                                               << "Q3: %1 %2（登録番号#%1）" << "意味: %3\n派生語: \n例文: ";
}

void TestDataManager::displayTextOfIncompleteRecords() {
    QFETCH(QByteArray, json);
    QFETCH(QString, question);
    QFETCH(QString, answer);
    const WordRecord r = json::parse(json.toStdString());
    // The 3 is the question's number and appears as Q3 in every expected text. It has nothing to
    // do with the rank, which is shown separately.
    QCOMPARE(question_text(3, r), question);
    QCOMPARE(answer_text(r), answer);
}

// Starts a core application without a graphical one, so these tests run where there is no display.
QTEST_GUILESS_MAIN(TestDataManager)
#include "test_data_manager.moc"
