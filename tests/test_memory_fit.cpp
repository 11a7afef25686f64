// Fitting the memory model to a learner: the parameters as a value and their
// published bounds, formulas with other parameters against values worked out
// by hand, the log loss and its derivatives, known parameters recovered from
// answers drawn from them, and the held-out rule.

#include "core/memory/due_words.h"
#include "core/memory/fit/fit_history.h"
#include "core/memory/fit/fit_parameters.h"
#include "core/memory/fit/held_out.h"
#include "core/memory/fit/log_loss.h"
#include "core/memory/fsrs.h"
#include "core/memory/fsrs_parameters.h"
#include "core/memory/memory_reader.h"
#include "core/memory/memory_states.h"
#include "fsrs_learners.h"

#include <QTest>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <random>
#include <stdexcept>
#include <vector>

using namespace kelvarin;
using namespace kelvarin::testing;

Q_DECLARE_METATYPE(kelvarin::FsrsVersion)

namespace {

bool close_to(double got, double expected, double relative) {
    return std::fabs(got - expected) <= relative * std::max(1.0, std::fabs(expected));
}

}  // namespace

class TestMemoryFit : public QObject {
    Q_OBJECT
private slots:
    void boundsRefuseWhatIsOutside_data();
    void boundsRefuseWhatIsOutside();
    void formulasWithOtherParametersByHand_data();
    void formulasWithOtherParametersByHand();
    void statesAndDueWordsUseTheirParameters();
    void logLossScoresWhatTheStatesPredict_data();
    void logLossScoresWhatTheStatesPredict();
    void gradientMatchesDifferences_data();
    void gradientMatchesDifferences();
    void binnedRmse();
    void fitRecoversAKnownLearner_data();
    void fitRecoversAKnownLearner();
    void fitStaysWithinTheBounds_data();
    void fitStaysWithinTheBounds();
    void splitByTimeKeepsDaysWhole();
    void heldOutRule_data();
    void heldOutRule();
    void heldOutRuleChoosesTheVersion();
};

void TestMemoryFit::boundsRefuseWhatIsOutside_data() {
    QTest::addColumn<FsrsVersion>("version");
    QTest::newRow("FSRS-5") << FsrsVersion::Fsrs5;
    QTest::newRow("FSRS-6") << FsrsVersion::Fsrs6;
}

void TestMemoryFit::boundsRefuseWhatIsOutside() {
    QFETCH(FsrsVersion, version);
    const std::span<const FsrsBound> bounds = fsrs_bounds(version);
    QCOMPARE(bounds.size(), fsrs_weight_count(version));
    const FsrsParameters& defaults = FsrsParameters::defaults_of(version);
    QCOMPARE(defaults.version(), version);
    const std::vector<double> base(defaults.weights().begin(), defaults.weights().end());
    QVERIFY(FsrsParameters::make(version, base).has_value());  // the defaults are within their bounds

    // Each weight: its bounds taken, a step past either refused, and a NaN or an infinity refused.
    for (std::size_t i = 0; i < bounds.size(); ++i) {
        const double step = 1e-9 * std::max(1.0, bounds[i].high);
        for (const auto& [value, ok] : {std::pair{bounds[i].low, true}, std::pair{bounds[i].high, true},
                                        std::pair{bounds[i].low - step, false}, std::pair{bounds[i].high + step, false},
                                        std::pair{std::nan(""), false}, std::pair{std::numeric_limits<double>::infinity(), false}}) {
            std::vector<double> w = base;
            w[i] = value;
            const std::optional<FsrsParameters> p = FsrsParameters::make(version, w);
            QVERIFY2(p.has_value() == ok, qPrintable(QString("w%1 = %2").arg(i).arg(value)));
            if (p) QCOMPARE((*p)[i], value);
        }
    }
    // The other version's count of weights, or one more or fewer, is refused.
    for (std::size_t n : {bounds.size() - 1, bounds.size() + 1, std::size_t{0}}) {
        std::vector<double> w = base;
        w.resize(n, 0.5);
        QVERIFY(!FsrsParameters::make(version, w).has_value());
    }
    const FsrsVersion other = version == FsrsVersion::Fsrs5 ? FsrsVersion::Fsrs6 : FsrsVersion::Fsrs5;
    QVERIFY(!FsrsParameters::make(other, base).has_value());
    // Clamping brings any weights into the bounds.
    std::vector<double> wild(bounds.size(), 1e9);
    for (std::size_t i = 0; i < wild.size(); i += 2) wild[i] = -1e9;
    const FsrsParameters c = FsrsParameters::clamped(version, wild);
    for (std::size_t i = 0; i < bounds.size(); ++i) QCOMPARE(c[i], i % 2 ? bounds[i].high : bounds[i].low);
}

