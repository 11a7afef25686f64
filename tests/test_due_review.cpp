// Today's review, the way in of `kelvarin --due`: its command line, the
// review window over the due words offscreen (done, left early, nothing due,
// one's own list), and the real program started by the desktop entry's
// action and from the command line.

#include "core/json/json_writer.h"
#include "core/memory/due_words.h"
#include "core/process/command_line.h"
#include "core/store/data_manager.h"
#include "core/store/study_list.h"
#include "quiz_test_support.h"
#include "dialog_recorder.h"
#include "log_files.h"
#include "test_support.h"
#include "ui/due_review.h"
#include "ui/open_list.h"

#include <QDate>
#include <QMessageBox>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

#include <algorithm>
#include <sys/stat.h>

using namespace kelvarin;
using namespace kelvarin::testing;

namespace {

// One answer of a test's log: the word's record, right or wrong, `days_ago`
// days before today at 08:00 local time.
struct PastAnswer {
    WordRecord record;
    bool right;
    int days_ago;
};

LogBuilder log_of(const std::vector<PastAnswer>& answers) {
    LogBuilder log;
    for (const PastAnswer& a : answers) log.answer(a.record, a.right, stamp_days_ago(a.days_ago));
    return log;
}

void write_log(const QString& path, const std::vector<PastAnswer>& answers) { log_of(answers).write(path); }

WordRecord record_of(const char* word) { return word_record(word, ""); }

QString question_of(const BaseQuizApp* app) { return label_of(app, "question_label")->text(); }

void answer_and_go_on(BaseQuizApp& app, bool right) {
    answer(app, right);
    button_of(&app, "next_btn")->click();
}

// "word+" / "word-" for each entry of the log from `from` on.
// The value of `key` in `group` of the desktop entry, as written.
QString desktop_value(const QString& group, const QString& key) {
    QString current;
    for (const QString& line : QString::fromUtf8(read_bytes(QStringLiteral(KELVARIN_DESKTOP_FILE))).split('\n')) {
        if (line.startsWith('[')) current = line.mid(1, line.size() - 2);
        else if (current == group && line.startsWith(key + "=")) return line.mid(key.size() + 1);
    }
    return {};
}

const RecordedDialog kNothingDue{QStringLiteral("info"), QStringLiteral("お知らせ"),
                                 QStringLiteral("今日復習する単語はありません。")};

// The notice for nothing due, with when the next words fall due (days from
// today, how many), if any do.
RecordedDialog nothing_due(int in_days = -1, int words = 0) {
    RecordedDialog d = kNothingDue;
    if (in_days >= 0) {
        const QDate day = QDate::currentDate().addDays(in_days);
        d.text += QStringLiteral("\n次の復習は %1月%2日（%3 語）です。").arg(day.month()).arg(day.day()).arg(words);
    }
    return d;
}

bool tells_nothing_due(const RecordedDialog& d) {
    return d.kind == kNothingDue.kind && d.title == kNothingDue.title && d.text.startsWith(kNothingDue.text);
}

}  // namespace

class TestDueReview : public QObject {
    Q_OBJECT
private slots:
    void cleanup() {
        close_all_windows();
        study_bundled_list();
    }

    void commandLine_data();
    void commandLine();
    void helpListsTheOption();
    void dueWordsAreDrilledInTheReviewWindow();
    void nothingDueSaysSoThenTheNormalQuiz_data();
    void nothingDueSaysSoThenTheNormalQuiz();
    void roundEndOffersTheWordsStillDue_data();
    void roundEndOffersTheWordsStillDue();
    void leavingEarlyReturnsToTheNormalQuiz();
    void ownListUsesItsOwnLog();
    void secondStartAsksTheRunningProgram_data();
    void secondStartAsksTheRunningProgram();
    void desktopEntryValidatesWithItsAction();
    void realProgramOpensTheDueWordFirst_data();
    void realProgramOpensTheDueWordFirst();
};

