#pragma once
// Playback inside the audio module: SDL2_mixer.

#include "audio/audio_player.h"

#include <memory>
#include <string>

namespace kelvarin {

// SDL2_mixer at 22050 Hz, signed 16-bit, 2 channels, 4096-frame buffer. The
// device stays open for the rest of the program; the clip's buffer lives as
// long as its music object, since the mixer decodes from it while it plays.
class SdlMixerPlayer : public AudioPlayer {
public:
    SdlMixerPlayer();
    ~SdlMixerPlayer() override;
    SdlMixerPlayer(const SdlMixerPlayer&) = delete;
    SdlMixerPlayer& operator=(const SdlMixerPlayer&) = delete;

    std::string open() override;
    void play(AudioClip clip) override;
    bool is_playing() const override;

private:
    bool open_ = false;
    struct Loaded;
    std::unique_ptr<Loaded> loaded_;
};

}  // namespace kelvarin
