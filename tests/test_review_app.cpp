// The review window and the switches between the two quiz windows, offscreen.

#include "core/process/process_log.h"
#include "core/store/data_manager.h"
#include "ui/quiz_navigator.h"
#include "quiz_test_support.h"
#include "dialog_recorder.h"
#include "log_files.h"
#include "test_support.h"

#include <QTest>

#include <numeric>

using namespace kelvarin;
using namespace kelvarin::testing;

namespace {

QString word_on_show(const BaseQuizApp& app) { return field_text(*app.word_data(), "word"); }

}  // namespace

class TestReviewApp : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { install_process_log(); }
    // Qt Test calls this after each test function and each data row, also when a failed check
    // returned early, so a window left open can't upset the window counts of the next test.
    void cleanup() { close_all_windows(); }

    void oneWordAnsweredRightAtOnce();
    void wrongAnswersComeBackPassAfterPass();
    void barShowsTheShareCleared_data();
    void barShowsTheShareCleared();
    void closeButtonReturnsToTheNormalQuiz();
    void switchingBackAndForthKeepsOneWindow();
    void reviewNeverMovesTheNormalQuiz_data();
    void reviewNeverMovesTheNormalQuiz();
    void lastWordBeforeTheSwitchWrapsOnReturn();
    void noRecentMistakesLeavesTheWindowAsItWas();
    void missingWordListOnReturnEndsWithNoWindow();
    void navigatorFollowsEverySwitch_data();
    void navigatorFollowsEverySwitch();
};

void TestReviewApp::oneWordAnsweredRightAtOnce() {
    ScopedWorkDir dir;
    ScopedDialogs dialogs;
    QuizApp* quiz = quiz_with_mistakes(5, {2});
    QPointer<QuizWindow> normal_root = quiz->root();
    ReviewApp* review = open_review(quiz);
    QVERIFY(review);
    QVERIFY(dialogs->shown.isEmpty());  // no farewell on the way in
    flush_deletes();
    QVERIFY(normal_root.isNull());
    QCOMPARE(review->root()->windowTitle(), QStringLiteral("Kelvarin（復習モード）"));
    QCOMPARE(label_of(review, "header_label")->text(), QStringLiteral("🔁 復習モード"));
    QCOMPARE(label_of(review, "sub_label")->text(), QStringLiteral("間違えた単語をもう一度確認しましょう"));
    QCOMPARE(label_of(review, "question_label")->text(), QStringLiteral("Q1: w2（登録番号#3）"));
    QCOMPARE(frame_state(*review), QStringLiteral("S---"));
    QVERIFY(!button_of(review, "play_audio_btn")->isEnabled());
    QCOMPARE(bar_of(review)->maximum(), 1);
    QCOMPARE(bar_of(review)->value(), 0);

    button_of(review, "show_answer_btn")->click();
    QVERIFY(button_of(review, "play_audio_btn")->isEnabled());
    button_of(review, "correct_btn")->click();
    QCOMPARE(frame_state(*review), QStringLiteral("---N"));
    button_of(review, "next_btn")->click();
    QCOMPARE(only_dialog(*dialogs),
             (RecordedDialog{QStringLiteral("info"), QStringLiteral("復習完了"),
                             QStringLiteral("すべての復習が終わりました！\n今回の復習で 1 問クリアしました！")}));
    flush_deletes();
    QuizApp* back = current_quiz<QuizApp>();
    QVERIFY(back);
    // Back at the first word of the list although the review ended on w2: the two quizzes keep
    // separate positions, and the question number starts at 1 again.
    QCOMPARE(label_of(back, "question_label")->text(), QStringLiteral("Q1: w0（登録番号#1）"));
    QCOMPARE(log_size(), std::size_t{2});
}

