// The memory model and what it makes due: FSRS-5's formulas against values
// worked out by hand from its published equations, the local days of the
// log's time stamps, the due words of small logs read by the log's own scan,
// and the states kept current by appends.

#include "core/json/json_writer.h"
#include "core/memory/due_words.h"
#include "core/memory/fsrs.h"
#include "core/memory/memory_reader.h"
#include "core/memory/memory_states.h"
#include "core/store/log_entry.h"
#include "core/store/log_readers.h"
#include "core/store/results_log.h"
#include "log_files.h"
#include "test_support.h"

#include <QDate>
#include <QTest>

#include <cmath>

using namespace kelvarin;
using namespace kelvarin::testing;

namespace {

// The day the due tables are looked at: 2026-03-10.
const LocalDay kToday = day_number(2026, 3, 10);

bool close_to(double got, double expected) { return std::fabs(got - expected) <= 1e-12 * std::max(1.0, std::fabs(expected)); }

Grade grade_named(const QString& name) {
    if (name == "Again") return Grade::Again;
    if (name == "Hard") return Grade::Hard;
    if (name == "Good") return Grade::Good;
    if (name == "Easy") return Grade::Easy;
    qFatal("no grade %s", qPrintable(name));
}

// "Good@0 Good@3": the grades and the day of each answer.
MemoryState run_answers(const QString& answers) {
    MemoryState state;
    long long last_day = 0;
    bool first = true;
    for (const QString& answer : answers.split(' ', Qt::SkipEmptyParts)) {
        const QStringList parts = answer.split('@');
        const Grade grade = grade_named(parts[0]);
        const long long day = parts[1].toLongLong();
        state = first ? first_answer(grade) : next_answer(state, day - last_day, grade);
        first = false;
        last_day = day;
    }
    return state;
}

// The log of a due table: entries "word:mark@day" oldest first. The mark is
// + (right), - (wrong), ? (no "correct") or 1 ("correct": 1); the day is
// relative to kToday, optionally with the time ("-1T23:00:00"), or "none"
// (no time stamp), "text" (a stamp that is no date) or "number" (a stamp
// that is a number). Every entry is laid out as the program writes it.
std::string log_of(const QString& entries) {
    LogBuilder log;
    for (const QString& item : entries.split(' ', Qt::SkipEmptyParts)) {
        const qsizetype colon = item.indexOf(':'), at = item.indexOf('@');
        const std::string word = item.left(colon).toStdString();
        const QString mark = item.mid(colon + 1, at - colon - 1), when = item.mid(at + 1);
        std::optional<json::Value> stamp;
        if (when == "text") {
            stamp = json::Value::string("yesterday");
        } else if (when == "number") {
            stamp = json::Value::integer(20260309);
        } else if (when != "none") {
            const qsizetype t = when.indexOf('T');
            const int offset = (t < 0 ? when : when.left(t)).toInt();
            const QString time = t < 0 ? QStringLiteral("08:00:00") : when.mid(t + 1);
            const QString date = QDate(2026, 3, 10).addDays(offset).toString(Qt::ISODate);
            stamp = json::Value::string((date + "T" + time).toStdString());
        }
        const bool plain_mark = mark == "+" || mark == "-";
        if (plain_mark && stamp && stamp->is_string()) {
            log.answer(word, mark == "+", stamp->text());
            continue;
        }
        // An entry of another shape, in the program's order of keys.
        json::Value entry = json::Value::object();
        entry.set("word_data", word_record(word));
        if (plain_mark) entry.set("correct", json::Value::boolean(mark == "+"));
        if (mark == "1") entry.set("correct", json::Value::integer(1));
        if (stamp) entry.set("timestamp", std::move(*stamp));
        log.entry(std::move(entry));
    }
    return log.text();
}

WordList list_of(const QString& words) {
    WordList list;
    for (const QString& word : words.split(' ', Qt::SkipEmptyParts)) {
        json::Value record = json::Value::object();
        record.set("word", json::Value::string(word.toStdString()));
        list.push_back(std::move(record));
    }
    return list;
}

QString words_of(const WordList& records) {
    QStringList out;
    for (const WordRecord& r : records) out << QString::fromStdString(r.find("word")->text());
    return out.join(' ');
}

}  // namespace