void TestMemoryFit::formulasWithOtherParametersByHand_data() {
    QTest::addColumn<QString>("formula");
    QTest::addColumn<double>("got");
    QTest::addColumn<double>("expected");
    // FSRS-6 with w20 = 0.2: decay -0.2, factor = 0.9^(1/-0.2) - 1
    // = 1 / 0.59049 - 1 = 0.69350878.
    const FsrsParameters six = with(FsrsVersion::Fsrs6, {{17, 0.5}, {18, 0.3}, {19, 0.2}, {20, 0.2}});
    QTest::newRow("FSRS-6 factor") << "factor" << six.factor() << 0.6935087808;
    // R(10, 5) = (1 + 0.69350878 * 10 / 5)^-0.2 = 2.38701756^-0.2
    // = e^(-0.2 * 0.87005123) = 0.84028938.
    QTest::newRow("FSRS-6 R(10, 5)") << "R" << retrievability(10, 5, six) << 0.8402893847;
    // R(S, S) = 0.9 for any decay.
    QTest::newRow("FSRS-6 R(7, 7)") << "R" << retrievability(7, 7, six) << 0.9;
    // I(0.8, 10) = 10 / 0.69350878 * (0.8^-5 - 1) = 14.4195 * 2.0517578 = 29.585174.
    QTest::newRow("FSRS-6 I(0.8, 10)") << "I" << interval_for(10, 0.8, six) << 29.58517425;
    // Same day, Good, S = 2: e^(0.5 (3 - 3 + 0.3)) 2^-0.2 = 1.1618342 * 0.8705506
    // = 1.0114355 (at least 1: kept), S' = 2.0228709.
    QTest::newRow("FSRS-6 same day Good") << "S'" << short_term_stability(2, Grade::Good, six) << 2.022870909;
    // Same day, Again, S = 2: e^(0.5 (1 - 3 + 0.3)) 2^-0.2 = 0.4274149 * 0.8705506
    // = 0.3720863, S' = 0.7441726.
    QTest::newRow("FSRS-6 same day Again") << "S'" << short_term_stability(2, Grade::Again, six) << 0.7441726195;
    // Same day, Good, S = 10, w19 = 0.6: e^0.15 10^-0.6 = 0.2918 < 1, so 1: S' = S.
    const FsrsParameters steep = with(FsrsVersion::Fsrs6, {{17, 0.5}, {18, 0.3}, {19, 0.6}});
    QTest::newRow("FSRS-6 same day Good, factor kept at 1") << "S'" << short_term_stability(10, Grade::Good, steep) << 10.0;
    // FSRS-5, w8 1.2, w9 0.3, w10 1.5; D 5, S 3, R 0.8, Good:
    // 3 (e^1.2 (11 - 5) 3^-0.3 (e^(1.5 * 0.2) - 1) + 1)
    // = 3 (3.3201169 * 6 * 0.7192230 * 0.3498588 + 1) = 3 * 6.0125771 = 18.037731.
    const FsrsParameters five = with(FsrsVersion::Fsrs5, {{8, 1.2}, {9, 0.3}, {10, 1.5}, {11, 1.5}, {12, 0.2},
                                                          {13, 0.4}, {14, 1.8}, {17, 0.5}, {18, 0.3}, {4, 6.0},
                                                          {5, 0.8}, {6, 2.0}, {7, 0.05}});
    QTest::newRow("FSRS-5 S'r") << "S'r" << recall_stability(5, 3, 0.8, Grade::Good, five) << 18.03773124;
    // Lapse: 1.5 * 5^-0.2 ((3 + 1)^0.4 - 1) e^(1.8 * 0.2) = 1.5 * 0.7247797 * 0.7411011
    // * 1.4333294 = 1.1548371, under the cap 3 / e^(0.5 * 0.3) = 2.5821239.
    QTest::newRow("FSRS-5 S'f") << "S'f" << forget_stability(5, 3, 0.8, five) << 1.154837147;
    // D0(Good) = 6 - e^(0.8 * 2) + 1 = 7 - 4.9530324 = 2.0469676.
    QTest::newRow("FSRS-5 D0(Good)") << "D0" << initial_difficulty(Grade::Good, five) << 2.046967576;
    // D after Again from 5: 5 + 4 * 5 / 9 = 7.2222222; towards D0(Easy) =
    // 7 - e^2.4 = -4.0231764: 0.05 * -4.0231764 + 0.95 * 7.2222222 = 6.6599523.
    QTest::newRow("FSRS-5 D'") << "D'" << next_difficulty(5, Grade::Again, five) << 6.659952292;
}

