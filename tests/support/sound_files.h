// Small sound files for the audio tests, written with libsndfile: a sine
// tone of a given length, as WAV (16-bit PCM) or OGG Vorbis. Targets that
// use it link the engine (which brings libsndfile).
#pragma once

#include <sndfile.h>

#include <cmath>
#include <string>
#include <vector>

enum class SoundFormat { Wav, Ogg };

// Writes `frames` frames of a 440 Hz tone; false when libsndfile refuses.
inline bool writeTone(const std::string& path, SoundFormat format, long frames, int channels = 1,
                      int sampleRate = 22050)
{
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = channels;
    info.format = format == SoundFormat::Wav ? (SF_FORMAT_WAV | SF_FORMAT_PCM_16) : (SF_FORMAT_OGG | SF_FORMAT_VORBIS);
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file)
        return false;
    std::vector<float> samples(static_cast<size_t>(frames * channels));
    for (long i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            samples[static_cast<size_t>(i * channels + c)] =
                0.5f * static_cast<float>(std::sin(2.0 * M_PI * 440.0 * i / sampleRate));
    const bool written = sf_writef_float(file, samples.data(), frames) == frames;
    return sf_close(file) == 0 && written;
}
