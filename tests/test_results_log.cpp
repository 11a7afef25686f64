// The results log's one owner: appends in place that leave exactly what a
// whole rewrite would, the fall-back to a rewrite, the rollback record, and
// readers of its answers that agree with a plain reading of the log as a
// tree.

#include "core/files/file_io.h"
#include "core/history/recent_mistakes.h"
#include "core/json/json_writer.h"
#include "core/store/data_manager.h"
#include "core/store/log_entry.h"
#include "core/store/log_readers.h"
#include "core/store/results_log.h"
#include "core/store/rollback_record.h"
#include "log_files.h"
#include "test_support.h"

#include <QDir>
#include <QRegularExpression>
#include <QTest>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

class TestResultsLog : public QObject {
    Q_OBJECT
private slots:
    void appendsLeaveWhatARewriteWould_data();
    void appendsLeaveWhatARewriteWould();
    void changesBehindItsBackAreRewritten();
    void interruptedAppendIsUndone_data();
    void interruptedAppendIsUndone();
    void badRollbackRecordLeavesTheLogAlone_data();
    void badRollbackRecordLeavesTheLogAlone();
    void readersAgreeWithTheTree_data();
    void readersAgreeWithTheTree();
    void smallReadBlocksReadTheSame();
    void failedInPlaceWriteLeavesTheLogAsItWas();
    void backgroundScanServesTheFirstMark();
    void appendsKeepTheLogsPermissions();
    void readersGetEveryAnswerOnce();
    void oddLogFilesAreRefusedAtOnce_data();
    void oddLogFilesAreRefusedAtOnce();
};

using namespace kelvarin;
using namespace kelvarin::testing;

namespace {

const std::string kLog = "quiz_results.json";
const QString kLogQ = QString::fromStdString(kLog);
const QString kRecordQ = QString::fromStdString(rollback_path(kLog));

// An answer as the program appends it, on `day` at 08:00, its record's
// meaning with quotes to escape; `extra` (JSON members) after the record.
json::Value entry(const std::string& word, bool correct, const std::string& day = "2026-12-01",
                  const std::string& extra = "") {
    WordRecord record = word_record(word, "意味 \"引用\"");
    record.set("derivatives", json::Value::array());
    return answer_entry(record, correct, day + "T08:00:00.000001", extra.empty() ? json::Value() : json::parse("{" + extra + "}"));
}

QByteArray layout(const json::Value& v) { return QByteArray::fromStdString(json::to_layout_text(v)); }

// Writes down what a log tells its reader: "S" when it starts over, the
// word of each answer ("-" for none), "C" when caught up, "G" when given up.
class RecordingReader final : public AnswerReader {
public:
    void start_over() override { calls.push_back("S"); texts.clear(); }
    void add(const Answer& answer) override {
        calls.push_back(answer.facts.word ? std::string(*answer.facts.word) : "-");
        texts.emplace_back(answer.entry_text);
    }
    void caught_up() override { calls.push_back("C"); }
    void given_up() override { calls.push_back("G"); }
    // The calls since the last look.
    QString take() {
        QStringList out;
        for (const std::string& c : calls) out << QString::fromStdString(c);
        calls.clear();
        return out.join(' ');
    }
    std::vector<std::string> calls;
    std::vector<std::string> texts;  // of the answers since the last start
};

// The one-pass reader on the text of one whole member, as the scan meets it
// in the log: followed by the log's next byte and the parser's padding. The
// facts point into `text`.
bool read_entry_in_layout(std::string_view text, EntryFacts& facts) {
    std::string padded(text);
    padded.push_back('\n');
    padded.append(json::PARSE_PADDING, '\0');
    if (read_layout_member(padded.data(), padded.data() + text.size() + 1, facts) != text.size()) return false;
    const auto rebase = [&](std::optional<std::string_view>& view) {
        if (view) view = text.substr(static_cast<std::size_t>(view->data() - padded.data()), view->size());
    };
    rebase(facts.timestamp);
    rebase(facts.word);
    return true;
}

}  // namespace


