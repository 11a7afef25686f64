// The real program under Xvfb, studied with real key events: pressed, held
// while the X server repeats them, released. Every key of the keyboard table
// must act once per press in both quiz windows, however long it is held,
// also when its action opens a dialog or another window.
//
// The program's state is read from outside: the results log on disk, the
// windows on the display, and the sound it sends to SDL's disk audio driver.
// Each hold that could act twice is followed by taps that would then leave a
// different answer in the log, so the log's contents tell.

#include "real_program.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <QtTest>

#include <sys/wait.h>

using namespace kelvarin;
using namespace kelvarin::testing;

namespace {

// A key held until the server has repeated it this many times.
constexpr int kHoldRepeats = 20;
// Tab held: were every repeat to act, n repeats would take the focus 1 + n
// steps, back to where one step takes it when n is a multiple of the number
// of buttons it goes round (5 in the normal quiz, 3 in the review). 7, or 8
// should one more repeat come before the release, is neither.
constexpr int kTabRepeats = 7;
constexpr int kNormalQuizButtons = 5, kReviewButtons = 3;
// A bound on waiting for a window, for a failure only: two slow cores shared
// with other work can take many seconds.
constexpr int kWindowMs = 60'000;

const QString kQuizTitle = QStringLiteral("Kelvarin");
const QString kReviewTitle = QStringLiteral("Kelvarin（復習モード）");

using Answers = std::vector<std::pair<std::string, bool>>;

std::vector<json::Value> four_words() {
    return {plain_word("cat", 1), plain_word("dog", 2), plain_word("sun", 3), plain_word("map", 4)};
}

// The sounds sent to the device (22050 Hz, 16-bit, 2 channels): how many
// frames each lasts, from its first sample that is not silent to its last,
// a sound ending where kQuietFrames silent frames follow. (The mixer's
// resampling can shift a clip by a frame from one play to the next, so the
// samples of two plays are not compared one by one.) The device is sent
// silence between sounds, as fast as it would play them.
constexpr qsizetype kQuietFrames = 22050 * 3 / 2;
struct Sounds {
    std::vector<qsizetype> lengths;
    bool last_playing = false;  // the last one had not ended yet
};

Sounds sounds_in(const QString& raw_file) {
    QFile f(raw_file);
    Sounds sounds;
    if (!f.open(QIODevice::ReadOnly)) return sounds;
    const QByteArray bytes = f.readAll();
    constexpr int kFrame = 4;
    const qsizetype frames = bytes.size() / kFrame;
    qsizetype start = -1, last = -1;
    for (qsizetype i = 0; i < frames; ++i) {
        const bool silent =
            std::all_of(bytes.begin() + i * kFrame, bytes.begin() + (i + 1) * kFrame, [](char c) { return c == 0; });
        if (!silent) {
            if (start < 0) start = i;
            last = i;
        } else if (start >= 0 && i - last >= kQuietFrames) {
            sounds.lengths.push_back(last - start + 1);
            start = -1;
        }
    }
    if (start >= 0) {
        sounds.lengths.push_back(last - start + 1);
        sounds.last_playing = true;
    }
    return sounds;
}

// Waits until the device has been sent `count` sounds and the silence that
// ends the last one, so the next play is a sound of its own and nothing cuts
// the last one short; whether they came. (The bound is for a failure only.)
bool wait_for_sounds(const QString& raw_file, std::size_t count) {
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        const Sounds sounds = sounds_in(raw_file);
        if (sounds.lengths.size() > count || (sounds.lengths.size() == count && !sounds.last_playing)) return true;
        if (clock.elapsed() > 60'000) return false;
        QThread::msleep(50);
    }
}

// The tap and the hold of S each played the word once: two sounds of the
// same length. A second play would have cut the first short and begun again,
// or followed it, either way within the hold's sound.
void expect_one_play_each(const std::vector<qsizetype>& sounds) {
    QCOMPARE(sounds.size(), std::size_t{2});
    QVERIFY(sounds[0] > 0);
    QVERIFY2(std::abs(sounds[1] - sounds[0]) <= 64,
             qPrintable(QStringLiteral("the tap's sound lasted %1 frames, the hold's %2").arg(sounds[0]).arg(sounds[1])));
}

QString describe(const Answers& answers) {
    QStringList out;
    for (const auto& [word, correct] : answers) out << QString::fromStdString(word) + (correct ? "+" : "-");
    return out.join(' ');
}

}  // namespace

