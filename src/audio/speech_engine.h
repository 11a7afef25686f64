#pragma once
// Text in, a complete WAV clip in memory out. The program speaks with flite,
// from the audio module; tests put a failing or instant engine in its place.

#include <QString>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

namespace kelvarin {

// A failure of synthesis or playback, with the message to show the learner.
class AudioError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

using AudioClip = std::vector<std::uint8_t>;

class SpeechEngine {
public:
    virtual ~SpeechEngine() = default;
    // The whole clip of `text` spoken in English. Throws AudioError.
    virtual AudioClip synthesize(const QString& text) = 0;
};

// The engine in use: flite from the audio module (loaded on first use) until
// another is installed.
SpeechEngine& speech_engine();
std::unique_ptr<SpeechEngine> install_speech_engine(std::unique_ptr<SpeechEngine> next);

}  // namespace kelvarin