void TestResultsLog::appendsLeaveWhatARewriteWould_data() {
    QTest::addColumn<QByteArray>("start");      // the log before ("-" for none)
    QTest::addColumn<QString>("kinds");         // how each of three appends is made: I(n place) or R(ewrite)
    json::Value log = json::Value::array();
    log.push_back(entry("apply", false));
    log.push_back(entry("achieve", true, "2026-12-02", R"("n": -12, "r": 1.5e-07, "e": "tab\tnul\u0001é")"));
    QTest::newRow("no log") << QByteArray("-") << "RII";
    QTest::newRow("empty array") << QByteArray("[]") << "III";
    QTest::newRow("the program's layout") << layout(log) << "III";
    QTest::newRow("minified") << QByteArray(R"([{"word_data":{"word":"a"},"correct":false,"timestamp":"2026-01-02T03:04:05"}])")
                              << "RII";
    QTest::newRow("a line break after the array") << layout(log) + "\n" << "RII";
    QTest::newRow("a key twice keeps its last value")
        << QByteArray("[\n  {\n    \"word_data\": {\n      \"word\": \"a\",\n      \"word\": \"b\"\n    },\n"
                      "    \"correct\": false,\n    \"timestamp\": \"2026-01-02T03:04:05\"\n  }\n]")
        << "RII";
    QTest::newRow("minus zero") << QByteArray("[\n  -0\n]") << "RII";
    QTest::newRow("a real not in its shortest form") << QByteArray("[\n  1.50\n]") << "RII";
    QTest::newRow("an escape the writer does not make") << QByteArray("[\n  \"\\u00e9\"\n]") << "RII";
    QTest::newRow("carriage returns") << QByteArray("[\r\n  1\r\n]") << "RII";
    QTest::newRow("empty array with a space") << QByteArray("[ ]") << "RII";
}

void TestResultsLog::appendsLeaveWhatARewriteWould() {
    QFETCH(QByteArray, start);
    QFETCH(QString, kinds);
    ScopedWorkDir dir;
    json::Value expected = json::Value::array();
    if (start != "-") {
        write_bytes(kLogQ, start);
        expected = read_log(kLogQ);  // a key read twice keeps its last value here too
    }
    ProgramLog log(kLog);
    log.log().state();  // the scan at start-up
    for (int i = 0; i < kinds.size(); ++i) {
        const json::Value e = entry("w" + std::to_string(i), i % 2 == 0, "2026-12-0" + std::to_string(i + 1));
        const AppendKind kind = log.log().append(e);
        expected.push_back(e);
        QCOMPARE(kind == AppendKind::InPlace ? 'I' : 'R', kinds[i].toLatin1());
        // Byte for byte what a whole rewrite of the content leaves.
        QCOMPARE(read_bytes(kLogQ), layout(expected));
        QVERIFY(!QFileInfo::exists(kRecordQ));
    }
    // What the appends handed the readers is what a fresh scan hands them.
    DailyTallyReader fresh_tally;
    const LogState fresh = scan_results_log(kLog, {&fresh_tally});
    QVERIFY(fresh.in_layout);
    QCOMPARE(log.log().state().entries, fresh.entries);
    if (fresh_tally.problem()) QVERIFY_THROWS_EXCEPTION(FileError, log.daily_stats());
    else QCOMPARE(day_lines(log.daily_stats()), day_lines(fresh_tally.tally().days()));
    QCOMPARE(log.recent_mistakes(20), reference_mistakes(expected, 20));
}

void TestResultsLog::changesBehindItsBackAreRewritten() {
    ScopedWorkDir dir;
    json::Value content = json::Value::array();
    content.push_back(entry("apply", false));
    write_bytes(kLogQ, layout(content));
    ProgramLog log(kLog);
    QCOMPARE(log.recent_mistakes(20).size(), std::size_t{1});

    // Another copy of the program (or the learner) adds an entry.
    content.push_back(entry("achieve", false));
    write_bytes(kLogQ, layout(content));
    const json::Value mine = entry("mine", true);
    QCOMPARE(log.log().append(mine), AppendKind::Rewrite);
    content.push_back(mine);
    QCOMPARE(read_bytes(kLogQ), layout(content));
    QCOMPARE(log.recent_mistakes(20)[0].find("word")->text(), std::string("achieve"));

    // Replaced by a link into another folder: never written through in
    // place; the whole rewrite replaces the link's target, and the link stays.
    QVERIFY(QDir().mkdir("synced"));
    write_bytes("synced/log.json", layout(content));
    QFile::remove(kLogQ);
    QVERIFY(QFile::link("synced/log.json", kLogQ));
    QCOMPARE(log.log().append(mine), AppendKind::Rewrite);
    content.push_back(mine);
    QVERIFY(QFileInfo(kLogQ).isSymLink());
    QCOMPARE(read_bytes("synced/log.json"), layout(content));
    QCOMPARE(QDir("synced").entryList(QDir::Files), QStringList{"log.json"});  // no temporary file left there
    QCOMPARE(log.log().append(mine), AppendKind::Rewrite);  // and again: still never in place through the link
    content.push_back(mine);
    QVERIFY(QFileInfo(kLogQ).isSymLink());
    QCOMPARE(read_bytes(kLogQ), layout(content));

    // Replaced by a folder: the mark fails and nothing is written.
    QFile::remove(kLogQ);
    QVERIFY(QDir().mkdir(kLogQ));
    QVERIFY_THROWS_EXCEPTION(FileError, log.log().append(mine));
    QVERIFY(QFileInfo(kLogQ).isDir());
    QVERIFY_THROWS_EXCEPTION(FileError, log.daily_stats());
}

