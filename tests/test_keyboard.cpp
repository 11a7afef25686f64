// Studying with the keyboard alone, focus that follows the flow, and what
// assistive technology is told, in both quiz windows.

#include "audio/audio_player.h"
#include "core/process/process_log.h"
#include "core/store/data_manager.h"
#include "fake_audio.h"
#include "quiz_test_support.h"
#include "dialog_recorder.h"
#include "log_files.h"
#include "test_support.h"
#include "ui/review_app.h"
#include "ui/stats.h"

#include <QAccessible>
#include <QtGui/private/qguiapplication_p.h>
#include <QtGui/qpa/qplatformaccessibility.h>
#include <QtGui/qpa/qplatformintegration.h>
#include <QtGui/qpa/qwindowsysteminterface.h>
#include <QTest>

#include <optional>

using namespace kelvarin;
using namespace kelvarin::testing;

namespace {

QString state_of(const BaseQuizApp& app) {
    const QString s = frame_state(app);
    if (s == "S---") return "presented";
    if (s == "-CI-") return "revealed";
    if (s == "---N") return "answered";
    return s;
}

// Key events as the window system delivers them: to the window, which hands
// them to its focus widget. Each carries a later time, as real events do.
quint64 key_clock = 1000;

void key_event(QWidget* window, QEvent::Type type, int k, bool auto_repeat = false, quint64 time = 0) {
    if (time == 0) time = key_clock += 50;
    QWindowSystemInterface::handleKeyEvent<QWindowSystemInterface::SynchronousDelivery>(
        window->windowHandle(), time, type, k, Qt::NoModifier, QString(), auto_repeat);
}

// The window under test, opened on a word list with one mistake to review.
BaseQuizApp* open_window(bool review) {
    QuizApp* quiz = quiz_with_mistakes(4, {1});
    BaseQuizApp* app = quiz_or_review(quiz, review);
    // Keys reach the window the learner is using: make it the active one.
    app->root()->activateWindow();
    if (!QTest::qWaitForWindowActive(app->root())) qWarning("the quiz window did not become active");
    return app;
}

void bring_to(BaseQuizApp& app, const QString& state) {
    if (state != "presented") button_of(&app, "show_answer_btn")->click();
    if (state == "answered") button_of(&app, "incorrect_btn")->click();  // a review keeps a missed word
}

// The verdicts of the log's entries from `first` on, "right" or "wrong".
QStringList verdicts_from(std::size_t first) {
    QStringList out;
    if (!QFileInfo::exists(kResultsFile)) return out;
    const json::Value log = read_log();
    for (std::size_t i = first; i < log.items().size(); ++i)
        out << (log.items()[i].find("correct")->as_bool() ? "right" : "wrong");
    return out;
}

// How a key reaches the window: tapped, or held down, its repeats arriving in
// one of the ways the window system delivers them.
enum class Press {
    Tap,          // pressed and released
    AutoRepeat,   // held: repeats marked as such, each a release and a press
    SplitRepeat,  // held: a repeat that looks like a real release and press (X11
                  // can deliver one so), both at the same server time
    NoRelease,    // held: further presses with no release between
};

// A press of `k`, then, when held, six repeats the given way, then the release.
void press_key(QWidget* window, int k, Press how) {
    key_event(window, QEvent::KeyPress, k);
    for (int i = 0; how != Press::Tap && i < 6; ++i) {
        switch (how) {
        case Press::Tap:
            break;
        case Press::AutoRepeat:
            key_event(window, QEvent::KeyRelease, k, true);
            key_event(window, QEvent::KeyPress, k, true);
            break;
        case Press::SplitRepeat: {
            const quint64 now = key_clock += 40;
            key_event(window, QEvent::KeyRelease, k, false, now);
            key_event(window, QEvent::KeyPress, k, false, now);
            break;
        }
        case Press::NoRelease:
            key_event(window, QEvent::KeyPress, k);
            break;
        }
    }
    key_event(window, QEvent::KeyRelease, k);
}

// A tap: pressed and released.
void key(QWidget* window, int k) { press_key(window, k, Press::Tap); }

}  // namespace

