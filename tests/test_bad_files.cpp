// Every data file in every bad form, and writes that fail: the program says
// what happened or falls back, never crashes, and never changes a stored
// file through an operation that failed.

#include "core/files/file_io.h"
#include "core/history/daily_stats.h"
#include "core/process/process_log.h"
#include "core/store/data_manager.h"
#include "core/store/rollback_record.h"
#include "quiz_test_support.h"
#include "dialog_recorder.h"
#include "test_support.h"
#include "ui/open_list.h"

#include <QTest>

#include <algorithm>
#include <csignal>
#include <optional>
#include <sys/resource.h>
#include <unistd.h>

using namespace kelvarin;
using namespace kelvarin::testing;

namespace {

// The file's content in a bad form, shaped for its kind where it matters.
QByteArray bad_content(const QString& kind, const QString& form) {
    if (form == "empty") return "";
    if (form == "byte-order mark") return "\xEF\xBB\xBF" + QByteArray(kind == "progress" ? "{\"index\": 1}" : "[]");
    if (form == "invalid utf-8") return kind == "progress" ? "{\"index\": 1, \"x\": \"\xC3\x28\"}" : "[\"\xff\xfe\"]";
    if (form == "not json") return "index = 3; words: apply, achieve";
    if (form == "wrong top-level type") return kind == "progress" ? "[3]" : "{\"index\": 3}";
    if (form == "fields of the wrong type") {
        if (kind == "words") return R"([{"word": 7, "meaning": ["a"], "derivatives": "x", "example": {}, "rank": null}])";
        if (kind == "progress") return R"({"index": "3"})";
        return R"([{"word_data": 5, "correct": "yes", "timestamp": 20261215}])";
    }
    if (form == "30-digit number" || form == "400-digit number") {
        const QByteArray digits(form.startsWith("30") ? 30 : 400, '7');
        if (kind == "progress") return "{\"index\": " + digits + "}";
        if (kind == "words") return "[{\"word\": \"a\", \"rank\": " + digits + "}]";
        return "[{\"word_data\": {\"word\": \"a\", \"rank\": " + digits + "}, \"correct\": false, \"timestamp\": \"2026-12-15T08:00:00\"}]";
    }
    if (form == "nesting 100,000 deep") return QByteArray(100'000, '[') + QByteArray(100'000, ']');
    if (form == "50 MB string") {
        const QByteArray huge = "\"" + QByteArray(50 << 20, 'x') + "\"";
        if (kind == "progress") return "{\"index\": " + huge + "}";
        if (kind == "words") return "[{\"word\": " + huge + "}]";
        return "[{\"word_data\": {\"word\": " + huge + "}, \"correct\": false, \"timestamp\": \"2026-12-15T08:00:00\"}]";
    }
    qFatal("no such form");
}

QString path_of(const QString& kind) {
    if (kind == "words") return QStringLiteral("premium_words.json");
    return kind == "progress" ? kProgressFile : kResultsFile;
}

// Every bad form a data file can take.
const QStringList kBadForms{"missing", "empty", "byte-order mark", "invalid utf-8", "not json", "wrong top-level type",
                            "fields of the wrong type", "30-digit number", "400-digit number", "nesting 100,000 deep",
                            "50 MB string", "folder", "no read permission"};

// One row per bad form, with whether the reader still takes the file as it
// would a good one.
void add_bad_form_rows(const QStringList& usable_forms) {
    QTest::addColumn<QString>("form");
    QTest::addColumn<bool>("usable");
    for (const QString& form : kBadForms) QTest::newRow(qPrintable(form)) << form << usable_forms.contains(form);
}

// A data file of the working directory put in a bad form (the data folder
// made first), and whether it is still as it was put.
class BadFile {
public:
    BadFile(const QString& kind, const QString& form) : path_(path_of(kind)), form_(form) {
        QDir().mkpath("Kelvarin");
        if (form == "folder") {
            QDir().mkpath(path_ + "/inside");
        } else if (form == "no read permission") {
            stored_ = "[]";
            write_bytes(path_, stored_);
            QFile::setPermissions(path_, QFileDevice::WriteOwner);
        } else if (form != "missing") {
            stored_ = bad_content(kind, form);
            write_bytes(path_, stored_);
        }
    }
    const QString& path() const { return path_; }
    const QByteArray& stored() const { return stored_; }
    // Makes an unreadable file readable again to compare it.
    bool unchanged() const {
        if (form_ == "folder") return QFileInfo(path_ + "/inside").isDir();
        if (form_ == "missing") return !QFileInfo::exists(path_);
        QFile::setPermissions(path_, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        return read_bytes(path_) == stored_;
    }

private:
    QString path_;
    QString form_;
    QByteArray stored_;
};

// Lowers the largest file this process may write, as a full disk would.
class ScopedFileSizeLimit {
public:
    explicit ScopedFileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        previous_handler_ = std::signal(SIGXFSZ, SIG_IGN);  // fail the write with EFBIG instead
        rlimit lowered = saved_;
        lowered.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &lowered);
    }
    ~ScopedFileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_handler_);
    }

