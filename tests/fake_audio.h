#pragma once
// Stand-ins for the speech engine and the audio player, for tests that must
// control what speaking does (fail, go on playing, stop). The tests about
// speech itself use the real flite and SDL2_mixer.

#include "audio/audio_player.h"
#include "audio/speech_engine.h"
#include "test_support.h"

#include <QStringList>

namespace kelvarin::testing {

// A player the test drives: it "plays" until told to stop.
class FakePlayer : public AudioPlayer {
public:
    std::string open() override { return {}; }
    void play(AudioClip clip) override {
        if (!load_error.empty()) throw AudioError(load_error);
        last_clip = std::move(clip);
        ++plays;
        playing = true;
    }
    bool is_playing() const override {
        ++questions;
        return playing;
    }
    bool playing = false;
    int plays = 0;
    mutable int questions = 0;
    std::string load_error;
    AudioClip last_clip;
};

// An engine that answers at once, or fails with a message.
class FakeEngine : public SpeechEngine {
public:
    AudioClip synthesize(const QString& text) override {
        texts << text;
        if (!failure.isEmpty()) throw AudioError(failure.toStdString());
        return {1, 2, 3};
    }
    QStringList texts;
    QString failure;
};

// Installs the fakes for one test and puts the real ones back after.
struct ScopedFakeAudio {
    ScopedService<AudioPlayer, FakePlayer> player_slot{install_audio_player};
    ScopedService<SpeechEngine, FakeEngine> engine_slot{install_speech_engine};
    FakePlayer* const player = player_slot.get();
    FakeEngine* const engine = engine_slot.get();
};

}  // namespace kelvarin::testing
