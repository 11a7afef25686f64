// The normal quiz window end to end, offscreen, on real files.

#include "colors/x11_colors.h"
#include "core/json/json_writer.h"
#include "core/process/process_log.h"
#include "core/store/data_manager.h"
#include "quiz_test_support.h"
#include "dialog_recorder.h"
#include "log_files.h"
#include "test_support.h"
#include "ui/app_identity.h"
#include "ui/startup.h"

#include <QTest>

using namespace kelvarin;
using namespace kelvarin::testing;

namespace {


// Gives the exact bytes of a progress file, spacing included: progress_text(3) is {"index": 3}.
// Tests both plant this text before a start and compare it byte for byte with what the quiz has
// written, so a change of layout on either side shows up as a failure.
QByteArray progress_text(long long index) { return QStringLiteral("{\"index\": %1}").arg(index).toUtf8(); }

}  // namespace

// Qt Test runs the private slots in the order declared here; a slot ending in _data is not a test
// but supplies the rows for its namesake, which then runs once per row. Each test first sets up
// its own ScopedWorkDir and ScopedDialogs and opens the quiz after that, because reading the
// progress file, making the data folder and even showing a notice can happen while the window is
// being built. Both helpers are locals, so they are gone by the time cleanup() runs.
class TestQuizApp : public QObject {
    Q_OBJECT
private slots:
    // Runs once, before the first test. startsThatOpenNoWindow relies on it, since it compares the
    // process log's output on stderr character for character.
    void initTestCase() { install_process_log(); }
    // Runs after every test and every data row, also when a failed QCOMPARE has returned early. A
    // window left behind would otherwise still count in the next test that expects
    // live_quiz_windows() to be empty.
    void cleanup() { close_all_windows(); }

    void firstStartPresentsTheFirstWord();
    void oneWordThroughItsThreeStates();
    void barColourFollowsShareDone_data();
    void barColourFollowsShareDone();
    void afterTheLastWordTheQuizStartsAgain();
    void savedIndexAtOrPastTheEndWrapsWhileBuilding_data();
    void savedIndexAtOrPastTheEndWrapsWhileBuilding();
    void resumesAtTheSavedIndex();
    void leavingSavesThePositionOfTheWordOnShow_data();
    void leavingSavesThePositionOfTheWordOnShow();
    void plainFileNamedLikeTheDataFolder();
    void leavingWhenThePositionCannotBeSaved_data();
    void leavingWhenThePositionCannotBeSaved();
    void progressThatCannotBeSavedNeverDoublesAnAnswer();
    void singleIncompleteRecord();
    void markButtonsSitFiftyPixelsFromTheEdges();
    void widgetsWearTheirColours_data();
    void widgetsWearTheirColours();
    void fontsAndWindowBackground();
    void narrowLabelsShowTheMiddleOfTheirText_data();
    void narrowLabelsShowTheMiddleOfTheirText();
    void windowsCarryTheProgramIcon();
    void startsThatOpenNoWindow_data();
    void startsThatOpenNoWindow();
};

void TestQuizApp::firstStartPresentsTheFirstWord() {
    ScopedWorkDir dir;
    ScopedDialogs dialogs;
    QuizApp* app = open_quiz(make_words(10));
    QCOMPARE(app->root()->windowTitle(), QStringLiteral("Kelvarin"));
    QCOMPARE(app->root()->size(), QSize(500, 580));
    QCOMPARE(label_of(app, "header_label")->text(), QStringLiteral("📝 Kelvarin"));
    // Two different counts: Q1 numbers the words presented in this run, while the number in
    // brackets belongs to the word record, w0 carrying #1. They part ways after a resume, where
    // the first question can read Q1 with #4.
    QCOMPARE(label_of(app, "question_label")->text(), QStringLiteral("Q1: w0（登録番号#1）"));
    QCOMPARE(label_of(app, "answer_label")->text(), QString());
    // The four places stand for show answer, correct, incorrect and next, in that order, with a
    // dash for a button not on offer at this stage. A word goes from S--- through -CI- to ---N.
    QCOMPARE(frame_state(*app), QStringLiteral("S---"));
    QVERIFY(!button_of(app, "play_audio_btn")->isEnabled());
    for (QPushButton* b : {button_of(app, "exit_btn"), button_of(app, "stats_btn"), button_of(app, "review_btn"),
                           button_of(app, "toggle_theme_btn")})
        QVERIFY2(b->isEnabled(), qPrintable(b->text()));
    QCOMPARE(bar_of(app)->maximum(), 10);
    // The bar counts the word on show, not the words answered, so it starts at 1. That is a share
    // of 1/10, hence the red style.
    QCOMPARE(bar_of(app)->value(), 1);
    QCOMPARE(bar_of(app)->style_name(), QStringLiteral("Red.Horizontal.TProgressbar"));
    // Opening the quiz makes the data folder but writes neither file in it; those come with the
    // first answer, or for the progress file also on leaving.
    QVERIFY(QFileInfo("Kelvarin").isDir());
    QVERIFY(!QFileInfo::exists(kProgressFile));
    QVERIFY(!QFileInfo::exists(kResultsFile));
    QVERIFY(dialogs->shown.isEmpty());
}

