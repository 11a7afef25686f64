// The quiz rounds without a window: the normal round's walk, wrap and saved
// positions, the review's passes, the colour bands, today's round.

#include "core/json/json.h"
#include "core/rounds/normal_round.h"
#include "core/rounds/review_round.h"
#include "core/rounds/share_band.h"
#include "core/rounds/todays_round.h"

#include <QStringList>
#include <QTest>

using namespace kelvarin;

// Lets ShareBand be stored in a QTest data column, as bandsByShareDone needs. The macro
// specializes a Qt template, so it must stay at global scope, outside the namespaces.
Q_DECLARE_METATYPE(kelvarin::ShareBand)

namespace {

WordList words_named(const QStringList& names) {
    WordList words;
    for (const QString& name : names) {
        json::Value record = json::Value::object();
        record.set("word", json::Value::string(name.toStdString()));
        words.push_back(std::move(record));
    }
    return words;
}

QString name_of(const WordRecord& record) { return QString::fromStdString(record.find("word")->text()); }

// Comparing names instead of enum values makes a failed check print the band in words; QCOMPARE
// compares const char* by content, not by address.
const char* band_name(ShareBand band) {
    switch (band) {
    case ShareBand::Red: return "red";
    case ShareBand::Yellow: return "yellow";
    case ShareBand::Green: return "green";
    }
    return "?";
}

}  // namespace

class TestRounds : public QObject {
    Q_OBJECT
private slots:
    void normalRoundWalksAndWraps_data();
    void normalRoundWalksAndWraps();
    void normalRoundSavesTheRightPosition_data();
    void normalRoundSavesTheRightPosition();
    void bandsByShareDone_data();
    void bandsByShareDone();
    void normalRoundNeedsAWord();
    void reviewRoundDrillsUntilAllAreRight_data();
    void reviewRoundDrillsUntilAllAreRight();
    void todaysRoundHoldsTheDueWords_data();
    void todaysRoundHoldsTheDueWords();
};

// Each step as "word/number", with "*" where the list wrapped to its first
// word (the learner is told) before it.
void TestRounds::normalRoundWalksAndWraps_data() {
    QTest::addColumn<int>("size");
    QTest::addColumn<long long>("saved");
    QTest::addColumn<QStringList>("steps");
    QTest::addRow("a first start") << 4 << 0LL << QStringList{"0/1", "1/2", "2/3", "3/4", "*0/1", "1/2"};
    QTest::addRow("resumed in the middle") << 4 << 2LL << QStringList{"2/1", "3/2", "*0/1"};
    QTest::addRow("resumed at the last word") << 4 << 3LL << QStringList{"3/1", "*0/1", "1/2"};
    // Position 4 of 4 is what a mark on the last word saves. The first advance() then wraps, and
    // the question numbers still start at 1.
    QTest::addRow("saved after the last word") << 4 << 4LL << QStringList{"*0/1", "1/2"};
    // A position past the end wraps to the first word whatever its size: 10 in a list of 3 gives
    // word 0, not 10 modulo 3, which would be 1.
    QTest::addRow("saved past a list grown shorter") << 3 << 10LL << QStringList{"*0/1", "1/2", "2/3", "*0/1"};
    QTest::addRow("a list of one word") << 1 << 0LL << QStringList{"0/1", "*0/1", "*0/1"};
    // Treated as 0 and without the wrap flag, unlike a position past the end.
    QTest::addRow("a negative position starts at the first word") << 3 << -5LL << QStringList{"0/1", "1/2"};
}

// The first word too comes from advance(), so a round is advanced once before on_show() is read.
// The question number goes back to 1 on a wrap, as in 2/1, 3/2, *0/1.
void TestRounds::normalRoundWalksAndWraps() {
    QFETCH(int, size);
    QFETCH(long long, saved);
    QFETCH(QStringList, steps);
    NormalRound round(static_cast<std::size_t>(size), saved);
    QStringList seen;
    for (qsizetype i = 0; i < steps.size(); ++i) {
        const NormalRound::Step step = round.advance();
        QCOMPARE(round.on_show(), step.word);
        seen << QStringLiteral("%1%2/%3").arg(step.wrapped ? "*" : "").arg(step.word).arg(round.question_number());
    }
    QCOMPARE(seen, steps);
}

void TestRounds::normalRoundSavesTheRightPosition_data() {
    QTest::addColumn<int>("size");
    QTest::addColumn<long long>("saved");
    QTest::addColumn<int>("advances");
    QTest::addColumn<long long>("after_mark");
    QTest::addColumn<long long>("on_leaving");
    QTest::addColumn<long long>("bar");
    QTest::addColumn<double>("share");
    // A mark saves the next word, so the next start goes on; leaving saves
    // the word on show, so the next start asks it again.
    QTest::addRow("first word") << 10 << 0LL << 1 << 1LL << 0LL << 1LL << 0.1;
    QTest::addRow("resumed at 6") << 10 << 6LL << 1 << 7LL << 6LL << 7LL << 0.7;
    // The position after the last mark is 10, not 0: left past the end, it makes the next start
    // wrap and tell the learner.
    QTest::addRow("the last word") << 10 << 9LL << 1 << 10LL << 9LL << 10LL << 1.0;
    QTest::addRow("after the wrap") << 10 << 9LL << 2 << 1LL << 0LL << 1LL << 0.1;
}

