// The audio module's one exported symbol: flite and SDL2_mixer behind the
// program's engine and player interfaces.

#include "audio/audio_module_api.h"
#include "audio/module/flite_engine.h"
#include "audio/module/sdl_mixer_player.h"

#include <QtGlobal>

namespace {

kelvarin::SpeechEngine* make_speech_engine() { return new kelvarin::FliteEngine; }
kelvarin::AudioPlayer* make_audio_player() { return new kelvarin::SdlMixerPlayer; }

}  // namespace

extern "C" Q_DECL_EXPORT const kelvarin::AudioModuleApi* kelvarin_audio_module() {
    static constexpr kelvarin::AudioModuleApi api{&make_speech_engine, &make_audio_player};
    return &api;
}
