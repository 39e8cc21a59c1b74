// The audio engine: static functions over one process-wide player of sound
// files. Real: OpenAL Soft plays decoded buffers (by default on its null
// output, so no sound device is needed), so states, ids, volumes, loops,
// positions, durations and the finish callback follow real playback; files
// are decoded by libsndfile. The engine checks its sources once per frame
// through the director's scheduler. Contract of what the engine leaves
// open: docs/audio.md.
#pragma once

#include <functional>
#include <string>

namespace cc {
namespace experimental {

// Limits for the instances played under one name.
struct AudioProfile {
    std::string name;
    unsigned int maxInstances = 0;  // live instances allowed at once; 0: no limit
    double minDelay = 0.0;          // seconds between two starts; 0: none
};

enum class AudioState {
    ERROR = -1,  // no such instance (never started, finished or stopped)
    INITIALIZING,
    PLAYING,
    PAUSED,
};

class AudioEngine {
public:
    static constexpr int INVALID_AUDIO_ID = -1;
    static constexpr float TIME_UNKNOWN = -1.0f;
    // Default and largest number of instances playing at once.
    static constexpr int DEFAULT_MAX_INSTANCES = 32;
    static constexpr int MAX_INSTANCES_LIMIT = 256;

    // Opens the device when it is not open; false when no device opens.
    static bool lazyInit();
    // Stops everything and closes the device; the next call opens it again.
    static void end();

    // Plays a file; the instance's id, or INVALID_AUDIO_ID for a missing or
    // undecodable file, a disabled engine, no device, or a limit reached
    // (the engine's instance count or the profile's instances and delay).
    static int play2d(const std::string& filePath, bool loop = false, float volume = 1.0f,
                      const AudioProfile* profile = nullptr);

    static void setLoop(int audioID, bool loop);
    static bool isLoop(int audioID);
    // Volumes are kept between 0 and 1.
    static void setVolume(int audioID, float volume);
    static float getVolume(int audioID);
    static void pause(int audioID);
    static void pauseAll();
    static void resume(int audioID);
    static void resumeAll();
    // Ends an instance without its finish callback.
    static void stop(int audioID);
    static void stopAll();
    // False for an unknown instance or a time outside [0, duration].
    static bool setCurrentTime(int audioID, float time);
    static float getCurrentTime(int audioID);
    // The decoded data's duration; TIME_UNKNOWN for an unknown instance.
    static float getDuration(int audioID);
    static AudioState getState(int audioID);
    // Called once, with the id and the file path, on the frame after the
    // instance played to its end; never for a stopped or looping instance.
    static void setFinishCallback(int audioID, const std::function<void(int, const std::string&)>& callback);

    static int getMaxAudioInstance();
    // False, nothing changed, outside 1..MAX_INSTANCES_LIMIT.
    static bool setMaxAudioInstance(int maxInstances);

    // Drops a file's decoded data, stopping the instances that play it.
    static void uncache(const std::string& filePath);
    static void uncacheAll();

    // The profile an instance plays under (the default profile when it was
    // started without one), or null.
    static AudioProfile* getProfile(int audioID);
    // The engine's profile of that name (made by a play under a profile of
    // that name), or null.
    static AudioProfile* getProfile(const std::string& profileName);
    static AudioProfile* getDefaultProfile();

    // Decodes a file into the cache now; the callback (when given) runs on
    // the main thread in the next frame with whether the file could be used.
    static void preload(const std::string& filePath) { preload(filePath, nullptr); }
    static void preload(const std::string& filePath, std::function<void(bool)> callback);

    // Live instances (playing or paused).
    static int getPlayingAudioCount();

    // Disabling stops every instance; plays are refused until enabled again.
    static void setEnabled(bool isEnabled);
    static bool isEnabled();

    // Stand-in extras for SimpleAudio::SimpleAudioEngine's effects and for
    // tests (no binding names them): the pitch (above 0) and the pan (-1 to
    // 1) of an instance, and whether a file's decoded data is cached.
    static void setPitch(int audioID, float pitch);
    static float getPitch(int audioID);
    static void setPan(int audioID, float pan);
    static float getPan(int audioID);
    static bool isCached(const std::string& filePath);
};

} // namespace experimental
} // namespace cc