class TestMemoryModel : public QObject {
    Q_OBJECT
private slots:
    void formulasByHand_data();
    void formulasByHand();
    void forgettingCurve_data();
    void forgettingCurve();
    void localDays_data();
    void localDays();
    void dueSelection_data();
    void dueSelection();
    void appendsKeepTheStatesCurrent();
    void scanFoldsTheSameInAnyBatches_data();
    void scanFoldsTheSameInAnyBatches();
    void readerFoldsARunAndAnAppend_data();
    void readerFoldsARunAndAnAppend();
};

void TestMemoryModel::formulasByHand_data() {
    QTest::addColumn<QString>("answers");
    QTest::addColumn<double>("difficulty");
    QTest::addColumn<double>("stability");
    QTest::addColumn<int>("interval");
    // The equations, with FSRS-5's defaults w0..w18 = 0.40255 1.18385 3.173
    // 15.69105 7.1949 0.5345 1.4604 0.0046 1.54575 0.1192 1.01925 1.9395 0.11
    // 0.29605 2.2698 0.2315 2.9898 0.51655 0.6621, FACTOR = 19/81, DECAY = -0.5:
    //   S0(G) = w[G-1]; D0(G) = w4 - e^(w5 (G-1)) + 1;
    //   R(t, S) = (1 + FACTOR t / S)^-0.5; I = S at a retention of 0.9, rounded, at least 1.
    // e^w5 = 1.7065947315, e^2w5 = 2.9124655777, e^3w5 = 4.9703984106.
    // D0(1) = 7.1949; D0(2) = 6.4883052685; D0(3) = 5.2824344223; D0(4) = 3.2245015894.
    QTest::newRow("first answer Again") << "Again@0" << 7.1949 << 0.40255 << 1;   // I: 0.40 -> 0 -> at least 1
    QTest::newRow("first answer Hard") << "Hard@0" << 6.488305268471453 << 1.18385 << 1;
    QTest::newRow("first answer Good") << "Good@0" << 5.282434422319005 << 3.173 << 3;
    QTest::newRow("first answer Easy") << "Easy@0" << 3.2245015893713678 << 15.69105 << 16;
    // Good after a gap of 3 days: R = (1 + 19/81 * 3 / 3.173)^-0.5 = 0.9046982109.
    // D: dD = 0 for Good, so D' = w7 D0(4) + (1 - w7) D = 0.0046 * 3.2245015894 + 0.9954 * 5.2824344223 = 5.2729679313.
    // S'r = S (e^w8 (11 - D) S^-w9 (e^(w10 (1 - R)) - 1) + 1)
    //     = 3.173 (4.6914889246 * 5.7175655777 * 0.8714144704 * 0.1020106209 + 1) = 10.7389258461.
    QTest::newRow("Good, then Good 3 days later") << "Good@0 Good@3" << 5.272967931287446 << 10.73892584613159 << 11;
    // Again after 30 days: R = (1 + 19/81 * 30 / 3.173)^-0.5 = 0.5574698412.
    // D: dD = -w6 (1 - 3) = 2.9208, damped by (10 - D) / 9: 5.2824344223 + 2.9208 * 4.7175655777 / 9 = 6.8134417045;
    //    D' = 0.0046 * 3.2245015894 + 0.9954 * 6.8134417045 = 6.7969325799.
    // S'f = w11 D^-w12 ((S + 1)^w13 - 1) e^(w14 (1 - R)) = 1.9395 * 0.8326993918 * 0.5264540809 * 2.7304186644
    //     = 2.3214951030, above the cap S / e^(w17 w18) = 3.173 / 1.4077712147 = 2.2539173743, which it takes.
    QTest::newRow("Good, then Again 30 days later: the cap") << "Good@0 Again@30" << 6.796932579932991
                                                            << 2.253917374345206 << 2;
    // Good, Good 3 days later (as above), Good 12 days after that: R = (1 + 19/81 * 12 / 10.7389258461)^-0.5
    // = 0.8901246664, S = 36.5043259438, D = 5.2635449861. Then Again 100 days later: R = (1 + 19/81 * 100 /
    // 36.5043259438)^-0.5 = 0.7802563519; S'f = 1.9395 * D^-0.11 * (37.5043259438^0.29605 - 1) * e^(2.2698 *
    // 0.2197436481) = 5.1193379185, under the cap 36.5043259438 / 1.4077712147 = 25.93; D' = 6.7842320877.
    QTest::newRow("Again after a long interval") << "Good@0 Good@3 Good@15 Again@115" << 6.784232087673549
                                                 << 5.119337918488029 << 5;
    // The same-day rule: S' = S e^(w17 (G - 3 + w18)); D as for any answer.
    // Good then Again: 3.173 * e^(0.51655 * (-2 + 0.6621)) = 3.173 * 0.5010285242 = 1.5897635073; D' = 6.7969325799.
    QTest::newRow("Good, then Again the same day") << "Good@0 Again@0" << 6.796932579932991 << 1.589763507266002 << 2;
    // Again then Good: 0.40255 * e^(0.51655 * 0.6621) = 0.40255 * 1.4077712147 = 0.5666983025;
    // D' = 0.0046 * 3.2245015894 + 0.9954 * 7.1949 = 7.1766361673.
    QTest::newRow("Again, then Good the same day") << "Again@0 Good@0" << 7.176636167311107 << 0.5666983024925972 << 1;
}

