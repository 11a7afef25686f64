#pragma once
// Speech inside the audio module: flite with the cmu_us_rms voice, linked in
// and offline.

#include "audio/speech_engine.h"

#include <cstddef>
#include <cstdint>

namespace kelvarin {

class FliteEngine : public SpeechEngine {
public:
    AudioClip synthesize(const QString& text) override;
};

// 16-bit PCM samples (interleaved) wrapped in a WAV header.
AudioClip wav_from_pcm16(const std::int16_t* samples, std::size_t sample_count, int sample_rate, int channels);

}  // namespace kelvarin