void TestMemoryFit::formulasWithOtherParametersByHand() {
    QFETCH(double, got);
    QFETCH(double, expected);
    QVERIFY2(close_to(got, expected, 1e-9), qPrintable(QString::number(got, 'g', 17)));
}

void TestMemoryFit::statesAndDueWordsUseTheirParameters() {
    // A word right on day 0: due S0(Good) = w2 days later, FSRS-5's 3.173 (3)
    // or the given 10 (R(S, S) = 0.9 under FSRS-6's curve too).
    const FsrsParameters ten = with(FsrsVersion::Fsrs6, {{2, 10.0}, {20, 0.3}});
    MemoryStates plain, fitted(ten);
    QCOMPARE(fitted.parameters(), ten);
    plain.add("a", true, 0);
    fitted.add("a", true, 0);
    QCOMPARE(plain.find("a")->due_day(), 3);
    QCOMPARE(fitted.find("a")->due_day(fitted.parameters()), 10);
    QCOMPARE(fitted.find("a")->recall_on(4, ten), retrievability(4, 10, ten));
    // A lapse folds by the states' parameters.
    plain.add("a", false, 5);
    fitted.add("a", false, 5);
    QCOMPARE(plain.find("a")->state, next_answer(first_answer(Grade::Good), 5, Grade::Again));
    QCOMPARE(fitted.find("a")->state, next_answer(first_answer(Grade::Good, ten), 5, Grade::Again, ten));

    // Today's review: due by the states' own parameters.
    MemoryStates early, late(ten);
    early.add("a", true, 0);
    late.add("a", true, 0);
    WordList list;
    json::Value record = json::Value::object();
    record.set("word", json::Value::string("a"));
    list.push_back(record);
    QCOMPARE(select_due(early, list, 4, 20).size(), std::size_t{1});
    QVERIFY(select_due(late, list, 4, 20).empty());
    QCOMPARE(select_due(late, list, 10, 20).size(), std::size_t{1});

    // The reader folds by the parameters it is given, after a start over too.
    MemoryReader reader(8, ten);
    QCOMPARE(reader.states().parameters(), ten);
    reader.start_over();
    QCOMPARE(reader.states().parameters(), ten);
    QCOMPARE(MemoryReader().states().parameters(), FsrsParameters::fsrs5_defaults());
}

void TestMemoryFit::logLossScoresWhatTheStatesPredict_data() {
    QTest::addColumn<QString>("log");
    QTest::addColumn<int>("scored");
    // "word mark day": + right, - wrong.
    QTest::newRow("first answers predict nothing") << "a+0 b-0 c+3" << 0;
    QTest::newRow("a day or more later") << "a+0 a+2 a-9 a+10" << 3;
    QTest::newRow("same day not scored, but it moves the state") << "a-0 a-0 a+0 a+3 a-3 a+4" << 2;
    QTest::newRow("a clock set back counts as the same day") << "a+5 a+3 a+6" << 1;
    QTest::newRow("words interleaved") << "a+0 b-0 a+1 c+1 b+2 a-2 c+2 b+40" << 5;
}

