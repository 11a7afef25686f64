// The program's side of speech: the engine and player in use, which by
// default come from the audio module (flite, SDL2_mixer and all they bring),
// loaded from beside the executable only when needed.

#include "audio/audio_module_api.h"
#include "core/process/modules.h"
#include "core/process/replaceable.h"

#include <optional>
#include <utility>

namespace kelvarin {
namespace {

Module& audio_module() {
    static Module module(QStringLiteral("kelvarin_audio"));
    return module;
}

// The module's table, loading it on first use. Throws AudioError.
const AudioModuleApi& audio_api() {
    try {
        return *reinterpret_cast<AudioModuleEntry>(audio_module().resolve(AUDIO_MODULE_ENTRY))();
    } catch (const ModuleError& e) {
        throw AudioError(e.what());
    }
}

// Stand-ins that load the module when first used and pass every call on.
class ModuleEngine : public SpeechEngine {
public:
    AudioClip synthesize(const QString& text) override { return real().synthesize(text); }
    SpeechEngine& real() {
        if (!engine_) engine_.reset(audio_api().make_speech_engine());
        return *engine_;
    }

private:
    std::unique_ptr<SpeechEngine> engine_;
};

class ModulePlayer : public AudioPlayer {
public:
    // A module that cannot be loaded is no missing sound output: it throws.
    std::string open() override { return real().open(); }
    void play(AudioClip clip) override { real().play(std::move(clip)); }
    bool is_playing() const override { return player_ && player_->is_playing(); }
    bool is_loaded() const { return player_ != nullptr; }
    AudioPlayer& real() {
        if (!player_) player_.reset(audio_api().make_audio_player());
        return *player_;
    }
    // A window asked for the device before the module was loaded.
    void want_device() { device_wanted_ = true; }
    bool take_device_wish() { return std::exchange(device_wanted_, false); }

private:
    std::unique_ptr<AudioPlayer> player_;
    bool device_wanted_ = false;
};

Replaceable<SpeechEngine>& engine_slot() {
    static Replaceable<SpeechEngine> engine(
        []() -> std::unique_ptr<SpeechEngine> { return std::make_unique<ModuleEngine>(); });
    return engine;
}

Replaceable<AudioPlayer>& player_slot() {
    static Replaceable<AudioPlayer> player(
        []() -> std::unique_ptr<AudioPlayer> { return std::make_unique<ModulePlayer>(); });
    return player;
}

}  // namespace

SpeechEngine& speech_engine() { return engine_slot().get(); }

std::unique_ptr<SpeechEngine> install_speech_engine(std::unique_ptr<SpeechEngine> next) {
    return engine_slot().install(std::move(next));
}

AudioPlayer& audio_player() { return player_slot().get(); }

std::unique_ptr<AudioPlayer> install_audio_player(std::unique_ptr<AudioPlayer> next) {
    return player_slot().install(std::move(next));
}

void request_audio_device() {
    auto* module_player = dynamic_cast<ModulePlayer*>(&audio_player());
    if (module_player && !module_player->is_loaded()) {
        module_player->want_device();
        return;
    }
    audio_player().open();
}

void load_audio_module() {
    try {
        if (auto* engine = dynamic_cast<ModuleEngine*>(&speech_engine())) {
            // Registers the voice, so the first press pays only for its words.
            engine->real().synthesize(QStringLiteral("a"));
        }
        if (auto* player = dynamic_cast<ModulePlayer*>(&audio_player()); player && player->take_device_wish()) {
            player->open();
        }
    } catch (const AudioError&) {
        // Told at the first press, where the learner asks for sound.
    }
}

}  // namespace kelvarin