void TestRounds::normalRoundSavesTheRightPosition() {
    QFETCH(int, size);
    QFETCH(long long, saved);
    QFETCH(int, advances);
    QFETCH(long long, after_mark);
    QFETCH(long long, on_leaving);
    QFETCH(long long, bar);
    QFETCH(double, share);
    NormalRound round(static_cast<std::size_t>(size), saved);
    for (int i = 0; i < advances; ++i) round.advance();
    QCOMPARE(round.position_after_mark(), after_mark);
    QCOMPARE(round.position_on_leaving(), on_leaving);
    QCOMPARE(round.words_done(), bar);
    // QCOMPARE allows doubles a tiny relative difference, so the share need not match a literal
    // such as 0.7 to the last bit.
    QCOMPARE(round.share_done(), share);
}

void TestRounds::bandsByShareDone_data() {
    QTest::addColumn<int>("size");
    QTest::addColumn<long long>("saved");
    QTest::addColumn<ShareBand>("band");
    QTest::addColumn<double>("share");
    // The band of the word on show: (saved + 1) of `size` done.
    QTest::addRow("1 of 10") << 10 << 0LL << ShareBand::Red << 0.1;
    QTest::addRow("4 of 10") << 10 << 3LL << ShareBand::Red << 0.4;
    QTest::addRow("49 of 100") << 100 << 48LL << ShareBand::Red << 0.49;
    // The edges belong to the higher band: 0.5 is yellow and 0.8 green, while 0.49 and 0.79 stay
    // just below.
    QTest::addRow("5 of 10, half") << 10 << 4LL << ShareBand::Yellow << 0.5;
    QTest::addRow("79 of 100") << 100 << 78LL << ShareBand::Yellow << 0.79;
    QTest::addRow("8 of 10, four fifths") << 10 << 7LL << ShareBand::Green << 0.8;
    QTest::addRow("10 of 10") << 10 << 9LL << ShareBand::Green << 1.0;
}

void TestRounds::bandsByShareDone() {
    QFETCH(int, size);
    QFETCH(long long, saved);
    QFETCH(ShareBand, band);
    QFETCH(double, share);
    NormalRound round(static_cast<std::size_t>(size), saved);
    round.advance();
    QCOMPARE(round.share_done(), share);
    QCOMPARE(band_name(round.band()), band_name(band));
    // The band is asked for twice, from the round's own share and from the literal in the row, so
    // both must fall on the same side of an edge such as 0.8.
    QCOMPARE(band_name(band_of(share)), band_name(band));
}

// A size of 0 leaves no word to show or to wrap to, so the constructor throws instead of making a
// round.
void TestRounds::normalRoundNeedsAWord() {
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, NormalRound(0, 0));
}

// The marks given in turn ("o" right, "x" wrong), and what each question
// showed: "word pass", with the bar's value and band before it.
void TestRounds::reviewRoundDrillsUntilAllAreRight_data() {
    QTest::addColumn<QStringList>("words");
    QTest::addColumn<QString>("marks");
    QTest::addColumn<QStringList>("shown");
    const QStringList abc{"a", "b", "c"};
    // Bar and band are read before the mark: 0, 1 and 2 of 3 cleared are shares of 0, 0.33 and
    // 0.67, and only the last is past the yellow edge.
    QTest::addRow("all right at once") << abc << "ooo" << QStringList{"a 1 0 red", "b 1 1 red", "c 1 2 yellow"};
    QTest::addRow("the first wrong once")
        << abc << "xooo" << QStringList{"a 1 0 red", "b 1 0 red", "c 1 1 red", "a 2 2 yellow"};
    QTest::addRow("all wrong, then all right")
        << abc << "xxxooo"
        << QStringList{"a 1 0 red", "b 1 0 red", "c 1 0 red", "a 2 0 red", "b 2 1 red", "c 2 2 yellow"};
    // b is missed in passes 1 and 2 while a and c are cleared in pass 1, so passes 2 and 3 hold b
    // alone and the bar stays at 2.
    QTest::addRow("the middle wrong twice")
        << abc << "oxoxo" << QStringList{"a 1 0 red", "b 1 1 red", "c 1 1 red", "b 2 2 yellow", "b 3 2 yellow"};
    QTest::addRow("the last wrong once")
        << abc << "ooxo" << QStringList{"a 1 0 red", "b 1 1 red", "c 1 2 yellow", "c 2 2 yellow"};
    QTest::addRow("one word, wrong twice") << QStringList{"a"} << "xxo" << QStringList{"a 1 0 red", "a 2 0 red", "a 3 0 red"};
    QTest::addRow("five words, four cleared")
        << QStringList{"a", "b", "c", "d", "e"} << "ooooo"
        << QStringList{"a 1 0 red", "b 1 1 red", "c 1 2 red", "d 1 3 yellow", "e 1 4 green"};
}

