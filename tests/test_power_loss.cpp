// Power cuts: each save of the learner's data is run once on the real disk
// through a RecordingDisk, and every state a power cut at any moment of it
// could leave (power_loss.h) is built in a folder of its own and started on.
// Each must start cleanly, holding every answer that was shown as saved
// before the cut once, and no answer twice, and take the next answer. The
// same disk fails chosen calls, as a failing disk does; and the wrong ways
// of writing a log show that the checks catch what they are for.

#include "core/files/disk.h"
#include "core/files/file_io.h"
#include "core/store/data_manager.h"
#include "core/store/results_log.h"
#include "core/store/rollback_record.h"
#include "core/store/study_list.h"
#include "log_files.h"
#include "power_loss.h"
#include "test_support.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <fcntl.h>
#include <functional>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

using namespace kelvarin;
using namespace kelvarin::testing;

class TestPowerLoss : public QObject {
    Q_OBJECT
private slots:
    void cleanup();
    void statesOfSmallChanges_data();
    void statesOfSmallChanges();
    void tooManyStatesFailLoudly();
    void everyCutStartsCleanly_data();
    void everyCutStartsCleanly();
    void wrongWritesAreCaught_data();
    void wrongWritesAreCaught();
};

namespace {

// An answer's word record with its own number, so each answer can be
// found in a log.
WordRecord numbered(int n) {
    WordRecord record = word_record("word" + std::to_string(n), "意味 \"引用\"");
    record.set("n", json::Value::integer(static_cast<long long>(n)));
    return record;
}

// The numbers of the answers a log hands its reader.
class NumberedAnswers final : public AnswerReader {
public:
    void start_over() override { numbers.clear(); }
    void add(const Answer& answer) override {
        const json::Value entry = json::parse(answer.entry_text);
        const json::Value* record = entry.find("word_data");
        const json::Value* n = record ? record->find("n") : nullptr;
        numbers.push_back(n && n->to_int64() ? static_cast<int>(*n->to_int64()) : -1);
    }
    std::vector<int> numbers;
};

// What is wrong with the answers `found` when `saved` were shown as saved
// (and `also`, when not 0, was just saved too); empty when nothing.
std::string wrong_answers(const std::vector<int>& found, const std::vector<int>& saved, int also = 0) {
    std::map<int, int> count;
    for (int n : found) ++count[n];
    std::string out;
    for (const auto& [n, times] : count)
        if (times > 1) out += " answer " + std::to_string(n) + " is there " + std::to_string(times) + " times;";
    std::vector<int> wanted = saved;
    if (also) wanted.push_back(also);
    for (int n : wanted)
        if (count[n] == 0) out += " answer " + std::to_string(n) + ", shown as saved, is gone;";
    if (count.count(-1)) out += " an answer without its number;";
    return out;
}

// The answers of the log of the list being studied, in the working
// directory, as a start reads them, or what made the start fail.
std::string start_on_log(std::vector<int>& numbers) {
    NumberedAnswers found;
    try {
        ResultsLog log(results_file(), {&found});
        log.catch_up();
    } catch (const FileError& e) {
        return std::string("the start fails: ") + e.what();
    }
    numbers = found.numbers;
    return {};
}

// What a start on the data in the working directory finds wrong, when
// `saved` were shown as saved and the progress index `progress` (if any);
// empty when it starts cleanly. With `next`, that answer is saved after the
// start and must be there with the rest.
std::string check_start(const std::vector<int>& saved, std::optional<long long> progress, int next) {
    std::vector<int> numbers;
    if (std::string failed = start_on_log(numbers); !failed.empty()) return failed;
    if (std::string wrong = wrong_answers(numbers, saved); !wrong.empty()) return "at the start:" + wrong;

    // The progress file is never in the way of a start: missing or whole,
    // and once an index was shown as saved, that one or a later one.
    if (path_exists(progress_file())) {
        try {
            const PaddedBytes bytes = read_file(progress_file());
            const json::Value file = json::parse(bytes.view());
            const json::Value* index = file.is_object() ? file.find("index") : nullptr;
            if (!index || !index->to_int64()) return "the progress file holds no index";
            if (progress && *index->to_int64() < *progress)
                return "the progress file went back to " + std::to_string(*index->to_int64());
        } catch (const std::exception& e) {
            return std::string("the progress file cannot be read: ") + e.what();
        }
    } else if (progress) {
        return "the progress file, shown as saved, is gone";
    }

    if (next == 0) return {};
    try {
        results_log().state();  // the program's own log, read here as a start reads it
        save_result(numbered(next), true);
    } catch (const FileError& e) {
        return std::string("the next save fails: ") + e.what();
    }
    if (std::string failed = start_on_log(numbers); !failed.empty()) return "after the next save, " + failed;
    if (std::string wrong = wrong_answers(numbers, saved, next); !wrong.empty()) return "after the next save:" + wrong;
    if (path_exists(rollback_path(results_file()))) return "the next save left its rollback record";
    return {};
}

// Swallows the process log's warnings (a stale record set aside, a start
// at the first word) while the states are started on, and counts them.
class QuietWarnings {
public:
    QuietWarnings() {
        seen_ = 0;
        first_.clear();
        previous_ = qInstallMessageHandler(&QuietWarnings::count);
    }
    ~QuietWarnings() { qInstallMessageHandler(previous_); }
    QuietWarnings(const QuietWarnings&) = delete;
    QuietWarnings& operator=(const QuietWarnings&) = delete;
    static int seen() { return seen_; }
    static const QString& first() { return first_; }

private:
    static void count(QtMsgType type, const QMessageLogContext&, const QString& message) {
        if (type != QtWarningMsg) return;
        if (seen_++ == 0) first_ = message;
    }
    inline static int seen_ = 0;
    inline static QString first_;
    QtMessageHandler previous_ = nullptr;
};

// The states are built on a memory file system when there is one: each
// start syncs, and a real disk's syncs would take most of the time.
QString states_home() {
    const QFileInfo shm(QStringLiteral("/dev/shm"));
    return shm.isDir() && shm.isWritable() ? shm.filePath() : QDir::tempPath();
}

struct Verdict {
    std::size_t cut_points = 0;
    std::size_t states = 0;
    std::size_t most_at_one_cut = 0;
    std::size_t failures = 0;
    std::string first_failure;
    int warnings = 0;  // on the process log, while starting
    QString first_warning;
};

// Starts on every state a power cut may leave after each op of the
// recording: every state, and the next answer saved on every
// `second_step_every`-th of them (0: never).
Verdict check_every_cut(const RecordingDisk& disk, std::size_t second_step_every) {
    const CrashStates crashes(disk.snapshot(), disk.trace());
    Verdict verdict;
    verdict.cut_points = crashes.cut_points();
    QTemporaryDir home(states_home() + QStringLiteral("/kelvarin-power-loss-XXXXXX"));
    const QString back = QDir::currentPath();
    QuietWarnings quiet;
    for (std::size_t cut = 0; cut < crashes.cut_points(); ++cut) {
        const std::vector<CrashState> states = crashes.at(cut);
        verdict.most_at_one_cut = std::max(verdict.most_at_one_cut, states.size());
        for (const CrashState& state : states) {
            const QString folder = home.filePath(QString::number(verdict.states));
            QDir().mkpath(folder);
            materialise(state, folder.toStdString());
            QDir::setCurrent(folder);
            const bool second = second_step_every != 0 && verdict.states % second_step_every == 0;
            const std::string wrong = check_start(disk.trace().saved_by(cut), disk.trace().progress_by(cut), second ? 1000 : 0);
            QDir::setCurrent(back);
            QDir(folder).removeRecursively();
            ++verdict.states;
            if (wrong.empty()) continue;
            if (verdict.failures++ == 0)
                verdict.first_failure = wrong + "\n  the ops:\n" + disk.trace().describe(cut) + "  the state:\n" + state.describe();
        }
    }
    verdict.warnings = QuietWarnings::seen();
    verdict.first_warning = QuietWarnings::first();
    return verdict;
}

// ---- the saves, each from the data it starts on -------------------------------

// Three answers, numbered 1 to 3, as the program writes the log.
LogBuilder three_answers() {
    LogBuilder log;
    for (int n = 1; n <= 3; ++n) log.answer(numbered(n), n != 2, stamp_days_ago(1));
    return log;
}

void write_three_answers() { three_answers().write(); }

// The same, out of the writer's layout (indented one space): the next append
// rewrites it whole.
void write_three_answers_by_hand() {
    write_bytes(kResultsFile, QByteArray::fromStdString(three_answers().text()).replace("\n  ", "\n "));
}

// Three answers and a fourth, numbered 99, appended in place by a program
// that lost power before it removed its rollback record.
void write_interrupted_append() {
    const std::string old = three_answers().text();
    LogBuilder longer = three_answers();
    longer.answer(numbered(99), true, stamp_days_ago(0));
    longer.write();
    struct stat st {};
    if (::stat(RESULTS_FILE.c_str(), &st) != 0) qFatal("the log was not written");
    RollbackRecord record;
    record.device = st.st_dev;
    record.inode = st.st_ino;
    record.old_length = old.size();
    record.offset = record.old_length - 2;
    record.new_length = static_cast<std::uint64_t>(st.st_size);
    record.old_bytes = "\n]";
    write_bytes(kResultsRollbackFile, QByteArray::fromStdString(record.text()));
}

// A list of one's own beside the data folder, "words.csv".
void write_own_list() { write_bytes("words.csv", "apple,りんご\n"); }

// Studies it, as a start with it does: its data folder claimed (made, with
// its owner file) and chosen.
void study_own_list() {
    const QString file = QDir::current().absoluteFilePath("words.csv");
    study_list(file, claim_list_folder(list_identity(file), list_name_of(file)), ListFormat::Csv);
}

void save(RecordingDisk& disk, int n) {
    save_result(numbered(n), n % 3 != 0);
    disk.trace().mark_saved(n);
}

void save_index(RecordingDisk& disk, long long index) {
    save_progress(index);
    disk.trace().mark_progress(index);
}

// How a save that the failing disk is meant to stop ends.
enum class Ending { Failed, NotDurable };

// Runs a save the failing disk is meant to stop; one that ends otherwise is
// a problem of the recording, since the row then proves something else.
void save_stopped(RecordingDisk& disk, Ending meant, const std::function<void()>& saving, const std::string& what) {
    std::optional<Ending> ended;
    try {
        saving();
    } catch (const NotDurableError&) {
        ended = Ending::NotDurable;
    } catch (const FileError&) {
        ended = Ending::Failed;
    }
    if (ended != meant) disk.trace().problem(what + " did not end as meant");
}

// What a recording could not follow first, for a failure message.
const char* first_problem(const Trace& trace) {
    return trace.problems().empty() ? "" : trace.problems().front().c_str();
}

struct Scenario {
    std::function<void()> before;             // the data it starts on
    std::vector<int> saved_before;            // the answers already saved in it
    std::optional<long long> progress_before;
    std::function<void(RecordingDisk&)> act;  // what the program does
    std::string proof;                        // a call that shows it took the way meant
};

using Call = RecordingDisk::Call;

// A mark on three answers in the layout, the `after`-th call of kind `call`
// failing `times` times: the save fails, and the same answer is saved again.
Scenario failing_mark(Call call, int after, int times, std::string proof, Ending ending = Ending::Failed) {
    return {write_three_answers, {1, 2, 3}, {}, [=](RecordingDisk& disk) {
                results_log().state();
                disk.fail(call, after, times);
                save_stopped(disk, ending, [] { save_result(numbered(4), true); }, "the failing mark");
                if (ending == Ending::Failed) {
                    save(disk, 4);
                } else {
                    // In the log, unconfirmed: the retry saves it once.
                    finish_pending_result();
                    disk.trace().mark_saved(4);
                }
            }, proof};
}

Scenario scenario(const QString& name) {
    if (name == "mark")
        return {write_three_answers, {1, 2, 3}, {}, [](RecordingDisk& disk) {
                    results_log().state();
                    save(disk, 4);
                }, "pwrite Kelvarin/quiz_results.json"};
    if (name == "first start")
        return {[] {}, {}, {}, [](RecordingDisk& disk) {
                    ensure_data_folder();
                    save(disk, 1);
                    save_index(disk, 1);
                }, "mkdir Kelvarin"};
    if (name == "undo")
        return {write_interrupted_append, {1, 2, 3}, {}, [](RecordingDisk& disk) {
                    results_log().state();  // the start puts the log back
                    save(disk, 4);
                }, "ftruncate Kelvarin/quiz_results.json"};
    if (name == "whole rewrite")
        return {write_three_answers_by_hand, {1, 2, 3}, {}, [](RecordingDisk& disk) {
                    results_log().state();
                    save(disk, 4);
                }, "-> Kelvarin/quiz_results.json"};
    if (name == "pending retry")
        return {write_three_answers_by_hand, {1, 2, 3}, {}, [](RecordingDisk& disk) {
                    results_log().state();
                    disk.fail(Call::FsyncFolder);  // the one after the log's rename
                    save_stopped(disk, Ending::NotDurable, [] { save_result(numbered(4), true); }, "the save");
                    finish_pending_result();
                    disk.trace().mark_saved(4);
                    save(disk, 5);  // and the next goes in place again
                }, "pwrite Kelvarin/quiz_results.json"};
    if (name == "pending retry, failing twice")
        return {write_three_answers_by_hand, {1, 2, 3}, {}, [](RecordingDisk& disk) {
                    results_log().state();
                    disk.fail(Call::FsyncFolder, 0, 2);
                    save_stopped(disk, Ending::NotDurable, [] { save_result(numbered(4), true); }, "the save");
                    save_stopped(disk, Ending::NotDurable, [] { finish_pending_result(false); }, "the first retry");
                    finish_pending_result();
                    disk.trace().mark_saved(4);
                }, "-> Kelvarin/quiz_results.json"};
    if (name == "mark then progress")
        return {[] {
                    write_three_answers();
                    write_bytes(kProgressFile, "{\"index\": 3}");
                }, {1, 2, 3}, 3, [](RecordingDisk& disk) {
                    results_log().state();
                    save(disk, 4);
                    save_index(disk, 4);
                }, "-> Kelvarin/progress.json"};
    if (name == "record not synced") return failing_mark(Call::FsyncFolder, 0, 1, "pwrite Kelvarin/quiz_results.json");
    // The record's removal cannot be confirmed: the new bytes stay (putting
    // the old ones back could tear the log), the answer pending.
    if (name == "removal not synced")
        return failing_mark(Call::FsyncFolder, 1, 1, "-> Kelvarin/quiz_results.json", Ending::NotDurable);
    if (name == "log not synced") return failing_mark(Call::Fdatasync, 0, 1, "pwrite Kelvarin/quiz_results.json 2 bytes");
    // Neither the new bytes nor the old put back can be synced: the record
    // stays, and the next save puts the log back first.
    if (name == "record left") return failing_mark(Call::Fdatasync, 0, 2, "ftruncate Kelvarin/quiz_results.json");
    if (name == "new file not synced")
        return {write_three_answers_by_hand, {1, 2, 3}, {}, [](RecordingDisk& disk) {
                    results_log().state();
                    disk.fail(Call::FsyncFile);
                    save_stopped(disk, Ending::Failed, [] { save_result(numbered(4), true); }, "the save");
                    save(disk, 4);
                }, "-> Kelvarin/quiz_results.json"};
    if (name == "folder not synced")
        return {[] {}, {}, {}, [](RecordingDisk& disk) {
                    disk.fail(Call::FsyncFolder);  // the data folder's name
                    save_stopped(disk, Ending::Failed, [] { save_result(numbered(1), true); }, "the first save");
                    save(disk, 1);
                }, "mkdir Kelvarin"};
    if (name == "own list")
        return {write_own_list, {}, {}, [](RecordingDisk& disk) {
                    study_own_list();
                    save(disk, 1);
                    save_index(disk, 1);
                }, "mkdir Kelvarin/lists/words"};
    if (name == "own list, folder not synced")
        return {write_own_list, {}, {}, [](RecordingDisk& disk) {
                    disk.fail(Call::FsyncFolder);  // the data folder's name
                    save_stopped(disk, Ending::Failed, study_own_list, "the first claim");
                    study_own_list();
                    save(disk, 1);
                }, "mkdir Kelvarin/lists/words"};
    qFatal("no scenario %s", qPrintable(name));
}

// Runs `act` on the data `before` leaves in a fresh working directory,
// through a RecordingDisk.
template <class Act>
std::unique_ptr<RecordingDisk> record(ScopedWorkDir& dir, const std::function<void()>& before, Act act) {
    before();
    auto recording = std::make_unique<RecordingDisk>(dir.path().toStdString());
    DiskOverride installed(*recording);
    act(*recording);
    return recording;
}

}  // namespace