void TestQuizApp::oneWordThroughItsThreeStates() {
    ScopedWorkDir dir;
    ScopedDialogs dialogs;
    QuizApp* app = open_quiz(make_words(4));
    button_of(app, "show_answer_btn")->click();
    QCOMPARE(frame_state(*app), QStringLiteral("-CI-"));
    QVERIFY(button_of(app, "play_audio_btn")->isEnabled());
    QCOMPARE(label_of(app, "answer_label")->text(), QStringLiteral("意味: 意味0\n派生語: d0\n例文: Example 0."));

    button_of(app, "incorrect_btn")->click();
    QCOMPARE(frame_state(*app), QStringLiteral("---N"));
    QVERIFY(button_of(app, "play_audio_btn")->isEnabled());
    QCOMPARE(label_of(app, "answer_label")->text(), QStringLiteral("意味: 意味0\n派生語: d0\n例文: Example 0."));
    // The mark itself saves the progress, before the next button is clicked. The index is
    // zero-based and names the word to come: after w0 it is 1, so a later start would begin with
    // w1.
    QCOMPARE(read_bytes(kProgressFile), progress_text(1));
    const json::Value log = read_log();
    QCOMPARE(log.items().size(), std::size_t{1});
    // A log entry carries the complete word record, not just its name or number, and so can be
    // compared with the record the quiz was given.
    QCOMPARE(*log.items()[0].find("word_data"), make_words(4)[0]);
    QVERIFY(!log.items()[0].find("correct")->as_bool());

    button_of(app, "next_btn")->click();
    QCOMPARE(label_of(app, "question_label")->text(), QStringLiteral("Q2: w1（登録番号#2）"));
    QCOMPARE(label_of(app, "answer_label")->text(), QString());
    QCOMPARE(frame_state(*app), QStringLiteral("S---"));
    QVERIFY(!button_of(app, "play_audio_btn")->isEnabled());
    QVERIFY(dialogs->shown.isEmpty());
}

// The share presented decides the colour: red below 0.5, yellow from 0.5, green from 0.8. The rows
// sit on both sides of each border, 4 and 5 of 10 for the first, 7 and 8 of 10 for the second.
void TestQuizApp::barColourFollowsShareDone_data() {
    QTest::addColumn<int>("presented");  // how many words have been presented, of 10
    QTest::addColumn<QString>("style");
    QTest::addColumn<QString>("bar_colour");
    QTest::newRow("1 of 10") << 1 << "Red.Horizontal.TProgressbar" << "tomato";
    QTest::newRow("4 of 10") << 4 << "Red.Horizontal.TProgressbar" << "tomato";
    QTest::newRow("5 of 10: share 0.5") << 5 << "Yellow.Horizontal.TProgressbar" << "gold";
    QTest::newRow("7 of 10") << 7 << "Yellow.Horizontal.TProgressbar" << "gold";
    QTest::newRow("8 of 10: share 0.8") << 8 << "Green.Horizontal.TProgressbar" << "mediumseagreen";
    QTest::newRow("10 of 10: full") << 10 << "Green.Horizontal.TProgressbar" << "mediumseagreen";
}

void TestQuizApp::barColourFollowsShareDone() {
    QFETCH(int, presented);
    QFETCH(QString, style);
    QFETCH(QString, bar_colour);
    ScopedWorkDir dir;
    ScopedDialogs dialogs;
    QuizApp* app = open_quiz(make_words(10));
    // Counts from 1 because the first word is on show as soon as the quiz opens: for 5 presented,
    // four rounds leave w4 as Q5. Wrong and right answers alternate, which shows that the colour
    // depends on how far the quiz has come and not on how well it went.
    for (int i = 1; i < presented; ++i) {
        answer(*app, i % 2 == 0);
        button_of(app, "next_btn")->click();
    }
    // The first arg() fills both places marked %1, so for 5 the text reads Q5: w4 with #5.
    QCOMPARE(label_of(app, "question_label")->text(),
             QStringLiteral("Q%1: w%2（登録番号#%1）").arg(presented).arg(presented - 1));
    QCOMPARE(bar_of(app)->value(), presented);
    // Carries out any pending layout at once, so that the bar has its final size before single
    // pixels are read from it.
    layout_of(app)->activate();
    QCOMPARE(bar_of(app)->style_name(), style);
    QCOMPARE(bar_of(app)->style_colors().bar, bar_colour);
    QCOMPARE(bar_of(app)->style_colors().trough, QStringLiteral("white"));
    // As painted: the filled part in the bar colour, the rest in the white trough.
    QCOMPARE(painted_color(bar_of(app), 4), x11_color(bar_colour));
    // Sampled 4 px in from the right end, where the trough shows as long as the bar is not full.
    // At 10 of 10 no trough is left to sample.
    if (presented < 10) QCOMPARE(painted_color(bar_of(app), bar_of(app)->width() - 4), x11_color("white"));
}