// Two words are missed in the first pass and cleared in the second: the marks wrong, wrong, right,
// right ask w0, w1, w0, w1. The order holds from pass to pass, and the question number runs on to
// Q4 instead of restarting.
void TestReviewApp::wrongAnswersComeBackPassAfterPass() {
    ScopedWorkDir dir;
    ScopedDialogs dialogs;
    ReviewApp* review = open_review(quiz_with_mistakes(5, {1, 0}));  // w0 is the newest mistake, so it comes first
    QVERIFY(review);
    QStringList shown;
    for (bool correct : {false, false, true, true}) {
        shown << label_of(review, "question_label")->text();
        answer(*review, correct);
        button_of(review, "next_btn")->click();
    }
    QCOMPARE(shown, (QStringList{"Q1: w0（登録番号#1）", "Q2: w1（登録番号#2）", "Q3: w0（登録番号#1）",
                                 "Q4: w1（登録番号#2）"}));
    QCOMPARE(dialogs->shown.size(), 1);
    QCOMPARE(dialogs->shown[0].text, QStringLiteral("すべての復習が終わりました！\n今回の復習で 2 問クリアしました！"));
    const json::Value log = read_log();
    QCOMPARE(log.items().size(), std::size_t{6});
    QStringList appended;
    // Entries 0 and 1 are the setup's mistakes; 2 to 5 are the review's answers in the order
    // given. A repeated word gets a new entry and does not replace its old one.
    for (std::size_t i = 2; i < 6; ++i)
        appended << field_text(*log.items()[i].find("word_data"), "word") +
                        (log.items()[i].find("correct")->as_bool() ? "+" : "-");
    QCOMPARE(appended, (QStringList{"w0-", "w1-", "w0+", "w1+"}));
    QVERIFY(!QFileInfo::exists(kProgressFile));
}

// The style follows the words cleared divided by the words at the start: 2 of 5 is 0.4 and red, 5
// of 10 is 0.5 and already yellow, 4 of 5 is 0.8 and already green. Each row clears fewer words
// than it starts with, since clearing the last one would complete the review and replace the
// window under test.
void TestReviewApp::barShowsTheShareCleared_data() {
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("cleared");
    QTest::addColumn<QString>("style");
    QTest::newRow("5, none cleared") << 5 << 0 << "Red.Horizontal.TProgressbar";
    QTest::newRow("5, 2 cleared: 0.4") << 5 << 2 << "Red.Horizontal.TProgressbar";
    QTest::newRow("5, 3 cleared: 0.6") << 5 << 3 << "Yellow.Horizontal.TProgressbar";
    QTest::newRow("5, 4 cleared: 0.8") << 5 << 4 << "Green.Horizontal.TProgressbar";
    QTest::newRow("10, 5 cleared: 0.5") << 10 << 5 << "Yellow.Horizontal.TProgressbar";
}

// With 5 words and 4 to clear, one word is missed, the other four are cleared, and the last click
// on next opens a second pass with the missed word alone. The bar then stands at 4 of 5.
void TestReviewApp::barShowsTheShareCleared() {
    QFETCH(int, start);
    QFETCH(int, cleared);
    QFETCH(QString, style);
    ScopedWorkDir dir;
    ScopedDialogs dialogs;
    std::vector<int> every_word(static_cast<std::size_t>(start));
    std::iota(every_word.begin(), every_word.end(), 0);
    ReviewApp* review = open_review(quiz_with_mistakes(start, every_word));
    QVERIFY(review);
    QCOMPARE(bar_of(review)->maximum(), start);
    // Clear some, and miss one on the way, which clears nothing.
    answer(*review, false);
    button_of(review, "next_btn")->click();
    for (int i = 0; i < cleared; ++i) {
        answer(*review, true);
        button_of(review, "next_btn")->click();
    }
    QCOMPARE(bar_of(review)->value(), cleared);
    QCOMPARE(bar_of(review)->style_name(), style);
    // A word leaves the list exactly when it is counted as cleared, so the sum stays at the
    // starting size: 3 cleared and 2 left make 5. The missed word must not shift it.
    QCOMPARE(review->correct_count() + static_cast<long long>(review->words().size()), static_cast<long long>(start));
}