void TestResultsLog::interruptedAppendIsUndone_data() {
    QTest::addColumn<int>("written");  // how much of the new bytes reached the file before the crash
    QTest::newRow("record written, log untouched") << 0;
    QTest::newRow("new bytes cut short") << 7;
    QTest::newRow("new bytes whole, record not yet removed") << -1;
}

void TestResultsLog::interruptedAppendIsUndone() {
    QFETCH(int, written);
    ScopedWorkDir dir;
    json::Value content = json::Value::array();
    content.push_back(entry("apply", false));
    const QByteArray old = layout(content);
    write_bytes(kLogQ, old);

    // What an append in place does before it is cut short.
    json::Value longer = content;
    longer.push_back(entry("lost", false));
    const QByteArray now = layout(longer);
    struct stat st {};
    QCOMPARE(::stat(kLog.c_str(), &st), 0);
    RollbackRecord record;
    record.device = st.st_dev;
    record.inode = st.st_ino;
    record.old_length = static_cast<std::uint64_t>(old.size());
    record.offset = record.old_length - 2;
    record.new_length = static_cast<std::uint64_t>(now.size());
    record.old_bytes = "\n]";
    write_bytes(kRecordQ, QByteArray::fromStdString(record.text()));
    QFile f(kLogQ);
    QVERIFY(f.open(QIODevice::ReadWrite));
    const QByteArray tail = now.mid(static_cast<qsizetype>(record.offset));
    QVERIFY(f.seek(static_cast<qint64>(record.offset)));
    f.write(written < 0 ? tail : tail.left(written));
    f.close();

    // Whoever opens the log next puts it back first: here the start-up scan.
    ResultsLog log(kLog);
    QCOMPARE(log.state().entries, std::size_t{1});
    QCOMPARE(read_bytes(kLogQ), old);
    QVERIFY(!QFileInfo::exists(kRecordQ));
    QCOMPARE(log.append(entry("next", true)), AppendKind::InPlace);
    QCOMPARE(read_log(kLogQ).items().size(), std::size_t{2});
}

void TestResultsLog::badRollbackRecordLeavesTheLogAlone_data() {
    // A record that does not fit the log is stale when the log reads whole
    // in the layout (a folder copied or restored from a backup after a
    // crash): it is set aside and the answer is saved. Beside a torn log it
    // is the learner's to move away, and nothing is written.
    QTest::addColumn<QString>("fault");
    QTest::addColumn<bool>("torn");
    for (const bool torn : {false, true}) {
        const char* log = torn ? "torn log" : "whole log";
        QTest::addRow("check sum wrong, %s", log) << "check" << torn;
        QTest::addRow("cut short, %s", log) << "cut" << torn;
        QTest::addRow("not a record, %s", log) << "garbage" << torn;
        QTest::addRow("made for another file, %s", log) << "inode" << torn;
        QTest::addRow("log shorter than the overwrite, %s", log) << "short" << torn;
    }
    QTest::newRow("log gone") << "gone" << false;
}

