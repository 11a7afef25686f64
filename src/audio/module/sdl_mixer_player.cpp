#include "audio/module/sdl_mixer_player.h"

#include <SDL.h>
#include <SDL_mixer.h>

namespace kelvarin {

// A loaded clip: the music object and the bytes it decodes from.
struct SdlMixerPlayer::Loaded {
    AudioClip bytes;
    Mix_Music* music = nullptr;
    ~Loaded() {
        if (music) Mix_FreeMusic(music);
    }
};

SdlMixerPlayer::SdlMixerPlayer() = default;

SdlMixerPlayer::~SdlMixerPlayer() {
    if (loaded_) Mix_HaltMusic();
    loaded_.reset();
}

std::string SdlMixerPlayer::open() {
    if (open_) return {};
    // The program ends on SIGTERM and SIGINT itself; SDL would turn them into
    // quit events that nothing here reads, and the signals would be lost.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (!SDL_WasInit(SDL_INIT_AUDIO) && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return SDL_GetError();
    if (Mix_OpenAudio(22050, AUDIO_S16SYS, 2, 4096) != 0) return Mix_GetError();
    open_ = true;
    return {};
}

void SdlMixerPlayer::play(AudioClip clip) {
    if (const std::string error = open(); !error.empty()) throw AudioError(error);
    auto next = std::make_unique<Loaded>();
    next->bytes = std::move(clip);
    SDL_RWops* stream = SDL_RWFromConstMem(next->bytes.data(), static_cast<int>(next->bytes.size()));
    if (!stream) throw AudioError(SDL_GetError());
    // The stream is released together with the music object.
    next->music = Mix_LoadMUS_RW(stream, 1);
    if (!next->music) throw AudioError(Mix_GetError());
    // Only now does the clip that plays give way: a clip that fails to load
    // leaves the one playing alone.
    if (loaded_) Mix_HaltMusic();
    loaded_ = std::move(next);
    if (Mix_PlayMusic(loaded_->music, 0) != 0) throw AudioError(Mix_GetError());
}

bool SdlMixerPlayer::is_playing() const { return open_ && Mix_PlayingMusic() != 0; }

}  // namespace kelvarin