void TestReviewApp::closeButtonReturnsToTheNormalQuiz() {
    ScopedWorkDir dir;
    ScopedDialogs dialogs;
    ReviewApp* review = open_review(quiz_with_mistakes(3, {0, 1}));
    QVERIFY(review);
    bool review_open_under_dialog = false;
    QPointer<QuizWindow> review_root = review->root();
    // Called while the dialog counts as open, to show that the notice comes before the window
    // goes. The QPointer reads as null once the window is destroyed, so the lambda would then
    // record false instead of touching a dead object.
    dialogs->while_open = [&](const RecordedDialog&) { review_open_under_dialog = review_root && review_root->isVisible(); };
    review->root()->close();
    QCOMPARE(only_dialog(*dialogs), (RecordedDialog{QStringLiteral("info"), QStringLiteral("終了"),
                                                    QStringLiteral("復習モードを終了し、通常モードに戻ります。")}));
    QVERIFY(review_open_under_dialog);
    flush_deletes();
    QVERIFY(review_root.isNull());
    QVERIFY(current_quiz<QuizApp>());
}

// Even rounds leave by the exit button, odd ones by closing the window. Both quizzes are looked up
// afresh in each round, because a switch replaces the window and a pointer from the round before
// may dangle.
void TestReviewApp::switchingBackAndForthKeepsOneWindow() {
    ScopedWorkDir dir;
    ScopedDialogs dialogs;
    QVERIFY(quiz_with_mistakes(4, {3}));
    for (int round = 0; round < 6; ++round) {
        QuizApp* quiz = current_quiz<QuizApp>();
        QVERIFY2(quiz, qPrintable(QStringLiteral("round %1").arg(round)));
        button_of(quiz, "review_btn")->click();
        QCOMPARE(live_quiz_windows().size(), 1);
        ReviewApp* review = current_quiz<ReviewApp>();
        QVERIFY(review);
        if (round % 2) review->root()->close(); else button_of(review, "exit_btn")->click();
        QCOMPARE(live_quiz_windows().size(), 1);
        flush_deletes();
        int quiz_windows = 0;
        // topLevelWidgets() lists hidden windows too, so a replaced window that was merely hidden
        // would raise the count above 1. The cast gives null for widgets of other kinds, which add
        // 0.
        for (QWidget* w : QApplication::topLevelWidgets()) quiz_windows += qobject_cast<QuizWindow*>(w) != nullptr;
        QCOMPARE(quiz_windows, 1);  // the replaced windows are gone, not hidden
    }
}

// Both rows start at index 1, on w1. Left unmarked, w1 is asked again after the review; once
// marked, the quiz goes on with w2, even though the next button was never pressed.
void TestReviewApp::reviewNeverMovesTheNormalQuiz_data() {
    QTest::addColumn<bool>("answered_before_switch");
    QTest::addColumn<QString>("word_after_return");
    QTest::newRow("revealed, not answered") << false << "w1";
    QTest::newRow("answered, not moved on") << true << "w2";
}

void TestReviewApp::reviewNeverMovesTheNormalQuiz() {
    QFETCH(bool, answered_before_switch);
    QFETCH(QString, word_after_return);
    ScopedWorkDir dir;
    ScopedDialogs dialogs;
    QuizApp* quiz = quiz_with_mistakes(5, {4}, 1);
    button_of(quiz, "show_answer_btn")->click();
    if (answered_before_switch) button_of(quiz, "correct_btn")->click();
    // Read after the optional mark, which may itself move the saved position. From here on the
    // bytes must stay the same through both switches and through one wrong and one right review
    // answer.
    const QByteArray progress = read_bytes(kProgressFile);
    ReviewApp* review = open_review(quiz);
    QVERIFY(review);
    answer(*review, false);
    button_of(review, "next_btn")->click();
    answer(*review, true);
    button_of(review, "next_btn")->click();  // completes the review
    QCOMPARE(read_bytes(kProgressFile), progress);
    QuizApp* back = current_quiz<QuizApp>();
    QVERIFY(back);
    QCOMPARE(word_on_show(*back), word_after_return);
    // The counter already holds the number of the question to come, hence 2 while Q1 is on show.
    QCOMPARE(back->counter(), 2);  // presented as Q1 of a new window
}