void TestResultsLog::badRollbackRecordLeavesTheLogAlone() {
    QFETCH(QString, fault);
    QFETCH(bool, torn);
    ScopedWorkDir dir;
    json::Value content = json::Value::array();
    content.push_back(entry("apply", false));
    QByteArray old = layout(content);
    if (fault == "short") old = "[]";
    if (torn) old.chop(1);  // what a cut in the middle of an append could leave
    if (fault != "gone") write_bytes(kLogQ, old);
    struct stat st {};
    ::stat(fault == "gone" ? "." : kLog.c_str(), &st);
    RollbackRecord record;
    record.device = st.st_dev;
    record.inode = fault == "inode" ? st.st_ino + 1 : st.st_ino;
    record.old_length = fault == "short" ? 400 : static_cast<std::uint64_t>(old.size());
    record.offset = record.old_length - 2;
    record.new_length = record.old_length + 300;
    record.old_bytes = "\n]";
    QByteArray text = QByteArray::fromStdString(record.text());
    if (fault == "check") text.replace("old-length", "old-lengtH");
    if (fault == "cut") text.chop(5);
    if (fault == "garbage") text = "{\"index\": 3}";
    write_bytes(kRecordQ, text);

    if (!torn) {
        // One warning line on the process log says where the record went.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^quiz_results\\.json\\.rollback .*quiz_results\\.json\\.rollback\\.stale-\\d+ に移しました。$"));
        ResultsLog log(kLog);
        log.append(entry("new", true));
        QCOMPARE(read_log(kLogQ).items().back().find("word_data")->find("word")->text(), std::string("new"));
        QVERIFY(!QFileInfo::exists(kRecordQ));
        const QStringList aside = QDir().entryList({"quiz_results.json.rollback.stale-*"}, QDir::Files);
        QCOMPARE(aside.size(), 1);
        QCOMPARE(read_bytes(aside[0]), text);
        return;
    }
    ProgramLog log(kLog);
    try {
        log.log().append(entry("new", true));
        QFAIL("the append went through");
    } catch (const FileError& e) {
        QCOMPARE(QString::fromStdString(e.path()), kRecordQ);
        QVERIFY2(QString::fromStdString(e.reason()).contains("別の場所へ移して"), e.what());
    }
    // Nothing touched: the learner is told and the files stay as they are.
    QCOMPARE(read_bytes(kLogQ), old);
    QCOMPARE(read_bytes(kRecordQ), text);
    QVERIFY_THROWS_EXCEPTION(FileError, log.daily_stats());
    QVERIFY_THROWS_EXCEPTION(FileError, log.recent_mistakes(20));
    // Through the program's own entry points: the answer is refused, the review has nothing.
    QDir().mkpath(QString::fromStdString(DATA_FOLDER));
    QVERIFY(QFile::copy(kLogQ, kResultsFile));
    QVERIFY(QFile::copy(kRecordQ, kResultsRollbackFile));
    QVERIFY_THROWS_EXCEPTION(FileError, save_result(json::parse(R"({"word": "x"})"), true));
    QVERIFY(load_recent_incorrect_words().empty());
}