class TestRealKeys : public QObject {
    Q_OBJECT
private slots:
    void normalQuiz();
    void reviewQuiz();
    void keyReleasedWithNoWindowActsInTheNext();
    void todaysReviewByItsKeyAndBack();

private:
    // Starts the program with `log` as its results log and waits for its window.
    bool start(RealProgram& program, const VirtualDisplay& display, const std::vector<json::Value>& log);
    QString audio_file(const RealProgram& program) const { return program.work_dir() + "/audio.raw"; }
};

bool TestRealKeys::start(RealProgram& program, const VirtualDisplay& display, const std::vector<json::Value>& log) {
    program.write_results(log);
    program.start({"QT_QPA_PLATFORM=xcb", "DISPLAY=" + display.name(), "SDL_AUDIODRIVER=disk",
                   "SDL_DISKAUDIOFILE=" + audio_file(program), "LC_ALL=C.UTF-8"});
    return display.wait_for_window(kQuizTitle, kWindowMs);
}

// Holds `key` for kHoldRepeats repeats.
#define HOLD(display, key)                                                         \
    do {                                                                           \
        const int repeats_ = (display).hold(key, kHoldRepeats);                    \
        QVERIFY2(repeats_ >= kHoldRepeats,                                         \
                 qPrintable(QStringLiteral("%1 repeats of %2").arg(repeats_).arg(key))); \
    } while (false)

// Holds Tab (with Shift when `shift`) for a number of repeats that would
// leave the focus elsewhere than one step on, among `buttons` buttons, were
// each to act.
#define HOLD_TAB(display, buttons, shift)                                                       \
    do {                                                                                        \
        const int repeats_ = (display).hold("Tab", kTabRepeats, shift);                         \
        QVERIFY2(repeats_ >= kTabRepeats && repeats_ % (buttons) != 0,                          \
                 qPrintable(QStringLiteral("%1 repeats of Tab among %2 buttons").arg(repeats_).arg(buttons))); \
    } while (false)

#define EXPECT_ANSWERS(program, ...)                                                                     \
    do {                                                                                                 \
        const Answers expected{__VA_ARGS__};                                                             \
        (program).wait_for_answers(expected.size(), kWindowMs);                                                     \
        QVERIFY2((program).answers() == expected,                                                        \
                 qPrintable("log: " + describe((program).answers()) + ", expected: " + describe(expected))); \
    } while (false)

void TestRealKeys::normalQuiz() {
    VirtualDisplay display;
    QVERIFY2(display.ok(), "Xvfb did not start");
    const std::vector<json::Value> words = four_words();
    RealProgram program(words);
    QVERIFY2(start(program, display, {earlier_answer(words[3], false)}), qPrintable(program.output()));
    // cat is on show, "答えを見る" has the focus.

    HOLD(display, "space");  // reveals cat
    HOLD(display, "o");      // cat right
    EXPECT_ANSWERS(program, {"map", false}, {"cat", true});

    HOLD(display, "space");  // dog: a second action would reveal it,
    display.tap("x");        // and X would mark it wrong
    display.tap("Return");   // reveals dog
    display.tap("s");        // speaks dog, once from a tap
    QVERIFY(wait_for_sounds(audio_file(program), 1));
    HOLD(display, "s");      // and once from a hold
    QVERIFY(wait_for_sounds(audio_file(program), 2));
    HOLD(display, "Left");   // dog right
    EXPECT_ANSWERS(program, {"map", false}, {"cat", true}, {"dog", true});

    HOLD(display, "Return");  // sun; a second action would reveal it
    display.tap("o");
    display.tap("KP_Enter");  // reveals sun
    HOLD(display, "Right");   // sun wrong
    EXPECT_ANSWERS(program, {"map", false}, {"cat", true}, {"dog", true}, {"sun", false});

    HOLD(display, "KP_Enter");  // map; a second action would reveal it
    display.tap("Left");
    display.tap("space");       // reveals map
    HOLD(display, "x");         // map wrong
    EXPECT_ANSWERS(program, {"map", false}, {"cat", true}, {"dog", true}, {"sun", false}, {"map", false});

    // Past the last word: the notice opens on the press, and the rest of the
    // hold must not close it.
    HOLD(display, "Return");
    QVERIFY2(display.wait_for_window(QStringLiteral("お知らせ"), 0), qPrintable(display.window_titles().join(", ")));
    display.tap("Return");  // closes it; cat is on show again
    QVERIFY(display.wait_for_window(QStringLiteral("お知らせ"), kWindowMs, false));

    // Tab held moves the focus one button on, to "終了", which Space presses.
    HOLD_TAB(display, kNormalQuizButtons, false);
    display.tap("space");
    QVERIFY2(display.wait_for_window(QStringLiteral("終了"), kWindowMs), qPrintable(display.window_titles().join(", ")));
    QCOMPARE(program.progress(), 0LL);  // cat, the word on show
    HOLD(display, "Return");            // the farewell closes; the program ends
    const int status = program.wait_for_end(kWindowMs);
    QVERIFY2(WIFEXITED(status) && WEXITSTATUS(status) == 0, qPrintable(program.output()));
    EXPECT_ANSWERS(program, {"map", false}, {"cat", true}, {"dog", true}, {"sun", false}, {"map", false});

    expect_one_play_each(sounds_in(audio_file(program)).lengths);
}