void TestDueReview::commandLine_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("action");
    QTest::addColumn<bool>("due");
    QTest::addColumn<QString>("file");
    using A = CommandLine::Action;
    QTest::newRow("nothing") << QStringList{} << int(A::Study) << false << "";
    QTest::newRow("--due") << QStringList{"--due"} << int(A::Study) << true << "";
    QTest::newRow("--due FILE") << QStringList{"--due", "mine.csv"} << int(A::Study) << true << "mine.csv";
    QTest::newRow("FILE --due") << QStringList{"mine.csv", "--due"} << int(A::Study) << true << "mine.csv";
    QTest::newRow("--due twice") << QStringList{"--due", "--due"} << int(A::Study) << true << "";
    QTest::newRow("-- --due: a file of that name") << QStringList{"--", "--due"} << int(A::Study) << false << "--due";
    QTest::newRow("--due -- FILE") << QStringList{"--due", "--", "-x.csv"} << int(A::Study) << true << "-x.csv";
    QTest::newRow("--due --help: help") << QStringList{"--due", "--help"} << int(A::Help) << true << "";
    QTest::newRow("--due=yes is unknown") << QStringList{"--due=yes"} << int(A::Wrong) << false << "";
    QTest::newRow("--due with two files") << QStringList{"--due", "a.csv", "b.csv"} << int(A::Wrong) << true << "";
}

void TestDueReview::commandLine() {
    QFETCH(QStringList, arguments);
    QFETCH(int, action);
    QFETCH(bool, due);
    QFETCH(QString, file);
    std::vector<std::string> args;
    for (const QString& a : arguments) args.push_back(a.toStdString());
    const CommandLine line = parse_command_line(args);
    QCOMPARE(int(line.action), action);
    QCOMPARE(line.due, due);
    QCOMPARE(QString::fromStdString(line.file), file);
}

void TestDueReview::helpListsTheOption() {
    const QString usage = QString::fromStdString(usage_text());
    QVERIFY2(usage.contains(QRegularExpression(QStringLiteral("\n  --due +今日の復習"))), qPrintable(usage));
}

void TestDueReview::dueWordsAreDrilledInTheReviewWindow() {
    ScopedWorkDir dir;
    ScopedDialogs dialogs;
    const WordList words = make_words(6);
    write_word_list(words);
    // w4 right 5 days ago (recall today 0.857), w1 wrong 2 days ago (0.680):
    // both due, w1 first. w0 right today, w5 right yesterday: not yet. A word
    // of the log that the list lacks: never asked.
    write_log(kResultsFile, {{words[4], true, 5}, {record_of("ghost"), false, 3}, {words[1], false, 2},
                             {words[5], true, 1}, {words[0], true, 0}});
    BaseQuizApp* opened = open_due_review();
    auto* review = qobject_cast<ReviewApp*>(opened);
    QVERIFY(review);
    QVERIFY(dialogs->shown.isEmpty());
    QCOMPARE(live_quiz_windows().size(), 1);
    // The review window as the review opens it.
    // The review window's frame, with a header of its own.
    QCOMPARE(review->root()->windowTitle(), QStringLiteral("Kelvarin（今日の復習）"));
    QCOMPARE(label_of(review, "header_label")->text(), QStringLiteral("📅 今日の復習"));
    QCOMPARE(label_of(review, "sub_label")->text(), QStringLiteral("忘れかけた単語を、忘れる前にもう一度（2 語）"));
    QCOMPARE(review->kind(), ReviewKind::Today);
    QCOMPARE(bar_of(review)->maximum(), 2);
    QStringList shown;
    // The drill rule: each word until answered right once.
    for (bool right : {true, false, true}) {
        shown << question_of(review);
        answer_and_go_on(*review, right);
    }
    QCOMPARE(shown, (QStringList{"Q1: w1（登録番号#2）", "Q2: w4（登録番号#5）", "Q3: w4（登録番号#5）"}));
    // Nothing more is due today: said, with when the next words fall due.
    const RecordedDialog end = only_dialog(*dialogs);
    QCOMPARE(end.kind, QStringLiteral("info"));
    QCOMPARE(end.title, QStringLiteral("今日の復習"));
    QVERIFY2(QRegularExpression(QStringLiteral("^今日の復習（2 語）が終わりました！\n次の復習は \\d+月\\d+日（\\d+ 語）です。$"))
                 .match(end.text)
                 .hasMatch(),
             qPrintable(end.text));
    flush_deletes();
    QuizApp* back = current_quiz<QuizApp>();
    QVERIFY(back);
    QCOMPARE(question_of(back), QStringLiteral("Q1: w0（登録番号#1）"));
    // Every mark appended to the log; the review keeps no position.
    QCOMPARE(marks_of(read_log(kResultsFile), 5), (QStringList{"w1+", "w4-", "w4+"}));
    QVERIFY(!QFileInfo::exists(kProgressFile));
    // Answered today, nothing is due any more: the appends moved the states.
    QVERIFY(due_records(memory_states(), words, today_local_day(), REVIEW_LIMIT).empty());
}