// Planting index 2 in a list of three starts the quiz on its last word, so a single answer reaches
// the end. The question is Q1 all the same, while the bar stands at 3.
void TestQuizApp::afterTheLastWordTheQuizStartsAgain() {
    ScopedWorkDir dir;
    ScopedDialogs dialogs;
    write_bytes(kProgressFile, progress_text(2));
    QuizApp* app = open_quiz(make_words(3));
    QCOMPARE(label_of(app, "question_label")->text(), QStringLiteral("Q1: w2（登録番号#3）"));
    QCOMPARE(bar_of(app)->value(), 3);
    answer(*app, true);
    // The saved index may equal the length of the list, one past the last word. It is not wrapped
    // when saved; that happens on the next click, or on the next start if the learner leaves in
    // between and the file still says so.
    QCOMPARE(read_bytes(kProgressFile), progress_text(3));

    QString shown_under_notice;
    // The callback runs while the dialog is up, the one moment at which the window behind the
    // notice can be looked at. The question must change after the notice is dismissed, not before.
    dialogs->while_open = [&](const RecordedDialog&) { shown_under_notice = label_of(app, "question_label")->text(); };
    button_of(app, "next_btn")->click();
    QCOMPARE(only_dialog(*dialogs),
             (RecordedDialog{QStringLiteral("info"), QStringLiteral("お知らせ"),
                             QStringLiteral("すべての問題が終了しました！最初の問題に戻ります。")}));
    QCOMPARE(shown_under_notice, QStringLiteral("Q1: w2（登録番号#3）"));
    // The question count starts over together with the list: w2 was Q1, and w0 is Q1 again instead
    // of Q2. The next click then gives Q2 with w1, so the count does move on after the wrap.
    QCOMPARE(label_of(app, "question_label")->text(), QStringLiteral("Q1: w0（登録番号#1）"));
    QCOMPARE(bar_of(app)->value(), 1);
    QCOMPARE(bar_of(app)->style_name(), QStringLiteral("Red.Horizontal.TProgressbar"));
    answer(*app, true);
    button_of(app, "next_btn")->click();
    QCOMPARE(label_of(app, "question_label")->text(), QStringLiteral("Q2: w1（登録番号#2）"));
}

// With ten words the valid indexes are 0 to 9. The first row is what answering the last word
// leaves in the file; the second stands for a list that is shorter than the saved position.
void TestQuizApp::savedIndexAtOrPastTheEndWrapsWhileBuilding_data() {
    QTest::addColumn<int>("saved");
    QTest::newRow("at the end") << 10;
    QTest::newRow("past the end") << 25;
}

void TestQuizApp::savedIndexAtOrPastTheEndWrapsWhileBuilding() {
    QFETCH(int, saved);
    ScopedWorkDir dir;
    ScopedDialogs dialogs;
    write_bytes(kProgressFile, progress_text(saved));
    QuizApp* app = open_quiz(make_words(10));
    // No button has been clicked yet: the notice came up inside open_quiz, so the recorder has to
    // be in place before that call.
    QCOMPARE(dialogs->shown.size(), 1);
    QCOMPARE(dialogs->shown[0].title, QStringLiteral("お知らせ"));
    QCOMPARE(label_of(app, "question_label")->text(), QStringLiteral("Q1: w0（登録番号#1）"));
    QCOMPARE(bar_of(app)->value(), 1);
}

// Index 3 is zero-based, so the quiz opens on w3, which carries #4 and puts the bar at 4. The
// question count belongs to the run and starts at Q1.
void TestQuizApp::resumesAtTheSavedIndex() {
    ScopedWorkDir dir;
    ScopedDialogs dialogs;
    write_bytes(kProgressFile, progress_text(3));
    QuizApp* app = open_quiz(make_words(10));
    QCOMPARE(label_of(app, "question_label")->text(), QStringLiteral("Q1: w3（登録番号#4）"));
    QCOMPARE(bar_of(app)->value(), 4);
    QVERIFY(dialogs->shown.isEmpty());
}

void TestQuizApp::leavingSavesThePositionOfTheWordOnShow_data() {
    QTest::addColumn<bool>("marked");
    QTest::addColumn<bool>("by_close_button");
    QTest::newRow("exit button, unmarked") << false << false;
    QTest::newRow("exit button, marked") << true << false;
    QTest::newRow("close button, unmarked") << false << true;
    QTest::newRow("close button, marked") << true << true;
}

