// Decoding with libsndfile: read in blocks, so memory follows the data that
// really arrives, not the frame count a header claims.
#include "audio/AudioDecoder.h"

#include <sndfile.h>

#include <memory>

namespace cc {
namespace experimental {

namespace {

// Lets the unique_ptr close the handle on each return path below.
struct SndfileCloser {
    void operator()(SNDFILE* file) const { sf_close(file); }
};

} // namespace

bool decodeAudioDescriptor(int fd, DecodedAudio* out, std::string* error)
{
    // Zeroed because libsndfile wants the format field to be 0 when it opens a file for reading.
    SF_INFO info{};
    // SF_TRUE hands the descriptor to libsndfile, so the caller must not close it again.
    std::unique_ptr<SNDFILE, SndfileCloser> file(sf_open_fd(fd, SFM_READ, &info, SF_TRUE));
    if (!file) {
        *error = sf_strerror(nullptr);
        return false;
    }
    if (info.channels < 1 || info.channels > 2 || info.samplerate <= 0) {
        *error = "unsupported channel count or sample rate";
        return false;
    }
    DecodedAudio decoded;
    decoded.channels = info.channels;
    decoded.sampleRate = info.samplerate;
    constexpr sf_count_t kBlockFrames = 4096;
    // Sized in samples, not frames: 4096 stereo frames need 8192 entries.
    std::vector<int16_t> block(static_cast<size_t>(kBlockFrames * info.channels));
    for (;;) {
        const sf_count_t got = sf_readf_short(file.get(), block.data(), kBlockFrames);
        if (got <= 0)
            break;
        const size_t count = static_cast<size_t>(got * info.channels);
        // Tested before the insert, so the result never grows past the limit: 256 MiB is 134217728
        // samples, about 25 minutes of stereo at 44100 Hz.
        if ((decoded.samples.size() + count) * sizeof(int16_t) > kMaxDecodedBytes) {
            *error = "decoded data too large";
            return false;
        }
        decoded.samples.insert(decoded.samples.end(), block.begin(), block.begin() + static_cast<long>(count));
    }
    // The loop ends alike on end of file and on a read error; this tells them apart, so a partly
    // read file is refused.
    if (sf_error(file.get()) != SF_ERR_NO_ERROR) {
        *error = sf_strerror(file.get());
        return false;
    }
    if (decoded.samples.empty()) {
        *error = "no audio frames";
        return false;
    }
    *out = std::move(decoded);
    return true;
}

} // namespace experimental
} // namespace cc