void TestDueReview::nothingDueSaysSoThenTheNormalQuiz_data() {
    QTest::addColumn<QByteArray>("log");  // empty: no log
    QTest::addColumn<int>("next_in");     // days until the next words fall due; -1: none
    QTest::addColumn<int>("next_words");
    const WordList words = make_words(3);
    const auto layout = [](const std::vector<PastAnswer>& answers) { return QByteArray::fromStdString(log_of(answers).text()); };
    QTest::newRow("no log") << QByteArray() << -1 << 0;
    QTest::newRow("an empty log: every word new") << QByteArray("[]") << -1 << 0;
    // w1 right yesterday falls due in 2 days; w2 wrong today, tomorrow.
    QTest::newRow("answered, not yet due") << layout({{words[1], true, 1}, {words[2], false, 0}}) << 1 << 1;
    QTest::newRow("due words only outside the list") << layout({{record_of("ghost"), false, 9}}) << -1 << 0;
    QTest::newRow("answers without a time stamp")
        << QByteArray(R"([{"word_data": {"word": "w1"}, "correct": false}])") << -1 << 0;
    // A log that cannot be read: told at once, then the normal quiz.
    QTest::newRow("a log that is not JSON") << QByteArray("[{\"word_data\": ") << -1 << 0;
    QTest::newRow("a FIFO as the log") << QByteArray("FIFO") << -1 << 0;
}

void TestDueReview::nothingDueSaysSoThenTheNormalQuiz() {
    QFETCH(QByteArray, log);
    QFETCH(int, next_in);
    QFETCH(int, next_words);
    ScopedWorkDir dir;
    ScopedDialogs dialogs;
    write_word_list(make_words(3));
    const bool unreadable = log == "FIFO" || log == "[{\"word_data\": ";
    if (log == "FIFO") {
        QDir().mkpath(QString::fromStdString(DATA_FOLDER));
        QCOMPARE(::mkfifo(qPrintable(kResultsFile), 0600), 0);
    } else if (!log.isEmpty()) {
        write_bytes(kResultsFile, log);
    }
    BaseQuizApp* opened = open_due_review();
    if (unreadable) {
        const RecordedDialog shown = only_dialog(*dialogs);
        QCOMPARE(shown.kind, QStringLiteral("error"));
        QCOMPARE(shown.title, QStringLiteral("エラー"));
        for (const QString& piece : {QDir(dir.path()).filePath(kResultsFile), QStringLiteral("今日の復習を選べません")})
            QVERIFY2(shown.text.contains(piece), qPrintable(shown.text));
    } else {
        QCOMPARE(only_dialog(*dialogs), nothing_due(next_in, next_words));
    }
    QVERIFY(qobject_cast<QuizApp*>(opened));
    QCOMPARE(current_quiz<QuizApp>(), opened);
    QCOMPARE(opened->root()->windowTitle(), QStringLiteral("Kelvarin"));
    QCOMPARE(question_of(opened), QStringLiteral("Q1: w0（登録番号#1）"));
    // Nothing written by the way in.
    struct stat st {};
    if (log == "FIFO") QVERIFY(::lstat(qPrintable(kResultsFile), &st) == 0 && S_ISFIFO(st.st_mode));
    else QCOMPARE(read_bytes(kResultsFile), log);
}

void TestDueReview::roundEndOffersTheWordsStillDue_data() {
    QTest::addColumn<bool>("go_on");
    QTest::newRow("the next round") << true;
    QTest::newRow("back to the normal quiz") << false;
}