void TestPowerLoss::cleanup() { study_bundled_list(); }

// ---- the states themselves -------------------------------------------------------

void TestPowerLoss::statesOfSmallChanges_data() {
    QTest::addColumn<QString>("change");
    // After the last op, a state a line: "folder/" and "name=bytes", a zero byte as "_".
    QTest::addColumn<QString>("states");
    // Lost, whole, its first half, or the file longer with none of its bytes.
    QTest::newRow("an unsynced write") << "write" << "f=ab\nf=ab____\nf=abcd\nf=abcdef";
    QTest::newRow("a synced write stays") << "write sync" << "f=abcdef";
    QTest::newRow("a failed sync, then one that works: still may be lost")
        << "write failed-sync sync" << "f=ab\nf=ab____\nf=abcd\nf=abcdef";
    QTest::newRow("a write and a truncation, unsynced: either, both, in either order")
        << "write truncate" << "f=\nf=______\nf=__cd\nf=__cdef\nf=ab\nf=ab____\nf=abcd\nf=abcdef";
    QTest::newRow("a rename before its folder's sync: the old name, the new, or both")
        << "rename" << "f=ab\nf=ab t=new\nf=new";
    QTest::newRow("a rename with its folder synced") << "rename folder-sync" << "f=new";
    QTest::newRow("a failed folder sync, then one that works: still may be lost")
        << "rename failed-folder-sync folder-sync" << "f=ab\nf=ab t=new\nf=new";
    QTest::newRow("a new folder whose name was never synced takes its file with it")
        << "mkdir" << "d/ d/x=1 f=ab\nf=ab";
}