class TestKeyboard : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        install_process_log();
        audio_.emplace();
    }
    void cleanupTestCase() {
        audio_.reset();
    }
    void cleanup() { close_all_windows(); }

    void keysPressTheEnabledButton_data();
    void keysPressTheEnabledButton();
    void releasedKeysActAgain();
    void keyThatOpenedTheReview_data();
    void keyThatOpenedTheReview();
    void keysInTheChartWindowLeaveTheQuizAlone();
    void focusFollowsTheFlow();
    void spaceKeepsItsMeaningOnOtherButtons();
    void tooltipsShowTheKeys();
    void dOpensTodaysReview_data();
    void dOpensTodaysReview();
    void assistiveTechnologyReadsTheCard();

private:
    std::optional<ScopedFakeAudio> audio_;  // speaking is counted, never heard
};

void TestKeyboard::keysPressTheEnabledButton_data() {
    QTest::addColumn<bool>("review");
    QTest::addColumn<QString>("state");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("press");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QStringList>("logged");  // the verdicts appended to the log
    QTest::addColumn<bool>("speaks");
    QTest::addColumn<QString>("focus");  // the focused button's text afterwards
    struct Row {
        const char* name;
        const char* state;
        int key;
        const char* after;
        const char* logged;  // "right", "wrong" or nothing
        bool speaks;
        const char* focus;
    };
    const char* const next = "🌱 次の問題へ";
    const Row rows[] = {
        {"presented, Space reveals", "presented", Qt::Key_Space, "revealed", "", false, "正解"},
        {"presented, Enter reveals", "presented", Qt::Key_Return, "revealed", "", false, "正解"},
        {"presented, keypad Enter reveals", "presented", Qt::Key_Enter, "revealed", "", false, "正解"},
        {"presented, O does nothing", "presented", Qt::Key_O, "presented", "", false, "答えを見る"},
        {"presented, X does nothing", "presented", Qt::Key_X, "presented", "", false, "答えを見る"},
        {"presented, S does nothing", "presented", Qt::Key_S, "presented", "", false, "答えを見る"},
        {"presented, Tab moves one button on", "presented", Qt::Key_Tab, "presented", "", false, "終了"},
        {"revealed, Space does nothing", "revealed", Qt::Key_Space, "revealed", "", false, "正解"},
        {"revealed, O marks right", "revealed", Qt::Key_O, "answered", "right", false, next},
        {"revealed, Left marks right", "revealed", Qt::Key_Left, "answered", "right", false, next},
        {"revealed, X marks wrong", "revealed", Qt::Key_X, "answered", "wrong", false, next},
        {"revealed, Right marks wrong", "revealed", Qt::Key_Right, "answered", "wrong", false, next},
        {"revealed, S speaks", "revealed", Qt::Key_S, "revealed", "", true, "正解"},
        {"answered, Space moves on", "answered", Qt::Key_Space, "presented", "", false, "答えを見る"},
        {"answered, Enter moves on", "answered", Qt::Key_Return, "presented", "", false, "答えを見る"},
        {"answered, keypad Enter moves on", "answered", Qt::Key_Enter, "presented", "", false, "答えを見る"},
        {"answered, O does nothing", "answered", Qt::Key_O, "answered", "", false, next},
        {"answered, X does nothing", "answered", Qt::Key_X, "answered", "", false, next},
        {"answered, S speaks", "answered", Qt::Key_S, "answered", "", true, next},
    };
    const std::pair<Press, const char*> presses[] = {{Press::Tap, "tap"},
                                                     {Press::AutoRepeat, "held, auto-repeat"},
                                                     {Press::SplitRepeat, "held, split repeat"},
                                                     {Press::NoRelease, "held, no release"}};
    for (bool review : {false, true})
        for (const Row& r : rows)
            for (const auto& [press, press_name] : presses)
                QTest::addRow("%s: %s, %s", review ? "review" : "normal", r.name, press_name)
                    << review << QString(r.state) << r.key << static_cast<int>(press) << QString(r.after)
                    << (*r.logged ? QStringList{r.logged} : QStringList{}) << r.speaks << QString::fromUtf8(r.focus);
}