private:
    rlimit saved_{};
    void (*previous_handler_)(int) = nullptr;
};

}  // namespace

class TestBadFiles : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { install_process_log(); }
    void cleanup() { close_all_windows(); }

    void wordListInEveryBadForm_data();
    void wordListInEveryBadForm();
    void progressInEveryBadForm_data();
    void progressInEveryBadForm();
    void resultsLogInEveryBadForm_data();
    void resultsLogInEveryBadForm();
    void fullDiskFailsTheAppendCleanly();
    void failedSaveKeepsTheAnswerOpen_data();
    void failedSaveKeepsTheAnswerOpen();
    void fullDiskFailsTheProgressCleanly();
    void damagedRollbackRecordIsToldAtTheMark_data();
    void damagedRollbackRecordIsToldAtTheMark();
    void readOnlyFolderFailsCleanly();
};

// The word list is not validated beyond JSON: a record of any shape is shown.
void TestBadFiles::wordListInEveryBadForm_data() {
    add_bad_form_rows({"fields of the wrong type", "30-digit number", "400-digit number", "50 MB string"});
}

void TestBadFiles::wordListInEveryBadForm() {
    QFETCH(QString, form);
    QFETCH(bool, usable);
    if (form == "no read permission" && ::geteuid() == 0) QSKIP("file permissions do not bind root");
    ScopedWorkDir dir;
    ScopedDialogs dialogs;
    const BadFile file(QStringLiteral("words"), form);

    StderrCapture err;
    const std::optional<WordList> loaded = load_study_words();
    QCOMPARE(loaded.has_value(), usable);
    const WordList words = loaded.value_or(WordList{});
    QCOMPARE(words.size(), usable ? std::size_t{1} : std::size_t{0});
    QStringList titles;
    for (const RecordedDialog& d : dialogs->shown) titles << d.kind + " " + d.title;
    QCOMPARE(titles, usable ? QStringList{} : QStringList{"error エラー"});
    if (usable) {
        // The window shows whatever the record holds.
        QuizApp* quiz = open_quiz(words);
        button_of(quiz, "show_answer_btn")->click();
        QVERIFY(label_of(quiz, "question_label")->text().startsWith("Q1: "));
        QCOMPARE(frame_state(*quiz), QStringLiteral("-CI-"));
    }
    QCOMPARE(err.text().startsWith("ERROR:root:"), !usable);
    QVERIFY(file.unchanged());
}

// A progress file is read only when its index is a whole number: any bad
// form starts from the first word, with a warning when there was a file.
void TestBadFiles::progressInEveryBadForm_data() { add_bad_form_rows({"missing"}); }

void TestBadFiles::progressInEveryBadForm() {
    QFETCH(QString, form);
    QFETCH(bool, usable);
    if (form == "no read permission" && ::geteuid() == 0) QSKIP("file permissions do not bind root");
    ScopedWorkDir dir;
    ScopedDialogs dialogs;
    const BadFile file(QStringLiteral("progress"), form);

    StderrCapture err;
    QCOMPARE(load_progress(), 0LL);
    QCOMPARE(err.text().startsWith("WARNING:root:"), !usable);
    QVERIFY(dialogs->shown.isEmpty());
    QVERIFY(file.unchanged());
}

// The results log is not validated beyond JSON either: an answer is appended
// to any array, and a log that is no array is never replaced.
void TestBadFiles::resultsLogInEveryBadForm_data() {
    add_bad_form_rows({"missing", "fields of the wrong type", "30-digit number", "400-digit number", "50 MB string"});
}