// Leaving has to store the word on show, marked or not. A mark alone moves the saved index on to
// the next word, so after marking w5 the exit must bring it back from 6 to 5. Both ways out, the
// exit button and closing the window, have to give the same result.
void TestQuizApp::leavingSavesThePositionOfTheWordOnShow() {
    QFETCH(bool, marked);
    QFETCH(bool, by_close_button);
    ScopedWorkDir dir;
    ScopedDialogs dialogs;
    write_bytes(kProgressFile, progress_text(5));
    QuizApp* app = open_quiz(make_words(10));  // shows w5, bar at 6
    if (marked) answer(*app, true);
    // A QPointer turns null when its window is deleted, which is how the end of the test can tell
    // that the window is gone. A plain pointer would be left dangling.
    QPointer<QuizWindow> root = app->root();

    int bar_under_farewell = -1;
    bool window_open_under_farewell = false;
    // Records the state at the moment of the farewell, because after the click the window is on
    // its way out and can no longer be asked.
    dialogs->while_open = [&](const RecordedDialog&) {
        bar_under_farewell = bar_of(app)->value();
        window_open_under_farewell = root->isVisible();
    };
    if (by_close_button)
        root->close();
    else
        button_of(app, "exit_btn")->click();

    QCOMPARE(read_bytes(kProgressFile), progress_text(5));  // the word on show comes again
    QCOMPARE(only_dialog(*dialogs), (RecordedDialog{QStringLiteral("info"), QStringLiteral("終了"),
                                                    QStringLiteral("進捗を保存しました。またいつでも再開できます！")}));
    // The bar has stepped back from 6 to 5 by the time the farewell shows: the word on show no
    // longer counts as presented, in line with the saved index.
    QCOMPARE(bar_under_farewell, 5);
    QVERIFY(window_open_under_farewell);
    // The window's deletion is still pending when the click returns. It has to be carried out
    // first, or root would not be null yet.
    flush_deletes();
    QVERIFY(root.isNull());
    QVERIFY(live_quiz_windows().isEmpty());
}

void TestQuizApp::plainFileNamedLikeTheDataFolder() {
    // A plain file where the data folder should be, from the start: the quiz
    // opens and everything but saving works; each save says why it failed.
    ScopedWorkDir dir;
    ScopedDialogs dialogs;
    write_bytes("Kelvarin", "in the way");
    QuizApp* app = open_quiz(make_words(3));
    QVERIFY(dialogs->shown.isEmpty());
    QCOMPARE(label_of(app, "question_label")->text(), QStringLiteral("Q1: w0（登録番号#1）"));
    button_of(app, "show_answer_btn")->click();
    QCOMPARE(frame_state(*app), QStringLiteral("-CI-"));
    button_of(app, "toggle_theme_btn")->click();
    QVERIFY(app->dark_mode());
    button_of(app, "review_btn")->click();
    button_of(app, "stats_btn")->click();
    // With no results to read, review and statistics report that there is nothing yet. An absent
    // log counts as an empty one and is not an error.
    QCOMPARE(dialogs->shown.size(), 2);
    QCOMPARE(dialogs->shown[0].text, QStringLiteral("最近の間違いはありません。"));
    QCOMPARE(dialogs->shown[1].text, QStringLiteral("まだ記録がありません。"));

    button_of(app, "correct_btn")->click();
    QCOMPARE(dialogs->shown.size(), 3);
    QCOMPARE(dialogs->shown[2].kind, QStringLiteral("error"));
    QCOMPARE(dialogs->shown[2].title, QStringLiteral("エラー"));
    const QString text = dialogs->shown[2].text;
    // The message gives the full path of the results file, so the expected start is put together
    // from this test's own directory.
    QVERIFY2(text.startsWith("結果ファイル " + QDir(dir.path()).filePath(kResultsFile)), qPrintable(text));
    QVERIFY2(text.contains("保存されていません"), qPrintable(text));
    QCOMPARE(frame_state(*app), QStringLiteral("-CI-"));  // the answer stays open

    // Leaving cannot save either: the learner is asked, not told "saved".
    dialogs->go_on = true;
    button_of(app, "exit_btn")->click();
    QCOMPARE(dialogs->shown.size(), 4);
    QCOMPARE(dialogs->shown[3].kind, QStringLiteral("question"));
    QVERIFY(!dialogs->shown[3].text.contains("進捗を保存しました"));
    // Neither failed save may have replaced or altered the file that stands in the way.
    QCOMPARE(read_bytes("Kelvarin"), QByteArray("in the way"));
    flush_deletes();
    QVERIFY(live_quiz_windows().isEmpty());
}

void TestQuizApp::leavingWhenThePositionCannotBeSaved_data() {
    QTest::addColumn<bool>("by_close_button");
    QTest::addColumn<bool>("go_on");  // the learner's answer: leave without saving
    QTest::newRow("exit button, back to the quiz") << false << false;
    QTest::newRow("exit button, leave unsaved") << false << true;
    QTest::newRow("close button, back to the quiz") << true << false;
    QTest::newRow("close button, leave unsaved") << true << true;
}

