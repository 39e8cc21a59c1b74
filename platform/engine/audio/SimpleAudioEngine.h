// The simple audio player: one background music track and any number of
// sound effects, over the audio engine (cc::experimental::AudioEngine).
// Real: playback, states, volumes, loops, pitch and pan of effects. Not a
// reference-counted object; the singleton lives at one address for the
// whole process, and `end` stops its sounds and resets it rather than
// freeing it, so a value a script kept never dangles. Contract:
// docs/audio.md.
#pragma once

#include <map>
#include <string>

namespace SimpleAudio {

class SimpleAudioEngine {
public:
    static SimpleAudioEngine* getInstance();
    // Stops the music and every effect and restores the volumes.
    static void end();

    void preloadBackgroundMusic(const char* filePath);
    // Stops the music playing now and plays the file.
    void playBackgroundMusic(const char* filePath, bool loop = false);
    // With releaseData the music's decoded data is dropped too.
    void stopBackgroundMusic(bool releaseData = false);
    void pauseBackgroundMusic();
    void resumeBackgroundMusic();
    // Starts the music from its beginning (again, when it has finished).
    void rewindBackgroundMusic();
    // Whether a play would only be a wish (not on this platform): false.
    bool willPlayBackgroundMusic();
    bool isBackgroundMusicPlaying();
    float getBackgroundMusicVolume();
    void setBackgroundMusicVolume(float volume);

    float getEffectsVolume();
    // Applies to every effect: its own gain times this volume.
    void setEffectsVolume(float volume);
    // The effect's id, or the engine's invalid id (as an unsigned number).
    unsigned int playEffect(const char* filePath, bool loop = false, float pitch = 1.0f, float pan = 0.0f,
                            float gain = 1.0f);
    void pauseEffect(unsigned int soundId);
    void pauseAllEffects();
    void resumeEffect(unsigned int soundId);
    void resumeAllEffects();
    void stopEffect(unsigned int soundId);
    void stopAllEffects();
    void preloadEffect(const char* filePath);
    // Drops the file's decoded data; instances playing it stop.
    void unloadEffect(const char* filePath);

private:
    SimpleAudioEngine() = default;
    void reset();
    // Forgets effects that have ended on their own.
    void pruneEffects();

    int _musicId = -1;
    std::string _musicFile;
    bool _musicLoop = false;
    float _musicVolume = 1.0f;
    float _effectsVolume = 1.0f;
    std::map<int, float> _effectGains;  // live effect id -> its own gain
};

} // namespace SimpleAudio