// With 3 words and a start at index 2, marking w2 leaves position 3, one past the end. The setup
// has no mistakes, so this miss is what gives the review a word. On return the quiz wraps to w0
// and announces it once, after the exit notice.
void TestReviewApp::lastWordBeforeTheSwitchWrapsOnReturn() {
    ScopedWorkDir dir;
    ScopedDialogs dialogs;
    QuizApp* quiz = quiz_with_mistakes(3, {}, 2);
    answer(*quiz, false);  // the last word, missed: progress now 3
    ReviewApp* review = open_review(quiz);
    QVERIFY(review);
    button_of(review, "exit_btn")->click();
    QCOMPARE(dialogs->shown.size(), 2);
    QCOMPARE(dialogs->shown[0].title, QStringLiteral("終了"));
    QCOMPARE(dialogs->shown[1].title, QStringLiteral("お知らせ"));
    QuizApp* back = current_quiz<QuizApp>();
    QVERIFY(back);
    QCOMPARE(label_of(back, "question_label")->text(), QStringLiteral("Q1: w0（登録番号#1）"));
    answer(*back, true);
    button_of(back, "next_btn")->click();
    QCOMPARE(label_of(back, "question_label")->text(), QStringLiteral("Q2: w1（登録番号#2）"));
    QCOMPARE(dialogs->shown.size(), 2);
}

// The log holds one right answer and no miss, so there is nothing to review. The answer is
// revealed and the theme switched beforehand, to give the window state that a rebuilt one could
// lose.
void TestReviewApp::noRecentMistakesLeavesTheWindowAsItWas() {
    ScopedWorkDir dir;
    ScopedDialogs dialogs;
    const WordList words = make_words(3);
    write_word_list(words);
    save_result(words[0], true);
    QuizApp* quiz = open_quiz(load_words());
    button_of(quiz, "show_answer_btn")->click();
    button_of(quiz, "toggle_theme_btn")->click();
    const QString answer_before = label_of(quiz, "answer_label")->text();
    button_of(quiz, "review_btn")->click();
    QCOMPARE(only_dialog(*dialogs), (RecordedDialog{QStringLiteral("info"), QStringLiteral("復習モード"),
                                                    QStringLiteral("最近の間違いはありません。")}));
    flush_deletes();
    QCOMPARE(current_quiz<QuizApp>(), quiz);
    QCOMPARE(label_of(quiz, "question_label")->text(), QStringLiteral("Q1: w0（登録番号#1）"));
    QCOMPARE(label_of(quiz, "answer_label")->text(), answer_before);
    QCOMPARE(frame_state(*quiz), QStringLiteral("-CI-"));
    QVERIFY(quiz->dark_mode());
    QCOMPARE(button_of(quiz, "toggle_theme_btn")->text(), QStringLiteral("☀️ ライトモード"));
}

// The word list vanishes while the review is open, so the way back can't load the normal quiz. The
// exit notice still comes first, then the error dialog, and no quiz window is left at the end.
void TestReviewApp::missingWordListOnReturnEndsWithNoWindow() {
    ScopedWorkDir dir;
    ScopedDialogs dialogs;
    ReviewApp* review = open_review(quiz_with_mistakes(3, {0}));
    QVERIFY(review);
    QVERIFY(QFile::remove("premium_words.json"));
    // Capturing starts after the setup, so the text begins with what the return itself prints.
    StderrCapture err;
    button_of(review, "exit_btn")->click();
    QVERIFY(err.text().startsWith("ERROR:root:"));
    QCOMPARE(dialogs->shown.size(), 2);
    QCOMPARE(dialogs->shown[1].title, QStringLiteral("エラー"));
    QVERIFY(dialogs->shown[1].text.endsWith(" が見つかりません。"));
    flush_deletes();
    QVERIFY(live_quiz_windows().isEmpty());
}