// Saving is made to fail by putting a folder where the progress file belongs. The learner is then
// asked whether to leave without saving; staying must keep the window and its state, and a later
// exit must work once the obstacle is removed.
void TestQuizApp::leavingWhenThePositionCannotBeSaved() {
    QFETCH(bool, by_close_button);
    QFETCH(bool, go_on);
    ScopedWorkDir dir;
    ScopedDialogs dialogs;
    write_bytes(kProgressFile, progress_text(1));
    QuizApp* app = open_quiz(make_words(5));  // w1 on show, bar at 2
    // The order matters twice: the quiz must have read index 1 before the file goes, and the file
    // must go before a folder can take its name.
    QVERIFY(QFile::remove(kProgressFile));
    QVERIFY(QDir().mkpath(kProgressFile));  // a folder where the progress file goes
    QPointer<QuizWindow> root = app->root();
    dialogs->go_on = go_on;
    // Used for both attempts. Running the pending deletes as part of it means that a window still
    // there afterwards has really stayed, and is not just waiting to be deleted.
    const auto leave = [&] {
        if (by_close_button)
            root->close();
        else
            button_of(app, "exit_btn")->click();
        flush_deletes();
    };
    leave();
    QCOMPARE(dialogs->shown.size(), 1);
    QCOMPARE(dialogs->shown[0].kind, QStringLiteral("question"));
    QCOMPARE(dialogs->shown[0].title, QStringLiteral("エラー"));
    QVERIFY2(dialogs->shown[0].text.contains("進捗ファイル") && dialogs->shown[0].text.contains("保存されていません"),
             qPrintable(dialogs->shown[0].text));
    if (go_on) {
        QVERIFY(root.isNull());
        QVERIFY(live_quiz_windows().isEmpty());
        return;
    }
    // Back in the quiz, as it was; once there is room, leaving saves and says so.
    QVERIFY(!root.isNull() && root->isVisible());
    QCOMPARE(label_of(app, "question_label")->text(), QStringLiteral("Q1: w1（登録番号#2）"));
    QCOMPARE(bar_of(app)->value(), 2);
    // rmdir removes empty directories only, so success here also shows that the failed save left
    // nothing inside the folder.
    QVERIFY(QDir().rmdir(kProgressFile));
    leave();
    QCOMPARE(dialogs->shown.size(), 2);
    QCOMPARE(dialogs->shown[1].kind, QStringLiteral("info"));
    QCOMPARE(dialogs->shown[1].text, QStringLiteral("進捗を保存しました。またいつでも再開できます！"));
    QCOMPARE(read_bytes(kProgressFile), progress_text(1));
    QVERIFY(root.isNull());
}

// Here the results file can be written and only the progress cannot, unlike
// plainFileNamedLikeTheDataFolder, where the answer itself is not recorded and stays open. Once
// the answer is in the log the word has to move on to ---N in spite of the error, or a second mark
// would log it twice.
void TestQuizApp::progressThatCannotBeSavedNeverDoublesAnAnswer() {
    ScopedWorkDir dir;
    ScopedDialogs dialogs;
    QuizApp* app = open_quiz(make_words(3));
    QVERIFY(QDir().mkpath(kProgressFile));  // a folder where the progress file should be
    answer(*app, true);
    QCOMPARE(dialogs->shown.size(), 1);
    QCOMPARE(dialogs->shown[0].title, QStringLiteral("エラー"));
    QVERIFY2(dialogs->shown[0].text.contains("進捗ファイル"), qPrintable(dialogs->shown[0].text));
    QCOMPARE(frame_state(*app), QStringLiteral("---N"));  // the answer is taken once
    // A second click on the mark must change nothing: the log still holds one entry.
    button_of(app, "correct_btn")->click();
    QCOMPARE(log_size(), std::size_t{1});
    QVERIFY(QFileInfo(kProgressFile).isDir());
}

// A record with nothing but its word is still usable: the missing number shows as a question mark
// and the missing texts stay blank after their headings.
void TestQuizApp::singleIncompleteRecord() {
    ScopedWorkDir dir;
    ScopedDialogs dialogs;
    QuizApp* app = open_quiz({json::parse(R"({"word": "solo"})")});
    QCOMPARE(label_of(app, "question_label")->text(), QStringLiteral("Q1: solo（登録番号#?）"));
    QCOMPARE(bar_of(app)->value(), 1);
    // One word of one is a share of 1.0, so the bar is green from the first question on.
    QCOMPARE(bar_of(app)->style_name(), QStringLiteral("Green.Horizontal.TProgressbar"));
    button_of(app, "show_answer_btn")->click();
    QCOMPARE(label_of(app, "answer_label")->text(), QStringLiteral("意味: \n派生語: \n例文: "));
    button_of(app, "correct_btn")->click();
    button_of(app, "next_btn")->click();
    // In a list of one, each next click passes the end: the notice appears and the same word comes
    // back as Q1.
    QCOMPARE(dialogs->shown.size(), 1);
    QCOMPARE(dialogs->shown[0].title, QStringLiteral("お知らせ"));
    QCOMPARE(label_of(app, "question_label")->text(), QStringLiteral("Q1: solo（登録番号#?）"));
}