void TestRealKeys::reviewQuiz() {
    VirtualDisplay display;
    QVERIFY2(display.ok(), "Xvfb did not start");
    const std::vector<json::Value> words = four_words();
    RealProgram program(words);
    // Recent mistakes, the newest first: dog, map.
    QVERIFY2(start(program, display, {earlier_answer(words[3], false), earlier_answer(words[1], false)}),
             qPrintable(program.output()));

    // To "🔁 復習モード" and hold Space on it: the review opens on the press,
    // and the rest of the hold reaches its window, where it must not reveal.
    for (int i = 0; i < 3; ++i) display.tap("Tab");
    HOLD(display, "space");
    QVERIFY2(display.wait_for_window(kReviewTitle, kWindowMs), qPrintable(display.window_titles().join(", ")));
    display.tap("o");       // nothing, unless dog was revealed
    display.tap("Return");  // reveals dog
    display.tap("s");
    QVERIFY(wait_for_sounds(audio_file(program), 1));
    HOLD(display, "s");
    QVERIFY(wait_for_sounds(audio_file(program), 2));
    HOLD(display, "x");  // dog wrong: it stays for the next pass
    EXPECT_ANSWERS(program, {"map", false}, {"dog", false}, {"dog", false});

    HOLD(display, "space");   // map; a second action would reveal it
    display.tap("Left");
    display.tap("KP_Enter");  // reveals map
    HOLD(display, "o");       // map right: cleared
    EXPECT_ANSWERS(program, {"map", false}, {"dog", false}, {"dog", false}, {"map", true});

    HOLD(display, "KP_Enter");  // dog again; a second action would reveal it
    display.tap("Right");
    display.tap("space");       // reveals dog
    HOLD(display, "Left");      // dog right: the review is done
    EXPECT_ANSWERS(program, {"map", false}, {"dog", false}, {"dog", false}, {"map", true}, {"dog", true});

    // The completion notice opens on the press; the hold must not close it.
    HOLD(display, "Return");
    QVERIFY2(display.wait_for_window(QStringLiteral("復習完了"), 0), qPrintable(display.window_titles().join(", ")));
    display.tap("Return");
    QVERIFY(display.wait_for_window(QStringLiteral("復習完了"), kWindowMs, false));
    QVERIFY(display.wait_for_window(kQuizTitle, kWindowMs));

    // Back in the review: Tab held moves one button on, to "終了".
    for (int i = 0; i < 3; ++i) display.tap("Tab");
    display.tap("space");
    QVERIFY(display.wait_for_window(kReviewTitle, kWindowMs));
    HOLD_TAB(display, kReviewButtons, false);
    display.tap("space");
    QVERIFY2(display.wait_for_window(QStringLiteral("終了"), kWindowMs), qPrintable(display.window_titles().join(", ")));
    display.tap("Return");
    QVERIFY(display.wait_for_window(kQuizTitle, kWindowMs));

    // In the normal quiz: Tab twice to "📊 統計を見る", Shift+Tab held goes back
    // one button only, to "終了".
    display.tap("Tab");
    display.tap("Tab");
    HOLD_TAB(display, kNormalQuizButtons, true);
    display.tap("space");
    QVERIFY2(display.wait_for_window(QStringLiteral("終了"), kWindowMs), qPrintable(display.window_titles().join(", ")));
    display.tap("Return");
    const int status = program.wait_for_end(kWindowMs);
    QVERIFY2(WIFEXITED(status) && WEXITSTATUS(status) == 0, qPrintable(program.output()));
    EXPECT_ANSWERS(program, {"map", false}, {"dog", false}, {"dog", false}, {"map", true}, {"dog", true});

    expect_one_play_each(sounds_in(audio_file(program)).lengths);
}