void TestPowerLoss::statesOfSmallChanges() {
    QFETCH(QString, change);
    QFETCH(QString, states);
    ScopedWorkDir dir;
    const auto recorded = record(dir, [] { write_bytes("f", "ab"); }, [&](RecordingDisk& recording) {
        const auto sync_folder = [](const char* folder) {
            FdGuard fd{disk().open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
            disk().fsync(fd.fd);
        };
        const auto write_new_file = [](const char* path, std::string_view bytes) {
            FdGuard fd{disk().open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666)};
            disk().write(fd.fd, bytes.data(), bytes.size());
            disk().fsync(fd.fd);
        };
        FdGuard f{disk().open("f", O_WRONLY | O_CLOEXEC)};
        for (const QString& step : change.split(' ')) {
            if (step == "write") disk().pwrite(f.fd, "cdef", 4, 2);
            if (step == "truncate") disk().ftruncate(f.fd, 0);
            if (step == "failed-sync") recording.fail(RecordingDisk::Call::Fdatasync);
            if (step == "sync" || step == "failed-sync") disk().fdatasync(f.fd);
            if (step == "rename") {
                write_new_file("t", "new");
                disk().rename("t", "f");
            }
            if (step == "failed-folder-sync") recording.fail(RecordingDisk::Call::FsyncFolder);
            if (step == "folder-sync" || step == "failed-folder-sync") sync_folder(".");
            if (step == "mkdir") {
                disk().mkdir("d", 0777);
                write_new_file("d/x", "1");
                sync_folder("d");  // its name in the root never is
            }
        }
    });
    QVERIFY2(recorded->trace().problems().empty(), first_problem(recorded->trace()));
    QCOMPARE(recorded->failed_calls(), change.count("failed-"));
    const CrashStates crashes(recorded->snapshot(), recorded->trace());
    QStringList seen;
    for (const CrashState& state : crashes.at(crashes.cut_points() - 1)) {
        QStringList parts;
        for (const std::string& folder : state.folders) parts << QString::fromStdString(folder) + "/";
        for (const auto& [path, bytes] : state.files) parts << QString::fromStdString(path + "=" + bytes).replace(QChar(0), '_');
        parts.sort();
        seen << parts.join(' ');
    }
    seen.sort();
    QCOMPARE(seen.join('\n'), states);
    // Before the first op, only the start.
    QCOMPARE(crashes.at(0).size(), std::size_t{1});
}