// Checks the same geometry twice, with the answer hidden and with it shown, because the answer's
// height decides where everything below it lands. In between the window is widened to see how the
// bar takes up the extra room.
void TestQuizApp::markButtonsSitFiftyPixelsFromTheEdges() {
    ScopedWorkDir dir;
    ScopedDialogs dialogs;
    QuizApp* app = open_quiz(make_words(3));
    layout_of(app)->activate();
    int mark_centre_y = 0;
    // Reads the geometry afresh on each call, so the layout must have been activated just before.
    // The window has to be 500 by 580, since those numbers are built into the checks.
    const auto check_column = [&] {
        const QRect show = button_of(app, "show_answer_btn")->geometry();
        const QRect correct = button_of(app, "correct_btn")->geometry();
        const QRect incorrect = button_of(app, "incorrect_btn")->geometry();
        QCOMPARE(correct.left(), 50);
        // QRect::right() is left + width - 1, so one is added to get the true edge, which must lie
        // at 450.
        QCOMPARE(incorrect.right() + 1, 500 - 50);
        // Halfway down what remains below "答えを見る" and its 10 px margin.
        const int remaining_top = show.bottom() + 1 + 10;
        // The marks are centred in the height left over: if that began at 200, their centre would
        // be (200 + 580) / 2 = 390. One pixel of leeway allows for rounding.
        QVERIFY(qAbs(correct.center().y() - (remaining_top + 580) / 2) <= 1);
        QCOMPARE(incorrect.center().y(), correct.center().y());
        // The rest stacks in the middle column, centred between the two strips.
        const int column_left = correct.right() + 1 + 50;
        const int column_right = incorrect.left() - 50;
        const int column_centre = (column_left + column_right) / 2;
        QWidget* previous = nullptr;
        // Listed from top to bottom; the check against the previous widget depends on this order.
        for (QWidget* w : std::initializer_list<QWidget*>{button_of(app, "next_btn"), button_of(app, "exit_btn"),
                                                          button_of(app, "stats_btn"), button_of(app, "review_btn"),
                                                          button_of(app, "toggle_theme_btn"),
                                                          button_of(app, "play_audio_btn"), bar_of(app)}) {
            QVERIFY2(qAbs(w->geometry().center().x() - column_centre) <= 1,
                     qPrintable(QStringLiteral("%1 centred at %2, column centre %3")
                                    .arg(w->objectName(), QString::number(w->geometry().center().x()),
                                         QString::number(column_centre))));
            if (previous) QVERIFY(w->geometry().top() > previous->geometry().bottom());
            previous = w;
        }
        // The bar asks for 300 px and is narrowed to the column.
        QCOMPARE(bar_of(app)->width(), std::min(300, column_right - column_left));
        // The first widget of the column starts right at the top of the remaining space, with at
        // most 10 px above it.
        QVERIFY(button_of(app, "next_btn")->geometry().top() >= remaining_top);
        QVERIFY(button_of(app, "next_btn")->geometry().top() <= remaining_top + 10);
        // Handed out through the capture, so that the position without the answer can be compared
        // with the one when it is shown.
        mark_centre_y = correct.center().y();
    };
    check_column();
    // A failing QCOMPARE inside the lambda returns from the lambda alone. Without this line the
    // test would carry on after a failure.
    if (QTest::currentTestFailed()) return;
    const int before = mark_centre_y;
    // Widened, the window gives the bar its whole 300 px.
    app->root()->resize(800, 580);
    layout_of(app)->activate();
    QCOMPARE(bar_of(app)->width(), 300);
    QCOMPARE(button_of(app, "incorrect_btn")->geometry().right() + 1, 800 - 50);
    // Back to the size that check_column takes for granted.
    app->root()->resize(500, 580);
    layout_of(app)->activate();
    button_of(app, "show_answer_btn")->click();
    QCoreApplication::processEvents();  // the frame passes its new size up
    layout_of(app)->activate();
    QVERIFY(part_of(app, "answer_frame")->height() > 20);
    // The frame fits the label exactly, with no margin of its own.
    QCOMPARE(part_of(app, "answer_frame")->size(), label_of(app, "answer_label")->size());
    check_column();
    if (QTest::currentTestFailed()) return;
    QVERIFY(mark_centre_y > before);  // the taller answer pushes everything below it down
}

void TestQuizApp::widgetsWearTheirColours_data() {
    // As painted, in the RGB values of X11's rgb.txt: the background beside
    // the text, a colour the text itself is drawn in (none: the default), and
    // the background while the button is held down (none: not checked).
    QTest::addColumn<QString>("widget");
    QTest::addColumn<QString>("background");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("pressed");
    QTest::newRow("header") << "header_label" << "#f0fff0" << "#006400" << "";
    QTest::newRow("sub line") << "sub_label" << "#f0fff0" << "" << "";
    QTest::newRow("question") << "question_label" << "#f0fff0" << "" << "";
    QTest::newRow("answer") << "answer_label" << "#f0fff0" << "" << "";
    QTest::newRow("show answer") << "show_answer_btn" << "#add8e6" << "" << "";
    QTest::newRow("correct") << "correct_btn" << "#90ee90" << "#ffffff" << "#006400";
    QTest::newRow("incorrect") << "incorrect_btn" << "#ff6347" << "#ffffff" << "#b22222";
    QTest::newRow("next") << "next_btn" << "#ffffe0" << "" << "";
    QTest::newRow("exit") << "exit_btn" << "#e5e5e5" << "" << "";
    QTest::newRow("stats") << "stats_btn" << "#e0ffff" << "" << "";
    QTest::newRow("review") << "review_btn" << "#ffb6c1" << "" << "";
    QTest::newRow("theme") << "toggle_theme_btn" << "#d3d3d3" << "" << "";
    QTest::newRow("audio") << "play_audio_btn" << "#e0ffff" << "" << "";
    QTest::newRow("audio status") << "audio_status_label" << "#f0fff0" << "" << "";
}

