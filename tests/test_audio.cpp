// Speaking the card: the spoken text, the status line's blink and end checks
// (with a player whose "still playing" the test controls), the real player
// on SDL audio that cannot open, and one real run of flite into SDL2_mixer on
// the dummy driver.

#include "audio/audio_player.h"
#include "audio/module/flite_engine.h"
#include "audio/module/sdl_mixer_player.h"
#include "audio/speech_engine.h"
#include "core/lists/spoken_text.h"
#include "core/process/process_log.h"
#include "core/store/data_manager.h"
#include "fake_audio.h"
#include "quiz_test_support.h"
#include "dialog_recorder.h"
#include "test_support.h"

#include <QTest>
#include <QtEndian>

#include <SDL.h>
#include <SDL_mixer.h>

using namespace kelvarin;
using namespace kelvarin::testing;

namespace {

QuizApp* quiz_with_answer_shown() {
    QuizApp* quiz = open_quiz(make_words(3));
    button_of(quiz, "show_answer_btn")->click();
    return quiz;
}

// Sets an environment variable for one test and puts the old value back after.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const QByteArray& value)
        : name_(name), had_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name)) {
        qputenv(name, value);
    }
    ~ScopedEnv() {
        if (had_) qputenv(name_, old_);
        else qunsetenv(name_);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    bool had_;
    QByteArray old_;
};

// Stops SDL's audio when it goes.
struct QuitSdlAudio {
    QuitSdlAudio() = default;
    ~QuitSdlAudio() { SDL_QuitSubSystem(SDL_INIT_AUDIO); }
    QuitSdlAudio(const QuitSdlAudio&) = delete;
    QuitSdlAudio& operator=(const QuitSdlAudio&) = delete;
};

// A quiz in a folder of its own whose word is being read aloud by the fake
// engine and player.
struct SpeakingQuiz {
    ScopedWorkDir dir;
    ScopedDialogs dialogs;
    ScopedFakeAudio audio;
    QuizApp* quiz = quiz_with_answer_shown();
    SpeakingQuiz() { button_of(quiz, "play_audio_btn")->click(); }
};

}  // namespace

class TestAudio : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { install_process_log(); }
    void cleanup() { close_all_windows(); }

    void spokenText_data();
    void spokenText();
    void foldToAscii_data();
    void foldToAscii();
    void wavHeaderDescribesThePcm();
    void buttonFollowsTheWordsStates();
    void pressFollowsTheSchedule();
    void secondPressWhilePlaying_data();
    void secondPressWhilePlaying();
    void failedPressWhileIdleLeavesNothingRunning();
    void noSoundOutputIsToldBeforeAnySynthesis_data();
    void noSoundOutputIsToldBeforeAnySynthesis();
    void timersRunByThemselves();
    void closingTheWindowStopsItsTimers();
    void switchingLeavesTheNewStatusLineEmpty();
    void flitePlaysThroughSdlMixer();
};

void TestAudio::spokenText_data() {
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<QString>("spoken");
    QTest::newRow("everything") << QByteArray(R"({"word": "apply", "derivatives": ["application", "applicant"], "example": "She applied for the job."})")
                                << "apply. Derivatives: application, applicant. Example: She applied for the job.";
    QTest::newRow("no derivatives") << QByteArray(R"({"word": "apply", "derivatives": [], "example": "She applied for the job."})")
                                    << "apply. Example: She applied for the job.";
    QTest::newRow("empty example") << QByteArray(R"({"word": "apply", "derivatives": ["application", "applicant"], "example": ""})")
                                   << "apply. Derivatives: application, applicant";
    QTest::newRow("word alone") << QByteArray(R"({"word": "apply", "derivatives": [], "example": ""})") << "apply";
    QTest::newRow("keys missing") << QByteArray(R"({"word": "apply"})") << "apply";
    QTest::newRow("one derivative") << QByteArray(R"({"word": "go", "derivatives": ["going"], "example": "Go."})")
                                    << "go. Derivatives: going. Example: Go.";
}

void TestAudio::spokenText() {
    QFETCH(QByteArray, record);
    QFETCH(QString, spoken);
    QCOMPARE(compose_spoken_text(json::parse(record.toStdString())), spoken);
}

