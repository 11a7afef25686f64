// Killing the program at random moments while it saves answers never costs
// an answer whose save had returned, and never leaves a broken file: not in
// a whole rewrite of the log, not in an append in place, and not while an
// interrupted append is being undone.

#include "core/files/file_io.h"
#include "core/json/json_writer.h"
#include "core/store/data_manager.h"
#include "core/store/rollback_record.h"
#include "log_files.h"
#include "test_support.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QTest>

#include <functional>

using namespace kelvarin;
using namespace kelvarin::testing;

namespace {

WordRecord numbered_record(long long n) {
    WordRecord record = word_record("word" + std::to_string(n % 50), "");
    record.set("n", json::Value::integer(n));
    return record;
}

// The log as its next reader will find it: an append that a kill cut short is
// undone first, as its rollback record says. The file itself is left for the
// next child, so kills also land while the child undoes it.
QByteArray log_as_read() {
    QByteArray bytes = read_bytes(kResultsFile);
    if (!QFileInfo::exists(kResultsRollbackFile)) return bytes;
    const auto record = RollbackRecord::parse(read_bytes(kResultsRollbackFile).toStdString());
    if (!record) return QByteArray("a damaged rollback record");
    bytes.truncate(static_cast<qsizetype>(record->offset));
    bytes += QByteArray::fromStdString(record->old_bytes);
    bytes.truncate(static_cast<qsizetype>(record->old_length));
    return bytes;
}

}  // namespace

class TestCrashSafety : public QObject {
    Q_OBJECT
private slots:
    void killsLoseNothing();
};