void TestDueReview::roundEndOffersTheWordsStillDue() {
    QFETCH(bool, go_on);
    ScopedWorkDir dir;
    ScopedDialogs dialogs;
    dialogs->yes = go_on;
    // 25 words wrong three days ago: all due, more than a round holds.
    const WordList words = make_words(30);
    write_word_list(words);
    std::vector<PastAnswer> past;
    for (int i = 0; i < 25; ++i) past.push_back({words[static_cast<std::size_t>(i)], false, 3});
    write_log(kResultsFile, past);
    auto* first = qobject_cast<ReviewApp*>(open_due_review());
    QVERIFY(first);
    QCOMPARE(first->words().size(), REVIEW_LIMIT);
    QCOMPARE(label_of(first, "sub_label")->text(), QStringLiteral("忘れかけた単語を、忘れる前にもう一度（20 語）"));
    for (std::size_t i = 0; i < REVIEW_LIMIT; ++i) answer_and_go_on(*first, true);
    flush_deletes();
    QCOMPARE(only_dialog(*dialogs),
             (RecordedDialog{QStringLiteral("question"), QStringLiteral("今日の復習"),
                             QStringLiteral("今日の復習（20 語）が終わりました！\nまだ 5 語が今日の復習を待っています。続けますか？")}));
    if (!go_on) {
        QVERIFY(current_quiz<QuizApp>());
        return;
    }
    auto* second = current_quiz<ReviewApp>();
    QVERIFY(second);
    QCOMPARE(second->kind(), ReviewKind::Today);
    QCOMPARE(label_of(second, "sub_label")->text(), QStringLiteral("忘れかけた単語を、忘れる前にもう一度（5 語）"));
    dialogs->shown.clear();
    for (int i = 0; i < 5; ++i) answer_and_go_on(*second, true);
    flush_deletes();
    // Nothing left today: said, and the normal quiz.
    QCOMPARE(only_dialog(*dialogs).title, QStringLiteral("今日の復習"));
    QVERIFY(only_dialog(*dialogs).text.startsWith(QStringLiteral("今日の復習（5 語）が終わりました！\n次の復習は ")));
    QVERIFY(current_quiz<QuizApp>());
    QCOMPARE(marks_of(read_log(kResultsFile), 25).size(), 25);
}

void TestDueReview::leavingEarlyReturnsToTheNormalQuiz() {
    ScopedWorkDir dir;
    ScopedDialogs dialogs;
    const WordList words = make_words(4);
    write_word_list(words);
    write_log(kResultsFile, {{words[2], false, 3}, {words[3], true, 4}});
    auto* review = qobject_cast<ReviewApp*>(open_due_review());
    QVERIFY(review);
    QCOMPARE(question_of(review), QStringLiteral("Q1: w2（登録番号#3）"));
    answer(*review, false);
    button_of(review, "exit_btn")->click();
    QCOMPARE(only_dialog(*dialogs), (RecordedDialog{QStringLiteral("info"), QStringLiteral("終了"),
                                                    QStringLiteral("復習モードを終了し、通常モードに戻ります。")}));
    flush_deletes();
    QuizApp* back = current_quiz<QuizApp>();
    QVERIFY(back);
    QCOMPARE(question_of(back), QStringLiteral("Q1: w0（登録番号#1）"));
    const json::Value log = read_log(kResultsFile);
    QCOMPARE(marks_of(log, 2), QStringList{"w2-"});
    QCOMPARE(log.items()[2].find("timestamp")->text().substr(0, 10), QDate::currentDate().toString(Qt::ISODate).toStdString());
    // Wrong today: w2 comes back tomorrow; w3, never drilled, is still due.
    QCOMPARE(due_records(memory_states(), words, today_local_day(), REVIEW_LIMIT), WordList{words[3]});
}

void TestDueReview::ownListUsesItsOwnLog() {
    ScopedWorkDir dir;
    ScopedDialogs dialogs;
    // The bundled list's log has its own due word, which the list lacks.
    write_log(kResultsFile, {{record_of("cat"), false, 3}});
    const QByteArray bundled_log = read_bytes(kResultsFile);
    write_bytes(dir.file("mine.csv"), "cat,猫\ndog,犬\nsun,太陽\n");
    QVERIFY(open_study_list(dir.file("mine.csv")));
    const QString own_log = QString::fromStdString(results_file());
    QCOMPARE(own_log, QStringLiteral("Kelvarin/lists/mine/quiz_results.json"));
    write_log(own_log, {{record_of("sun"), true, 4}, {record_of("dog"), true, 1}});
    auto* review = qobject_cast<ReviewApp*>(open_due_review());
    QVERIFY(review);
    QCOMPARE(review->root()->windowTitle(), QStringLiteral("Kelvarin（今日の復習） — mine"));
    QCOMPARE(review->words().size(), std::size_t{1});
    QCOMPARE(field_text(*review->word_data(), "word"), QStringLiteral("sun"));
    answer_and_go_on(*review, true);
    flush_deletes();
    QuizApp* back = current_quiz<QuizApp>();
    QVERIFY(back);
    QCOMPARE(back->root()->windowTitle(), QStringLiteral("Kelvarin — mine"));
    QCOMPARE(marks_of(read_log(own_log), 2), QStringList{"sun+"});
    QCOMPARE(read_bytes(kResultsFile), bundled_log);
}