void TestPowerLoss::tooManyStatesFailLoudly() {
    // Never a sample: a cut point with more states than the cap, or more
    // unsynced changes of one file than their orders can be tried in, is an
    // error of the test.
    ScopedWorkDir dir;
    const auto recorded = record(dir, [] {
        write_bytes("f", "ab");
        write_bytes("g", "ab");
    }, [](RecordingDisk&) {
        FdGuard f{disk().open("f", O_WRONLY | O_CLOEXEC)};
        FdGuard g{disk().open("g", O_WRONLY | O_CLOEXEC)};
        disk().pwrite(g.fd, "xy", 2, 0);
        for (int i = 0; i < 6; ++i) disk().pwrite(f.fd, "xy", 2, 2 * i);
    });
    const CrashStates crashes(recorded->snapshot(), recorded->trace());
    QCOMPARE(crashes.at(1).size(), std::size_t{3});  // g lost, whole or half
    QVERIFY_THROWS_EXCEPTION(TooManyStates, crashes.at(7));
    // Each file alone within the cap, the two together not.
    const CrashStates capped(recorded->snapshot(), recorded->trace(), 4);
    QCOMPARE(capped.at(1).size(), std::size_t{3});
    QVERIFY_THROWS_EXCEPTION(TooManyStates, capped.at(2));
    // One file alone past it.
    const CrashStates tight(recorded->snapshot(), recorded->trace(), 2);
    QVERIFY_THROWS_EXCEPTION(TooManyStates, tight.at(1));
}