// Judges the colours by rendered pixels, not by the style settings: the widget is drawn into an
// image, whose commonest colour is taken as the background, as text covers the smaller part of it.
void TestQuizApp::widgetsWearTheirColours() {
    QFETCH(QString, widget);
    QFETCH(QString, background);
    QFETCH(QString, text);
    QFETCH(QString, pressed);
    ScopedWorkDir dir;
    ScopedDialogs dialogs;
    QuizApp* app = open_quiz(make_words(3));
    button_of(app, "show_answer_btn")->click();  // the marks enabled, the answer shown
    // The text is set directly, with no audio involved, so that the status label has something to
    // paint and passes the size check below.
    label_of(app, "audio_status_label")->setText(PLAYING_TEXT);
    layout_of(app)->activate();
    QWidget* shown = part_of(app, qPrintable(widget));
    QVERIFY(shown->width() > 8 && shown->height() > 8);
    const QImage image = shown->grab().toImage();
    QCOMPARE(commonest_color(image), background);
    // Smoothed letter edges blend into the background, so few pixels have the pure text colour.
    // More than five are enough to show that the text is drawn in it.
    if (!text.isEmpty()) {
        const int in_text_colour = pixels_in(image, text);
        QVERIFY2(in_text_colour > 5, qPrintable(QStringLiteral("%1 pixels in %2").arg(in_text_colour).arg(text)));
    }
    if (!pressed.isEmpty()) {
        auto* button = qobject_cast<QPushButton*>(shown);
        // setDown() changes the look alone and emits no clicked signal, so the word is not marked
        // by this. The button is released again as soon as its picture is taken.
        button->setDown(true);
        const QImage down = button->grab().toImage();
        button->setDown(false);
        QCOMPARE(commonest_color(down), pressed);
    }
}

void TestQuizApp::fontsAndWindowBackground() {
    ScopedWorkDir dir;
    ScopedDialogs dialogs;
    QuizApp* app = open_quiz(make_words(3));
    // Honeydew, which Qt itself does not know, painted from X11's table.
    QCOMPARE(painted_color(app->root(), 2), QColor(0xF0, 0xFF, 0xF0));
    QCOMPARE(label_of(app, "header_label")->font().pointSize(), 14);
    QVERIFY(label_of(app, "header_label")->font().bold());
    // families() returns what was asked for, not the font the system found for it, so this holds
    // on machines without Arial too.
    QCOMPARE(label_of(app, "header_label")->font().families().first(), QStringLiteral("Arial"));
    QCOMPARE(label_of(app, "question_label")->font().pointSize(), 16);
    QCOMPARE(label_of(app, "sub_label")->font().pointSize(), 10);
    QCOMPARE(button_of(app, "next_btn")->text(), QStringLiteral("🌱 次の問題へ"));
    QCOMPARE(button_of(app, "stats_btn")->text(), QStringLiteral("📊 統計を見る"));
    QCOMPARE(button_of(app, "review_btn")->text(), QStringLiteral("🔁 復習モード"));
    QCOMPARE(button_of(app, "toggle_theme_btn")->text(), QStringLiteral("🌙 ダークモード"));
    QCOMPARE(button_of(app, "play_audio_btn")->text(), QStringLiteral("🔊 英語音声を聞く"));
}

// Four rows, each window with each label, because the normal and the review window must both cut
// their text in the same way.
void TestQuizApp::narrowLabelsShowTheMiddleOfTheirText_data() {
    QTest::addColumn<bool>("review");
    QTest::addColumn<QString>("label");
    for (bool review : {false, true})
        for (const char* label : {"answer", "question"})
            QTest::addRow("%s window, %s", review ? "review" : "normal", label) << review << QString(label);
}

// Takes a picture of the label while it is too narrow, another at its full width, and slides the
// first along the second. The offset at which they differ least tells which part of the text the
// narrow label shows.
void TestQuizApp::narrowLabelsShowTheMiddleOfTheirText() {
    QFETCH(bool, review);
    QFETCH(QString, label);
    ScopedWorkDir dir;
    ScopedDialogs dialogs;
    WordList words = make_words(2);
    // Both texts are made long enough to need far more than the 260 px the window is shrunk to
    // below.
    words[0].set("word", json::Value::string("counterrevolutionaries-and-their-descendants"));
    words[0].set("example", json::Value::string("Beginning, a long middle part of the example sentence, and its end."));
    write_word_list(words);
    // The review window opens on recent mistakes, so a wrong answer must be on record before it is
    // asked for. With none, the review button merely brings up a notice.
    save_result(words[0], false);
    QuizApp* quiz = open_quiz(load_words());
    BaseQuizApp* app = quiz_or_review(quiz, review);
    QVERIFY(app);
    button_of(app, "show_answer_btn")->click();
    QLabel* shown =
        label == "answer" ? static_cast<QLabel*>(label_of(app, "answer_label")) : label_of(app, "question_label");

    // A narrow window narrows the label below its text.
    app->root()->resize(260, 580);
    QCoreApplication::processEvents();
    layout_of(app)->activate();
    const int width = shown->width();
    const int full = shown->sizeHint().width();
    // At least 41 px must be cut off, which puts the middle 20 px or more from the start. A label
    // that simply began at its first letter could then not pass within the 1 px leeway.
    QVERIFY2(width < full - 40, qPrintable(QStringLiteral("%1 of %2 px").arg(width).arg(full)));
    const QImage narrow = shown->grab().toImage();

    // The same label at its full width, painted whole.
    shown->resize(full, shown->height());
    const QImage whole = shown->grab().toImage();
    const int h = narrow.height();
    QCOMPARE(whole.height(), h);

    // The narrow label matches the middle of the whole one best: both ends
    // are cut. (Centred text may sit at a fraction of a pixel, so the match
    // is the closest slice, not an exact one.)
    const auto difference = [&](int offset) {
        long long sum = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < width; ++x)
                sum += std::abs(qGray(narrow.pixel(x, y)) - qGray(whole.pixel(x + offset, y)));
        return sum;
    };
    int best = 0;
    long long best_difference = difference(0);
    // The strict comparison keeps the smallest offset when several fit equally well.
    for (int offset = 1; offset <= full - width; ++offset)
        if (const long long d = difference(offset); d < best_difference) best_difference = d, best = offset;
    // If the text needs 400 px and the label has 240, offsets 0 to 160 are tried, the middle is
    // 80, and 79 to 81 pass.
    const int middle = (full - width) / 2;
    QVERIFY2(std::abs(best - middle) <= 1,
             qPrintable(QStringLiteral("the label shows its text from %1 px on; the middle is at %2 px of %3")
                            .arg(best)
                            .arg(middle)
                            .arg(full)));
}

