// The audio module's entry points: flite and SDL2_mixer behind the
// program's engine and player interfaces.

#include "audio/audio_player.h"
#include "audio/speech_engine.h"

extern "C" Q_DECL_EXPORT kelvarin::SpeechEngine* kelvarin_make_speech_engine() { return new kelvarin::FliteEngine; }

extern "C" Q_DECL_EXPORT kelvarin::AudioPlayer* kelvarin_make_audio_player() { return new kelvarin::SdlMixerPlayer; }