// A key acts once, on the button its state enables, however long it is held.
void TestKeyboard::keysPressTheEnabledButton() {
    QFETCH(bool, review);
    QFETCH(QString, state);
    QFETCH(int, key);
    QFETCH(int, press);
    QFETCH(QString, after);
    QFETCH(QStringList, logged);
    QFETCH(bool, speaks);
    QFETCH(QString, focus);
    ScopedWorkDir dir;
    ScopedDialogs dialogs;
    BaseQuizApp* app = open_window(review);
    QVERIFY(app);
    bring_to(*app, state);
    const std::size_t entries = log_size();
    const qsizetype spoken_before = audio_->engine->texts.size();
    const QString word_before = label_of(app, "question_label")->text();

    press_key(app->root(), key, static_cast<Press>(press));

    QCOMPARE(state_of(*app), after);
    QCOMPARE(verdicts_from(entries), logged);
    QCOMPARE(audio_->engine->texts.size() - spoken_before, speaks ? 1 : 0);
    // Only moving on brings the next word.
    QCOMPARE(label_of(app, "question_label")->text() != word_before, state == "answered" && after == "presented");
    auto* focused = qobject_cast<QPushButton*>(app->root()->focusWidget());
    QVERIFY(focused);
    QCOMPARE(focused->text(), focus);
    QVERIFY(dialogs->shown.isEmpty());
}

void TestKeyboard::releasedKeysActAgain() {
    // A release and a press a millisecond apart are two presses.
    ScopedWorkDir dir;
    ScopedDialogs dialogs;
    BaseQuizApp* app = open_window(false);
    bring_to(*app, "answered");
    const quint64 t = key_clock += 1000;
    key_event(app->root(), QEvent::KeyPress, Qt::Key_Space, false, t);
    key_event(app->root(), QEvent::KeyRelease, Qt::Key_Space, false, t + 100);
    QCOMPARE(state_of(*app), QStringLiteral("presented"));
    key_event(app->root(), QEvent::KeyPress, Qt::Key_Space, false, t + 101);
    key_event(app->root(), QEvent::KeyRelease, Qt::Key_Space, false, t + 150);
    QCOMPARE(state_of(*app), QStringLiteral("revealed"));
    key_clock = t + 1000;
}

void TestKeyboard::keyThatOpenedTheReview_data() {
    QTest::addColumn<bool>("held");
    // Held: the rest of the hold reaches the review window, which must not
    // reveal. Released while no window had the keyboard (the finger came up
    // before the review window had it): the release reaches no window.
    QTest::newRow("held: its repeats reach the review") << true;
    QTest::newRow("released while no window had the keyboard") << false;
}

void TestKeyboard::keyThatOpenedTheReview() {
    // Space on "🔁 復習モード": the review opens on the press. Either way the
    // next real press of Space in the review reveals.
    QFETCH(bool, held);
    ScopedWorkDir dir;
    ScopedDialogs dialogs;
    auto* quiz = static_cast<QuizApp*>(open_window(false));
    button_of(quiz, "review_btn")->setFocus();
    key_event(quiz->root(), QEvent::KeyPress, Qt::Key_Space);
    flush_deletes();
    ReviewApp* review = current_quiz<ReviewApp>();
    QVERIFY(review);
    review->root()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(review->root()));
    QCOMPARE(review->root()->focusWidget(), button_of(review, "show_answer_btn"));
    if (held) {
        for (int i = 0; i < 3; ++i) {
            key_event(review->root(), QEvent::KeyRelease, Qt::Key_Space, true);
            key_event(review->root(), QEvent::KeyPress, Qt::Key_Space, true);
            const quint64 now = key_clock += 40;
            key_event(review->root(), QEvent::KeyRelease, Qt::Key_Space, false, now);
            key_event(review->root(), QEvent::KeyPress, Qt::Key_Space, false, now);
        }
        QCOMPARE(state_of(*review), QStringLiteral("presented"));
        key_event(review->root(), QEvent::KeyRelease, Qt::Key_Space);
    }
    QCOMPARE(state_of(*review), QStringLiteral("presented"));
    ::key(review->root(), Qt::Key_Space);  // a new press does act
    QCOMPARE(state_of(*review), QStringLiteral("revealed"));
}