void TestBadFiles::resultsLogInEveryBadForm() {
    QFETCH(QString, form);
    QFETCH(bool, usable);
    if (form == "no read permission" && ::geteuid() == 0) QSKIP("file permissions do not bind root");
    ScopedWorkDir dir;
    ScopedDialogs dialogs;
    const BadFile file(QStringLiteral("results"), form);

    const WordRecord record = json::parse(R"({"word": "new"})");
    bool appended = true;
    try {
        save_result(record, false);
    } catch (const FileError&) {
        appended = false;
    }
    QCOMPARE(appended, usable);
    if (!appended) {
        // Neither the review nor the chart make anything of it. Asked
        // before unchanged(), which makes an unreadable file readable.
        QVERIFY(load_recent_incorrect_words().empty());
        QVERIFY_THROWS_EXCEPTION(FileError, daily_stats());
        QVERIFY(file.unchanged());
        QVERIFY(leftover_temp_files().isEmpty());
    } else {
        // The new answer stands last, and the old entries as they were.
        const WordList review = load_recent_incorrect_words();
        QVERIFY(!review.empty());
        QCOMPARE(review[0], record);
        const std::vector<json::Value> now = json::parse(read_bytes(file.path()).toStdString()).items();
        const std::vector<json::Value> before =
            form == "missing" ? std::vector<json::Value>{} : json::parse(file.stored().toStdString()).items();
        QCOMPARE(now.size(), before.size() + 1);
        QVERIFY(std::equal(before.begin(), before.end(), now.begin()));
        QCOMPARE(*now.back().find("word_data"), record);
    }
    QVERIFY(dialogs->shown.isEmpty());
}

void TestBadFiles::fullDiskFailsTheAppendCleanly() {
    ScopedWorkDir dir;
    const WordList words = make_words(3);
    save_result(words[0], true);
    const QByteArray before = read_bytes(kResultsFile);
    {
        ScopedFileSizeLimit full(static_cast<rlim_t>(before.size() + 50));
        try {
            save_result(words[1], false);
            QFAIL("the append wrote past the limit");
        } catch (const FileError& e) {
            QCOMPARE(e.op(), FileError::Op::Write);
            QCOMPARE(e.error_number(), EFBIG);
            QCOMPARE(QString::fromStdString(e.reason()), QStringLiteral("ディスクの空き容量が足りません"));
        }
    }
    QCOMPARE(read_bytes(kResultsFile), before);
    QVERIFY(leftover_temp_files().isEmpty());
}

void TestBadFiles::damagedRollbackRecordIsToldAtTheMark_data() {
    QTest::addColumn<bool>("torn");  // whether the log is cut short as well
    QTest::newRow("beside a whole log: set aside") << false;
    QTest::newRow("beside a torn log: the learner is told") << true;
}

void TestBadFiles::damagedRollbackRecordIsToldAtTheMark() {
    QFETCH(bool, torn);
    ScopedWorkDir dir;
    ScopedDialogs dialogs;
    QuizApp* quiz = open_quiz(make_words(3));
    answer(*quiz, true);
    button_of(quiz, "next_btn")->click();
    // What a disk fault could leave of an interrupted append's record.
    const QString record = kResultsRollbackFile;
    write_bytes(record, "kelvarin-rollback 1\ndevice 1\n");
    if (torn) write_bytes(kResultsFile, read_bytes(kResultsFile).chopped(1));
    const QByteArray before = read_bytes(kResultsFile);
    button_of(quiz, "show_answer_btn")->click();
    button_of(quiz, "correct_btn")->click();
    if (!torn) {
        // The log reads whole: the record is stale, moved aside, and the answer saved.
        QVERIFY(dialogs->shown.isEmpty());
        QCOMPARE(frame_state(*quiz), QStringLiteral("---N"));
        QCOMPARE(log_size(), std::size_t{2});
        QVERIFY(!QFileInfo::exists(record));
        QCOMPARE(QDir("Kelvarin").entryList({"quiz_results.json.rollback.stale-*"}).size(), 1);
        return;
    }
    QCOMPARE(dialogs->shown.size(), 1);
    QCOMPARE(dialogs->shown[0].title, QStringLiteral("エラー"));
    const QString text = dialogs->shown[0].text;
    QVERIFY2(text.contains(QFileInfo(record).absoluteFilePath()) && text.contains("別の場所へ移して") &&
                 text.contains("この解答は保存されていません"),
             qPrintable(text));
    QCOMPARE(frame_state(*quiz), QStringLiteral("-CI-"));
    QCOMPARE(read_bytes(kResultsFile), before);
    QCOMPARE(read_bytes(record), QByteArray("kelvarin-rollback 1\ndevice 1\n"));
}

