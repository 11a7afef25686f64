#pragma once
// The audio module's one entry point. The module (flite, SDL2_mixer and all
// they bring) exports a single C function, AUDIO_MODULE_ENTRY, which hands
// the program this table; everything else in it is hidden.

#include "audio/audio_player.h"
#include "audio/speech_engine.h"

namespace kelvarin {

struct AudioModuleApi {
    // New objects, owned by the caller.
    SpeechEngine* (*make_speech_engine)();
    AudioPlayer* (*make_audio_player)();
};

inline constexpr char AUDIO_MODULE_ENTRY[] = "kelvarin_audio_module";
using AudioModuleEntry = const AudioModuleApi* (*)();

}  // namespace kelvarin