void TestKeyboard::keysInTheChartWindowLeaveTheQuizAlone() {
    // The chart window hands its keys on to its graphics scene; the quiz's
    // keys act only in a quiz window.
    ScopedWorkDir dir;
    ScopedDialogs dialogs;
    BaseQuizApp* app = open_window(false);
    QWidget* chart = open_chart_window({{"2026-12-01", 3, 2}});
    chart->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(chart));
    for (int k : {Qt::Key_Space, Qt::Key_Return, Qt::Key_O, Qt::Key_Left, Qt::Key_X, Qt::Key_S, Qt::Key_Tab})
        ::key(chart, k);
    QCOMPARE(state_of(*app), QStringLiteral("presented"));
    QCOMPARE(log_size(), std::size_t{1});  // the earlier mistake only
    close_chart_windows();
}

void TestKeyboard::focusFollowsTheFlow() {
    ScopedWorkDir dir;
    ScopedDialogs dialogs;
    for (bool review : {false, true}) {
        BaseQuizApp* app = open_window(review);
        QVERIFY(app);
        QCOMPARE(app->root()->focusWidget(), button_of(app, "show_answer_btn"));
        ::key(app->root(), Qt::Key_Space);
        QCOMPARE(app->root()->focusWidget(), button_of(app, "correct_btn"));
        ::key(app->root(), Qt::Key_X);
        QCOMPARE(app->root()->focusWidget(), button_of(app, "next_btn"));
        ::key(app->root(), Qt::Key_Return);
        QCOMPARE(app->root()->focusWidget(), button_of(app, "show_answer_btn"));
        close_all_windows();
    }
}

void TestKeyboard::spaceKeepsItsMeaningOnOtherButtons() {
    ScopedWorkDir dir;
    ScopedDialogs dialogs;
    auto* quiz = static_cast<QuizApp*>(open_window(false));
    button_of(quiz, "toggle_theme_btn")->setFocus();
    ::key(quiz->root(), Qt::Key_Space);
    QVERIFY(quiz->dark_mode());
    QCOMPARE(state_of(*quiz), QStringLiteral("presented"));  // no reveal
    button_of(quiz, "show_answer_btn")->setFocus();
    ::key(quiz->root(), Qt::Key_Space);
    QCOMPARE(state_of(*quiz), QStringLiteral("revealed"));
}

void TestKeyboard::tooltipsShowTheKeys() {
    ScopedWorkDir dir;
    ScopedDialogs dialogs;
    for (bool review : {false, true}) {
        BaseQuizApp* app = open_window(review);
        QCOMPARE(button_of(app, "show_answer_btn")->toolTip(), QStringLiteral("キー: Space / Enter"));
        QCOMPARE(button_of(app, "next_btn")->toolTip(), QStringLiteral("キー: Space / Enter"));
        QCOMPARE(button_of(app, "correct_btn")->toolTip(), QStringLiteral("キー: O / ←"));
        QCOMPARE(button_of(app, "incorrect_btn")->toolTip(), QStringLiteral("キー: X / →"));
        QCOMPARE(button_of(app, "play_audio_btn")->toolTip(), QStringLiteral("キー: S"));
        // Today's review has a key but no button: the review button names it.
        if (!review) QVERIFY(button_of(app, "review_btn")->toolTip().contains(QStringLiteral("今日の復習（忘れかけた単語）: キー D")));
        close_all_windows();
    }
}

void TestKeyboard::dOpensTodaysReview_data() {
    QTest::addColumn<int>("press");
    QTest::addColumn<bool>("due");
    QTest::newRow("a tap, words due") << int(Press::Tap) << true;
    QTest::newRow("held, words due: one switch, nothing in the review") << int(Press::AutoRepeat) << true;
    QTest::newRow("a tap, nothing due: told, the quiz stays") << int(Press::Tap) << false;
}

