// Decoding of sound files into 16-bit PCM with libsndfile (WAV, OGG Vorbis,
// FLAC and whatever else the Debian build reads). Real: the samples, their
// rate and channel count, so durations come from the data. Simplified: mono
// and stereo only; other channel counts are refused.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace cc {
namespace experimental {

struct DecodedAudio {
    std::vector<int16_t> samples;  // interleaved
    int channels = 0;
    int sampleRate = 0;

    int64_t frames() const { return channels ? static_cast<int64_t>(samples.size()) / channels : 0; }
    float duration() const { return sampleRate ? static_cast<float>(frames()) / sampleRate : 0.0f; }
};

// Decoded data larger than this is refused: a small compressed file may
// describe hours of audio, and nothing is allocated past what was read.
constexpr size_t kMaxDecodedBytes = 256u << 20;

// Decodes an open file, which it closes (the caller opens it where an
// update's moves under way leave it: platform/FolderMoves.h). False, with
// `error` set, for an unreadable file, an unknown format, an unsupported
// channel count, no frames at all, or more than kMaxDecodedBytes of samples.
bool decodeAudioDescriptor(int fd, DecodedAudio* out, std::string* error);

} // namespace experimental
} // namespace cc
