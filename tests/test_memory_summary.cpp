// What the memory page says: the words recalled today, their states, what
// falls due and when, the run of study days, and the estimate of the
// learner's vocabulary over the whole list, whose interval must hold the
// true count as often as it says.

#include "core/history/daily_stats.h"
#include "core/memory/memory_summary.h"

#include <QTest>

#include <cmath>
#include <random>

using namespace kelvarin;

class TestMemorySummary : public QObject {
    Q_OBJECT
private slots:
    void figuresOfSmallLogs_data();
    void figuresOfSmallLogs();
    void studyStreak_data();
    void studyStreak();
    void estimateHoldsTheTrueCount_data();
    void estimateHoldsTheTrueCount();
};

namespace {

const LocalDay kToday = day_number(2026, 12, 18);

WordList list_of(int n) {
    WordList list;
    for (int i = 0; i < n; ++i) {
        json::Value record = json::Value::object();
        record.set("word", json::Value::string("w" + std::to_string(i)));
        list.push_back(std::move(record));
    }
    return list;
}

// "w0 +0" : w0 answered right today; "w1 -1 x": wrong yesterday.
struct Answered {
    const char* word;
    int days_ago;
    bool right;
};

}  // namespace

void TestMemorySummary::figuresOfSmallLogs_data() {
    QTest::addColumn<QList<int>>("answers");  // word number, days ago, right (1/0), flattened
    QTest::addColumn<QList<int>>("expected"); // answered, recalled today, at 90 %, learning, learnt well, due today
    QTest::addColumn<QList<int>>("ahead");    // due tomorrow, in 2 days, in 3 days
    QTest::addColumn<int>("next_due_in");     // days from today to the next due day; -1 none
    QTest::addColumn<int>("next_due_words");
    // (The estimate needs more answers than these: test below.)
    QTest::newRow("empty log") << QList<int>{} << QList<int>{0, 0, 0, 0, 0, 0} << QList<int>{0, 0, 0} << -1 << 0;
    // A first Good: stability w2 = 3.173 days, recall 1 today, due in 3 days.
    QTest::newRow("one word right today") << QList<int>{0, 0, 1} << QList<int>{1, 1, 1, 1, 0, 0} << QList<int>{0, 0, 1}
                                          << 3 << 1;
    // A first Again: stability w0 = 0.40255, due the next day (today);
    // recall today (1 + 19/81 / 0.40255)^-0.5 = 0.795, rounded 1.
    QTest::newRow("one word wrong yesterday") << QList<int>{0, 1, 0} << QList<int>{1, 1, 0, 1, 0, 1}
                                              << QList<int>{0, 0, 0} << -1 << 0;
    // First Goods 0, 1, 2 and 3 days ago fall due in 3, 2, 1 and 0 days; a
    // first Again today falls due tomorrow. Recall today: 1, 0.965, 0.933,
    // 0.905 and 1 (just answered): 4.8 in all, each at 90 % or more.
    QTest::newRow("words due over the coming days")
        << QList<int>{0, 0, 1, 1, 1, 1, 2, 2, 1, 3, 3, 1, 4, 0, 0} << QList<int>{5, 5, 5, 5, 0, 1}
        << QList<int>{2, 1, 1} << 1 << 2;
}

void TestMemorySummary::figuresOfSmallLogs() {
    QFETCH(QList<int>, answers);
    QFETCH(QList<int>, expected);
    QFETCH(QList<int>, ahead);
    QFETCH(int, next_due_in);
    QFETCH(int, next_due_words);
    MemoryStates memory;
    for (qsizetype i = 0; i + 2 < answers.size(); i += 3)
        memory.add("w" + std::to_string(answers[i]), answers[i + 2] == 1, kToday - answers[i + 1]);
    const WordList list = list_of(10);
    const MemorySummary s = summarize_memory(memory, list, kToday);
    QCOMPARE(s.list_words, std::size_t{10});
    const QList<int> got{int(s.answered), int(s.recalled_today), int(s.recalled_well),
                         int(s.learning), int(s.learnt_well),    int(s.due_today)};
    QCOMPARE(got, expected);
    QCOMPARE(int(s.never_answered), 10 - expected[0]);
    QCOMPARE((QList<int>{int(s.due_ahead[0]), int(s.due_ahead[1]), int(s.due_ahead[2])}), ahead);
    std::size_t later = 0;
    for (std::size_t d = 3; d < DAYS_AHEAD; ++d) later += s.due_ahead[d];
    QCOMPARE(later, std::size_t{0});
    QCOMPARE(s.next_due_day.has_value(), next_due_in >= 0);
    if (next_due_in >= 0) {
        QCOMPARE(*s.next_due_day, kToday + next_due_in);
        QCOMPARE(int(s.next_due_words), next_due_words);
    }
    QVERIFY(!s.estimate);
}