void TestAudio::foldToAscii_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("ascii");
    QTest::newRow("plain") << "She applied." << QByteArray("She applied.");
    QTest::newRow("accent") << "a café au lait" << QByteArray("a cafe au lait");
    QTest::newRow("apostrophe") << "She’s here" << QByteArray("She's here");
    QTest::newRow("double quotes") << "“quoted”" << QByteArray("\"quoted\"");
    QTest::newRow("dashes") << "well–known — really" << QByteArray("well-known - really");
    QTest::newRow("diaeresis") << "naïve Zoë" << QByteArray("naive Zoe");
    QTest::newRow("sharp s and ligature") << "Straße, œuvre" << QByteArray("Strasse, oeuvre");
    QTest::newRow("ellipsis") << "wait…" << QByteArray("wait...");
    QTest::newRow("japanese dropped") << "go 行く" << QByteArray("go   ");
}

void TestAudio::foldToAscii() {
    QFETCH(QString, text);
    QFETCH(QByteArray, ascii);
    QCOMPARE(QByteArray::fromStdString(fold_to_ascii(text)), ascii);
}

void TestAudio::wavHeaderDescribesThePcm() {
    const std::int16_t samples[] = {0, 1000, -1000};
    const AudioClip wav = wav_from_pcm16(samples, 3, 16000, 1);
    QCOMPARE(wav.size(), std::size_t{44 + 6});
    const QByteArray bytes(reinterpret_cast<const char*>(wav.data()), static_cast<qsizetype>(wav.size()));
    QCOMPARE(bytes.left(4), QByteArray("RIFF"));
    QCOMPARE(qFromLittleEndian<quint32>(bytes.constData() + 4), quint32(42));
    QCOMPARE(bytes.mid(8, 8), QByteArray("WAVEfmt "));
    QCOMPARE(qFromLittleEndian<quint16>(bytes.constData() + 22), quint16(1));      // channels
    QCOMPARE(qFromLittleEndian<quint32>(bytes.constData() + 24), quint32(16000));  // rate
    QCOMPARE(qFromLittleEndian<quint32>(bytes.constData() + 28), quint32(32000));  // bytes per second
    QCOMPARE(qFromLittleEndian<quint16>(bytes.constData() + 34), quint16(16));     // bits
    QCOMPARE(bytes.mid(36, 4), QByteArray("data"));
    QCOMPARE(qFromLittleEndian<quint32>(bytes.constData() + 40), quint32(6));
    QCOMPARE(qFromLittleEndian<qint16>(bytes.constData() + 46), qint16(1000));
    QCOMPARE(qFromLittleEndian<qint16>(bytes.constData() + 48), qint16(-1000));
}

void TestAudio::buttonFollowsTheWordsStates() {
    ScopedWorkDir dir;
    ScopedDialogs dialogs;
    ScopedFakeAudio audio;
    QuizApp* quiz = open_quiz(make_words(3));
    QVERIFY(!button_of(quiz, "play_audio_btn")->isEnabled());
    button_of(quiz, "show_answer_btn")->click();
    QVERIFY(button_of(quiz, "play_audio_btn")->isEnabled());
    button_of(quiz, "play_audio_btn")->click();
    QCOMPARE(audio.engine->texts, QStringList{"w0. Derivatives: d0. Example: Example 0."});
    button_of(quiz, "correct_btn")->click();
    QVERIFY(button_of(quiz, "play_audio_btn")->isEnabled());
    button_of(quiz, "next_btn")->click();
    QVERIFY(!button_of(quiz, "play_audio_btn")->isEnabled());
    // The clip of the earlier word goes on, and so does the blink.
    QCOMPARE(label_of(quiz, "audio_status_label")->text(), PLAYING_TEXT);
    QVERIFY(speech_of(quiz)->blinking());
}

void TestAudio::pressFollowsTheSchedule() {
    ScopedWorkDir dir;
    ScopedDialogs dialogs;
    ScopedFakeAudio audio;
    QuizApp* quiz = quiz_with_answer_shown();
    SpeechControl& speech = *speech_of(quiz);
    ColoredLabel& status = *label_of(quiz, "audio_status_label");
    QCOMPARE(status.text(), QString());
    QCOMPARE(status.colors().foreground, QStringLiteral("green"));

    button_of(quiz, "play_audio_btn")->click();  // t = 0
    QCOMPARE(audio.player->plays, 1);
    QCOMPARE(status.text(), QStringLiteral("🔊 再生中..."));
    QCOMPARE(status.colors().foreground, QStringLiteral("gray"));
    QVERIFY(speech.blinking());
    QVERIFY(speech.blink_remaining_ms() > 400 && speech.blink_remaining_ms() <= 500);
    QCOMPARE(speech.pending_end_checks(), 1);
    QVERIFY(speech.soonest_end_check_ms() > 900 && speech.soonest_end_check_ms() <= 1000);

    quiz->animate_audio_status();  // t = 500
    QCOMPARE(status.colors().foreground, QStringLiteral("green"));
    quiz->animate_audio_status();  // t = 1000
    QCOMPARE(status.colors().foreground, QStringLiteral("gray"));
    quiz->check_audio_end();  // still playing: another check 500 ms on
    QCOMPARE(status.text(), PLAYING_TEXT);
    QCOMPARE(speech.pending_end_checks(), 2);  // the first one has not fired itself yet

    audio.player->playing = false;
    quiz->check_audio_end();
    QCOMPARE(status.text(), QString());
    QCOMPARE(status.colors().foreground, QStringLiteral("green"));
    QVERIFY(!speech.blinking());
    QCOMPARE(quiz->dark_mode(), false);
    QVERIFY(dialogs->shown.isEmpty());
}