void TestQuizApp::windowsCarryTheProgramIcon() {
    ScopedWorkDir dir;
    ScopedDialogs dialogs;
    apply_app_identity();
    QuizApp* app = open_quiz(make_words(2));
    // The icon is an SVG: it only draws when Qt's SVG icon engine is there.
    QVERIFY(!app->root()->windowIcon().pixmap(48, 48).isNull());
    QCOMPARE(QGuiApplication::desktopFileName(), QStringLiteral("io.github.kelvarin.Kelvarin"));
}

void TestQuizApp::startsThatOpenNoWindow_data() {
    QTest::addColumn<QString>("start");   // what the working directory holds
    QTest::addColumn<QString>("dialog");  // the one error dialog's text; empty: no dialog
    QTest::addColumn<bool>("whole");      // `dialog` is the whole text, not only its start
    QTest::addColumn<bool>("folder_made");
    QTest::newRow("no word list") << "no list"
                                  << "<dir>/premium_words.json が見つかりません。" << true << true;
    // A word list that is there but empty ends the start without a word: no dialog, nothing in the
    // log, yet the data folder has been made.
    QTest::newRow("empty word list") << "[]" << "" << false << true;
    QTest::newRow("working directory gone") << "gone" << "データフォルダー " << false << false;
}

// Goes through the program's own start with run_kelvarin() instead of open_quiz(). Each of these
// starts ends with exit code 0 and no window; they differ in the dialog, the log and whether the
// data folder was made.
void TestQuizApp::startsThatOpenNoWindow() {
    QFETCH(QString, start);
    QFETCH(QString, dialog);
    QFETCH(bool, whole);
    QFETCH(bool, folder_made);
    ScopedWorkDir dir;
    ScopedDialogs dialogs;
    // The directory is not known until the test runs, so the row holds a placeholder for it.
    dialog.replace("<dir>", dir.path());
    if (start == "[]") write_bytes("premium_words.json", "[]");
    if (start == "gone") {
        // Started in a directory that has since gone: no folder can be made there.
        QVERIFY(QDir().mkdir("gone"));
        QVERIFY(QDir::setCurrent("gone"));
        // Removed by way of its parent's full path after it has become the current directory.
        // POSIX systems allow this, and from then on nothing can be created through a relative
        // path.
        QVERIFY(QDir(dir.path()).rmdir("gone"));
    }
    // Starts after the preparations, so that the text compared below comes from the run itself.
    StderrCapture err;
    QCOMPARE(run_kelvarin(), 0);
    const QString log = QString::fromUtf8(err.text());
    QVERIFY(live_quiz_windows().isEmpty());
    // Asked by its full path, because in the last row the current directory no longer exists.
    QCOMPARE(QFileInfo(dir.file("Kelvarin")).isDir(), folder_made);
    if (dialog.isEmpty()) {
        QVERIFY(dialogs->shown.isEmpty());
        QCOMPARE(log, QString());
        return;
    }
    const RecordedDialog shown = only_dialog(*dialogs);
    QCOMPARE(shown.title, QStringLiteral("エラー"));
    QCOMPARE(shown.kind, QStringLiteral("error"));
    if (whole)
        QCOMPARE(shown.text, dialog);
    else
        QVERIFY2(shown.text.startsWith(dialog), qPrintable(shown.text));
    // Only the missing word list is the program's own record in the process log.
    QCOMPARE(log, start == "no list" ? "ERROR:root:" + shown.text + "\n" : QString());
}

// Creates the QApplication that widgets need and runs the slots. As the Q_OBJECT class is defined
// in a .cpp file, moc's output has to be included after it, or its meta-object would have no
// definition.
QTEST_MAIN(TestQuizApp)
#include "test_quiz_app.moc"
