#pragma once
// The program's one music player: opens the audio device, plays one clip at
// a time from memory and says whether it still plays.

#include "audio/speech_engine.h"

#include <memory>
#include <string>

namespace kelvarin {

class AudioPlayer {
public:
    virtual ~AudioPlayer() = default;
    // Opens the device unless it is open; the library's message when there is
    // no sound output to open. Throws AudioError when the player itself is
    // missing (its module cannot be loaded).
    virtual std::string open() = 0;
    // Replaces any clip (which stops) and plays `clip` once. Throws AudioError.
    virtual void play(AudioClip clip) = 0;
    virtual bool is_playing() const = 0;
};

// The player in use: SDL2_mixer from the audio module (loaded on first use)
// until another is installed.
AudioPlayer& audio_player();
std::unique_ptr<AudioPlayer> install_audio_player(std::unique_ptr<AudioPlayer> next);

// Each quiz window asks for the device as it is built. Before the audio
// module is loaded this only notes the wish, which load_audio_module()
// fulfils; a failure is told at the first press of the audio button.
void request_audio_device();

// Loads the audio module and readies it (voice, device) when the first
// window has been painted, so the first press speaks at once. A module that
// cannot be loaded is told at the press.
void load_audio_module();

}  // namespace kelvarin