void TestDueReview::secondStartAsksTheRunningProgram_data() {
    QTest::addColumn<QString>("on_show");  // "normal", "dark normal", "review", "dialog", "list gone"
    QTest::addColumn<bool>("due");         // words due in the log
    QTest::addColumn<QString>("after");    // the window on show afterwards: "review" or "normal"
    QTest::addColumn<bool>("told");        // 「今日復習する単語はありません。」
    QTest::newRow("the normal quiz: today's review opens") << "normal" << true << "review" << false;
    QTest::newRow("dark: the review opens dark") << "dark normal" << true << "review" << false;
    QTest::newRow("nothing due: told, the quiz stays") << "normal" << false << "normal" << true;
    QTest::newRow("a review on show: left alone") << "review" << true << "review" << false;
    QTest::newRow("a dialog open: left alone") << "dialog" << true << "normal" << false;
    QTest::newRow("the list no longer readable: said, the quiz stays") << "list gone" << true << "normal" << false;
}

void TestDueReview::secondStartAsksTheRunningProgram() {
    QFETCH(QString, on_show);
    QFETCH(bool, due);
    QFETCH(QString, after);
    QFETCH(bool, told);
    ScopedWorkDir dir;
    ScopedDialogs dialogs;
    const WordList words = make_words(5);
    write_word_list(words);
    // w3 wrong three days ago is due; w1 right today is not.
    if (due) write_log(kResultsFile, {{words[3], false, 3}, {words[1], true, 0}});
    else write_log(kResultsFile, {{words[1], true, 0}});
    const std::size_t entries_before = read_log(kResultsFile).items().size();
    QuizApp* quiz = open_normal_quiz(on_show == "dark normal");
    QVERIFY(quiz);
    // The learner has answered w0 and is at Q2; wrong, w0 is a recent mistake.
    answer_and_go_on(*quiz, on_show != "review");
    ReviewApp* mistakes_review = nullptr;
    if (on_show == "review") {
        button_of(quiz, "review_btn")->click();
        flush_deletes();
        mistakes_review = current_quiz<ReviewApp>();
        QVERIFY(mistakes_review);
    }
    // A dialog of the program's own waiting for the learner.
    QMessageBox waiting(QMessageBox::Information, QStringLiteral("お知らせ"), QStringLiteral("…"));
    if (on_show == "dialog") {
        waiting.setWindowModality(Qt::ApplicationModal);
        waiting.show();
        QVERIFY(QApplication::activeModalWidget() == &waiting);
    }
    if (on_show == "list gone") write_bytes(QStringLiteral("premium_words.json"), "[{\"word\": ");
    const bool opened = switch_to_due_review();
    flush_deletes();
    QCOMPARE(opened, after == "review" && on_show != "review");
    QCOMPARE(live_quiz_windows().size(), 1);
    if (after == "review") {
        auto* review = current_quiz<ReviewApp>();
        QVERIFY(review);
        if (on_show == "review") {
            QCOMPARE(review, mistakes_review);
        } else {
            QCOMPARE(review->root()->windowTitle(), TODAYS_REVIEW_TITLE);
            QCOMPARE(question_of(review), QStringLiteral("Q1: w3（登録番号#4）"));
            QCOMPARE(review->dark_mode(), on_show == "dark normal");
        }
    } else {
        QCOMPARE(current_quiz<QuizApp>(), quiz);
        QCOMPARE(question_of(quiz), QStringLiteral("Q2: w1（登録番号#2）"));
    }
    // w1 and w0, right today, fall due in three days.
    if (told) QCOMPARE(only_dialog(*dialogs), nothing_due(3, 2));
    else QVERIFY(std::none_of(dialogs->shown.begin(), dialogs->shown.end(), tells_nothing_due));
    if (on_show == "list gone") QCOMPARE(only_dialog(*dialogs).kind, QStringLiteral("error"));
    // Nothing written by the switch itself: the one mark only.
    QCOMPARE(read_log(kResultsFile).items().size(), entries_before + 1);
}

