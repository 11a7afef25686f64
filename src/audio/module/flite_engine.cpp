/*
 * Speaks text into a WAV clip held in memory. synthesize() folds the text to ASCII, has flite
 * speak it with the one voice the process shares, and copies the samples behind a 44-byte header.
 * The clip owns its bytes, so the flite wave can be freed before the clip is returned.
 */
#include "audio/module/flite_engine.h"

#include "core/lists/spoken_text.h"

#include <flite/flite.h>

#include <cstring>

extern "C" cst_voice* register_cmu_us_rms(const char* voxdir);

namespace kelvarin {

// sample_count covers all channels together: 100 stereo frames are 200 samples, 400 data bytes and
// a clip of 444 bytes.
AudioClip wav_from_pcm16(const std::int16_t* samples, std::size_t sample_count, int sample_rate, int channels) {
    const auto data_bytes = static_cast<std::uint32_t>(sample_count * 2);
    AudioClip wav(44 + data_bytes);
    std::uint8_t* p = wav.data();
    const auto put = [&p](const void* src, std::size_t n) {
        std::memcpy(p, src, n);
        p += n;
    };
    const auto u32 = [&put](std::uint32_t v) {
        // Shifts put the lowest byte first, as WAV needs, whatever the host's own byte order.
        const std::uint8_t b[4] = {std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16), std::uint8_t(v >> 24)};
        put(b, 4);
    };
    const auto u16 = [&put](std::uint16_t v) {
        const std::uint8_t b[2] = {std::uint8_t(v), std::uint8_t(v >> 8)};
        put(b, 2);
    };
    put("RIFF", 4);
    // The RIFF size leaves out its own 8 leading bytes: 44 - 8 = 36, plus the samples.
    u32(36 + data_bytes);
    put("WAVEfmt ", 8);
    u32(16);  // size of the format chunk
    u16(1);   // PCM
    u16(static_cast<std::uint16_t>(channels));
    u32(static_cast<std::uint32_t>(sample_rate));
    u32(static_cast<std::uint32_t>(sample_rate * channels * 2));  // bytes per second
    u16(static_cast<std::uint16_t>(channels * 2));                // bytes per frame
    u16(16);                                                      // bits per sample
    put("data", 4);
    u32(data_bytes);
    for (std::size_t i = 0; i < sample_count; ++i) u16(static_cast<std::uint16_t>(samples[i]));  // little endian
    return wav;
}

namespace {

cst_voice* flite_voice() {
    // flite and its voice are set up once per process.
    static cst_voice* voice = [] {
        flite_init();
        // A null voice is kept as well: later calls throw without registering again.
        return register_cmu_us_rms(nullptr);
    }();
    return voice;
}

}  // namespace

AudioClip FliteEngine::synthesize(const QString& text) {
    cst_voice* voice = flite_voice();
    if (!voice) throw AudioError("音声エンジン flite の声 cmu_us_rms を読み込めませんでした。");
    const std::string ascii = fold_to_ascii(text);
    cst_wave* wave = flite_text_to_wave(ascii.c_str(), voice);
    // A wave without samples counts as a failure too, and is freed before the throw.
    if (!wave || cst_wave_num_samples(wave) <= 0) {
        if (wave) delete_wave(wave);
        throw AudioError("音声を合成できませんでした。");
    }
    // flite counts samples per channel, so the product is the interleaved total.
    AudioClip clip = wav_from_pcm16(cst_wave_samples(wave),
                                    static_cast<std::size_t>(cst_wave_num_samples(wave)) *
                                        static_cast<std::size_t>(cst_wave_num_channels(wave)),
                                    cst_wave_sample_rate(wave), cst_wave_num_channels(wave));
    delete_wave(wave);
    return clip;
}

}  // namespace kelvarin