// ---- the program's saves -----------------------------------------------------------

void TestPowerLoss::everyCutStartsCleanly_data() {
    QTest::addColumn<QString>("save");
    QTest::addColumn<int>("failed_calls");  // calls the disk fails on purpose
    // A fault of the saves that some state shows, until it is mended: the
    // row is then an expected failure, and passing tells it is mended.
    QTest::addColumn<QString>("known_fault");
    // One answer appended in place, under its rollback record.
    QTest::newRow("a mark") << "mark" << 0 << QString();
    // The data folder made, its name synced, the log created by a rename,
    // and the progress saved.
    QTest::newRow("a first start") << "first start" << 0 << QString();
    // A start that puts back an append a power cut interrupted, then a mark.
    QTest::newRow("an undo") << "undo" << 0 << QString();
    // A log not in the writer's layout, written anew beside the old one.
    QTest::newRow("a whole rewrite") << "whole rewrite" << 0 << QString();
    // The folder sync after the log's rename fails: the answer is pending,
    // and saved once by the retry; the next mark goes in place.
    QTest::newRow("the pending retry") << "pending retry" << 1 << QString();
    QTest::newRow("the pending retry, failing twice") << "pending retry, failing twice" << 2 << QString();
    QTest::newRow("a mark, then the progress") << "mark then progress" << 0 << QString();
    // The failing disk stops a save; the same answer is then saved again.
    QTest::newRow("a mark whose rollback record cannot be synced") << "record not synced" << 1 << QString();
    QTest::newRow("a mark whose record's removal cannot be synced") << "removal not synced" << 1 << QString();
    QTest::newRow("a mark whose log cannot be synced") << "log not synced" << 1 << QString();
    QTest::newRow("a mark whose log cannot be synced, nor put back") << "record left" << 2 << QString();
    QTest::newRow("a whole rewrite whose new file cannot be synced") << "new file not synced" << 1 << QString();
    // The retry makes the folder's name anew (moved aside and back).
    QTest::newRow("a first save whose data folder's name cannot be synced") << "folder not synced" << 1 << QString();
    // Kelvarin/, lists/ and the list's folder made, each durable before
    // anything is written in it, and the owner file.
    QTest::newRow("a first start on a list of one's own") << "own list" << 0 << QString();
    QTest::newRow("a list of one's own whose data folder's name cannot be synced")
        << "own list, folder not synced" << 1 << QString();
}