void TestMemoryModel::formulasByHand() {
    QFETCH(QString, answers);
    QFETCH(double, difficulty);
    QFETCH(double, stability);
    QFETCH(int, interval);
    const MemoryState state = run_answers(answers);
    QVERIFY2(close_to(state.difficulty, difficulty), qPrintable(QString::number(state.difficulty, 'g', 17)));
    QVERIFY2(close_to(state.stability, stability), qPrintable(QString::number(state.stability, 'g', 17)));
    QCOMPARE(scheduled_days(state.stability), interval);
}

void TestMemoryModel::forgettingCurve_data() {
    QTest::addColumn<double>("elapsed");
    QTest::addColumn<double>("stability");
    QTest::addColumn<double>("recall");
    QTest::newRow("no time at all") << 0.0 << 3.173 << 1.0;
    QTest::newRow("after S days: 0.9 by the choice of FACTOR") << 3.173 << 3.173 << 0.9;
    QTest::newRow("3 days at S = 3.173") << 3.0 << 3.173 << 0.9046982108893272;
    // (1 + 19/81 * 81/19)^-0.5 = 2^-0.5
    QTest::newRow("81/19 days at S = 1") << 81.0 / 19.0 << 1.0 << 1.0 / std::sqrt(2.0);
    QTest::newRow("4 days at S = 0.40255") << 4.0 << 0.40255 << 0.5479291629057043;
}

void TestMemoryModel::forgettingCurve() {
    QFETCH(double, elapsed);
    QFETCH(double, stability);
    QFETCH(double, recall);
    QVERIFY2(close_to(retrievability(elapsed, stability), recall),
             qPrintable(QString::number(retrievability(elapsed, stability), 'g', 17)));
    // At a retention of 0.9 the interval is the stability itself.
    QVERIFY(close_to(interval_for(stability), stability));
}