void TestResultsLog::readersAgreeWithTheTree_data() {
    QTest::addColumn<QByteArray>("log");
    const auto laid_out = [](std::initializer_list<json::Value> entries) {
        json::Value log = json::Value::array();
        for (const json::Value& e : entries) log.push_back(e);
        return layout(log);
    };
    QTest::newRow("empty") << QByteArray("[]");
    QTest::newRow("right and wrong over days")
        << laid_out({entry("a", false, "2026-12-01"), entry("b", true, "2026-12-01"), entry("a", true, "2026-12-02"),
                     entry("c", false, "2026-12-03"), entry("a", false, "2026-12-03")});
    QTest::newRow("falsy verdicts")
        << QByteArray(R"([{"word_data": {"word": "n"}, "correct": null, "timestamp": "2026-01-01"},
                          {"word_data": {"word": "z"}, "correct": 0, "timestamp": "2026-01-01"},
                          {"word_data": {"word": "e"}, "correct": "", "timestamp": "2026-01-01"},
                          {"word_data": {"word": "r"}, "correct": 0.0, "timestamp": "2026-01-01"},
                          {"word_data": {"word": "l"}, "correct": [], "timestamp": "2026-01-01"},
                          {"word_data": {"word": "o"}, "correct": {}, "timestamp": "2026-01-01"},
                          {"word_data": {"word": "t"}, "correct": [0], "timestamp": "2026-01-01"}])");
    QTest::newRow("falsy verdicts in the layout")
        << laid_out({json::parse(R"({"word_data": {"word": "n"}, "correct": null, "timestamp": "2026-01-01"})"),
                     json::parse(R"({"word_data": {"word": "z"}, "correct": 0, "timestamp": "2026-01-01"})"),
                     json::parse(R"({"word_data": {"word": "r"}, "correct": 0.0, "timestamp": "2026-01-01"})"),
                     json::parse(R"({"word_data": {"word": "s"}, "correct": 1e-300, "timestamp": "2026-01-01"})"),
                     json::parse(R"({"word_data": {"word": "l"}, "correct": [], "timestamp": "2026-01-01"})"),
                     json::parse(R"({"word_data": {"word": "o"}, "correct": {"a": 1}, "timestamp": "2026-01-01"})"),
                     json::parse(R"({"word_data": {"word": "q"}, "correct": "x", "timestamp": "2026-01-01"})")});
    QTest::newRow("escaped words and time stamps in the layout")
        << laid_out({json::parse(R"({"word_data": {"word": "a\"b"}, "correct": false, "timestamp": "2026-01-01\n"})"),
                     json::parse(R"({"word_data": {"word": "a\\b"}, "correct": false, "timestamp": "2026-01-0\u0001"})")});
    QTest::newRow("entries of other shapes")
        << laid_out({json::parse("1"), json::parse(R"({"correct": false})"),
                     json::parse(R"({"word_data": "apply", "correct": false, "timestamp": "x"})"),
                     json::parse(R"({"word_data": {"word": 5}, "correct": false, "timestamp": "x"})")});
    QTest::newRow("no time stamp") << laid_out({json::parse(R"({"word_data": {"word": "a"}, "correct": false})")});
    QTest::newRow("time stamp not text")
        << laid_out({json::parse(R"({"word_data": {"word": "a"}, "correct": false, "timestamp": 3})")});
    QTest::newRow("no verdict") << laid_out({json::parse(R"({"word_data": {"word": "a"}, "timestamp": "x"})")});
    QTest::newRow("words differing in case") << laid_out({entry("Apply", false), entry("apply", false)});
    json::Value many = json::Value::array();
    for (int i = 0; i < 30; ++i) many.push_back(entry("w" + std::to_string(i % 25), i % 4 != 1));
    QTest::newRow("more words than a review holds") << layout(many);
}

void TestResultsLog::readersAgreeWithTheTree() {
    QFETCH(QByteArray, log);
    ScopedWorkDir dir;
    write_bytes(kLogQ, log);
    const json::Value tree = read_log(kLogQ);
    ProgramLog results(kLog);
    QCOMPARE(results.recent_mistakes(20), reference_mistakes(tree, 20));
    QCOMPARE(results.recent_mistakes(3), reference_mistakes(tree, 3));
    QCOMPARE(results.recent_mistakes(50), reference_mistakes(tree, 50));
    if (const auto days = reference_days(tree)) QCOMPARE(day_lines(results.daily_stats()), day_lines(*days));
    else QVERIFY_THROWS_EXCEPTION(FileError, results.daily_stats());
    QCOMPARE(results.log().state().in_layout, layout(tree) == log);
    // The one-pass reading of each entry, laid out, agrees with the tree; it
    // leaves to the parser only a time stamp or word that needs unescaping.
    const auto escaped = [](std::optional<std::string_view> s) {
        return s && std::any_of(s->begin(), s->end(), [](char c) { return c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20; });
    };
    for (const json::Value& e : tree.items()) {
        json::Value one = json::Value::array();
        one.push_back(e);
        const std::string text = json::to_layout_text(one);
        const EntryFacts expected = facts_of(e);
        EntryFacts facts;
        const bool read = read_entry_in_layout(std::string_view(text).substr(4, text.size() - 6), facts);
        QCOMPARE(read, !escaped(expected.timestamp) && !escaped(expected.word));
        if (read) QCOMPARE(facts, expected);
    }
}