void TestMemoryFit::logLossScoresWhatTheStatesPredict() {
    QFETCH(QString, log);
    QFETCH(int, scored);
    std::vector<FitAnswer> answers;
    for (const QString& item : log.split(' ')) {
        answers.push_back({static_cast<std::uint32_t>(item[0].unicode()), item.mid(2).toInt(), item[1] == '+'});
    }
    const FitHistory history(answers);
    for (const FsrsParameters* p : {&FsrsParameters::fsrs5_defaults(), &fsrs6_learner()}) {
        // What the memory states predict just before each answer (a day or more after the word's last).
        MemoryStates states(*p);
        double sum = 0;
        int n = 0;
        for (const FitAnswer& a : answers) {
            const std::string word(1, static_cast<char>(a.word));
            if (const WordMemory* m = states.find(word); m && a.day > m->last_day) {
                const double r = std::clamp(m->recall_on(a.day, *p), FIT_RECALL_FLOOR, 1 - FIT_RECALL_FLOOR);
                sum -= std::log(a.right ? r : 1 - r);
                ++n;
            }
            states.add(word, a.right, a.day);
        }
        QCOMPARE(n, scored);
        const LogLoss got = log_loss(history, *p);
        QCOMPARE(got.scored, static_cast<std::size_t>(scored));
        QVERIFY2(close_to(got.mean, n ? sum / n : 0.0, 1e-12), qPrintable(QString::number(got.mean, 'g', 17)));
        // The gradient's objective is the same loss.
        std::vector<double> g(p->size());
        QVERIFY(close_to(log_loss_and_gradient(history, p->version(), {}, p->weights(), g), got.mean, 1e-12));
    }
}

void TestMemoryFit::gradientMatchesDifferences_data() {
    QTest::addColumn<FsrsVersion>("version");
    QTest::newRow("FSRS-5") << FsrsVersion::Fsrs5;
    QTest::newRow("FSRS-6") << FsrsVersion::Fsrs6;
}

void TestMemoryFit::gradientMatchesDifferences() {
    QFETCH(FsrsVersion, version);
    const FsrsParameters& truth = version == FsrsVersion::Fsrs5 ? fsrs5_learner() : fsrs6_learner();
    const FitHistory history(simulate({truth, truth}, 3000, 7));
    const FsrsParameters& at = FsrsParameters::defaults_of(version);
    std::vector<double> x(at.weights().begin(), at.weights().end()), g(x.size());
    log_loss_and_gradient(history, version, {}, x, g);
    int moved = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        const double h = 1e-6 * std::max(1.0, std::fabs(x[i]));
        std::vector<double> up = x, down = x, unused(x.size());
        up[i] += h;
        down[i] -= h;
        const double diff = (log_loss_and_gradient(history, version, {}, up, unused) -
                             log_loss_and_gradient(history, version, {}, down, unused)) / (2 * h);
        QVERIFY2(std::fabs(g[i] - diff) <= 1e-6 + 1e-4 * std::fabs(diff),
                 qPrintable(QString("w%1: %2 against %3").arg(i).arg(g[i], 0, 'g', 10).arg(diff, 0, 'g', 10)));
        moved += g[i] != 0;
    }
    // Another count of weights is refused, not read past.
    std::vector<double> short_x(x.begin(), x.end() - 1), short_g(short_x.size());
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, log_loss_and_gradient(history, version, {}, short_x, short_g));
    std::vector<double> long_g(x.size() + 1);
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, log_loss_and_gradient(history, version, {}, x, long_g));
    // Two grades: Hard's and Easy's weights (w1, w3, w15, w16) never enter the loss.
    for (std::size_t i : {1, 3, 15, 16}) QCOMPARE(g[i], 0.0);
    QVERIFY(moved >= static_cast<int>(x.size()) - 6);
}