void TestCrashSafety::killsLoseNothing() {
    ScopedWorkDir dir;
    // A log of a few thousand entries to start from.
    constexpr long long kStart = 3000;
    LogBuilder log;
    for (long long n = 0; n < kStart; ++n) log.answer(numbered_record(n), true, "2026-12-15T08:00:00");
    QDir().mkpath("Kelvarin");
    log.write(kResultsFile);

    // How long this machine (and this build) takes to start the child and to
    // save one answer, so the kills can fall anywhere in that work.
    qint64 first_save_us = 0, per_save_us = 0;
    {
        QProcess probe;
        QElapsedTimer clock;
        clock.start();
        probe.start(QStringLiteral(CRASH_CHILD), {QString::number(kStart)});
        QByteArray out;
        while (out.count("R ") < 4 && probe.waitForReadyRead(30'000)) {
            out += probe.readAllStandardOutput();
            if (first_save_us == 0 && out.contains("R ")) first_save_us = clock.nsecsElapsed() / 1000;
        }
        per_save_us = (clock.nsecsElapsed() / 1000 - first_save_us) / 3;
        probe.kill();
        probe.waitForFinished();
        QVERIFY2(out.count("R ") >= 4, "the child saved nothing");
        // Its answers stay: the loop below starts after them.
        json::Value so_far = json::parse(read_bytes(kResultsFile).toStdString());
        QVERIFY(so_far.items().size() >= kStart + 4);
    }
    qInfo("start to first save %lld us, one save %lld us", first_save_us, per_save_us);

    QRandomGenerator random(20261215);
    // The number the next child starts from.
    long long next = static_cast<long long>(json::parse(log_as_read().toStdString()).items().size());
    long long saved_progress = -1;
    int kills = 0;
    int mid_write = 0;     // kills that left a half-written temporary file (a rewrite, a progress save)
    int mid_in_place = 0;  // kills that left a rollback record (an append in place)
    int mid_undo = 0;      // kills of a child that had a record to undo before its first save returned
    long long confirmed_total = 0;
    // How long a child that undoes an append takes to its first save, as last
    // seen: the probe's child had nothing to undo, and a later one may be
    // quicker (a warm cache) or slower (a loaded machine).
    qint64 undo_first_save_us = first_save_us;
    // 200 kills while the budget (seconds, from the test's time limit) lasts,
    // and more while some kind of write has not been cut short yet, up to
    // twice the budget: on a slow or loaded machine the timings shift.
    const qint64 budget_ms = qint64{KELVARIN_CRASH_BUDGET_S} * 1000;
    QElapsedTimer spent;
    spent.start();
    const auto covered = [&] { return mid_write >= 10 && mid_in_place >= 1 && mid_undo >= 1; };
    for (; (kills < 200 && spent.elapsed() < budget_ms) || (!covered() && spent.elapsed() < 2 * budget_ms); ++kills) {
        const bool had_record = QFileInfo::exists(kResultsRollbackFile);
        QProcess child;
        QElapsedTimer since_start;
        since_start.start();
        child.start(QStringLiteral(CRASH_CHILD), {QString::number(next)});
        QVERIFY(child.waitForStarted());
        // From well before the first save (a whole rewrite) to well into the
        // appends in place that follow it; a child that finds a rollback
        // record undoes it first, and then the kill falls into that work,
        // before its first save has returned.
        // A child with a record to undo is killed at any time before its
        // first save can have returned. Past 200 kills the window reaches
        // further into the appends each round, for a machine (a sanitizer
        // build, a loaded one) whose timings the probe misjudged.
        const qint64 widen = 1 + std::max(0, kills - 200) / 50;
        const qint64 low = had_record ? 0 : first_save_us / 2;
        const qint64 high = had_record ? undo_first_save_us : first_save_us + widen * 12 * per_save_us;
        const qint64 kill_at_us = low + random.bounded(high - low + 1);
        // Its output is read while it runs, to see when its first save returned.
        QByteArray out;
        qint64 first_save_seen_us = -1;
        for (qint64 left_us; (left_us = kill_at_us - since_start.nsecsElapsed() / 1000) > 0;) {
            if (left_us < 2000) {
                QThread::usleep(static_cast<unsigned long>(left_us));
                break;
            }
            if (!child.waitForReadyRead(static_cast<int>(left_us / 1000) - 1)) continue;
            out += child.readAllStandardOutput();
            if (first_save_seen_us < 0 && out.contains("R ")) first_save_seen_us = since_start.nsecsElapsed() / 1000;
        }
        child.kill();  // SIGKILL: no destructor, no flush, no clean-up
        QVERIFY(child.waitForFinished());
        out += child.readAllStandardOutput();
        // Seen, it is the new estimate; not seen (killed before it), the
        // estimate grows a little, so it does not only ever shrink.
        if (had_record) undo_first_save_us = first_save_seen_us > 0 ? first_save_seen_us : undo_first_save_us * 11 / 10;

        long long last_result = next - 1;
        long long last_progress = saved_progress;
        for (const QByteArray& line : out.split('\n')) {
            if (line.startsWith("R ")) last_result = line.mid(2).toLongLong();
            if (line.startsWith("P ")) last_progress = line.mid(2).toLongLong();
        }
        confirmed_total += last_result - (next - 1);
        mid_write += !leftover_temp_files().isEmpty();
        mid_in_place += QFileInfo::exists(kResultsRollbackFile);
        mid_undo += had_record && last_result == next - 1;

        // The log parses, is in the exact layout, and holds every answer whose
        // save returned, in order, plus at most the one in flight.
        const QByteArray bytes = log_as_read();
        json::Value now;
        try {
            now = json::parse(bytes.toStdString());
        } catch (const json::ParseError& e) {
            QFAIL(qPrintable(QStringLiteral("kill %1: the log does not parse: %2").arg(kills).arg(e.what())));
        }
        QCOMPARE(QByteArray::fromStdString(json::to_layout_text(now)), bytes);
        const auto count = static_cast<long long>(now.items().size());
        for (long long i = 0; i < count; i += std::max<long long>(1, count / 500))
            QCOMPARE(now.items()[static_cast<std::size_t>(i)].find("word_data")->find("n")->to_int64(), i);
        QCOMPARE(now.items().back().find("word_data")->find("n")->to_int64(), count - 1);
        QVERIFY2(count - 1 >= last_result, qPrintable(QStringLiteral("kill %1: answer %2 was lost").arg(kills).arg(last_result)));
        QVERIFY(count - 1 <= last_result + 1);

        // The progress file is whole, and at least as far as the last saved index.
        if (QFileInfo::exists(kProgressFile)) {
            const json::Value progress = json::parse(read_bytes(kProgressFile).toStdString());
            const auto index = progress.find("index")->to_int64();
            QVERIFY(index.has_value());
            QVERIFY(*index >= last_progress);
            QVERIFY(*index <= count);
            saved_progress = *index;
        } else {
            QCOMPARE(last_progress, -1LL);
        }
        next = count;
    }
    qInfo("%d kills in %lld s (budget %d s): %d in a file replacement, %d in an append in place, %d while undoing "
          "one; %lld answers confirmed, log of %lld entries",
          kills, static_cast<long long>(spent.elapsed() / 1000), KELVARIN_CRASH_BUDGET_S, mid_write, mid_in_place,
          mid_undo, confirmed_total, next);
    // The kills did land in the middle of real work: saves completed between
    // kills, and kills cut each kind of write short.
    QVERIFY(confirmed_total > 0);
    QVERIFY(mid_write >= 10);
    QVERIFY(mid_in_place >= 1);
    QVERIFY(mid_undo >= 1);

    // What the kills left behind, a temporary file of either data file, goes
    // with the next save of either: here the log's, after the last kill, and
    // again after a progress save cut short.
    const auto left_after = [](const std::function<void()>& save) {
        save();
        return leftover_temp_files();
    };
    QStringList left = left_after([] { save_result(json::parse(R"({"word": "after"})"), true); });
    QVERIFY2(left.isEmpty(), qPrintable(left.join(", ")));
    // A progress temporary as such a kill leaves it (no process has this id).
    write_bytes(kProgressFile + ".tmp-999999999-0", "{\"ind");
    left = left_after([] { save_result(json::parse(R"({"word": "after again"})"), true); });
    QVERIFY2(left.isEmpty(), qPrintable(left.join(", ")));
    QVERIFY(!QFileInfo::exists(kResultsRollbackFile));
}

QTEST_GUILESS_MAIN(TestCrashSafety)
#include "test_crash_safety.moc"