void TestDueReview::desktopEntryValidatesWithItsAction() {
    const QString validator = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    QVERIFY2(!validator.isEmpty(), "desktop-file-validate is missing (Debian: desktop-file-utils)");
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(validator, {QStringLiteral(KELVARIN_DESKTOP_FILE)});
    QVERIFY(p.waitForFinished(30'000));
    const QByteArray said = p.readAll();
    QVERIFY2(p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0 && said.trimmed().isEmpty(), said.constData());

    QCOMPARE(desktop_value(QStringLiteral("Desktop Entry"), QStringLiteral("Actions")), QStringLiteral("due-review;"));
    const QString action = QStringLiteral("Desktop Action due-review");
    QCOMPARE(desktop_value(action, QStringLiteral("Name")), QStringLiteral("今日の復習"));
    // In the home folder, where the entry's main command keeps the data.
    QCOMPARE(desktop_value(action, QStringLiteral("Exec")), QStringLiteral("sh -c \"cd && exec kelvarin --due\" kelvarin"));
}

void TestDueReview::realProgramOpensTheDueWordFirst_data() {
    QTest::addColumn<QString>("way");  // "action" or "command line"
    QTest::addColumn<bool>("own_list");
    QTest::newRow("the desktop action, the bundled list") << "action" << false;
    QTest::newRow("kelvarin --due, the bundled list") << "command line" << false;
    QTest::newRow("kelvarin --due FILE, one's own list") << "command line" << true;
}

void TestDueReview::realProgramOpensTheDueWordFirst() {
    QFETCH(QString, way);
    QFETCH(bool, own_list);
    QTemporaryDir home;
    // The fifth word of the bundled list, right five days ago (due), and the
    // first, right today: the normal quiz would start with the first.
    const json::Value bundled = json::parse(read_bytes(QStringLiteral(KELVARIN_WORD_LIST)).toStdString());
    const WordRecord& due = bundled.items()[4];
    QString expected = question_text(1, due);
    if (own_list) {
        write_bytes(home.filePath("mine.csv"), "cat,猫\ndog,犬\nsun,太陽\n");
        write_log(home.filePath("Kelvarin/lists/mine/quiz_results.json"), {{record_of("sun"), true, 5}, {record_of("cat"), true, 0}});
        expected = QStringLiteral("Q1: sun");
    } else {
        write_log(home.filePath("Kelvarin/quiz_results.json"), {{due, true, 5}, {bundled.items()[0], true, 0}});
    }
    QStringList command;
    if (way == "action") {
        // The Exec line holds no character that the entry's quoting escapes.
        command = QProcess::splitCommand(desktop_value(QStringLiteral("Desktop Action due-review"), QStringLiteral("Exec")));
    } else {
        command = QStringList{QStringLiteral("kelvarin"), QStringLiteral("--due")};
        if (own_list) command << QStringLiteral("mine.csv");
    }
    QVERIFY(!command.isEmpty());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home.path());
    env.insert("PATH", QFileInfo(QStringLiteral(KELVARIN_PROGRAM)).absolutePath() + ":" + env.value("PATH"));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("SDL_AUDIODRIVER", "dummy");
    env.insert("LC_ALL", "C.UTF-8");
    env.insert("LD_PRELOAD", QStringLiteral(KELVARIN_PROBE));
    env.insert("ASAN_OPTIONS", "verify_asan_link_order=0:detect_leaks=0");
    env.insert("KELVARIN_PROBE_OUT", home.filePath("question.txt"));
    QProcess p;
    p.setProcessEnvironment(env);
    // The action starts anywhere; the command line in the home folder.
    p.setWorkingDirectory(way == "action" ? QDir::tempPath() : home.path());
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStandardPaths::findExecutable(command.front(), {env.value("PATH").split(':')}), command.mid(1));
    QVERIFY(p.waitForFinished(60'000));
    const QByteArray said = p.readAll();
    QVERIFY2(p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0, said.constData());
    const QString question = QString::fromUtf8(read_bytes(home.filePath("question.txt")));
    QVERIFY2(question.startsWith(expected), qPrintable(question + " / " + expected + "\n" + said));
    // The data stayed in the home folder.
    QVERIFY(QFileInfo(home.filePath("Kelvarin")).isDir());
}

QTEST_MAIN(TestDueReview)
#include "test_due_review.moc"