void TestMemoryFit::binnedRmse() {
    // Three answers at the same predicted recall: R(2, S0(Good)) for the
    // second answer of each word; two of the three right.
    const double r = retrievability(2, initial_stability(Grade::Good));
    const std::vector<FitAnswer> answers = {{1, 0, true}, {2, 0, true}, {3, 0, true},
                                            {1, 2, true}, {2, 2, true}, {3, 2, false}};
    const FitHistory history(answers);
    QVERIFY(close_to(binned_rmse(history, FsrsParameters::fsrs5_defaults()), std::fabs(r - 2.0 / 3.0), 1e-12));
    // Two bins: word 4's second answer 30 days on (another bin), wrong: the
    // bins weighted by their answers.
    std::vector<FitAnswer> more = answers;
    more.push_back({4, 0, true});
    more.push_back({4, 30, false});
    const double r30 = retrievability(30, initial_stability(Grade::Good));
    QVERIFY(static_cast<int>(r30 * 20) != static_cast<int>(r * 20));
    const double expected = std::sqrt((3 * std::pow(r - 2.0 / 3.0, 2) + std::pow(r30, 2)) / 4);
    QVERIFY(close_to(binned_rmse(FitHistory(more), FsrsParameters::fsrs5_defaults()), expected, 1e-12));
    QCOMPARE(binned_rmse(FitHistory(std::vector<FitAnswer>{{1, 0, true}}), FsrsParameters::fsrs5_defaults()), 0.0);
}

void TestMemoryFit::fitRecoversAKnownLearner_data() {
    QTest::addColumn<FsrsVersion>("version");
    QTest::addColumn<int>("answers");
    QTest::addColumn<int>("seed");
    QTest::newRow("FSRS-5, 5,000 answers") << FsrsVersion::Fsrs5 << 5000 << 11;
    QTest::newRow("FSRS-5, 10,000 answers") << FsrsVersion::Fsrs5 << 10000 << 12;
    QTest::newRow("FSRS-6, 5,000 answers") << FsrsVersion::Fsrs6 << 5000 << 13;
    QTest::newRow("FSRS-6, 10,000 answers") << FsrsVersion::Fsrs6 << 10000 << 14;
}

// Single weights are poorly identified from right/wrong answers: several
// trade off against each other (the growth on success against its
// diminishing with stability, the lapse's scale against its exponents), so
// a fit that predicts as well as the truth may have other weights. What is
// identifiable is checked: the predicted recall of each answer, and the log
// loss, on answers drawn from the known parameters.
void TestMemoryFit::fitRecoversAKnownLearner() {
    QFETCH(FsrsVersion, version);
    QFETCH(int, answers);
    QFETCH(int, seed);
    const FsrsParameters& truth = version == FsrsVersion::Fsrs5 ? fsrs5_learner() : fsrs6_learner();
    const FitHistory history(simulate({truth, truth}, static_cast<std::size_t>(answers), static_cast<std::uint64_t>(seed)));
    const FsrsParameters& start = FsrsParameters::defaults_of(version);
    const FitResult fit = fit_parameters(history, start);

    const LogLoss true_loss = log_loss(history, truth), default_loss = log_loss(history, start);
    QCOMPARE(fit.scored, true_loss.scored);
    QVERIFY(true_loss.scored > static_cast<std::size_t>(answers) / 2);
    // The data tell the learner from the defaults...
    QVERIFY2(default_loss.mean > true_loss.mean + 0.01, qPrintable(QString("%1 %2").arg(default_loss.mean).arg(true_loss.mean)));
    // ...and the fit comes within 0.002 of the true parameters' loss (it
    // may go below: it fits the draw's noise too; measured 0.0006-0.001 below).
    QVERIFY2(fit.log_loss <= true_loss.mean + 0.002,
             qPrintable(QString("fitted %1, true %2, defaults %3").arg(fit.log_loss).arg(true_loss.mean).arg(default_loss.mean)));
    QVERIFY(close_to(log_loss(history, fit.parameters).mean, fit.log_loss, 1e-12));

    // Each answer's predicted recall within 0.02 of the truth's on average,
    // and within 0.06 for 95 % of them (measured: 0.008-0.012 and 0.025-0.038).
    const std::vector<ScoredAnswer> fitted = scored_answers(history, fit.parameters), real = scored_answers(history, truth);
    QCOMPARE(fitted.size(), real.size());
    std::vector<double> gaps;
    double sum = 0;
    for (std::size_t i = 0; i < real.size(); ++i) {
        QCOMPARE(fitted[i].place, real[i].place);
        gaps.push_back(std::fabs(fitted[i].recall - real[i].recall));
        sum += gaps.back();
    }
    std::sort(gaps.begin(), gaps.end());
    const double mean_gap = sum / static_cast<double>(gaps.size()), p95 = gaps[gaps.size() * 95 / 100];
    qInfo("fitted %.4f true %.4f defaults %.4f mean gap %.4f p95 %.4f", fit.log_loss, true_loss.mean, default_loss.mean, mean_gap, p95);
    QVERIFY2(mean_gap <= 0.02 && p95 <= 0.06, qPrintable(QString("mean %1, 95th percentile %2").arg(mean_gap).arg(p95)));

    // Weights no answer reaches stay where they started: Hard's and Easy's.
    for (std::size_t i : {1, 3, 15, 16}) QCOMPARE(fit.parameters[i], start[i]);
    QCOMPARE(fit.parameters.version(), version);
}

