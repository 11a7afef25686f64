// The memory model's parameters in the running program: the derived file
// (its round trip; missing, damaged, stale and odd files rebuilt or
// ignored; a failed write only a warning), the refit in a worker thread
// and the adopted parameters in the memory states.

#include "core/files/file_io.h"
#include "core/json/json.h"
#include "core/json/json_writer.h"
#include "core/memory/fsrs_parameters.h"
#include "core/memory/memory_reader.h"
#include "core/memory/memory_states.h"
#include "core/store/data_paths.h"
#include "core/store/log_readers.h"
#include "core/store/results_log.h"
#include "core/store/study_list.h"
#include "core/store/memory_refit.h"
#include "core/store/parameters_file.h"
#include "fsrs_learners.h"

#include <QDate>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <cmath>
#include <fstream>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

using namespace kelvarin;
using namespace kelvarin::testing;

namespace {

// Counts the warnings on the process log while it lives.
class WarningCount {
public:
    // Qt's message handler is a plain function without a user pointer, so the count has to be
    // static and is shared by every instance. A second counter made while this one lives would set
    // the count back to zero, so tests keep their scopes apart. The previous handler is kept and
    // put back by the destructor.
    WarningCount() { previous_ = qInstallMessageHandler(&WarningCount::handle); count() = 0; }
    ~WarningCount() { qInstallMessageHandler(previous_); }
    WarningCount(const WarningCount&) = delete;
    WarningCount& operator=(const WarningCount&) = delete;
    int warnings() const { return count(); }

private:
    // Atomic because a message may be logged from the refit's worker thread while the test thread
    // reads the count.
    static std::atomic<int>& count() {
        static std::atomic<int> n{0};
        return n;
    }
    // Messages of every type end here while the counter lives, since nothing is passed on to the
    // previous handler. Warnings add to the count and the rest are dropped.
    static void handle(QtMsgType type, const QMessageLogContext&, const QString&) {
        if (type == QtWarningMsg) ++count();
    }
    QtMessageHandler previous_ = nullptr;
};

// The fit observer for the length of a test.
class FitObserver {
public:
    // The hook captures this object and runs on whichever thread does the fit. The call count is
    // atomic, but the thread id is a plain field, so read it after the refit has been waited for.
    FitObserver() {
        MemoryRefit::set_fit_observer([this] {
            ++calls_;
            thread_ = std::this_thread::get_id();
        });
    }
    // An empty function takes the hook away. Left in place, it would hold a pointer to a destroyed
    // object, and the next test's fit would call through it.
    ~FitObserver() { MemoryRefit::set_fit_observer({}); }
    FitObserver(const FitObserver&) = delete;
    FitObserver& operator=(const FitObserver&) = delete;
    int calls() const { return calls_; }
    std::thread::id thread() const { return thread_; }

private:
    std::atomic<int> calls_{0};
    std::thread::id thread_;
};

// Simulated answers carry small day numbers; adding this turns them into calendar days. The log's
// text and the expected states must both use it, or their intervals and dates would not match.
const LocalDay kFirstDay = day_number(2025, 1, 1);

std::string word_of(std::uint32_t w) { return "w" + std::to_string(w); }

// One entry in the shape of the results log: the word sits inside word_data, beside the truth
// value and the time stamp. Days count from 1970-01-01, so day 20089 gives "2025-01-01T10:00:00",
// without a time zone.
json::Value entry(const std::string& word, bool right, LocalDay day) {
    json::Value record = json::Value::object();
    record.set("word", json::Value::string(word));
    json::Value e = json::Value::object();
    e.set("word_data", record);
    e.set("correct", json::Value::boolean(right));
    const QDate date = QDate(1970, 1, 1).addDays(day);
    e.set("timestamp", json::Value::string(date.toString(Qt::ISODate).toStdString() + "T10:00:00"));
    return e;
}

// A results log of `answers`, their days counted from kFirstDay.
void write_log(const std::string& path, const std::vector<FitAnswer>& answers) {
    json::Value log = json::Value::array();
    for (const FitAnswer& a : answers) log.push_back(entry(word_of(a.word), a.right, kFirstDay + a.day));
    write_file_atomically(path, json::to_layout_text(log));
}

// The memory states the answers give under `parameters`.
MemoryStates folded(const std::vector<FitAnswer>& answers, const FsrsParameters& parameters) {
    // Folds the answers directly, without log, scan or refit, to give the tests an independent
    // result to compare with. It uses the same words, days and order as write_log, as each answer
    // builds on the state left by the one before.
    MemoryStates states(parameters);
    for (const FitAnswer& a : answers) states.add(word_of(a.word), a.right, kFirstDay + a.day);
    return states;
}

void write_text(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

std::string read_text(const std::string& path) { return std::string(read_file(path).view()); }

// The log's scan and the refit as the program runs them, waited for.
void scan_and_refit(ProgramLog& log) {
    // The order matters: the scan reads the answers, the states hold them, and the refit works on
    // a copy of them. Without the wait at the end, the checks that follow would race the worker
    // thread.
    log.log().start_scan();
    log.memory_states();
    log.start_refit();
    log.wait_for_refit();
}

// A record that keeps the defaults and differs between callers in the log length alone. The loss
// is just a plausible figure.
ParametersRecord defaults_record(std::size_t entries) {
    return {FsrsParameters::fsrs5_defaults(), false, entries, 0.45};
}

}  // namespace

// Qt Test calls init() before every test function and before every row of its _data table, so no
// row sees a file left by another.
class TestMemoryParameters : public QObject {
    Q_OBJECT

private slots:
    void init();
    void fileRoundTrips_data();
    void fileRoundTrips();
    void unusableFilesAreIgnored_data();
    void unusableFilesAreIgnored();
    void refitRule_data();
    void refitRule();
    void fileIsRebuiltFromTheLog_data();
    void fileIsRebuiltFromTheLog();
    void failedWriteIsOnlyAWarning();
    void fitRunsOffTheUiThread();
    void adoptedParametersReachTheMemoryStates();
    void endingStopsTheFit();
    void fileLivesBesideTheLog();

private:
    // An optional so that init() can replace it: emplace destroys the old folder object, which
    // removes that folder with its files, and makes a new one. path() needs init() to have run.
    std::optional<QTemporaryDir> dir_;
    std::string path(const std::string& name) const { return dir_->filePath(QString::fromStdString(name)).toStdString(); }
};

void TestMemoryParameters::init() {
    dir_.emplace();
    QVERIFY(dir_->isValid());
}

void TestMemoryParameters::fileRoundTrips_data() {
    QTest::addColumn<int>("version");
    QTest::addColumn<bool>("fitted");
    QTest::addColumn<qulonglong>("entries");
    QTest::addColumn<double>("loss");
    QTest::newRow("FSRS-5 fitted") << 5 << true << qulonglong(12345) << 0.41234567891234;
    // A third has no finite decimal form, so the text must carry enough digits to read back as the
    // same double.
    QTest::newRow("FSRS-6 fitted") << 6 << true << qulonglong(8000) << 1.0 / 3.0;
    QTest::newRow("defaults kept") << 0 << false << qulonglong(600) << 0.5;
}

void TestMemoryParameters::fileRoundTrips() {
    QFETCH(int, version);
    QFETCH(bool, fitted);
    QFETCH(qulonglong, entries);
    QFETCH(double, loss);
    // Version 0 in the table is no model version. It falls through to the defaults, whose own
    // version is what the file is then checked against.
    const FsrsParameters p = version == 5   ? fsrs5_learner()
                             : version == 6 ? fsrs6_learner()
                                            : FsrsParameters::fsrs5_defaults();
    const ParametersRecord record{p, fitted, static_cast<std::size_t>(entries), loss};
    const std::string file = path(MEMORY_PARAMETERS_NAME);
    QVERIFY(write_parameters_file(file, record));
    const std::optional<ParametersRecord> back = read_parameters_file(file);
    QVERIFY(back.has_value());
    QCOMPARE(*back, record);
    // The text itself: the format's fields, readable as JSON.
    const json::Value v = json::parse(read_text(file));
    QCOMPARE(v.find("format")->to_int64(), std::optional<long long>(PARAMETERS_FILE_FORMAT));
    QCOMPARE(v.find("model_version")->to_int64(), std::optional<long long>(static_cast<int>(p.version())));
    QCOMPARE(v.find("weights")->items().size(), p.size());
    QCOMPARE(v.find("log_entries")->to_int64(), std::optional<long long>(static_cast<long long>(entries)));
}

void TestMemoryParameters::unusableFilesAreIgnored_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("warns");
    const QString good = QString::fromStdString(parameters_file_text({fsrs5_learner(), true, 900, 0.4}));
    // QString::replace changes nothing when its pattern is absent, and a row would then hold a
    // good file. Checking the patterns here shows a changed layout at once, before the rows are
    // built from it.
    QVERIFY(good.contains("\"format\": 1,") && good.contains("\"model_version\": 5,") && good.contains("\"fitted\": true,"));
    // A missing file is the ordinary first start, so it is the one row that must stay silent.
    QTest::newRow("missing") << "missing" << QString() << false;
    // Half of the text leaves its braces open, as a write cut short would.
    QTest::newRow("not JSON") << "file" << good.left(good.size() / 2) << true;
    QTest::newRow("an array") << "file" << "[1, 2]" << true;
    QTest::newRow("another format") << "file" << QString(good).replace("\"format\": 1,", "\"format\": 2,") << true;
    QTest::newRow("no format") << "file" << QString(good).replace("\"format\": 1,", "") << true;
    QTest::newRow("another model") << "file" << QString(good).replace("\"model_version\": 5,", "\"model_version\": 4,") << true;
    // FSRS-5's nineteen weights read as FSRS-6's: the count is refused.
    QTest::newRow("weights of another version") << "file" << QString(good).replace("\"model_version\": 5,", "\"model_version\": 6,") << true;
    // The text is still valid JSON with the right number of weights, so the range of the value is
    // what has to refuse it.
    QTest::newRow("a weight out of bounds") << "file" << QString(good).replace("\"weights\": [1.0,", "\"weights\": [100.5,") << true;
    QTest::newRow("a weight not a number") << "file" << QString(good).replace("\"weights\": [1.0,", "\"weights\": [\"1.0\",") << true;
    QTest::newRow("fitted not a truth value") << "file" << QString(good).replace("\"fitted\": true,", "\"fitted\": 1,") << true;
    // Converted unchecked to an unsigned size, -1 would become an enormous entry count.
    QTest::newRow("negative length") << "file" << QString(good).replace("\"log_entries\": 900,", "\"log_entries\": -1,") << true;
    QTest::newRow("empty") << "file" << QString() << true;
    QTest::newRow("FIFO") << "fifo" << QString() << true;
    QTest::newRow("folder") << "folder" << QString() << true;
}