// Each row is a path of steps and the state at its end. The theme travels with the switch in both
// directions: dark set in the normal quiz holds in the review, and light set again there holds
// after the exit. The empty path checks the window as first opened.
void TestReviewApp::navigatorFollowsEverySwitch_data() {
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("on_show");  // "normal" or "review", then " dark" when dark
    QTest::addRow("the first window") << QStringList{} << "normal";
    QTest::addRow("into the review") << QStringList{"review"} << "review";
    QTest::addRow("back by 終了") << QStringList{"review", "exit"} << "normal";
    QTest::addRow("back by the title bar") << QStringList{"review", "close"} << "normal";
    QTest::addRow("back when completed") << QStringList{"review", "complete"} << "normal";
    QTest::addRow("dark into the review") << QStringList{"theme", "review"} << "review dark";
    QTest::addRow("dark there and back") << QStringList{"theme", "review", "exit", "review"} << "review dark";
    QTest::addRow("light again in the review") << QStringList{"theme", "review", "theme", "exit"} << "normal";
}

// The navigator's quiz on show is the one window open after every switch,
// and a stop signal saves the position of the normal quiz alone.
void TestReviewApp::navigatorFollowsEverySwitch() {
    QFETCH(QStringList, steps);
    QFETCH(QString, on_show);
    ScopedWorkDir dir;
    ScopedDialogs dialogs;
    QVERIFY(quiz_with_mistakes(4, {1}, 2));
    for (const QString& step : steps) {
        BaseQuizApp* quiz = quiz_navigator().on_show();
        QVERIFY(quiz);
        if (step == "review") button_of(quiz, "review_btn")->click();
        else if (step == "exit") button_of(quiz, "exit_btn")->click();
        else if (step == "close") quiz->root()->close();
        else if (step == "theme") button_of(quiz, "toggle_theme_btn")->click();
        else if (step == "complete") {
            answer(*quiz, true);
            button_of(quiz, "next_btn")->click();
        } else QFAIL(qPrintable(step));
        flush_deletes();
        QCOMPARE(live_quiz_windows().size(), 1);
        QCOMPARE(quiz_navigator().on_show(), current_quiz<BaseQuizApp>());
        QCOMPARE(quiz_navigator().window_on_show(), live_quiz_windows().front());
    }
    BaseQuizApp* quiz = quiz_navigator().on_show();
    QVERIFY(quiz);
    const bool review = qobject_cast<ReviewApp*>(quiz) != nullptr;
    QCOMPARE(QString(review ? "review" : "normal") + (quiz->dark_mode() ? " dark" : ""), on_show);
    QCOMPARE(quiz_navigator().normal_quiz_on_show() != nullptr, !review);

    // A known value is written first so that a save shows: the normal quiz must replace it with
    // its own index 2, while in a review the bytes must come back untouched.
    write_bytes(kProgressFile, "{\"index\": 0}");
    quiz_navigator().save_on_stop();
    // The normal quiz saves the word on show (the third, resumed at), the
    // review nothing.
    QCOMPARE(read_bytes(kProgressFile), QByteArray(review ? "{\"index\": 0}" : "{\"index\": 2}"));
    quiz_navigator().end_program();
    flush_deletes();
    QVERIFY(live_quiz_windows().isEmpty());
    QVERIFY(!quiz_navigator().on_show());
}

// Creates the QApplication that widgets need before the tests run. The .moc include after it is
// required because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestReviewApp)
#include "test_review_app.moc"
