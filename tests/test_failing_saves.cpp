// A disk that answers a write or a sync with an error, through the real
// window: every call a mark makes is failed in turn, with EIO and ENOSPC,
// once and for good. Each row checks what the learner is told (never
// "saved" while a write or sync under the answer failed), the data a next
// start finds, and that pressing the mark again saves the answer once, with
// the time stamp of its first press.

#include "core/files/disk.h"
#include "core/store/data_manager.h"
#include "dialog_recorder.h"
#include "faulty_disk.h"
#include "quiz_test_support.h"

#include <QTest>

#include <map>

using namespace kelvarin;
using namespace kelvarin::testing;

class TestFailingSaves : public QObject {
    Q_OBJECT
private slots:
    void cleanup();
    void cleanupTestCase();
    void everyFailingCallOfAMark_data();
    void everyFailingCallOfAMark();
    void readErrorDuringTheScan_data();
    void readErrorDuringTheScan();
    void leavingWithAnAnswerPendingSaysSo_data();
    void leavingWithAnAnswerPendingSaysSo();
};

namespace {

// What a mark finds on disk before it.
const QStringList kScenarios = {
    QStringLiteral("first answer"),  // no log yet: it is made by a rename
    QStringLiteral("in place"),      // a log in the writer's layout: one entry appended in place
    QStringLiteral("rewrite"),       // a log edited by hand: rewritten whole
    QStringLiteral("new folder"),    // the data folder gone: made again, then the log
};

// Opens the normal quiz on three words as a start would, with the data of
// `scenario`, and reveals the first word's answer.
QuizApp* prepare(const QString& scenario) {
    const WordList words = make_words(3);
    write_word_list(words);
    if (scenario == QStringLiteral("in place") || scenario == QStringLiteral("rewrite")) {
        save_result(words[1], false);
        save_result(words[2], true);
    }
    if (scenario == QStringLiteral("rewrite"))
        write_bytes(kResultsFile, read_bytes(kResultsFile).replace("\n  ", "\n "));
    QuizApp* quiz = open_quiz(load_words());
    if (scenario == QStringLiteral("new folder")) QDir(QString::fromStdString(DATA_FOLDER)).removeRecursively();
    results_log().state();  // the scan of a start is done
    button_of(quiz, "show_answer_btn")->click();
    return quiz;
}

// The calls of one mark that belong to the answer's save: those before the
// first one on the progress file.
std::size_t answer_calls(const std::vector<SeenCall>& seen) {
    for (std::size_t i = 0; i < seen.size(); ++i)
        if (seen[i].path.find("progress.json") != std::string::npos) return i;
    return seen.size();
}

// The log as a next start reads it, with a disk that works: the entries, or
// an empty list when there is none; fails the test when it cannot be read.
std::vector<json::Value> entries_at_next_start() {
    struct Entries : AnswerReader {
        std::vector<json::Value> all;
        void start_over() override { all.clear(); }
        void add(const Answer& answer) override { all.push_back(json::parse(std::string(answer.entry_text))); }
    } entries;
    ResultsLog next(RESULTS_FILE, {&entries});
    next.catch_up();
    return entries.all;
}

struct Tally {
    int rows = 0;
    int told_saved_under_failure = 0;
    int lost_or_doubled = 0;
    int pending = 0;
};
Tally tally;

}  // namespace

void TestFailingSaves::cleanup() {
    close_all_windows();
    flush_deletes();
}

void TestFailingSaves::cleanupTestCase() {
    qInfo("fault table: %d rows; told saved while a write or sync under the answer failed: %d; "
          "answers lost or doubled after the retry: %d; rows that left the answer pending: %d",
          tally.rows, tally.told_saved_under_failure, tally.lost_or_doubled, tally.pending);
}

void TestFailingSaves::everyFailingCallOfAMark_data() {
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<int>("call");
    QTest::addColumn<int>("nth");
    QTest::addColumn<int>("error");
    QTest::addColumn<bool>("lasting");
    QTest::addColumn<bool>("under_answer");  // the call belongs to the answer's save, not the position's
    for (const QString& scenario : kScenarios) {
        // A mark on a disk that works, to learn which calls it makes.
        std::vector<SeenCall> seen;
        {
            ScopedWorkDir dir;
            ScopedDialogs dialogs;
            FaultyDisk watching;
            const DiskOverride installed(watching);
            QuizApp* quiz = prepare(scenario);
            watching.forget();
            button_of(quiz, "correct_btn")->click();
            if (frame_state(*quiz) != QStringLiteral("---N") || !dialogs->shown.isEmpty())
                qFatal("the mark of \"%s\" fails on a disk that works", qPrintable(scenario));
            seen = watching.seen();
            close_all_windows();
            flush_deletes();
        }
        const std::size_t split = answer_calls(seen);
        std::map<DiskCall, int> count;
        for (std::size_t i = 0; i < seen.size(); ++i) {
            if (seen[i].call == DiskCall::Read) continue;  // the reads of a rewrite: readErrorDuringTheScan
            const int nth = ++count[seen[i].call];
            for (int error : {EIO, ENOSPC})
                for (bool lasting : {false, true})
                    QTest::addRow("%s: %s #%d of the %s (%s), %s", qPrintable(scenario), name_of(seen[i].call), nth,
                                  i < split ? "answer" : "position", error == EIO ? "EIO" : "ENOSPC",
                                  lasting ? "lasting" : "once")
                        << scenario << static_cast<int>(seen[i].call) << nth << error << lasting << (i < split);
        }
    }
}