void TestMemoryParameters::unusableFilesAreIgnored() {
    QFETCH(QString, kind);
    QFETCH(QString, text);
    QFETCH(bool, warns);
    const std::string file = path(MEMORY_PARAMETERS_NAME);
    if (kind == "file") write_text(file, text.toStdString());
    if (kind == "fifo") QCOMPARE(::mkfifo(file.c_str(), 0600), 0);
    if (kind == "folder") QCOMPARE(::mkdir(file.c_str(), 0700), 0);
    // The parser is tried on the text by itself first, so a refusal is shown to come from the
    // content and not from opening the file.
    if (kind == "file") QVERIFY(!parse_parameters_file(text.toStdString()));
    // Counting starts after the direct parse, so what is counted comes from reading the file.
    const WarningCount count;
    // A FIFO is refused at once, never waited on.
    QVERIFY(!read_parameters_file(file));
    QCOMPARE(count.warnings() > 0, warns);
}

void TestMemoryParameters::refitRule_data() {
    QTest::addColumn<int>("recorded");  // -1: no file
    QTest::addColumn<int>("entries");
    QTest::addColumn<bool>("due");
    // Without a record the log's length decides alone: 499 entries are too few, 500 are enough.
    QTest::newRow("no file, a short log") << -1 << 499 << false;
    QTest::newRow("no file") << -1 << 500 << true;
    QTest::newRow("unchanged") << 5000 << 5000 << false;
    // Growth has to reach both 500 entries and a fifth of the recorded length. Here 499 more is
    // almost half of 1000, yet one short of 500.
    QTest::newRow("grown a fifth, under 500") << 1000 << 1499 << false;
    // A fifth of 5000 is 1000. Growing by 999 passes the 500 but misses the fifth; the next row
    // grows by exactly 1000 and is due, so both limits are inclusive.
    QTest::newRow("grown 500, under a fifth") << 5000 << 5999 << false;
    QTest::newRow("grown a fifth and 500") << 5000 << 6000 << true;
    // A fifth of 100 is just 20, so the 500 is the limit that counts here, and it is met exactly.
    QTest::newRow("grown 500 on a short fit") << 100 << 600 << true;
    // A log that only gains entries cannot get shorter, so the recorded fit must belong to other
    // answers, and the growth limits do not apply.
    QTest::newRow("shorter than fitted: another log") << 5000 << 4000 << true;
}