void TestMemoryModel::localDays_data() {
    QTest::addColumn<QString>("timestamp");
    QTest::addColumn<int>("day");  // -1: no day
    QTest::newRow("the epoch") << "1970-01-01T00:00:00" << 0;
    QTest::newRow("with microseconds") << "2026-03-10T08:05:09.123456" << 20522;
    QTest::newRow("the date alone") << "2026-03-10" << 20522;
    QTest::newRow("the last moment of a day") << "2026-03-09T23:59:59.999999" << 20521;
    QTest::newRow("a leap day") << "2024-02-29T12:00:00" << 19782;
    QTest::newRow("the day after it") << "2024-03-01T12:00:00" << 19783;
    QTest::newRow("no leap day in 2023") << "2023-02-29T12:00:00" << -1;
    QTest::newRow("no leap day in 1900") << "1900-02-29T12:00:00" << -1;
    QTest::newRow("a leap day in 2000") << "2000-02-29" << 11016;
    QTest::newRow("month 13") << "2026-13-01T08:00:00" << -1;
    QTest::newRow("day 0") << "2026-03-00T08:00:00" << -1;
    QTest::newRow("a two-digit year") << "26-03-10T08:00:00" << -1;
    QTest::newRow("a letter in the day") << "2026-03-1xT08:00:00" << -1;
    QTest::newRow("slashes") << "2026/03/10T08:00:00" << -1;
    QTest::newRow("empty") << "" << -1;
}

void TestMemoryModel::localDays() {
    QFETCH(QString, timestamp);
    QFETCH(int, day);
    const std::string text = timestamp.toStdString();
    const std::optional<LocalDay> got = local_day_of(text);
    QCOMPARE(got.has_value(), day >= 0);
    if (got) {
        QCOMPARE(*got, day);
        // The same count as Qt's calendar.
        QCOMPARE(static_cast<qint64>(*got), QDate(1970, 1, 1).daysTo(QDate::fromString(timestamp.left(10), Qt::ISODate)));
    }
}

void TestMemoryModel::dueSelection_data() {
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("log");
    QTest::addColumn<QString>("due");  // in the order drilled
    QTest::newRow("never answered") << "a b" << "" << "";
    QTest::newRow("right yesterday: due in 3 days") << "a b" << "a:+@-1" << "";
    QTest::newRow("right 2 days ago: not yet") << "a b" << "a:+@-2" << "";
    QTest::newRow("right 3 days ago: due today") << "a b" << "a:+@-3" << "a";
    QTest::newRow("wrong an hour ago: due tomorrow") << "a b" << "a:-@0T09:00:00" << "";
    QTest::newRow("wrong late yesterday: due today") << "a b" << "a:-@-1T23:59:59" << "a";
    // 3.173 days, then 10.74 (I = 11), then 36.50 (I = 37) after the third.
    QTest::newRow("right thrice over a month") << "a b" << "a:+@-30 a:+@-27 a:+@-15" << "";
    QTest::newRow("right thrice, the last 40 days ago") << "a b" << "a:+@-55 a:+@-52 a:+@-40" << "a";
    QTest::newRow("right, then wrong the same day: due 2 days later") << "a" << "a:+@-2T08:00:00 a:-@-2T09:00:00" << "a";
    QTest::newRow("a word missing from the list") << "a b" << "ghost:-@-5 b:-@-5" << "b";
    QTest::newRow("entries without a time stamp") << "a b c d" << "a:-@none b:-@text c:-@number d:-@-1" << "d";
    QTest::newRow("a stamp without a date among dated answers") << "a" << "a:+@-10 a:-@none" << "a";
    QTest::newRow("no \"correct\": wrong") << "a" << "a:?@-1" << "a";
    QTest::newRow("\"correct\": 1 is right") << "a" << "a:1@-1" << "";
    QTest::newRow("a stamp earlier than the last: that day again") << "a" << "a:+@-1 a:-@-5" << "";
    // Recall today: c (Again 4 days ago) 0.548, a (Again yesterday) 0.795, b (Good 3 days ago) 0.905.
    QTest::newRow("lowest predicted recall first") << "a b c" << "a:-@-1 b:+@-3 c:-@-4" << "c a b";
    QTest::newRow("equal recall: list order") << "b a" << "a:-@-2 b:-@-2" << "b a";
    QTest::newRow("a word twice in the list counts once") << "a b a" << "a:-@-1" << "a";
    QString many_list, many_log, many_due;
    for (int i = 0; i < 25; ++i) {
        many_list += QStringLiteral("w%1 ").arg(i);
        many_log += QStringLiteral("w%1:-@%2 ").arg(i).arg(-(i + 1));
    }
    // Wrong 1 to 25 days ago: the 20 still best remembered (w0 to w19, the
    // newest misses) make the round, least recalled first.
    for (int i = 19; i >= 0; --i) many_due += QStringLiteral("w%1 ").arg(i);
    QTest::newRow("more than 20 due: the 20 best remembered") << many_list << many_log << many_due.trimmed();
    QString tied_list, tied_log, tied_due;
    for (int i = 0; i < 21; ++i) {
        tied_list += QStringLiteral("t%1 ").arg(i);
        tied_log += QStringLiteral("t%1:-@-2 ").arg(i);
        if (i < 20) tied_due += QStringLiteral("t%1 ").arg(i);
    }
    QTest::newRow("21 due with equal recall: the first 20 of the list") << tied_list << tied_log << tied_due.trimmed();
}