void TestBadFiles::fullDiskFailsTheProgressCleanly() {
    ScopedWorkDir dir;
    save_progress(7);
    {
        ScopedFileSizeLimit full(5);
        QVERIFY_THROWS_EXCEPTION(FileError, save_progress(123456));
    }
    QCOMPARE(read_bytes(kProgressFile), QByteArray("{\"index\": 7}"));
    QVERIFY(leftover_temp_files().isEmpty());
}

void TestBadFiles::readOnlyFolderFailsCleanly() {
    if (::geteuid() == 0) QSKIP("folder permissions do not bind root; the full-disk tests cover failing writes");
    ScopedWorkDir dir;
    save_result(make_words(1)[0], true);
    const QByteArray before = read_bytes(kResultsFile);
    QFile::setPermissions("Kelvarin", QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    QVERIFY_THROWS_EXCEPTION(FileError, save_result(make_words(2)[1], true));
    QFile::setPermissions("Kelvarin", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QCOMPARE(read_bytes(kResultsFile), before);
    QVERIFY(leftover_temp_files().isEmpty());
}

void TestBadFiles::failedSaveKeepsTheAnswerOpen_data() {
    QTest::addColumn<bool>("review");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("told");  // what the error dialog says went wrong
    for (bool review : {false, true}) {
        const char* window = review ? "review" : "normal quiz";
        QTest::addRow("%s, unreadable log", window) << review << "unreadable log" << "読み込めませんでした";
        QTest::addRow("%s, full disk", window) << review << "full disk" << "空き容量";
    }
}

void TestBadFiles::failedSaveKeepsTheAnswerOpen() {
    QFETCH(bool, review);
    QFETCH(QString, fault);
    QFETCH(QString, told);
    ScopedWorkDir dir;
    ScopedDialogs dialogs;
    QuizApp* quiz = quiz_with_mistakes(3, {0, 1});
    BaseQuizApp* app = quiz_or_review(quiz, review);
    QVERIFY(app);
    button_of(app, "show_answer_btn")->click();
    const std::size_t words_before = app->words().size();
    const std::size_t index_before = app->word_index();
    const long long number_before = app->counter();
    const QByteArray progress = read_bytes(kProgressFile);
    if (fault == "unreadable log") write_bytes(kResultsFile, "[{\"word_data\": ");
    const QByteArray log = read_bytes(kResultsFile);
    {
        std::optional<ScopedFileSizeLimit> full;
        if (fault == "full disk") full.emplace(static_cast<rlim_t>(log.size()));
        button_of(app, "correct_btn")->click();
    }
    const RecordedDialog shown = only_dialog(*dialogs);
    QCOMPARE(shown.kind, QStringLiteral("error"));
    QCOMPARE(shown.title, QStringLiteral("エラー"));
    for (const QString& piece :
         {QDir(dir.path()).filePath(kResultsFile), told, QStringLiteral("この解答は保存されていません")})
        QVERIFY2(shown.text.contains(piece), qPrintable(shown.text));
    // Nothing changed: not the files, not the window's place in its words.
    QCOMPARE(read_bytes(kResultsFile), log);
    QCOMPARE(read_bytes(kProgressFile), progress);
    QVERIFY(leftover_temp_files().isEmpty());
    QCOMPARE(frame_state(*app), QStringLiteral("-CI-"));
    QCOMPARE(app->words().size(), words_before);
    QCOMPARE(app->word_index(), index_before);
    QCOMPARE(app->counter(), number_before);
    if (review) QCOMPARE(static_cast<ReviewApp*>(app)->correct_count(), 0);

    // Once the learner has room or a repaired file, the same answer goes through.
    if (fault == "unreadable log") write_bytes(kResultsFile, "[]");
    const std::size_t entries = log_size();
    button_of(app, "correct_btn")->click();
    QCOMPARE(frame_state(*app), QStringLiteral("---N"));
    QCOMPARE(log_size(), entries + 1);
    QCOMPARE(dialogs->shown.size(), 1);
}

QTEST_MAIN(TestBadFiles)
#include "test_bad_files.moc"