void TestMemoryParameters::refitRule() {
    QFETCH(int, recorded);
    QFETCH(int, entries);
    QFETCH(bool, due);
    std::optional<ParametersRecord> record;
    // With -1 the optional stays empty, which is how refit_due is told that there is no usable
    // file.
    if (recorded >= 0) record = defaults_record(static_cast<std::size_t>(recorded));
    QCOMPARE(refit_due(record, static_cast<std::size_t>(entries)), due);
}

void TestMemoryParameters::fileIsRebuiltFromTheLog_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("rebuilt");
    QTest::newRow("missing") << "missing" << QString() << true;
    QTest::newRow("damaged") << "file" << "{\"format\": 1, \"weights\": [" << true;
    QTest::newRow("another format")
        << "file" << QString::fromStdString(parameters_file_text(defaults_record(100))).replace("\"format\": 1", "\"format\": 9")
        << true;
    // The record tells of 100 entries and the test's log is simulated with 700: growth of 600
    // passes both limits of the refit rule.
    QTest::newRow("stale") << "file" << QString::fromStdString(parameters_file_text(defaults_record(100))) << true;
    // From 650 to 700 is growth of 50, under both limits, so the file stands and no fit may run.
    QTest::newRow("current") << "file" << QString::fromStdString(parameters_file_text(defaults_record(650))) << false;
    // Never read nor written through: refitted at every start, for the run alone.
    QTest::newRow("FIFO") << "fifo" << QString() << true;
}