void TestResultsLog::smallReadBlocksReadTheSame() {
    ScopedWorkDir dir;
    // About 3 MB of ordinary entries, so entries straddle every block boundary.
    json::Value content = json::Value::array();
    for (int i = 0; content.items().size() < 16000; ++i)
        content.push_back(entry("word" + std::to_string(i % 700), i % 3 == 0, "2026-" + std::to_string(10 + i / 5000) + "-01",
                                i % 10 == 0 ? R"("score": 0.25, "tags": ["a", "b"], "none": null)" : ""));
    write_bytes(kLogQ, layout(content));
    QVERIFY2(QFileInfo(kLogQ).size() > 3'000'000, qPrintable(QString::number(QFileInfo(kLogQ).size())));
    DailyTallyReader whole_tally;
    MistakesReader whole_mistakes;
    RecordingReader whole_texts;
    const LogState whole = scan_results_log(kLog, {&whole_tally, &whole_mistakes, &whole_texts});
    QVERIFY(!whole.unusable);
    QVERIFY(whole.in_layout);
    QCOMPARE(whole.entries, content.items().size());
    for (std::size_t block : {std::size_t{64}, std::size_t{4096}, std::size_t{100'003}}) {
        DailyTallyReader tally;
        MistakesReader mistakes;
        RecordingReader texts;
        const LogState small = scan_results_log(kLog, {&tally, &mistakes, &texts}, block);
        QVERIFY(!small.unusable);
        QCOMPARE(small.in_layout, true);
        QCOMPARE(small.entries, whole.entries);
        QCOMPARE(day_lines(tally.tally().days()), day_lines(whole_tally.tally().days()));
        QCOMPARE(mistakes.newest_records(20), whole_mistakes.newest_records(20));
        // Every entry's whole text, as the readers that keep entries get it,
        // whatever block boundary it straddles.
        QCOMPARE(texts.texts.size(), content.items().size());
        QVERIFY(texts.texts == whole_texts.texts);
    }
}

void TestResultsLog::failedInPlaceWriteLeavesTheLogAsItWas() {
    ScopedWorkDir dir;
    json::Value content = json::Value::array();
    content.push_back(entry("apply", false));
    write_bytes(kLogQ, layout(content));
    const QByteArray before = read_bytes(kLogQ);
    ResultsLog log(kLog);
    log.state();
    // No room for the entry: writing past the limit fails (EFBIG).
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    ::getrlimit(RLIMIT_FSIZE, &old);
    rlimit low = old;
    low.rlim_cur = static_cast<rlim_t>(before.size() + 10);
    QCOMPARE(::setrlimit(RLIMIT_FSIZE, &low), 0);
    bool failed = false;
    try {
        log.append(entry("big", true));
    } catch (const FileError& e) {
        failed = e.error_number() == EFBIG;
    }
    ::setrlimit(RLIMIT_FSIZE, &old);
    QVERIFY(failed);
    QCOMPARE(read_bytes(kLogQ), before);
    QVERIFY(!QFileInfo::exists(kRecordQ));
    // With room again the same answer goes through.
    log.append(entry("big", true));
    QCOMPARE(read_log(kLogQ).items().size(), std::size_t{2});
}

void TestResultsLog::backgroundScanServesTheFirstMark() {
    ScopedWorkDir dir;
    json::Value content = json::Value::array();
    for (int i = 0; i < 2000; ++i) content.push_back(entry("w" + std::to_string(i % 40), i % 2 == 0));
    write_bytes(kLogQ, layout(content));
    ProgramLog log(kLog);
    log.log().start_scan();
    // A mark that comes while the scan runs waits for it, then goes in place.
    QCOMPARE(log.log().append(entry("first", false)), AppendKind::InPlace);
    content.push_back(entry("first", false));
    QCOMPARE(log.recent_mistakes(20), reference_mistakes(read_log(kLogQ), 20));
    QCOMPARE(log.recent_mistakes(20).front().find("word")->text(), std::string("first"));
}

void TestResultsLog::appendsKeepTheLogsPermissions() {
    ScopedWorkDir dir;
    // A hand-formatted log (rewritten whole), then the program's own (in place).
    write_bytes(kLogQ, R"([{"word_data": {"word": "a"}, "correct": false, "timestamp": "2026-12-01"}])");
    QCOMPARE(::chmod(kLog.c_str(), 0640), 0);
    ResultsLog log(kLog);
    log.state();
    QCOMPARE(log.append(entry("b", true)), AppendKind::Rewrite);
    QCOMPARE(log.append(entry("c", true)), AppendKind::InPlace);
    struct stat st {};
    QCOMPARE(::stat(kLog.c_str(), &st), 0);
    QCOMPARE(st.st_mode & 07777, mode_t{0640});
}

void TestResultsLog::readersGetEveryAnswerOnce() {
    ScopedWorkDir dir;
    json::Value content = json::Value::array();
    content.push_back(entry("a", false));
    content.push_back(entry("b", true));
    write_bytes(kLogQ, layout(content));
    RecordingReader reader;
    ResultsLog log(kLog, {&reader});
    log.state();
    QCOMPARE(reader.take(), QStringLiteral("S a b C"));
    QCOMPARE(log.append(entry("c", false)), AppendKind::InPlace);
    QCOMPARE(reader.take(), QStringLiteral("c"));
    log.catch_up();  // nothing changed: nothing read again
    QCOMPARE(reader.take(), QString());
    // Each answer's text is the entry as a fresh scan finds it in the file.
    RecordingReader fresh;
    scan_results_log(kLog, {&fresh});
    QCOMPARE(reader.texts, fresh.texts);

    // Changed behind its back: read again from the start.
    content.push_back(entry("d", true));
    write_bytes(kLogQ, layout(content));
    log.catch_up();
    QCOMPARE(reader.take(), QStringLiteral("S a b d C"));
    // Not in the layout: the append rewrites the file, and the readers read it again.
    write_bytes(kLogQ, R"([{"word_data": {"word": "x"}, "correct": false, "timestamp": "2026-12-01"}, 1])");
    QCOMPARE(log.append(entry("e", true)), AppendKind::Rewrite);
    QCOMPARE(reader.take(), QStringLiteral("S x - e C"));
    // A reader of its own for one scan: the registered one is not told.
    RecordingReader once;
    log.scan_for(once);
    QCOMPARE(once.take(), QStringLiteral("S x - e C"));
    QCOMPARE(reader.take(), QString());
    // A log that cannot be read: the readers give up and nobody asks them.
    write_bytes(kLogQ, R"([{"word_data": {"word": "y"}, "correct": true, "timestamp": "2026-12-01"}, tru])");
    QVERIFY_THROWS_EXCEPTION(FileError, log.catch_up());
    QCOMPARE(reader.take(), QStringLiteral("S y G"));
    QVERIFY_THROWS_EXCEPTION(FileError, log.scan_for(once));
    QCOMPARE(once.take(), QStringLiteral("S y G"));
}

void TestResultsLog::oddLogFilesAreRefusedAtOnce_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("record");  // a rollback record beside it, to be put back first
    QTest::newRow("a FIFO with no writer") << "fifo" << false;
    QTest::newRow("a device") << "device" << false;
    QTest::newRow("a FIFO with a rollback record") << "fifo" << true;
    QTest::newRow("a device with a rollback record") << "device" << true;
}

void TestResultsLog::oddLogFilesAreRefusedAtOnce() {
    QFETCH(QString, kind);
    QFETCH(bool, record);
    ScopedWorkDir dir;
    if (kind == "fifo") QCOMPARE(::mkfifo(kLog.c_str(), 0600), 0);
    if (kind == "device") QVERIFY(QFile::link("/dev/zero", kLogQ));
    QByteArray record_text;
    if (record) {
        // A record that would fit a log of this device and inode.
        struct stat st {};
        QCOMPARE(::stat(kLog.c_str(), &st), 0);
        RollbackRecord undo;
        undo.device = st.st_dev;
        undo.inode = st.st_ino;
        undo.old_length = 0;
        undo.offset = 0;
        undo.new_length = 0;
        undo.old_bytes = "";
        record_text = QByteArray::fromStdString(undo.text());
        QVERIFY(RollbackRecord::parse(undo.text()));  // the log itself is looked at
        write_bytes(kRecordQ, record_text);
    }
    // A FIFO would block a plain open for ever, a device would be read for
    // ever: both return, refused, and nothing is written; a record beside
    // either is not put back into it.
    ResultsLog log(kLog);
    try {
        log.catch_up();
        QFAIL("the log was read");
    } catch (const FileError& e) {
        if (!record) QVERIFY2(QString::fromStdString(e.reason()).contains("通常のファイルではありません"), e.what());
    }
    QVERIFY_THROWS_EXCEPTION(FileError, log.append(entry("new", true)));
    if (record) QCOMPARE(read_bytes(kRecordQ), record_text);
    if (kind == "fifo") QVERIFY(!QFileInfo(kLogQ).isFile() && QFileInfo(kLogQ).exists());
    else QCOMPARE(QFileInfo(kLogQ).symLinkTarget(), QStringLiteral("/dev/zero"));
}

QTEST_GUILESS_MAIN(TestResultsLog)
#include "test_results_log.moc"