void TestMemorySummary::studyStreak_data() {
    QTest::addColumn<QList<int>>("days_ago");  // days with answers, two answers each
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("longest");
    QTest::addColumn<int>("today");
    QTest::newRow("no answers") << QList<int>{} << 0 << 0 << 0;
    QTest::newRow("today only") << QList<int>{0} << 1 << 1 << 2;
    QTest::newRow("yesterday only: the run still stands") << QList<int>{1} << 1 << 1 << 0;
    QTest::newRow("the day before yesterday: the run is over") << QList<int>{2} << 0 << 1 << 0;
    QList<int> forty_after_a_gap;
    for (int d = 0; d < 40; ++d) forty_after_a_gap << d;
    for (int d = 50; d < 100; ++d) forty_after_a_gap << d;  // 50 days, then 10 without
    QTest::newRow("40 days now, 50 before a gap") << forty_after_a_gap << 40 << 50 << 2;
    QList<int> ending_yesterday;
    for (int d = 1; d <= 40; ++d) ending_yesterday << d;
    ending_yesterday << 45;
    QTest::newRow("40 days up to yesterday") << ending_yesterday << 40 << 40 << 0;
}

void TestMemorySummary::studyStreak() {
    QFETCH(QList<int>, days_ago);
    QFETCH(int, current);
    QFETCH(int, longest);
    QFETCH(int, today);
    DailyTally tally;
    for (int ago : days_ago) {
        // The tally's days are the stamps' dates.
        const LocalDay day = kToday - ago;
        const QDate date = QDate(1970, 1, 1).addDays(day);
        const std::string stamp = date.toString(Qt::ISODate).toStdString() + "T10:00:00.000000";
        tally.add(stamp, true);
        tally.add(stamp, false);
    }
    const StudyStreak s = study_streak(tally.days(), kToday);
    QCOMPARE(s.current, current);
    QCOMPARE(s.longest, longest);
    QCOMPARE(int(s.answers_today), today);
}

void TestMemorySummary::estimateHoldsTheTrueCount_data() {
    QTest::addColumn<QString>("curve");
    QTest::addColumn<int>("answered");
    QTest::addColumn<int>("widest");  // the interval is at most this wide
    // Accuracy falling with the logarithm of the rank, as the estimate
    // assumes (a list ordered by frequency), from the fewest answers it
    // works with. The interval narrows as the learner gets further (at 100
    // answers it is still most of the list: that is all they tell).
    QTest::newRow("log-rank decline, 100 of 2,000 answered") << "log rank" << 100 << 1900;
    QTest::newRow("log-rank decline, 300 of 2,000 answered") << "log rank" << 300 << 1100;
    QTest::newRow("log-rank decline, 1,000 of 2,000 answered") << "log rank" << 1000 << 250;
    QTest::newRow("a steeper log-rank decline, 500 of 2,000 answered") << "steeper" << 500 << 600;
}

void TestMemorySummary::estimateHoldsTheTrueCount() {
    QFETCH(QString, curve);
    QFETCH(int, answered);
    QFETCH(int, widest);
    constexpr int kWords = 2000, kSeeds = 200;
    const auto truth = [&](int place) {
        const double slope = curve == "log rank" ? 0.6 : 1.1;
        return 1 / (1 + std::exp(-(5.0 - slope * std::log(place + 1.0))));
    };
    int held = 0;
    double widest_seen = 0;
    for (int seed = 1; seed <= kSeeds; ++seed) {
        std::mt19937_64 random(static_cast<std::uint64_t>(seed));
        std::bernoulli_distribution recalled_now(0.8);
        // The learner walked the first `answered` words; each is recalled
        // today with chance 0.8, and its first answer followed the curve.
        std::vector<std::size_t> places;
        std::vector<bool> first_right;
        double true_count = 0;
        for (int i = 0; i < kWords; ++i) {
            const bool knows = std::bernoulli_distribution(truth(i))(random);
            if (i < answered) {
                places.push_back(static_cast<std::size_t>(i));
                first_right.push_back(knows);
                true_count += recalled_now(random) ? 1 : 0;
            } else {
                true_count += knows ? 1 : 0;
            }
        }
        const auto e = estimate_vocabulary(places, first_right, kWords, 0.8 * answered, 0.16 * answered);
        QVERIFY(e);
        QVERIFY(e->low <= e->words && e->words <= e->high);
        held += e->low <= true_count && true_count <= e->high;
        widest_seen = std::max(widest_seen, e->high - e->low);
    }
    qInfo("%s, %d answered: the true count inside the %.0f %% interval in %d of %d seeds; widest %.0f words",
          qPrintable(curve), answered, VocabularyEstimate::CHANCE * 100, held, kSeeds, widest_seen);
    QVERIFY2(held >= kSeeds * 9 / 10, qPrintable(QString::number(held)));
    // And not by being wide.
    QVERIFY2(widest_seen <= widest, qPrintable(QString::number(widest_seen)));
}

QTEST_MAIN(TestMemorySummary)
#include "test_memory_summary.moc"