void TestMemoryParameters::fileIsRebuiltFromTheLog() {
    QFETCH(QString, kind);
    QFETCH(QString, text);
    QFETCH(bool, rebuilt);
    const std::vector<FitAnswer> answers = simulate({fsrs5_learner(), fsrs5_learner()}, 700, 11);
    const std::string log_path = path("quiz_results.json"), file = path(MEMORY_PARAMETERS_NAME);
    write_log(log_path, answers);
    if (kind == "file") write_text(file, text.toStdString());
    if (kind == "fifo") QCOMPARE(::mkfifo(file.c_str(), 0600), 0);
    const WarningCount count;
    // Declared before the log so that it is destroyed after it, as the hook points into this
    // object.
    const FitObserver observer;
    ProgramLog log(log_path, LOG_READ_BLOCK, file);
    scan_and_refit(log);
    const MemoryStates& states = log.memory_states();
    // Which words have a state depends on the answers and not on the parameters, so the sizes must
    // agree whether or not the fit replaced the defaults.
    QCOMPARE(states.size(), folded(answers, FsrsParameters::fsrs5_defaults()).size());
    if (kind == "fifo") {
        QVERIFY(count.warnings() > 0);  // refused to read, then to write
        struct stat st {};
        // Writing a new file and renaming it over the path would leave a plain file here. The type
        // shows that the pipe was left standing.
        QCOMPARE(::stat(file.c_str(), &st), 0);
        QVERIFY(S_ISFIFO(st.st_mode));
        QCOMPARE(observer.calls(), 1);
        return;
    }
    QCOMPARE(observer.calls(), rebuilt ? 1 : 0);
    if (!rebuilt) {
        QCOMPARE(read_text(file), text.toStdString());  // left as it was
        return;
    }
    const std::optional<ParametersRecord> record = read_parameters_file(file);
    QVERIFY(record.has_value());
    QCOMPARE(record->log_entries, answers.size());
    // What the states are folded by is what the file says.
    QCOMPARE(states.parameters(), record->parameters);
    // With this few answers the fit may or may not beat the defaults, and the test accepts both.
    // What must hold is that the flag agrees with the parameters stored beside it.
    QCOMPARE(record->fitted, record->parameters != FsrsParameters::fsrs5_defaults());
}