void TestRealKeys::keyReleasedWithNoWindowActsInTheNext() {
    VirtualDisplay display;
    QVERIFY2(display.ok(), "Xvfb did not start");
    const std::vector<json::Value> words = four_words();
    RealProgram program(words);
    QVERIFY2(start(program, display, {earlier_answer(words[3], false)}), qPrintable(program.output()));
    // Space down on "🔁 復習モード": the review window opens, and the key comes
    // up before that window has the keyboard.
    for (int i = 0; i < 3; ++i) display.tap("Tab");
    display.key("space", true);
    QElapsedTimer clock;
    clock.start();
    while (!display.window(kReviewTitle) && clock.elapsed() < kWindowMs) QThread::msleep(5);
    display.release_with_no_focus("space");
    QVERIFY2(display.wait_for_window(kReviewTitle, kWindowMs), qPrintable(display.window_titles().join(", ")));
    // The next press of Space is a new one: it reveals map, and O marks it.
    display.tap("space");
    display.tap("o");
    EXPECT_ANSWERS(program, {"map", false}, {"map", true});
}

void TestRealKeys::todaysReviewByItsKeyAndBack() {
    VirtualDisplay display;
    QVERIFY2(display.ok(), "Xvfb did not start");
    const std::vector<json::Value> words = four_words();
    RealProgram program(words);
    // map missed two weeks ago: due today.
    QVERIFY2(start(program, display, {earlier_answer(words[3], false)}), qPrintable(program.output()));
    // D held in the normal quiz: today's review opens, once.
    HOLD(display, "d");
    const QString todays = QStringLiteral("Kelvarin（今日の復習）");
    QVERIFY2(display.wait_for_window(todays, kWindowMs), qPrintable(display.window_titles().join(", ")));
    QVERIFY(display.wait_for_window(kQuizTitle, kWindowMs, false));
    // map, revealed and marked right: nothing more is due today, and the
    // notice says so; Enter closes it, and the normal quiz is back.
    display.tap("space");
    display.tap("o");
    EXPECT_ANSWERS(program, {"map", false}, {"map", true});
    display.tap("space");
    QVERIFY2(display.wait_for_window(QStringLiteral("今日の復習"), kWindowMs), qPrintable(display.window_titles().join(", ")));
    display.tap("Return");
    QVERIFY2(display.wait_for_window(kQuizTitle, kWindowMs), qPrintable(display.window_titles().join(", ")));
    QVERIFY(display.wait_for_window(todays, kWindowMs, false));
    // The normal quiz as it was: cat, and D now says nothing is due.
    display.tap("space");
    display.tap("o");
    EXPECT_ANSWERS(program, {"map", false}, {"map", true}, {"cat", true});
    display.tap("space");
    display.tap("d");
    QVERIFY2(display.wait_for_window(QStringLiteral("お知らせ"), kWindowMs), qPrintable(display.window_titles().join(", ")));
}

int main(int argc, char** argv) {
    if (!xvfb_installed()) {
        std::puts("SKIP: Xvfb is not installed");
        return SKIP_STATUS;
    }
    QCoreApplication app(argc, argv);
    TestRealKeys test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_real_keys.moc"