void TestFailingSaves::everyFailingCallOfAMark() {
    QFETCH(QString, scenario);
    QFETCH(int, call);
    QFETCH(int, nth);
    QFETCH(int, error);
    QFETCH(bool, lasting);
    QFETCH(bool, under_answer);
    ++tally.rows;
    ScopedWorkDir dir;
    ScopedDialogs dialogs;
    FaultyDisk disk;
    const DiskOverride installed(disk);
    QuizApp* quiz = prepare(scenario);
    const std::size_t entries_before = entries_at_next_start().size();
    const std::string word = quiz->word_data()->find("word")->text();

    disk.forget();
    disk.arm({static_cast<DiskCall>(call), nth, error, lasting});
    button_of(quiz, "correct_btn")->click();
    const std::vector<SeenCall> seen = disk.seen();
    QVERIFY2(disk.any_failed(), "the call to fail was never made");
    const bool told_saved = frame_state(*quiz) == QStringLiteral("---N");
    const bool pending = results_log().pending() != nullptr;
    tally.pending += pending;

    // Which calls failed under the answer, and whether the save went on
    // another way after one (an append in place that cannot open the log
    // rewrites it whole, and that must then have been made durable).
    const std::size_t split = answer_calls(seen);
    bool failed_under_answer = false, recovered = false;
    for (std::size_t i = 0; i < split; ++i) {
        if (!seen[i].failed) continue;
        failed_under_answer = true;
        const bool log_open = seen[i].call == DiskCall::Open && seen[i].path == RESULTS_FILE;
        bool renamed = false, synced_after = false;
        for (std::size_t j = i + 1; j < split; ++j) {
            renamed = renamed || (seen[j].call == DiskCall::Rename && seen[j].path == RESULTS_FILE);
            synced_after = synced_after || (renamed && seen[j].call == DiskCall::Fsync && !seen[j].failed);
        }
        recovered = log_open && renamed && synced_after;
    }
    QCOMPARE(failed_under_answer, under_answer);
    if (told_saved && failed_under_answer && !recovered) ++tally.told_saved_under_failure;

    if (under_answer && !recovered) {
        QVERIFY2(!told_saved, "told saved while a write or sync under the answer failed");
        QCOMPARE(frame_state(*quiz), QStringLiteral("-CI-"));
        const RecordedDialog shown = only_dialog(*dialogs);
        QCOMPARE(shown.kind, QStringLiteral("error"));
        QCOMPARE(shown.title, QStringLiteral("エラー"));
        QVERIFY2(shown.text.contains(pending ? QStringLiteral("この解答はまだ保存されていません")
                                             : QStringLiteral("この解答は保存されていません")),
                 qPrintable(shown.text));
        if (lasting) {
            // Pressed again on a disk still failing: still not saved, and said.
            button_of(quiz, "correct_btn")->click();
            QCOMPARE(frame_state(*quiz), QStringLiteral("-CI-"));
            QCOMPARE(dialogs->shown.size(), 2);
            QVERIFY(dialogs->shown.back().text.contains(QStringLiteral("保存されていません")));
        }
        disk.disarm();
        // A next start finds the log as it was, or with the answer pending
        // in it: never anything else.
        const std::vector<json::Value> found = entries_at_next_start();
        const bool still_pending = results_log().pending() != nullptr;
        QCOMPARE(found.size(), entries_before + (still_pending ? 1 : 0));
        const std::string first_stamp = still_pending ? results_log().pending()->find("timestamp")->text() : "";
        // The retry, with the other mark: saved once, with the new mark and
        // the first press's time stamp.
        const qsizetype dialogs_before = dialogs->shown.size();
        button_of(quiz, "incorrect_btn")->click();
        QCOMPARE(frame_state(*quiz), QStringLiteral("---N"));
        QCOMPARE(dialogs->shown.size(), dialogs_before);
        QVERIFY(!results_log().pending());
        const std::vector<json::Value> after = entries_at_next_start();
        const bool once = after.size() == entries_before + 1 &&
                          after.back().find("word_data")->find("word")->text() == word &&
                          !after.back().find("correct")->as_bool();
        tally.lost_or_doubled += !once;
        QVERIFY2(once, "the retry lost or doubled the answer");
        if (still_pending) QCOMPARE(after.back().find("timestamp")->text(), first_stamp);
    } else {
        // The answer is saved: the quiz moves on. A failure under the
        // position is told as such, and says the answer is kept.
        QCOMPARE(frame_state(*quiz), QStringLiteral("---N"));
        QVERIFY(!pending);
        if (under_answer) {
            QVERIFY2(dialogs->shown.isEmpty(), "a save that went on another way is no failure");
        } else {
            const RecordedDialog shown = only_dialog(*dialogs);
            QCOMPARE(shown.kind, QStringLiteral("error"));
            QVERIFY2(shown.text.contains(QStringLiteral("進捗ファイル")) &&
                         shown.text.contains(QStringLiteral("解答は結果ファイルに保存されています")),
                     qPrintable(shown.text));
        }
        disk.disarm();
        const std::vector<json::Value> after = entries_at_next_start();
        const bool once = after.size() == entries_before + 1 &&
                          after.back().find("word_data")->find("word")->text() == word;
        tally.lost_or_doubled += !once;
        QVERIFY2(once, "the saved answer is not in the log once");
        // And the position is read at the next start, old or new.
        const long long position = load_progress();
        QVERIFY2(position == 0 || position == 1, qPrintable(QString::number(position)));
    }
}

