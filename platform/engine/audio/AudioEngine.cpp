// The audio engine on OpenAL Soft: one device and context, a cache of
// decoded buffers by full path (one open and fstat per play: a buffer is
// used while the file read there now is the one it was decoded from, and
// freed by uncache or once replaced and no longer played), one source per
// instance, and a per-frame
// check that turns sources that played to their end into finish callbacks.
#include "audio/AudioEngine.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "2d/Director.h"
#include "audio/AudioDecoder.h"
#include "base/Ref.h"
#include "base/Scheduler.h"
#include "platform/FileUtils.h"
#include "platform/FolderMoves.h"

namespace cc {
namespace experimental {

namespace {

using Clock = std::chrono::steady_clock;
using FinishCallback = std::function<void(int, const std::string&)>;

const char* const kUpdateKey = "audio_engine_update";

// One decoded file held by OpenAL. The cache and the players share it, so its destructor runs when
// the last of them lets go; OpenAL refuses to delete a buffer that is still attached to a source.
struct Buffer {
    ALuint id = 0;
    float duration = 0.0f;
    FileIdentity file; // what it was decoded from
    ~Buffer()
    {
        if (id)
            alDeleteBuffers(1, &id);
    }
};

// The engine's own record of a profile. Records are never freed (a script
// may hold one through getProfile); `end` only takes them out of lookup.
struct ProfileRecord {
    AudioProfile profile;
    bool active = false;
    // Raised by play2d once an instance has started and lowered by that instance's Player
    // destructor.
    unsigned int instances = 0;
    // Until this is true lastStart holds no real start, and admits skips the delay test.
    bool started = false;
    Clock::time_point lastStart;
};

// Owns one OpenAL source. It is stopped and its buffer detached before deletion, so the buffer can
// be deleted afterwards; id 0 means no source was made.
struct Source {
    ALuint id = 0;
    ~Source()
    {
        if (id) {
            alSourceStop(id);
            alSourcei(id, AL_BUFFER, 0);
            alDeleteSources(1, &id);
        }
    }
};

// One playing or paused instance. Destroying it is what ends the sound: the destructor body gives
// back the profile's count, then the members go in reverse order, the source before the buffer it
// plays.
struct Player {
    std::string filePath;            // as the script gave it
    std::string fullPath;            // the cache key
    std::shared_ptr<Buffer> buffer;  // outlives the source below
    Source source;
    // Stays null until play2d has counted the instance, so a Player dropped on an earlier failure
    // does not lower a count it never raised.
    ProfileRecord* profile = nullptr;
    // What was last asked for through play, pause or resume, not what OpenAL reports; update
    // compares the two to find instances that ran out.
    AudioState state = AudioState::PLAYING;
    bool loop = false;
    float volume = 1.0f;
    float pitch = 1.0f;
    float pan = 0.0f;
    FinishCallback finish;