void TestMemoryFit::fitStaysWithinTheBounds_data() {
    QTest::addColumn<FsrsVersion>("version");
    QTest::addColumn<bool>("right");
    QTest::newRow("FSRS-5, never forgets") << FsrsVersion::Fsrs5 << true;
    QTest::newRow("FSRS-5, never recalls") << FsrsVersion::Fsrs5 << false;
    QTest::newRow("FSRS-6, never forgets") << FsrsVersion::Fsrs6 << true;
    QTest::newRow("FSRS-6, never recalls") << FsrsVersion::Fsrs6 << false;
}

// A learner no parameters describe (every answer right, or every one wrong,
// whatever the gap) pulls the fit against the bounds: it stops at them.
void TestMemoryFit::fitStaysWithinTheBounds() {
    QFETCH(FsrsVersion, version);
    QFETCH(bool, right);
    std::vector<FitAnswer> answers = simulate({FsrsParameters::fsrs5_defaults(), FsrsParameters::fsrs5_defaults()}, 3000, 5);
    for (FitAnswer& a : answers) a.right = right;
    const FitHistory history(answers);
    const FitResult fit = fit_parameters(history, FsrsParameters::defaults_of(version));
    QVERIFY(fit.evaluations > 1);
    const std::span<const FsrsBound> bounds = fsrs_bounds(version);
    int at_bound = 0;
    for (std::size_t i = 0; i < bounds.size(); ++i) {
        QVERIFY2(fit.parameters[i] >= bounds[i].low && fit.parameters[i] <= bounds[i].high, qPrintable(QString("w%1").arg(i)));
        at_bound += fit.parameters[i] == bounds[i].low || fit.parameters[i] == bounds[i].high;
    }
    QVERIFY(at_bound > 0);
    QVERIFY(FsrsParameters::make(version, fit.parameters.weights()).has_value());
    QVERIFY(fit.log_loss < log_loss(history, FsrsParameters::defaults_of(version)).mean);
}

void TestMemoryFit::splitByTimeKeepsDaysWhole() {
    // 10 answers a day for 10 days: the newest 20 % is the last two days.
    std::vector<FitAnswer> answers;
    for (LocalDay day = 0; day < 10; ++day)
        for (std::uint32_t w = 0; w < 10; ++w) answers.push_back({w, day, true});
    const FitHistory history(answers);
    TimeSplit split = split_by_time(history, 0.2);
    QCOMPARE(split.fitted.begin, std::size_t{0});
    QCOMPARE(split.fitted.end, std::size_t{80});
    QCOMPARE(split.held_out.begin, std::size_t{80});
    QCOMPARE(split.held_out.end, std::size_t{100});
    // 25 %: the cut would fall inside day 7, so it moves back to its start.
    split = split_by_time(history, 0.25);
    QCOMPARE(split.fitted.end, std::size_t{70});
    QCOMPARE(split.held_out.begin, std::size_t{70});
    // All on one day: nothing left to fit on.
    std::vector<FitAnswer> one_day(answers.begin(), answers.begin() + 10);
    split = split_by_time(FitHistory(one_day), 0.2);
    QCOMPARE(split.fitted.end, std::size_t{0});
}