void TestAudio::secondPressWhilePlaying_data() {
    QTest::addColumn<QString>("failure");   // what the engine says on the second press, if it fails
    QTest::addColumn<int>("plays");         // clips the player was given
    QTest::addColumn<QStringList>("told");  // the error dialogs' texts
    QTest::addColumn<QString>("colour");    // the status line's colour right after
    QTest::addColumn<int>("end_checks");    // chains of end checks running
    // A second clip restarts the blink from gray; each press has its own
    // chain of end checks.
    QTest::newRow("played: the blink restarts") << QString() << 2 << QStringList{} << "gray" << 2;
    // A failed press leaves the clip playing and its blink where it was.
    QTest::newRow("failed: the clip goes on")
        << "busy" << 1 << QStringList{"音声の再生に失敗しました。\nbusy"} << "green" << 1;
}

void TestAudio::secondPressWhilePlaying() {
    QFETCH(QString, failure);
    QFETCH(int, plays);
    QFETCH(QStringList, told);
    QFETCH(QString, colour);
    QFETCH(int, end_checks);
    ScopedWorkDir dir;
    ScopedDialogs dialogs;
    ScopedFakeAudio audio;
    QuizApp* quiz = quiz_with_answer_shown();
    button_of(quiz, "play_audio_btn")->click();
    quiz->animate_audio_status();
    QCOMPARE(label_of(quiz, "audio_status_label")->colors().foreground, QStringLiteral("green"));

    audio.engine->failure = failure;
    button_of(quiz, "play_audio_btn")->click();
    QCOMPARE(audio.player->plays, plays);
    QStringList texts;
    for (const RecordedDialog& d : dialogs->shown) texts << d.text;
    QCOMPARE(texts, told);
    QVERIFY(audio.player->playing);
    QCOMPARE(label_of(quiz, "audio_status_label")->text(), PLAYING_TEXT);
    QCOMPARE(label_of(quiz, "audio_status_label")->colors().foreground, colour);
    QVERIFY(speech_of(quiz)->blinking());
    const auto blink_timers = speech_of(quiz)->findChildren<QTimer*>(QString(), Qt::FindDirectChildrenOnly);
    int active_blinks = 0;
    for (QTimer* t : blink_timers) active_blinks += t->isActive() && t->objectName() != "end_check";
    QCOMPARE(active_blinks, 1);
    QCOMPARE(speech_of(quiz)->pending_end_checks(), end_checks);
}

void TestAudio::failedPressWhileIdleLeavesNothingRunning() {
    ScopedWorkDir dir;
    ScopedDialogs dialogs;
    ScopedFakeAudio audio;
    audio.engine->failure = QStringLiteral("engine unavailable");
    QuizApp* quiz = quiz_with_answer_shown();
    button_of(quiz, "play_audio_btn")->click();
    QCOMPARE(only_dialog(*dialogs), (RecordedDialog{QStringLiteral("error"), QStringLiteral("音声エラー"),
                                                    QStringLiteral("音声の再生に失敗しました。\nengine unavailable")}));
    QCOMPARE(label_of(quiz, "audio_status_label")->text(), QString());
    QVERIFY(!speech_of(quiz)->blinking());
    QCOMPARE(speech_of(quiz)->pending_end_checks(), 0);
    QCOMPARE(audio.player->plays, 0);

    // A clip that cannot be loaded is reported the same way.
    audio.engine->failure.clear();
    audio.player->load_error = "Unrecognized audio format";
    button_of(quiz, "play_audio_btn")->click();
    QCOMPARE(dialogs->shown.size(), 2);
    QCOMPARE(dialogs->shown[1].text, QStringLiteral("音声の再生に失敗しました。\nUnrecognized audio format"));
    QVERIFY(!speech_of(quiz)->blinking());
}