    ~Player()
    {
        if (profile && profile->instances > 0)
            --profile->instances;
    }
};

// The state shared by all the functions below. An open device shows as a non-null context, and an
// id is live exactly while it is a key of players.
struct Engine {
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    std::map<std::string, std::shared_ptr<Buffer>> buffers;
    std::map<int, std::unique_ptr<Player>> players;
    std::map<std::string, std::unique_ptr<ProfileRecord>> profiles;
    ProfileRecord defaultProfile;
    // Counts up and is not reset by end, so an id kept from before cannot come to mean a newer
    // instance.
    int nextId = 0;
    int maxInstances = AudioEngine::DEFAULT_MAX_INSTANCES;
    bool enabled = true;
};

// Left to the end of the process, like the other process-wide objects.
Engine& engine()
{
    static Engine* instance = new Engine;
    return *instance;
}

// The lookup behind the calls that take an id. Null covers ids that never existed and those
// finished or stopped, which is why the setters quietly do nothing for them.
Player* find(int audioID)
{
    auto& players = engine().players;
    auto found = players.find(audioID);
    return found == players.end() ? nullptr : found->second.get();
}

float clampVolume(float volume)
{
    // Written as a negated comparison so that NaN, which fails all comparisons, becomes 0 like a
    // negative volume does.
    if (!(volume >= 0.0f))
        return 0.0f;
    return volume > 1.0f ? 1.0f : volume;
}

void update(float);

Scheduler* scheduler() { return Director::getInstance()->getScheduler(); }

// One scheduled update serves all instances; the isScheduled test keeps a second play from adding
// another. It is taken off again when the last instance leaves.
void watchPlayers()
{
    if (Scheduler* s = scheduler(); s && !s->isScheduled(kUpdateKey, &engine()))
        s->schedule(update, &engine(), 0.0f, false, kUpdateKey);
}

void unwatchPlayers()
{
    if (Scheduler* s = scheduler())
        s->unschedule(kUpdateKey, &engine());
}

// The finished instances leave the engine first; their callbacks run after,
// so a callback may play, stop or end freely.
void update(float)
{
    Engine& e = engine();
    std::vector<std::unique_ptr<Player>> finished;
    std::vector<int> ids;
    for (auto it = e.players.begin(); it != e.players.end();) {
        // Starts as stopped, so if the query leaves it untouched the instance is treated as ended.
        ALint state = AL_STOPPED;
        alGetSourcei(it->second->source.id, AL_SOURCE_STATE, &state);
        // A paused instance has state PAUSED and is skipped; a looping one does not reach
        // AL_STOPPED by itself.
        if (it->second->state == AudioState::PLAYING && state == AL_STOPPED) {
            ids.push_back(it->first);
            finished.push_back(std::move(it->second));
            it = e.players.erase(it);
        } else {
            ++it;
        }
    }
    // Done before the callbacks, so that a play2d made inside one finds no update scheduled and
    // adds it again.
    if (e.players.empty())
        unwatchPlayers();
    for (size_t i = 0; i < finished.size(); ++i) {
        // Callback and path are taken out first because the reset destroys the Player holding
        // them. The reset comes before the call so the profile's count is already lowered: with
        // maxInstances 1, a callback can start the same sound again.
        FinishCallback callback = std::move(finished[i]->finish);
        const std::string path = finished[i]->filePath;
        finished[i].reset();
        if (callback)
            callback(ids[i], path);
    }
}

// Finds the decoded buffer for a file, from the cache or by decoding, and stores the full path
// used as its key. Null means the file was not found, could not be read or decoded, or OpenAL
// refused the data; nothing is cached then.
std::shared_ptr<Buffer> loadBuffer(const std::string& filePath, std::string* fullPathOut)
{
    Engine& e = engine();
    const std::string fullPath = filePath.empty() ? std::string() : FileUtils::getInstance()->fullPathForFilename(filePath);
    if (fullPath.empty()) {
        log("AudioEngine: file not found: %s", filePath.c_str());
        return nullptr;
    }
    *fullPathOut = fullPath;
    // Read where an update under way will leave it; a buffer decoded from
    // another file at this path (an update replaced it) is not used.
    const int fd = openPlannedFile(fullPath);
    struct stat st;
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        // The message is built before the close, which could overwrite errno.
        log("AudioEngine: cannot decode %s: %s", filePath.c_str(), std::strerror(errno));
        if (fd >= 0)
            ::close(fd);
        return nullptr;
    }
    const FileIdentity file(st);
    auto cached = e.buffers.find(fullPath);
    // The path alone is not enough: the file opened now must be the one the cached buffer came
    // from, otherwise it is decoded again and the entry replaced below.
    if (cached != e.buffers.end() && cached->second->file == file) {
        ::close(fd);
        return cached->second;
    }
    DecodedAudio decoded;
    std::string error;
    // The decoder takes over the descriptor and closes it, on failure too, so there is no close
    // from here on.
    if (!decodeAudioDescriptor(fd, &decoded, &error)) {
        log("AudioEngine: cannot decode %s: %s", filePath.c_str(), error.c_str());
        return nullptr;
    }
    auto buffer = std::make_shared<Buffer>();
    // OpenAL keeps the first error until it is read. Clearing it here makes the checks below speak
    // for the calls just made.
    alGetError();
    alGenBuffers(1, &buffer->id);
    if (alGetError() != AL_NO_ERROR) {
        // Keeps the destructor from deleting a buffer that was not created.
        buffer->id = 0;
        return nullptr;
    }
    alBufferData(buffer->id, decoded.channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16,
                 decoded.samples.data(), static_cast<ALsizei>(decoded.samples.size() * sizeof(int16_t)),
                 decoded.sampleRate);
    // Here the id is valid, and dropping the shared pointer deletes it.
    if (alGetError() != AL_NO_ERROR)
        return nullptr;
    buffer->duration = decoded.duration();
    buffer->file = file;
    // Replaces an older entry for the same path. Instances still playing the older buffer hold
    // their own reference, so it lives until the last of them ends.
    e.buffers[fullPath] = buffer;
    return buffer;
}

void applyPan(const Player& player)
{
    // Puts the source on a unit half circle in front of the listener, so panning changes direction
    // but not distance: pan 0.6 gives z = -0.8, since 0.36 + 0.64 = 1. The max keeps rounding from
    // passing a negative number to the square root.
    const float z = -std::sqrt(std::max(0.0f, 1.0f - player.pan * player.pan));
    // Makes the position relative to the listener, so moving the listener would not shift the pan.
    alSourcei(player.source.id, AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(player.source.id, AL_POSITION, player.pan, 0.0f, z);
}

// Whether the profile lets one more instance start now.
bool admits(const ProfileRecord& record)
{
    if (record.profile.maxInstances && record.instances >= record.profile.maxInstances)
        return false;
    if (record.profile.minDelay > 0.0 && record.started) {
        // Measured from the last successful start, as refused plays do not touch lastStart. With
        // minDelay 0.5, a play 0.2 seconds after a start is refused and one after 0.6 seconds
        // passes.
        const std::chrono::duration<double> since = Clock::now() - record.lastStart;
        if (since.count() < record.profile.minDelay)
            return false;
    }
    return true;
}

// Ends the instances for which `which` returns true, without calling their finish callbacks. `key`
// is handed through to the test: a full path for playsFile, unused by anyPlayer.
void stopPlayers(bool (*which)(const Player&, const std::string&), const std::string& key)
{
    // Out of the map first: destroying a player may release a script handler.
    std::vector<std::unique_ptr<Player>> stopped;
    auto& players = engine().players;
    for (auto it = players.begin(); it != players.end();) {
        if (which(*it->second, key)) {
            stopped.push_back(std::move(it->second));
            it = players.erase(it);
        } else {
            ++it;
        }
    }
    stopped.clear();
    if (players.empty())
        unwatchPlayers();
}

bool anyPlayer(const Player&, const std::string&) { return true; }

void closeDevice()
{
    Engine& e = engine();
    // Makes a second call harmless, as when end has run and the exit handler follows.
    if (!e.context)
        return;
    // A context must not be current when it is destroyed, and the device can be closed only after
    // its contexts are gone.
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(e.context);
    alcCloseDevice(e.device);
    e.context = nullptr;
    e.device = nullptr;
}
bool playsFile(const Player& player, const std::string& fullPath) { return player.fullPath == fullPath; }

} // namespace

bool AudioEngine::lazyInit()
{
    Engine& e = engine();
    if (e.context)
        return true;
    // Headless by default: OpenAL Soft's null output unless the environment
    // names other drivers.
    setenv("ALSOFT_DRIVERS", "null", 0);
    e.device = alcOpenDevice(nullptr);
    if (!e.device) {
        log("AudioEngine: no audio device");
        return false;
    }
    e.context = alcCreateContext(e.device, nullptr);
    // Both fields go back to null on failure, so the next call starts afresh instead of taking a
    // half-made context for an open device.
    if (!e.context || !alcMakeContextCurrent(e.context)) {
        if (e.context)
            alcDestroyContext(e.context);
        alcCloseDevice(e.device);
        e.context = nullptr;
        e.device = nullptr;
        log("AudioEngine: no audio context");
        return false;
    }
    // A device still open when the process ends makes the library complain.
    static const bool closedAtExit = std::atexit(closeDevice) == 0;
    (void)closedAtExit;
    return true;
}

// The order matters: players go first, then buffers, and the device last, because deleting sources
// and buffers needs the context. Profile records are reset in place so pointers from getProfile
// stay valid.
void AudioEngine::end()
{
    Engine& e = engine();
    stopPlayers(anyPlayer, {});
    e.buffers.clear();
    for (auto& entry : e.profiles)
        *entry.second = ProfileRecord{};
    e.defaultProfile = ProfileRecord{};
    e.maxInstances = DEFAULT_MAX_INSTANCES;
    e.enabled = true;
    closeDevice();
}

int AudioEngine::play2d(const std::string& filePath, bool loop, float volume, const AudioProfile* profile)
{
    Engine& e = engine();
    if (!e.enabled || filePath.empty())
        return INVALID_AUDIO_ID;
    ProfileRecord* record = &e.defaultProfile;
    if (profile) {
        // The caller's limits are copied over the record on each play under this name, even one
        // refused below, while its live count and last start are kept.
        auto& slot = e.profiles[profile->name];
        if (!slot)
            slot = std::make_unique<ProfileRecord>();
        slot->profile = *profile;
        slot->active = true;
        record = slot.get();
    }
    // Checked before opening the device or reading the file, so a refused play costs no decoding.
    // A maximum lowered below the current count stops nobody; it refuses new plays until enough
    // have ended.
    if (static_cast<int>(e.players.size()) >= e.maxInstances || !admits(*record))
        return INVALID_AUDIO_ID;
    if (!lazyInit())
        return INVALID_AUDIO_ID;
    auto player = std::make_unique<Player>();
    player->buffer = loadBuffer(filePath, &player->fullPath);
    if (!player->buffer)
        return INVALID_AUDIO_ID;
    alGetError();
    alGenSources(1, &player->source.id);
    if (alGetError() != AL_NO_ERROR) {
        // Zero tells the Source destructor there is nothing to delete.
        player->source.id = 0;
        return INVALID_AUDIO_ID;
    }
    player->filePath = filePath;
    player->loop = loop;
    player->volume = clampVolume(volume);
    const ALuint source = player->source.id;
    alSourcei(source, AL_BUFFER, static_cast<ALint>(player->buffer->id));
    alSourcei(source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
    alSourcef(source, AL_GAIN, player->volume);
    applyPan(*player);
    alSourcePlay(source);
    // Count and start time change only from here on, after the last return that can fail, so
    // failed plays use up neither an instance nor the delay.
    player->profile = record;
    ++record->instances;
    record->started = true;
    record->lastStart = Clock::now();
    const int id = e.nextId++;
    e.players[id] = std::move(player);
    watchPlayers();
    return id;
}

// With looping switched off the sound runs on to its end, and update then finishes it like any
// other.
void AudioEngine::setLoop(int audioID, bool loop)
{
    if (Player* p = find(audioID)) {
        p->loop = loop;
        alSourcei(p->source.id, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
    }
}

bool AudioEngine::isLoop(int audioID)
{
    Player* p = find(audioID);
    return p && p->loop;
}

void AudioEngine::setVolume(int audioID, float volume)
{
    if (Player* p = find(audioID)) {
        p->volume = clampVolume(volume);
        alSourcef(p->source.id, AL_GAIN, p->volume);
    }
}

float AudioEngine::getVolume(int audioID)
{
    Player* p = find(audioID);
    return p ? p->volume : 0.0f;
}

void AudioEngine::pause(int audioID)
{
    Player* p = find(audioID);
    // Acts just on a playing instance. The source then reports AL_PAUSED, so update leaves it in
    // the map and it still counts toward the limits.
    if (p && p->state == AudioState::PLAYING) {
        alSourcePause(p->source.id);
        p->state = AudioState::PAUSED;
    }
}

void AudioEngine::pauseAll()
{
    for (auto& entry : engine().players)
        pause(entry.first);
}

void AudioEngine::resume(int audioID)
{
    Player* p = find(audioID);
    // The state test is needed because alSourcePlay on a source already playing would start it
    // again from the beginning.
    if (p && p->state == AudioState::PAUSED) {
        alSourcePlay(p->source.id);
        p->state = AudioState::PLAYING;
    }
}

void AudioEngine::resumeAll()
{
    for (auto& entry : engine().players)
        resume(entry.first);
}

void AudioEngine::stop(int audioID)
{
    auto& players = engine().players;
    auto found = players.find(audioID);
    if (found == players.end())
        return;
    // Kept until the function returns, so the source stops and a script handler is released after
    // the map has been updated. The finish callback is not called.
    std::unique_ptr<Player> stopped = std::move(found->second);
    players.erase(found);
    if (players.empty())
        unwatchPlayers();
}

void AudioEngine::stopAll() { stopPlayers(anyPlayer, {}); }

bool AudioEngine::setCurrentTime(int audioID, float time)
{
    Player* p = find(audioID);
    // The negated comparison also refuses NaN. A time equal to the duration passes this test, and
    // OpenAL's own answer then decides the result.
    if (!p || !(time >= 0.0f) || time > p->buffer->duration)
        return false;
    alGetError();
    alSourcef(p->source.id, AL_SEC_OFFSET, time);
    return alGetError() == AL_NO_ERROR;
}

float AudioEngine::getCurrentTime(int audioID)
{
    Player* p = find(audioID);
    if (!p)
        return 0.0f;
    ALfloat offset = 0.0f;
    alGetSourcef(p->source.id, AL_SEC_OFFSET, &offset);
    return offset;
}

float AudioEngine::getDuration(int audioID)
{
    Player* p = find(audioID);
    return p ? p->buffer->duration : TIME_UNKNOWN;
}

AudioState AudioEngine::getState(int audioID)
{
    Player* p = find(audioID);
    return p ? p->state : AudioState::ERROR;
}

void AudioEngine::setFinishCallback(int audioID, const FinishCallback& callback)
{
    if (Player* p = find(audioID)) {
        // Holds the old callback until the new one is in place, so releasing a script handler
        // happens after the assignment.
        FinishCallback replaced = std::move(p->finish);
        p->finish = callback;
    }
}

int AudioEngine::getMaxAudioInstance() { return engine().maxInstances; }

bool AudioEngine::setMaxAudioInstance(int maxInstances)
{
    if (maxInstances < 1 || maxInstances > MAX_INSTANCES_LIMIT)
        return false;
    engine().maxInstances = maxInstances;
    return true;
}

// Players are matched by full path, so those still on an older buffer for this path stop as well.
// With players and cache entry gone, the decoded data is freed.
void AudioEngine::uncache(const std::string& filePath)
{
    if (filePath.empty())
        return;
    const std::string fullPath = FileUtils::getInstance()->fullPathForFilename(filePath);
    if (fullPath.empty())
        return;
    stopPlayers(playsFile, fullPath);
    engine().buffers.erase(fullPath);
}

void AudioEngine::uncacheAll()
{
    stopPlayers(anyPlayer, {});
    engine().buffers.clear();
}

// Points into the engine's own record, not a copy: changed limits count for later plays, until a
// play under that name passes a profile with other values.
AudioProfile* AudioEngine::getProfile(int audioID)
{
    Player* p = find(audioID);
    return p ? &p->profile->profile : nullptr;
}

AudioProfile* AudioEngine::getProfile(const std::string& profileName)
{
    auto& profiles = engine().profiles;
    auto found = profiles.find(profileName);
    // After end a record still exists but is inactive, and stays hidden until a play uses its name
    // again.
    if (found == profiles.end() || !found->second->active)
        return nullptr;
    return &found->second->profile;
}

AudioProfile* AudioEngine::getDefaultProfile() { return &engine().defaultProfile.profile; }

void AudioEngine::preload(const std::string& filePath, std::function<void(bool)> callback)
{
    std::string fullPath;
    // Decoding happens here, before the call returns; just the callback waits for a later frame. A
    // disabled engine reports false without opening the device.
    const bool usable = engine().enabled && lazyInit() && loadBuffer(filePath, &fullPath);
    if (callback)
        scheduler()->performFunctionInMainThread([callback, usable] { callback(usable); });
}

int AudioEngine::getPlayingAudioCount() { return static_cast<int>(engine().players.size()); }

void AudioEngine::setEnabled(bool isEnabled)
{
    Engine& e = engine();
    if (e.enabled == isEnabled)
        return;
    // Set before stopping, so a play attempted while the instances are being released is already
    // refused.
    e.enabled = isEnabled;
    if (!isEnabled)
        stopAll();
}

bool AudioEngine::isEnabled() { return engine().enabled; }

void AudioEngine::setPitch(int audioID, float pitch)
{
    if (Player* p = find(audioID)) {
        // Zero, negative, infinite and NaN pitches fall back to 1, the normal speed.
        p->pitch = pitch > 0.0f && std::isfinite(pitch) ? pitch : 1.0f;
        alSourcef(p->source.id, AL_PITCH, p->pitch);
    }
}

float AudioEngine::getPitch(int audioID)
{
    Player* p = find(audioID);
    return p ? p->pitch : 1.0f;
}

void AudioEngine::setPan(int audioID, float pan)
{
    if (Player* p = find(audioID)) {
        // NaN is tested first because clamp would let it through.
        p->pan = std::isnan(pan) ? 0.0f : std::clamp(pan, -1.0f, 1.0f);
        applyPan(*p);
    }
}

float AudioEngine::getPan(int audioID)
{
    Player* p = find(audioID);
    return p ? p->pan : 0.0f;
}

// Looks at the path alone. If the file there has been replaced since, the next play decodes it
// again even though this returns true.
bool AudioEngine::isCached(const std::string& filePath)
{
    if (filePath.empty())
        return false;
    const std::string fullPath = FileUtils::getInstance()->fullPathForFilename(filePath);
    return !fullPath.empty() && engine().buffers.count(fullPath) != 0;
}

} // namespace experimental
} // namespace cc