void TestPowerLoss::everyCutStartsCleanly() {
    QFETCH(QString, save);
    QFETCH(int, failed_calls);
    QFETCH(QString, known_fault);
    const Scenario s = scenario(save);
    ScopedWorkDir dir;
    const auto recorded = record(dir, s.before, [&](RecordingDisk& recording) {
        for (int n : s.saved_before) recording.trace().mark_saved(n);
        if (s.progress_before) recording.trace().mark_progress(*s.progress_before);
        s.act(recording);
    });
    QVERIFY2(recorded->trace().problems().empty(), first_problem(recorded->trace()));
    QCOMPARE(recorded->failed_calls(), failed_calls);
    QVERIFY2(recorded->trace().count_calls(s.proof) > 0, recorded->trace().describe(recorded->trace().ops().size()).c_str());

    const Verdict verdict = check_every_cut(*recorded, 1);
    qInfo("%s: %zu cut points, %zu states (at most %zu at one), %zu failures; %d warnings on the process log%s%s",
          qPrintable(save), verdict.cut_points, verdict.states, verdict.most_at_one_cut, verdict.failures, verdict.warnings,
          verdict.warnings ? ", the first: " : "", qPrintable(verdict.first_warning));
    if (!known_fault.isEmpty()) {
        if (verdict.failures) qInfo("the first state that fails: %s", verdict.first_failure.c_str());
        QEXPECT_FAIL("", qPrintable(known_fault), Continue);
    }
    QVERIFY2(verdict.failures == 0, verdict.first_failure.c_str());
}

