// The simple audio player over the audio engine.
#include "audio/SimpleAudioEngine.h"

#include <algorithm>
#include <cmath>

#include "audio/AudioEngine.h"

namespace SimpleAudio {

namespace {

using cc::experimental::AudioEngine;
using cc::experimental::AudioState;

// NaN needs its own test, as clamp would return it unchanged.
float clampVolume(float volume) { return std::isnan(volume) ? 0.0f : std::clamp(volume, 0.0f, 1.0f); }

// A null name becomes an empty one, which the audio engine refuses to play and ignores in uncache.
std::string text(const char* value) { return value ? value : ""; }

// True for paused instances as well; finished and stopped ids report ERROR.
bool live(int id) { return AudioEngine::getState(id) != AudioState::ERROR; }

} // namespace

SimpleAudioEngine* SimpleAudioEngine::getInstance()
{
    static SimpleAudioEngine* instance = new SimpleAudioEngine;
    return instance;
}

void SimpleAudioEngine::end() { getInstance()->reset(); }

// Decoded data stays in the audio engine's cache, as false is passed for the music and stopping
// effects frees nothing.
void SimpleAudioEngine::reset()
{
    stopBackgroundMusic(false);
    stopAllEffects();
    _musicFile.clear();
    _musicLoop = false;
    _musicVolume = 1.0f;
    _effectsVolume = 1.0f;
}

void SimpleAudioEngine::preloadBackgroundMusic(const char* filePath) { AudioEngine::preload(text(filePath)); }

void SimpleAudioEngine::playBackgroundMusic(const char* filePath, bool loop)
{
    stopBackgroundMusic(false);
    // Remembered even when the play below fails, so rewindBackgroundMusic can try the file again.
    _musicFile = text(filePath);
    _musicLoop = loop;
    _musicId = AudioEngine::play2d(_musicFile, loop, _musicVolume);
}

void SimpleAudioEngine::stopBackgroundMusic(bool releaseData)
{
    if (_musicId != AudioEngine::INVALID_AUDIO_ID)
        AudioEngine::stop(_musicId);
    _musicId = AudioEngine::INVALID_AUDIO_ID;
    // The file name is kept after a stop, which lets a rewind start the music anew. Uncaching also
    // stops effects that play the same file.
    if (releaseData && !_musicFile.empty())
        AudioEngine::uncache(_musicFile);
}

// With no music the id is INVALID_AUDIO_ID, -1. Real ids start at 0, so the call finds nothing and
// has no effect.
void SimpleAudioEngine::pauseBackgroundMusic() { AudioEngine::pause(_musicId); }

void SimpleAudioEngine::resumeBackgroundMusic() { AudioEngine::resume(_musicId); }

void SimpleAudioEngine::rewindBackgroundMusic()
{
    if (live(_musicId)) {
        AudioEngine::setCurrentTime(_musicId, 0.0f);
        // Starts paused music again; music already playing is left alone by resume and simply
        // continues from 0.
        AudioEngine::resume(_musicId);
    } else if (!_musicFile.empty()) {
        // Finished or stopped music has lost its instance, so it gets a new one under a new id,
        // with the remembered loop flag and volume.
        _musicId = AudioEngine::play2d(_musicFile, _musicLoop, _musicVolume);
    }
}

bool SimpleAudioEngine::willPlayBackgroundMusic() { return false; }

bool SimpleAudioEngine::isBackgroundMusicPlaying() { return AudioEngine::getState(_musicId) == AudioState::PLAYING; }

float SimpleAudioEngine::getBackgroundMusicVolume() { return _musicVolume; }

void SimpleAudioEngine::setBackgroundMusicVolume(float volume)
{
    _musicVolume = clampVolume(volume);
    // Reaches music now playing or paused; otherwise the stored value is used by the next play.
    AudioEngine::setVolume(_musicId, _musicVolume);
}

float SimpleAudioEngine::getEffectsVolume() { return _effectsVolume; }

void SimpleAudioEngine::setEffectsVolume(float volume)
{
    _effectsVolume = clampVolume(volume);
    pruneEffects();
    // The gain is stored apart from the shared volume so neither is lost: gain 0.5 at volume 0.4
    // plays at 0.2, and raising the volume to 1 gives 0.5.
    for (const auto& effect : _effectGains)
        AudioEngine::setVolume(effect.first, effect.second * _effectsVolume);
}

unsigned int SimpleAudioEngine::playEffect(const char* filePath, bool loop, float pitch, float pan, float gain)
{
    // Finished effects are not reported here, so each new play clears out their old entries.
    pruneEffects();
    gain = clampVolume(gain);
    const int id = AudioEngine::play2d(text(filePath), loop, gain * _effectsVolume);
    if (id != AudioEngine::INVALID_AUDIO_ID) {
        AudioEngine::setPitch(id, pitch);
        AudioEngine::setPan(id, pan);
        _effectGains[id] = gain;
    }
    // A failed play returns -1 as unsigned, 4294967295 with 32-bit ints; it has no entry in
    // _effectGains, so later calls with it do nothing.
    return static_cast<unsigned int>(id);
}

void SimpleAudioEngine::pauseEffect(unsigned int soundId)
{
    // Music and effects share one range of ids, and this test keeps an effect call from pausing
    // the music.
    if (_effectGains.count(static_cast<int>(soundId)))
        AudioEngine::pause(static_cast<int>(soundId));
}

void SimpleAudioEngine::pauseAllEffects()
{
    pruneEffects();
    for (const auto& effect : _effectGains)
        AudioEngine::pause(effect.first);
}

void SimpleAudioEngine::resumeEffect(unsigned int soundId)
{
    if (_effectGains.count(static_cast<int>(soundId)))
        AudioEngine::resume(static_cast<int>(soundId));
}

void SimpleAudioEngine::resumeAllEffects()
{
    pruneEffects();
    for (const auto& effect : _effectGains)
        AudioEngine::resume(effect.first);
}

void SimpleAudioEngine::stopEffect(unsigned int soundId)
{
    const int id = static_cast<int>(soundId);
    // Erase returns 0 for an id that is not an effect, so stop is reached just for known ones.
    if (_effectGains.erase(id))
        AudioEngine::stop(id);
}

void SimpleAudioEngine::stopAllEffects()
{
    // No pruning is needed, because stopping an id that has already finished does nothing.
    for (const auto& effect : _effectGains)
        AudioEngine::stop(effect.first);
    _effectGains.clear();
}

void SimpleAudioEngine::preloadEffect(const char* filePath) { AudioEngine::preload(text(filePath)); }

void SimpleAudioEngine::unloadEffect(const char* filePath) { AudioEngine::uncache(text(filePath)); }

void SimpleAudioEngine::pruneEffects()
{
    for (auto it = _effectGains.begin(); it != _effectGains.end();)
        it = live(it->first) ? std::next(it) : _effectGains.erase(it);
}

} // namespace SimpleAudio