void TestMemoryParameters::failedWriteIsOnlyAWarning() {
    // A plain file where the data folder would be: every write under it fails.
    const std::string blocker = path("not_a_folder");
    write_text(blocker, "x");
    // A path below a plain file cannot be opened or created whatever the user's rights, so the
    // failure does not depend on who runs the test, as one made with permissions would.
    const std::string file = blocker + "/" + MEMORY_PARAMETERS_NAME;
    {
        // The block ends this counter before the second one is made further down, as both share
        // one count.
        const WarningCount count;
        QVERIFY(!write_parameters_file(file, defaults_record(1)));
        QCOMPARE(count.warnings(), 1);
    }
    const std::vector<FitAnswer> answers = simulate({fsrs5_learner(), fsrs5_learner()}, 700, 5);
    const std::string log_path = path("quiz_results.json");
    write_log(log_path, answers);
    const WarningCount count;
    ProgramLog log(log_path, LOG_READ_BLOCK, file);
    scan_and_refit(log);
    QVERIFY(count.warnings() > 0);
    // The answers are saved as ever, and the states take them.
    QCOMPARE(log.memory_states().find("new word"), nullptr);
    // The answer goes through the log, not into the states directly, so finding the word
    // afterwards shows that appending still feeds them after the failed write.
    log.log().append(entry("new word", true, kFirstDay + 100));
    const WordMemory* memory = log.memory_states().find("new word");
    QVERIFY(memory != nullptr);
    QCOMPARE(memory->answers, 1);
    QCOMPARE(log.log().state().entries, answers.size() + 1);
}

void TestMemoryParameters::fitRunsOffTheUiThread() {
    const std::vector<FitAnswer> answers = simulate({fsrs5_learner(), fsrs5_learner()}, 700, 6);
    const std::string log_path = path("quiz_results.json");
    write_log(log_path, answers);
    const FitObserver observer;
    ProgramLog log(log_path, LOG_READ_BLOCK, path(MEMORY_PARAMETERS_NAME));
    scan_and_refit(log);
    QCOMPARE(observer.calls(), 1);
    // A default thread id stands for no thread, so this fails if the observer did not run. Without
    // it, the comparison with the test's own thread would pass for nothing.
    QVERIFY(observer.thread() != std::thread::id());
    QVERIFY(observer.thread() != std::this_thread::get_id());
    // Nothing refits again on the same log.
    log.start_refit();
    // The first repeat comes before the refit's outcome has been asked for through
    // memory_states(), the second after. Neither may start another fit.
    log.wait_for_refit();
    log.memory_states();
    log.start_refit();
    log.wait_for_refit();
    QCOMPARE(observer.calls(), 1);
}

void TestMemoryParameters::adoptedParametersReachTheMemoryStates() {
    // A learner of another memory than the defaults', enough answers for the fit to win.
    const std::vector<FitAnswer> answers = simulate({fsrs5_learner(), fsrs5_learner()}, 8000, 3);
    const std::string log_path = path("quiz_results.json"), file = path(MEMORY_PARAMETERS_NAME);
    write_log(log_path, answers);
    const FsrsParameters& defaults = FsrsParameters::fsrs5_defaults();
    // Three days after the last simulated answer, so that the one saved below at today - 1 still
    // comes later than everything in the log.
    const LocalDay today = kFirstDay + answers.back().day + 3;
    FsrsParameters adopted;
    {
        ProgramLog log(log_path, LOG_READ_BLOCK, file);
        log.log().start_scan();
        // No file exists yet, so the states start from the defaults; this is the starting point
        // the adopted parameters must replace.
        QCOMPARE(log.memory_states().parameters(), defaults);
        log.start_refit();
        // Saved while the refit works on its copy of the answers: folded on
        // top of the refit's states when they are taken.
        const std::string during = word_of(answers.front().word);
        log.log().append(entry(during, true, today - 1));
        log.wait_for_refit();
        const std::optional<ParametersRecord> record = read_parameters_file(file);
        QVERIFY(record.has_value());
        QVERIFY(record->fitted);
        // The record counts the answers the fit was given. The one appended while it ran is not
        // among them, though the states must include it.
        QCOMPARE(record->log_entries, answers.size());
        adopted = record->parameters;
        QVERIFY(adopted != defaults);

        const MemoryStates& states = log.memory_states();
        QCOMPARE(states.parameters(), adopted);
        // Every word as folded by the fitted parameters, not by the defaults.
        MemoryStates expected = folded(answers, adopted), by_defaults = folded(answers, defaults);
        expected.add(during, true, today - 1);
        by_defaults.add(during, true, today - 1);
        QCOMPARE(states.size(), expected.size());
        int differ = 0;
        // A failed check inside the lambda returns from the lambda alone, so the walk goes on to
        // the next word; the test is still marked as failed.
        states.for_each([&](std::string_view word, const WordMemory& memory) {
            const WordMemory* want = expected.find(word);
            QVERIFY(want != nullptr);
            QCOMPARE(memory, *want);
            QCOMPARE(memory.recall_on(today, states.parameters()), want->recall_on(today, adopted));
            differ += std::fabs(memory.recall_on(today, adopted) - by_defaults.find(word)->recall_on(today, defaults)) > 1e-3;
        });
        // More than half of the words must differ in recall by over 0.001. If the two folds
        // agreed, the equalities above would also hold for states that had stayed with the
        // defaults.
        QVERIFY2(differ > static_cast<int>(states.size()) / 2, qPrintable(QString::number(differ)));

        // An answer saved after the refit is folded by the adopted parameters.
        const std::string word = word_of(answers.back().word);
        log.log().append(entry(word, false, today));
        expected.add(word, false, today);
        QCOMPARE(*log.memory_states().find(word), *expected.find(word));
    }
    // The next start folds by the file's parameters from its scan on, and
    // does not fit again.
    const FitObserver observer;
    ProgramLog log(log_path, LOG_READ_BLOCK, file);
    log.log().start_scan();
    QCOMPARE(log.memory_states().parameters(), adopted);
    log.start_refit();
    log.wait_for_refit();
    QCOMPARE(observer.calls(), 0);
    QCOMPARE(log.memory_states().parameters(), adopted);
}