// Plays each mark in the order advance(), read, mark(). A missed word waits until the rest of the
// current pass is asked, and the round is done when a mark clears the last word left.
void TestRounds::reviewRoundDrillsUntilAllAreRight() {
    QFETCH(QStringList, words);
    QFETCH(QString, marks);
    QFETCH(QStringList, shown);
    ReviewRound round(words_named(words));
    QStringList seen;
    long long number = 0;
    for (const QChar mark : marks) {
        QVERIFY(!round.done());
        round.advance();
        // Questions are counted across passes without a restart, unlike the normal round's number,
        // which goes back to 1 on a wrap.
        QCOMPARE(round.question_number(), ++number);
        // The index refers to the words still left, a list that shrinks with each right mark, so
        // it is compared before mark() changes it.
        QCOMPARE(name_of(round.on_show()), name_of(round.words().at(round.on_show_index())));
        seen << QStringLiteral("%1 %2 %3 %4")
                    .arg(name_of(round.on_show()))
                    .arg(round.pass())
                    .arg(round.cleared())
                    .arg(band_name(round.band()));
        round.mark(mark == 'o');
        // Holds after right and wrong marks alike: a right one moves a word from those left to
        // those cleared, a wrong one changes neither count.
        QCOMPARE(round.cleared() + static_cast<long long>(round.words().size()), words.size());
    }
    QCOMPARE(seen, shown);
    QVERIFY(round.done());
    QCOMPARE(round.cleared(), words.size());
    QCOMPARE(round.share_done(), 1.0);
    // With no word left there is nothing to show, so callers must ask done() before advance().
    QVERIFY_THROWS_EXCEPTION(std::logic_error, round.advance());
}

void TestRounds::todaysRoundHoldsTheDueWords_data() {
    QTest::addColumn<QStringList>("list");
    QTest::addColumn<QStringList>("answers");  // "word o|x days-ago"
    QTest::addColumn<QStringList>("round");    // the words, in the order drilled; empty: no round
    const QStringList abcd{"a", "b", "c", "d"};
    QTest::addRow("nothing answered") << abcd << QStringList{} << QStringList{};
    // Even a miss is not due again on the same day; in the next row the same miss, one day old,
    // is.
    QTest::addRow("answered today, nothing due") << abcd << QStringList{"a x 0", "b o 0"} << QStringList{};
    QTest::addRow("a miss yesterday is due") << abcd << QStringList{"a x 1", "b o 0"} << QStringList{"a"};
    QTest::addRow("due words least recalled first")
        << abcd << QStringList{"b o 30", "a x 10"} << QStringList{"a", "b"};
    QTest::addRow("a word the list lacks is left out") << abcd << QStringList{"zzz x 5", "c x 5"} << QStringList{"c"};
    // 25 words due alike: a round holds 20, the first of the list.
    QStringList many, missed, first20;
    // All the words share one history, a miss ten days ago, so recall can't rank them and the list
    // order decides which 20 stay: w0 to w19.
    for (int i = 0; i < 25; ++i) {
        many << QStringLiteral("w%1").arg(i);
        missed << QStringLiteral("w%1 x 10").arg(i);
        if (i < 20) first20 << QStringLiteral("w%1").arg(i);
    }
    QTest::addRow("more due than a round holds") << many << missed << first20;
}

// An answer such as "a x 10" becomes a miss of a, ten days before today. The text is split at
// spaces, so a word in these rows must not contain one.
void TestRounds::todaysRoundHoldsTheDueWords() {
    QFETCH(QStringList, list);
    QFETCH(QStringList, answers);
    QFETCH(QStringList, round);
    // A fixed day instead of the clock keeps the ages, and so what is due, the same on every run.
    const LocalDay today = day_number(2026, 12, 18);
    MemoryStates memory;
    for (const QString& answer : answers) {
        const QStringList parts = answer.split(' ');
        memory.add(parts[0].toStdString(), parts[1] == "o", today - parts[2].toInt());
    }
    const std::optional<ReviewRound> got = todays_round(memory, words_named(list), today);
    // When no word is due the result is an empty optional, not a round of zero words.
    QCOMPARE(got.has_value(), !round.isEmpty());
    if (!got) return;
    QStringList words;
    for (const WordRecord& record : got->words()) words << name_of(record);
    QCOMPARE(words, round);
}

// Creates no application object, since the rounds need neither widgets nor an event loop.
QTEST_APPLESS_MAIN(TestRounds)
#include "test_rounds.moc"