void TestFailingSaves::readErrorDuringTheScan_data() {
    QTest::addColumn<bool>("lasting");
    QTest::newRow("a bad block that stays") << true;
    QTest::newRow("a read that fails once") << false;
}

void TestFailingSaves::readErrorDuringTheScan() {
    QFETCH(bool, lasting);
    ScopedWorkDir dir;
    ScopedDialogs dialogs;
    const WordList words = make_words(3);
    write_word_list(words);
    save_result(words[1], false);
    save_result(words[2], true);
    const QByteArray log = read_bytes(kResultsFile);
    FaultyDisk disk;
    const DiskOverride installed(disk);
    QuizApp* quiz = open_quiz(load_words());
    disk.arm({DiskCall::Read, 1, EIO, lasting});
    results_log().start_scan();  // as a start does
    button_of(quiz, "show_answer_btn")->click();
    button_of(quiz, "correct_btn")->click();
    if (lasting) {
        // Told, naming the file; nothing written, not even a temporary file.
        const RecordedDialog shown = only_dialog(*dialogs);
        QCOMPARE(shown.title, QStringLiteral("エラー"));
        for (const QString& piece : {QDir(dir.path()).filePath(kResultsFile), QStringLiteral("読み込めませんでした"),
                                     QStringLiteral("入出力エラー"), QStringLiteral("この解答は保存されていません")})
            QVERIFY2(shown.text.contains(piece), qPrintable(shown.text));
        QCOMPARE(frame_state(*quiz), QStringLiteral("-CI-"));
        QCOMPARE(read_bytes(kResultsFile), log);
        QVERIFY(leftover_temp_files().isEmpty());
        disk.disarm();
        button_of(quiz, "correct_btn")->click();
    }
    // Once the file reads again, the answer joins every older one.
    QCOMPARE(frame_state(*quiz), QStringLiteral("---N"));
    QCOMPARE(entries_at_next_start().size(), std::size_t{3});
}

void TestFailingSaves::leavingWithAnAnswerPendingSaysSo_data() {
    QTest::addColumn<bool>("review");
    QTest::newRow("the normal quiz's 終了") << false;
    QTest::newRow("the review's 終了") << true;
}

void TestFailingSaves::leavingWithAnAnswerPendingSaysSo() {
    QFETCH(bool, review);
    ScopedWorkDir dir;
    ScopedDialogs dialogs;
    FaultyDisk disk;
    const DiskOverride installed(disk);
    QuizApp* quiz = prepare(QStringLiteral("rewrite"));
    BaseQuizApp* app = quiz_or_review(quiz, review);
    QVERIFY(app);
    if (review) button_of(app, "show_answer_btn")->click();
    const std::size_t entries_before = entries_at_next_start().size();
    // The new log's sync works, the folder's after the rename and every sync
    // after it fail: the rename is done, not confirmed.
    disk.arm({DiskCall::Fsync, 2, EIO, true});
    button_of(app, "correct_btn")->click();
    QVERIFY(app->answer_pending());
    dialogs->shown.clear();
    // Leaving tries once more, says that failed, and stays when asked to.
    button_of(app, "exit_btn")->click();
    QCOMPARE(only_dialog(*dialogs).kind, QStringLiteral("question"));
    QVERIFY2(only_dialog(*dialogs).text.contains(QStringLiteral("この解答はまだ保存されていません")),
             qPrintable(only_dialog(*dialogs).text));
    QCOMPARE(current_quiz<BaseQuizApp>(), app);
    // With the disk well again, leaving saves it first: once, as marked.
    disk.disarm();
    dialogs->shown.clear();
    button_of(app, "exit_btn")->click();
    QVERIFY(!results_log().pending());
    QCOMPARE(dialogs->shown.size(), 1);
    QCOMPARE(dialogs->shown.front().kind, QStringLiteral("info"));
    const std::vector<json::Value> after = entries_at_next_start();
    QCOMPARE(after.size(), entries_before + 1);
    QVERIFY(after.back().find("correct")->as_bool());
}

QTEST_MAIN(TestFailingSaves)
#include "test_failing_saves.moc"