void TestKeyboard::dOpensTodaysReview() {
    QFETCH(int, press);
    QFETCH(bool, due);
    ScopedWorkDir dir;
    ScopedDialogs dialogs;
    const WordList words = make_words(4);
    write_word_list(words);
    // w2 wrong three days ago is due today; w1 right today is not.
    LogBuilder log;
    if (due) log.answer(words[2], false, stamp_days_ago(3));
    log.answer(words[1], true, stamp_days_ago(0));
    log.write();
    auto* quiz = open_quiz(load_words());
    press_key(quiz->root(), Qt::Key_D, static_cast<Press>(press));
    flush_deletes();
    if (!due) {
        QCOMPARE(current_quiz<QuizApp>(), quiz);
        QCOMPARE(dialogs->shown.size(), 1);
        QVERIFY(dialogs->shown.front().text.startsWith(QStringLiteral("今日復習する単語はありません。")));
        return;
    }
    auto* review = current_quiz<ReviewApp>();
    QVERIFY(review);
    QCOMPARE(review->kind(), ReviewKind::Today);
    QCOMPARE(label_of(review, "question_label")->text(), QStringLiteral("Q1: w2（登録番号#3）"));
    // The held key did nothing more: the card is as it opened.
    QCOMPARE(frame_state(*review), QStringLiteral("S---"));
    QVERIFY(dialogs->shown.isEmpty());
    // D in the review means nothing.
    key(review->root(), Qt::Key_D);
    QCOMPARE(current_quiz<ReviewApp>(), review);
}

void TestKeyboard::assistiveTechnologyReadsTheCard() {
    ScopedWorkDir dir;
    ScopedDialogs dialogs;
    static QList<QPair<QObject*, QAccessible::Event>> events;
    events.clear();
    QAccessible::installUpdateHandler([](QAccessibleEvent* e) { events.append({e->object(), e->type()}); });
    // As when a screen reader is running: the platform's accessibility on.
    QPlatformAccessibility* platform = QGuiApplicationPrivate::platformIntegration()->accessibility();
    QVERIFY(platform);
    platform->setActive(true);
    QVERIFY(QAccessible::isActive());
    auto* quiz = static_cast<QuizApp*>(open_window(false));

    const auto name_of = [](QWidget* w) { return QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name); };
    const auto description_of = [](QWidget* w) {
        return QAccessible::queryAccessibleInterface(w)->text(QAccessible::Description);
    };
    for (QPushButton* b : {static_cast<QPushButton*>(button_of(quiz, "show_answer_btn")),
                           static_cast<QPushButton*>(button_of(quiz, "correct_btn")),
                           static_cast<QPushButton*>(button_of(quiz, "incorrect_btn")),
                           static_cast<QPushButton*>(button_of(quiz, "next_btn")),
                           static_cast<QPushButton*>(button_of(quiz, "exit_btn")),
                           static_cast<QPushButton*>(button_of(quiz, "stats_btn")),
                           static_cast<QPushButton*>(button_of(quiz, "review_btn")),
                           static_cast<QPushButton*>(button_of(quiz, "toggle_theme_btn")),
                           static_cast<QPushButton*>(button_of(quiz, "play_audio_btn"))}) {
        QCOMPARE(name_of(b), b->text());
        QVERIFY2(!description_of(b).isEmpty(), qPrintable(b->text()));
    }
    QCOMPARE(name_of(label_of(quiz, "question_label")), QStringLiteral("Q1: w0（登録番号#1）"));
    QVERIFY(!description_of(label_of(quiz, "question_label")).isEmpty());
    QVERIFY(!description_of(label_of(quiz, "answer_label")).isEmpty());

    events.clear();
    button_of(quiz, "show_answer_btn")->click();
    QCOMPARE(name_of(label_of(quiz, "answer_label")), QStringLiteral("意味: 意味0\n派生語: d0\n例文: Example 0."));
    QVERIFY(events.contains({label_of(quiz, "answer_label"), QAccessible::NameChanged}));
    events.clear();
    button_of(quiz, "correct_btn")->click();
    button_of(quiz, "next_btn")->click();
    QVERIFY(events.contains({label_of(quiz, "question_label"), QAccessible::NameChanged}));
    QCOMPARE(name_of(label_of(quiz, "question_label")), QStringLiteral("Q2: w1（登録番号#2）"));

    // The theme button's name follows its text.
    button_of(quiz, "toggle_theme_btn")->click();
    QCOMPARE(name_of(button_of(quiz, "toggle_theme_btn")), QStringLiteral("☀️ ライトモード"));
    QAccessible::installUpdateHandler(nullptr);
    platform->setActive(false);
}

QTEST_MAIN(TestKeyboard)
#include "test_keyboard.moc"