void TestMemoryModel::dueSelection() {
    QFETCH(QString, list);
    QFETCH(QString, log);
    QFETCH(QString, due);
    ScopedWorkDir dir;
    write_bytes(QStringLiteral("log.json"), QByteArray::fromStdString(log_of(log)));
    // Through the log's own scan, as the program reads it.
    MemoryReader memory;
    const LogState state = scan_results_log("log.json", {&memory});
    QVERIFY(!state.unusable);
    QCOMPARE(words_of(due_records(memory.states(), list_of(list), kToday, REVIEW_LIMIT)), due);
}

void TestMemoryModel::appendsKeepTheStatesCurrent() {
    ScopedWorkDir dir;
    write_bytes(QStringLiteral("log.json"), QByteArray::fromStdString(log_of("a:+@-3 b:-@-1")));
    MemoryReader memory;
    ResultsLog log("log.json", {&memory});
    QCOMPARE(words_of(due_records(memory_states(log, memory), list_of("a b"), kToday, REVIEW_LIMIT)), QStringLiteral("b a"));
    const WordMemory before = *memory.states().find("a");
    // a answered right today, appended in place: no longer due, and its state
    // is the one the next answer gives.
    const json::Value entry = json::parse(log_of("a:+@0T10:00:00")).items()[0];
    QCOMPARE(log.append(entry), AppendKind::InPlace);
    const WordMemory* after = memory_states(log, memory).find("a");
    QVERIFY(after);
    QCOMPARE(after->answers, 2);
    QCOMPARE(after->last_day, kToday);
    QCOMPARE(after->state, next_answer(before.state, 3, Grade::Good));
    QCOMPARE(words_of(due_records(memory_states(log, memory), list_of("a b"), kToday, REVIEW_LIMIT)), QStringLiteral("b"));
    // A fresh scan of the file agrees with the appended states.
    MemoryReader fresh;
    scan_results_log("log.json", {&fresh});
    for (const char* word : {"a", "b"}) QCOMPARE(*fresh.states().find(word), *memory_states(log, memory).find(word));
}

void TestMemoryModel::scanFoldsTheSameInAnyBatches_data() {
    QTest::addColumn<int>("block");
    // The memory reader hands a scan's answers to a worker about block / 128
    // at a time, as the program's reader does; a log shorter than a batch is
    // folded at the end of the scan.
    QTest::newRow("16-byte blocks: batches of one") << 16;
    QTest::newRow("1 KiB blocks: batches of 8") << 1024;
    QTest::newRow("64 KiB blocks: batches of 512") << 65536;
    QTest::newRow("the program's blocks: one batch, folded at the end") << int(LOG_READ_BLOCK);
}