// The program ends while a worker fits: the fit stops at its next
// evaluation, and nothing is written or handed over.
void TestMemoryParameters::endingStopsTheFit() {
    const std::vector<FitAnswer> answers = simulate({fsrs5_learner(), fsrs5_learner()}, 8000, 3);
    const std::string log_path = path("quiz_results.json"), file = path(MEMORY_PARAMETERS_NAME);
    write_log(log_path, answers);
    // The scan feeds a reader directly, without a ProgramLog, so the test can drive MemoryRefit by
    // itself and choose the moment of the stop.
    MemoryReader reader;
    QVERIFY(!scan_results_log(log_path, {&reader}).unusable);
    const MemoryStates& states = reader.states();
    QCOMPARE(states.answers().size(), answers.size());
    std::atomic<bool> stopping{false};
    // Held at the fit's start until the stop has been asked for.
    MemoryRefit::set_fit_observer([&stopping] {
        while (!stopping) std::this_thread::yield();
    });
    {
        MemoryRefit refit(file);
        refit.start(states, answers.size(), reader.generation());
        QVERIFY(refit.busy());
        // The stop must be requested before the flag lets the worker go. The other way round, the
        // fit could run on for a while, or to its end, without seeing the request.
        refit.request_stop();
        stopping = true;
        refit.wait();
        QVERIFY(!refit.take());
    }
    // The hook refers to a local variable of this function, so it is removed before that variable
    // goes out of scope.
    MemoryRefit::set_fit_observer({});
    QVERIFY(!path_exists(file));
    // Not stopped, the same refit writes the file and hands its outcome over.
    MemoryRefit refit(file);
    refit.start(states, answers.size(), reader.generation());
    refit.wait();
    const std::optional<RefitOutcome> outcome = refit.take();
    QVERIFY(outcome.has_value());
    QVERIFY(outcome->adopted);
    // The outcome tells how many answers its states cover, and that must be the whole log, as
    // nothing was appended meanwhile.
    QCOMPARE(outcome->folded, answers.size());
    QCOMPARE(read_parameters_file(file), std::optional<ParametersRecord>(outcome->record));
}

// In the data folder of the list studied, beside its results log.
void TestMemoryParameters::fileLivesBesideTheLog() {
    // Which list is studied is state shared by the whole process, so the test sets its starting
    // point itself and goes back to the bundled list at the end.
    study_bundled_list();
    QCOMPARE(memory_parameters_file(), std::string("Kelvarin/memory_parameters.json"));
    study_list(QStringLiteral("/somewhere/My words.csv"), QStringLiteral("My words"), ListFormat::Csv);
    QCOMPARE(memory_parameters_file(), data_folder() + "/memory_parameters.json");
    QCOMPARE(results_file(), data_folder() + "/quiz_results.json");
    // Another list gets another folder, so parameters fitted to one list's answers do not
    // overwrite those of the bundled list.
    QVERIFY(data_folder() != DATA_FOLDER);
    study_bundled_list();
    QCOMPARE(memory_parameters_file(), std::string("Kelvarin/memory_parameters.json"));
}

// The guiless main sets up a QCoreApplication, so these tests run without a display.
QTEST_GUILESS_MAIN(TestMemoryParameters)
#include "test_memory_parameters.moc"