void TestAudio::noSoundOutputIsToldBeforeAnySynthesis_data() {
    QTest::addColumn<QByteArray>("driver");      // SDL_AUDIODRIVER
    QTest::addColumn<QString>("device_file");    // where the disk driver writes, below the test's folder
    QTest::addColumn<QString>("sdl_mentions");   // what SDL's own message names
    // SDL's audio does not start: no such driver, as on a machine without
    // the driver SDL was asked for.
    QTest::newRow("no driver") << QByteArray("kelvarin-no-such-driver") << QString() << "kelvarin-no-such-driver";
    // SDL's audio starts but its device cannot be opened, as ALSA's on a
    // machine without a sound card: the disk driver's file in a folder that
    // does not exist.
    QTest::newRow("device does not open") << QByteArray("disk") << "no-such-folder/audio.raw" << "no-such-folder/audio.raw";
}

void TestAudio::noSoundOutputIsToldBeforeAnySynthesis() {
    QFETCH(QByteArray, driver);
    QFETCH(QString, device_file);
    QFETCH(QString, sdl_mentions);
    ScopedWorkDir dir;
    ScopedDialogs dialogs;
    // The real player on SDL, with an engine that says whether it was asked.
    QVERIFY2(!SDL_WasInit(SDL_INIT_AUDIO), "SDL's audio is running already: the driver below would not be used");
    const ScopedEnv audio_driver("SDL_AUDIODRIVER", driver);
    const ScopedEnv disk_file("SDL_DISKAUDIOFILE", dir.file(device_file).toLocal8Bit());
    // However the test ends, the next one's SDL starts afresh, on CTest's
    // dummy driver (after the player has gone).
    const QuitSdlAudio quit_sdl_audio;
    ScopedService<SpeechEngine, FakeEngine> engine(install_speech_engine);
    ScopedService<AudioPlayer, SdlMixerPlayer> player(install_audio_player);
    for (bool review : {false, true}) {
        QuizApp* quiz = quiz_with_mistakes(2, {1});
        BaseQuizApp* app = quiz_or_review(quiz, review);
        QVERIFY(app);
        button_of(app, "show_answer_btn")->click();
        dialogs->shown.clear();
        app->play_audio();
        // What happened and what to check, in Japanese; then SDL's own words.
        const QString sdl_error = QString::fromUtf8(SDL_GetError());
        QVERIFY2(sdl_error.contains(sdl_mentions), qPrintable(sdl_error));
        QCOMPARE(only_dialog(*dialogs),
                 (RecordedDialog{QStringLiteral("error"), QStringLiteral("音声エラー"),
                                 QStringLiteral("音声を再生できません。サウンド出力が見つかりません。"
                                                "スピーカーやヘッドホンがつながっているか、サウンドの設定を確かめてください。\n") +
                                     sdl_error}));
        QVERIFY(engine->texts.isEmpty());  // nothing was synthesised
        QVERIFY(!player->is_playing());
        QCOMPARE(label_of(app, "audio_status_label")->text(), QString());
        QVERIFY(!speech_of(app)->blinking());
        close_all_windows();
    }
}

void TestAudio::timersRunByThemselves() {
    SpeakingQuiz speaking;
    QuizApp* quiz = speaking.quiz;
    ScopedFakeAudio& audio = speaking.audio;
    QTRY_COMPARE_WITH_TIMEOUT(label_of(quiz, "audio_status_label")->colors().foreground, QStringLiteral("green"), 3000);
    QTRY_VERIFY_WITH_TIMEOUT(audio.player->questions >= 1, 3000);  // the first end check ran
    QCOMPARE(label_of(quiz, "audio_status_label")->text(), PLAYING_TEXT);
    audio.player->playing = false;
    QTRY_COMPARE_WITH_TIMEOUT(label_of(quiz, "audio_status_label")->text(), QString(), 3000);
    QVERIFY(!speech_of(quiz)->blinking());
    QTRY_COMPARE_WITH_TIMEOUT(speech_of(quiz)->pending_end_checks(), 0, 3000);
}

void TestAudio::closingTheWindowStopsItsTimers() {
    SpeakingQuiz speaking;
    QuizApp* quiz = speaking.quiz;
    ScopedFakeAudio& audio = speaking.audio;
    QPointer<SpeechControl> speech = speech_of(quiz);
    button_of(quiz, "exit_btn")->click();
    flush_deletes();
    QVERIFY(speech.isNull());
    QVERIFY(audio.player->playing);  // leaving does not stop the speech

    // A window opened after it speaks, its clip ending at once: its one end
    // check falls due later than the closed window's first end check and blink
    // steps would have, and it alone asks the player.
    QuizApp* witness = quiz_with_answer_shown();
    button_of(witness, "play_audio_btn")->click();
    audio.player->playing = false;
    const int questions = audio.player->questions;
    QTRY_VERIFY_WITH_TIMEOUT(!speech_of(witness)->blinking() && speech_of(witness)->pending_end_checks() == 0, 5000);
    QCOMPARE(audio.player->questions, questions + 1);
}