void TestMemoryModel::scanFoldsTheSameInAnyBatches() {
    QFETCH(int, block);
    ScopedWorkDir dir;
    // 3,000 answers about 40 words over 400 days, some without a usable stamp.
    QString log_entries;
    std::uint32_t x = 12345;
    const auto next = [&x] { return x = x * 1664525u + 1013904223u, x >> 8; };
    for (int i = 0; i < 3000; ++i) {
        const unsigned r = next();
        const QString when = r % 97 == 0 ? QStringLiteral("none") : r % 89 == 0 ? QStringLiteral("text")
                                                                                 : QString::number(-400 + i * 400 / 3000);
        log_entries += QStringLiteral("w%1:%2@%3 ").arg(r % 40).arg(r % 3 ? '+' : '-').arg(when);
    }
    const std::string text = log_of(log_entries);
    write_bytes(QStringLiteral("log.json"), QByteArray::fromStdString(text));
    // The states folded one answer at a time, straight from the tree.
    MemoryStates expected;
    const json::Value tree = json::parse(text);
    for (const json::Value& e : tree.items()) {
        const json::Value* stamp = e.find("timestamp");
        if (!stamp || !stamp->is_string()) continue;
        if (const std::optional<LocalDay> day = local_day_of(stamp->text()))
            expected.add(e.find("word_data")->find("word")->text(), e.find("correct")->as_bool(), *day);
    }
    MemoryReader memory(std::max<std::size_t>(1, static_cast<std::size_t>(block) / 128));
    const LogState state = scan_results_log("log.json", {&memory}, static_cast<std::size_t>(block));
    QVERIFY(!state.unusable);
    const MemoryStates& got = memory.states();
    QCOMPARE(got.size(), std::size_t{40});
    QCOMPARE(got.size(), expected.size());
    std::vector<std::pair<std::string, WordMemory>> words;
    expected.for_each([&](std::string_view word, const WordMemory& memory) { words.emplace_back(word, memory); });
    int answers = 0;
    for (const auto& [word, memory] : words) {
        const WordMemory* m = got.find(word);
        QVERIFY2(m, word.c_str());
        QCOMPARE(*m, memory);
        answers += m->answers;
    }
    QVERIFY(answers > 2900 && answers < 3000);  // the stamps without a date left out
}

void TestMemoryModel::readerFoldsARunAndAnAppend_data() {
    QTest::addColumn<int>("batch");
    QTest::newRow("a worker beside the run, one answer at a time") << 1;
    QTest::newRow("a run shorter than a batch") << 8192;
}

void TestMemoryModel::readerFoldsARunAndAnAppend() {
    QFETCH(int, batch);
    // Answers as the results log hands them over: a run (a scan), then one
    // more outside it (an append).
    const json::Value log = json::parse(log_of("a:+@-9 b:-@-5 a:-@-4 x:+@none c:+@text b:+@-1"));
    const json::Value more = json::parse(log_of("a:+@0")).items()[0];
    MemoryStates expected;
    for (const json::Value* e : {&log.items()[0], &log.items()[1], &log.items()[2], &log.items()[5], &more}) {
        const std::optional<LocalDay> day = local_day_of(e->find("timestamp")->text());
        QVERIFY(day);
        expected.add(e->find("word_data")->find("word")->text(), e->find("correct")->as_bool(), *day);
    }
    MemoryReader reader(static_cast<std::size_t>(batch));
    reader.start_over();
    for (const json::Value& e : log.items()) reader.add(Answer{facts_of(e), {}});
    reader.caught_up();
    QCOMPARE(reader.states().size(), std::size_t{2});  // a and b: x has no stamp, c's holds no date
    reader.add(Answer{facts_of(more), {}});
    for (const char* word : {"a", "b"}) {
        QVERIFY2(reader.states().find(word), word);
        QCOMPARE(*reader.states().find(word), *expected.find(word));
    }
    QVERIFY(!reader.states().find("x") && !reader.states().find("c"));
    // A run given up (a scan that failed), then one read whole: only the
    // last run's answers are left.
    reader.start_over();
    for (const json::Value& e : log.items()) reader.add(Answer{facts_of(e), {}});
    reader.given_up();
    reader.start_over();
    reader.add(Answer{facts_of(more), {}});
    reader.caught_up();
    QCOMPARE(reader.states().size(), std::size_t{1});
    QCOMPARE(reader.states().find("a")->answers, 1);
}

QTEST_GUILESS_MAIN(TestMemoryModel)
#include "test_memory_model.moc"