void TestMemoryFit::heldOutRule_data() {
    QTest::addColumn<int>("answers");
    QTest::addColumn<bool>("switches");
    QTest::addColumn<bool>("fitted");
    QTest::addColumn<bool>("adopted");
    // Another memory than the defaults', enough answers: the fit wins.
    QTest::newRow("fitted adopted") << 8000 << false << true << true;
    // Too few answers to fit or to score: the parameters in use, unfitted.
    QTest::newRow("too little data") << 150 << false << false << false;
    // The learner's memory changes (the defaults' from the newest quarter
    // on): what the older answers teach predicts the newest worse than the
    // parameters in use.
    QTest::newRow("fit worse on the newest") << 8000 << true << true << false;
}

void TestMemoryFit::heldOutRule() {
    QFETCH(int, answers);
    QFETCH(bool, switches);
    QFETCH(bool, fitted);
    QFETCH(bool, adopted);
    const FsrsParameters& in_use = FsrsParameters::fsrs5_defaults();
    Learner learner{fsrs5_learner(), fsrs5_learner()};
    if (switches) {
        learner.before = with(FsrsVersion::Fsrs5, {{0, 0.3}, {2, 1.0}, {8, 0.6}, {10, 0.6}, {11, 0.8}, {17, 0.2}});
        learner.after = in_use;
        learner.switch_after = static_cast<std::size_t>(answers) * 3 / 4;
    }
    const FitHistory history(simulate(learner, static_cast<std::size_t>(answers), 3));
    const HeldOutChoice choice = choose_parameters(history, in_use, in_use);
    const TimeSplit split = split_by_time(history, 0.2);
    QCOMPARE(choice.in_use_loss, log_loss(history, in_use, split.held_out).mean);
    QCOMPARE(choice.held_out_scored, log_loss(history, in_use, split.held_out).scored);
    QCOMPARE(choice.fitted, fitted);
    QCOMPARE(choice.adopted, adopted);
    if (fitted) {
        // The fit saw the older answers only, and is scored on the newest.
        QCOMPARE(choice.fit.log_loss, log_loss(history, choice.fit.parameters, split.fitted).mean);
        QCOMPARE(choice.fitted_loss, log_loss(history, choice.fit.parameters, split.held_out).mean);
        QCOMPARE(choice.fitted_loss < choice.in_use_loss, adopted);
    }
    QCOMPARE(choice.parameters, adopted ? choice.fit.parameters : in_use);
    if (adopted) QVERIFY(choice.parameters != in_use);
}

// Both versions fitted: the one better on the newest answers is weighed
// against the parameters in use. A learner whose forgetting curve has a far
// heavier tail than FSRS-5's fixed one (w20 0.15 against 0.5) is FSRS-6's.
void TestMemoryFit::heldOutRuleChoosesTheVersion() {
    std::vector<double> w(fsrs6_learner().weights().begin(), fsrs6_learner().weights().end());
    w[20] = 0.15;
    const FsrsParameters truth = *FsrsParameters::make(FsrsVersion::Fsrs6, w);
    const FitHistory history(simulate({truth, truth}, 8000, 9));
    const FsrsParameters& in_use = FsrsParameters::fsrs5_defaults();
    const std::array<FsrsParameters, 2> starts = {in_use, FsrsParameters::fsrs6_defaults()};
    const HeldOutChoice both = choose_parameters(history, in_use, starts);
    const HeldOutChoice five = choose_parameters(history, in_use, in_use);
    const HeldOutChoice six = choose_parameters(history, in_use, FsrsParameters::fsrs6_defaults());
    QVERIFY(both.fitted && five.fitted && six.fitted);
    QVERIFY2(six.fitted_loss < five.fitted_loss, qPrintable(QString("%1 %2").arg(six.fitted_loss).arg(five.fitted_loss)));
    // The better of the two fits, the very one fitted alone.
    QCOMPARE(both.fitted_loss, std::min(five.fitted_loss, six.fitted_loss));
    QCOMPARE(both.fit.parameters, six.fit.parameters);
    QVERIFY(both.adopted);
    QCOMPARE(both.parameters.version(), FsrsVersion::Fsrs6);
    // Nothing to start from: the parameters in use.
    const HeldOutChoice none = choose_parameters(history, in_use, std::span<const FsrsParameters>());
    QVERIFY(!none.fitted && !none.adopted);
    QCOMPARE(none.parameters, in_use);
}

QTEST_GUILESS_MAIN(TestMemoryFit)
#include "test_memory_fit.moc"