void TestAudio::switchingLeavesTheNewStatusLineEmpty() {
    ScopedWorkDir dir;
    ScopedDialogs dialogs;
    ScopedFakeAudio audio;
    QuizApp* quiz = quiz_with_mistakes(3, {1});
    button_of(quiz, "show_answer_btn")->click();
    button_of(quiz, "play_audio_btn")->click();
    button_of(quiz, "review_btn")->click();
    ReviewApp* review = current_quiz<ReviewApp>();
    QVERIFY(review);
    QCOMPARE(label_of(review, "audio_status_label")->text(), QString());
    QCOMPARE(label_of(review, "audio_status_label")->colors().background, QStringLiteral("mistyrose"));
    QVERIFY(!speech_of(review)->blinking());
    // The review speaks its own word with the same machinery.
    button_of(review, "show_answer_btn")->click();
    button_of(review, "play_audio_btn")->click();
    QCOMPARE(audio.engine->texts.last(), QStringLiteral("w1. Derivatives: d1. Example: Example 1."));
    QCOMPARE(label_of(review, "audio_status_label")->text(), PLAYING_TEXT);
}

void TestAudio::flitePlaysThroughSdlMixer() {
    // The real engine and the real player (CTest selects SDL's dummy driver).
    FliteEngine engine;
    const AudioClip clip = engine.synthesize(
        QStringLiteral("apply. Derivatives: application, applicant, applicable. Example: She decided to apply for a "
                       "scholarship to study abroad."));
    // A whole 16-bit PCM WAVE file: its header agrees with its length, and
    // it lasts as long as the sentence takes to say.
    const QByteArray wav(reinterpret_cast<const char*>(clip.data()), static_cast<qsizetype>(clip.size()));
    QVERIFY2(wav.size() > 44, qPrintable(QStringLiteral("%1 bytes").arg(wav.size())));
    const auto u16 = [&](int at) { return qFromLittleEndian<quint16>(wav.constData() + at); };
    const auto u32 = [&](int at) { return qFromLittleEndian<quint32>(wav.constData() + at); };
    QCOMPARE(wav.left(4), QByteArray("RIFF"));
    QCOMPARE(u32(4), quint32(wav.size() - 8));
    QCOMPARE(wav.mid(8, 8), QByteArray("WAVEfmt "));
    QCOMPARE(u32(16), quint32(16));  // the format chunk's length
    QCOMPARE(u16(20), quint16(1));   // PCM
    const quint16 channels = u16(22);
    const quint32 rate = u32(24);
    QCOMPARE(channels, quint16(1));
    QVERIFY2(rate >= 8000 && rate <= 48000, qPrintable(QString::number(rate)));
    QCOMPARE(u32(28), rate * channels * 2);    // bytes per second
    QCOMPARE(u16(32), quint16(channels * 2));  // bytes per frame
    QCOMPARE(u16(34), quint16(16));            // bits per sample
    QCOMPARE(wav.mid(36, 4), QByteArray("data"));
    QCOMPARE(u32(40), quint32(wav.size() - 44));
    const double seconds = double(wav.size() - 44) / (rate * channels * 2);
    QVERIFY2(seconds > 3 && seconds < 20, qPrintable(QStringLiteral("%1 s").arg(seconds)));
    int loudest = 0;
    for (qsizetype at = 44; at + 1 < wav.size(); at += 2)
        loudest = std::max(loudest, std::abs(int(qFromLittleEndian<qint16>(wav.constData() + at))));
    QVERIFY2(loudest > 3000, qPrintable(QStringLiteral("the loudest sample is %1").arg(loudest)));

    SdlMixerPlayer player;
    const std::string error = player.open();
    QVERIFY2(error.empty(), error.c_str());
    player.play(clip);
    QVERIFY(player.is_playing());
    // A clip that is not audio is refused with the library's message, and the
    // clip already playing goes on.
    const QByteArray garbage = QByteArray("this is not audio; ").repeated(4);
    try {
        player.play(AudioClip(garbage.begin(), garbage.end()));
        QFAIL("garbage was accepted as audio");
    } catch (const AudioError& e) {
        QVERIFY(std::string(e.what()) != "");
        QCOMPARE(std::string(e.what()), std::string(Mix_GetError()));
    }
    QVERIFY(player.is_playing());
}

QTEST_MAIN(TestAudio)
#include "test_audio.moc"