// ---- the checks catch real faults -----------------------------------------------

void TestPowerLoss::wrongWritesAreCaught_data() {
    // Each writes a log of four answers over one of three by hand and takes
    // the fourth as saved; all but the first row in a way a power cut can
    // undo, so some state must fail the checks.
    QTest::addColumn<QString>("writing");
    QTest::addColumn<bool>("caught");
    // The same calls as the wrong ways but for their fault: nothing is caught.
    QTest::newRow("beside the old, synced, renamed, the folder synced") << "right" << false;
    QTest::newRow("the new log written over the old in place") << "in place" << true;
    QTest::newRow("a rename whose folder is never synced") << "no folder sync" << true;
    // Nothing is renamed before the sync that works: only a model in which
    // the failed one lost the bytes for good finds the state.
    QTest::newRow("a failed sync taken back by the next") << "failed sync" << true;
}

void TestPowerLoss::wrongWritesAreCaught() {
    QFETCH(QString, writing);
    QFETCH(bool, caught);
    ScopedWorkDir dir;
    const auto recorded = record(dir, write_three_answers, [&](RecordingDisk& recording) {
        for (int n = 1; n <= 3; ++n) recording.trace().mark_saved(n);
        LogBuilder four = three_answers();
        four.answer(numbered(4), true, stamp_days_ago(0));
        const std::string text = four.text();
        const std::string temp = RESULTS_FILE + ".new";
        const std::string& target = writing == "in place" ? RESULTS_FILE : temp;
        {
            FdGuard fd{disk().open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666)};
            disk().write(fd.fd, text.data(), text.size());
            if (writing == "failed sync") {
                recording.fail(RecordingDisk::Call::FsyncFile);
                disk().fsync(fd.fd);
            }
            disk().fsync(fd.fd);
        }
        if (writing != "in place") disk().rename(temp.c_str(), RESULTS_FILE.c_str());
        if (writing == "right" || writing == "failed sync") sync_folder_of(RESULTS_FILE);
        recording.trace().mark_saved(4);
    });
    QVERIFY2(recorded->trace().problems().empty(), first_problem(recorded->trace()));
    QCOMPARE(recorded->failed_calls(), writing == "failed sync" ? 1 : 0);
    const Verdict verdict = check_every_cut(*recorded, 1);
    qInfo("%s: %zu cut points, %zu states, %zu caught%s%s", qPrintable(writing), verdict.cut_points, verdict.states,
          verdict.failures, verdict.failures ? "; the first: " : "", verdict.first_failure.c_str());
    QVERIFY2((verdict.failures > 0) == caught, verdict.first_failure.c_str());
}

QTEST_GUILESS_MAIN(TestPowerLoss)
#include "test_power_loss.moc"
