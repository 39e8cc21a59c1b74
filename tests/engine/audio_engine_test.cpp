// The audio engine on OpenAL Soft's null output, over small generated WAV
// and OGG files: durations from the decoded data, states over frames, the
// finish callback once after a short clip and never for loops or stops,
// profile and instance limits, missing and undecodable files, preloading,
// sounds read where an update under way leaves them and never kept past a
// change of their file, and the simple audio player's music, effects and
// volumes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "audio/AudioEngine.h"
#include "audio/SimpleAudioEngine.h"
#include "audio_frames.h"
#include "platform/FileUtils.h"
#include "platform/FolderMoves.h"
#include "sound_files.h"
#include "temp_folder.h"

using cc::experimental::AudioEngine;
using cc::experimental::AudioProfile;
using cc::experimental::AudioState;

namespace {

// The fixture hands each test three freshly written clips. The folder is a member, so it is
// destroyed only after TearDown has ended both players. A fatal failure in SetUp keeps the test
// body from running, but TearDown still runs.
struct Audio : ::testing::Test {
    TempFolder folder;
    std::string shortClip, longClip, stereoOgg;

    void SetUp() override
    {
        resetAudioEngine();
        shortClip = folder.file("short.wav");  // 0.1 s
        longClip = folder.file("long.wav");    // 2 s
        stereoOgg = folder.file("music.ogg");  // 0.5 s, stereo
        // The length in seconds is frames divided by rate. The first two clips take writeTone's
        // default rate, 22050, so 2205 frames last 0.1 s and 44100 last 2 s. The OGG clip names
        // its rate: 22050 / 44100 = 0.5 s.
        ASSERT_TRUE(writeTone(shortClip, SoundFormat::Wav, 2205));
        ASSERT_TRUE(writeTone(longClip, SoundFormat::Wav, 44100));
        ASSERT_TRUE(writeTone(stereoOgg, SoundFormat::Ogg, 22050, 2, 44100));
    }
    void TearDown() override
    {
        // The simple player's sounds are instances of AudioEngine, so it is ended first, while the
        // engine it plays through is still there.
        SimpleAudio::SimpleAudioEngine::end();
        AudioEngine::end();
    }
};

TEST_F(Audio, DurationsComeFromTheDecodedData)
{
    const struct {
        std::string name;
        SoundFormat format;
        // Frames are counted per channel, not as single samples: the stereo case of 88200 frames
        // at 44100 lasts 2 s, where counting both channels would give 4 s.
        long frames;
        int channels, rate;
    } cases[] = {
        {"a.wav", SoundFormat::Wav, 5512, 1, 22050},
        {"b.wav", SoundFormat::Wav, 88200, 2, 44100},
        {"c.ogg", SoundFormat::Ogg, 11025, 1, 22050},
        {"d.ogg", SoundFormat::Ogg, 24000, 2, 48000},
    };
    for (const auto& c : cases) {
        const std::string path = folder.file(c.name);
        // A clip that cannot be written or played is reported and skipped with continue, so one
        // bad format does not hide the results of the remaining cases.
        if (!writeTone(path, c.format, c.frames, c.channels, c.rate)) {
            ADD_FAILURE() << c.name << " is not written";
            continue;
        }
        const int id = AudioEngine::play2d(path);
        if (id < 0) {
            ADD_FAILURE() << c.name << " does not play";
            continue;
        }
        // The cast comes before the division because frames and rate are both integers: 5512 /
        // 22050 would give 0 instead of about 0.25. The tolerance of 1e-4 s is roughly two frames
        // at 22050.
        EXPECT_NEAR(AudioEngine::getDuration(id), static_cast<float>(c.frames) / c.rate, 1e-4) << c.name;
        AudioEngine::stop(id);
        // A stopped instance is gone at once, without a frame being pumped, so its id is answered
        // like an unknown one.
        EXPECT_EQ(AudioEngine::getDuration(id), AudioEngine::TIME_UNKNOWN) << c.name;
    }
}

TEST_F(Audio, ShortClipFinishesOnceAndLeavesTheEngine)
{
    // Each call is stored with its arguments instead of being counted, so the test can check both
    // how often the callback came and for which instance and path.
    std::vector<std::pair<int, std::string>> calls;
    const int id = AudioEngine::play2d(shortClip, false, 0.5f);
    ASSERT_GE(id, 0);
    EXPECT_EQ(AudioEngine::getState(id), AudioState::PLAYING);
    // Exact comparison holds here because 0.5 has an exact binary form. The volumes checked
    // further down, such as 0.25 and 1, are exact for the same reason.
    EXPECT_EQ(AudioEngine::getVolume(id), 0.5f);
    EXPECT_EQ(AudioEngine::getPlayingAudioCount(), 1);
    AudioEngine::setFinishCallback(id, [&](int i, const std::string& path) { calls.emplace_back(i, path); });

    // The callback arrives while frames are pumped. The assertion must be fatal, since the next
    // line reads calls[0], which does not exist if nothing was recorded.
    ASSERT_TRUE(pumpFramesUntil([&] { return !calls.empty(); }));
    EXPECT_EQ(calls[0], std::make_pair(id, shortClip));
    // ERROR is also what a stopped instance reports: once the clip is over, the engine no longer
    // knows the id.
    EXPECT_EQ(AudioEngine::getState(id), AudioState::ERROR);
    EXPECT_EQ(AudioEngine::getPlayingAudioCount(), 0);
    // Another 0.2 s, twice the clip's length, gives a repeated callback the time to show up.
    pumpFramesFor(0.2);
    EXPECT_EQ(calls.size(), 1u);
}

TEST_F(Audio, LoopsNeverFinishUntilTheLoopEnds)
{
    int calls = 0;
    const int id = AudioEngine::play2d(shortClip, true);
    ASSERT_GE(id, 0);
    EXPECT_TRUE(AudioEngine::isLoop(id));
    AudioEngine::setFinishCallback(id, [&](int, const std::string&) { ++calls; });
    pumpFramesFor(0.4);  // four times the clip
    EXPECT_EQ(AudioEngine::getState(id), AudioState::PLAYING);
    EXPECT_EQ(calls, 0);

    // Clearing the loop flag does not stop the sound. The instance plays its current pass to the
    // end and then finishes like an ordinary clip, so exactly one callback is due.
    AudioEngine::setLoop(id, false);
    EXPECT_TRUE(pumpFramesUntil([&] { return calls == 1; }));
}

TEST_F(Audio, PausedInstancesHoldTheirPlaceAndStoppedOnesNeverFinish)
{
    int calls = 0;
    const int id = AudioEngine::play2d(longClip);
    ASSERT_GE(id, 0);
    AudioEngine::setFinishCallback(id, [&](int, const std::string&) { ++calls; });
    EXPECT_TRUE(AudioEngine::setCurrentTime(id, 1.5f));
    AudioEngine::pause(id);
    EXPECT_EQ(AudioEngine::getState(id), AudioState::PAUSED);
    const float at = AudioEngine::getCurrentTime(id);
    // The sound runs on between the seek and the pause, so the position may lie slightly past 1.5
    // s. The value read is kept in at, and the later checks compare with that.
    EXPECT_NEAR(at, 1.5f, 0.05f);
    pumpFramesFor(0.1);
    // Exact equality is intended: a paused instance must not move at all, however many frames
    // pass.
    EXPECT_EQ(AudioEngine::getCurrentTime(id), at);

    AudioEngine::resumeAll();
    EXPECT_EQ(AudioEngine::getState(id), AudioState::PLAYING);
    // About half a second of the 2 s clip is left, so the position can pass the paused one well
    // before the clip ends. After the end the id would be unknown, and its time would read 0.
    EXPECT_TRUE(pumpFramesUntil([&] { return AudioEngine::getCurrentTime(id) > at; }));

    AudioEngine::stop(id);
    EXPECT_EQ(AudioEngine::getState(id), AudioState::ERROR);
    // Frames are pumped after the stop because finish callbacks come with frames; checking the
    // counter at once would prove little.
    pumpFramesFor(0.1);
    EXPECT_EQ(calls, 0);
}

TEST_F(Audio, ValuesOutsideTheirRangeAreKeptInIt)
{
    const int id = AudioEngine::play2d(longClip, false, 3.0f);
    ASSERT_GE(id, 0);
    // Volumes are clamped to the range 0 to 1: 3.0 becomes 1.0, and the -2.0 set below becomes
    // 0.0.
    EXPECT_EQ(AudioEngine::getVolume(id), 1.0f);
    AudioEngine::setVolume(id, -2.0f);
    EXPECT_EQ(AudioEngine::getVolume(id), 0.0f);
    // Times are refused, not clamped. 2.5 s lies past the end of the 2 s clip, -1 before its
    // start, and id + 100 names no instance.
    EXPECT_FALSE(AudioEngine::setCurrentTime(id, 2.5f));
    EXPECT_FALSE(AudioEngine::setCurrentTime(id, -1.0f));
    EXPECT_FALSE(AudioEngine::setCurrentTime(id + 100, 0.0f));
    EXPECT_FALSE(AudioEngine::setMaxAudioInstance(0));
    EXPECT_FALSE(AudioEngine::setMaxAudioInstance(AudioEngine::MAX_INSTANCES_LIMIT + 1));
    // Zero and one above the limit are the nearest values outside the range. The unchanged default
    // shows that a refused call leaves the old count in place.
    EXPECT_EQ(AudioEngine::getMaxAudioInstance(), AudioEngine::DEFAULT_MAX_INSTANCES);
    // Unknown ids are tolerated everywhere.
    AudioEngine::pause(-1);
    AudioEngine::resume(12345);
    AudioEngine::setLoop(-1, true);
    EXPECT_EQ(AudioEngine::getProfile(-1), nullptr);
    EXPECT_EQ(AudioEngine::getCurrentTime(-1), 0.0f);
}

TEST_F(Audio, ProfilesRefuseInstancesPastTheirLimits)
{
    AudioProfile two;
    two.name = "steps";
    two.maxInstances = 2;
    const int a = AudioEngine::play2d(longClip, false, 1.0f, &two);
    const int b = AudioEngine::play2d(longClip, false, 1.0f, &two);
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    // The two running instances fill the profile's limit of 2. No frames are pumped in between and
    // the clip lasts 2 s, so neither has made room by ending.
    EXPECT_EQ(AudioEngine::play2d(longClip, false, 1.0f, &two), AudioEngine::INVALID_AUDIO_ID);
    EXPECT_GE(AudioEngine::play2d(longClip), 0) << "the default profile has no limit";
    AudioProfile* kept = AudioEngine::getProfile("steps");
    ASSERT_NE(kept, nullptr);
    // The engine keeps a profile of its own under the name, with the values of the one passed in.
    // Changing the local one afterwards is therefore not the way to change the kept one.
    EXPECT_NE(kept, &two);
    EXPECT_EQ(kept->maxInstances, 2u);
    EXPECT_EQ(AudioEngine::getProfile(a), kept);
    // Stopping one instance gives its place in the profile back at once, so the next play with the
    // same profile is accepted.
    AudioEngine::stop(a);
    EXPECT_GE(AudioEngine::play2d(longClip, false, 1.0f, &two), 0);

    AudioProfile slow;
    slow.name = "slow";
    // The delay is far longer than the time between the two calls below, so the first play is
    // accepted and the second refused, although this profile sets no instance limit.
    slow.minDelay = 30.0;
    EXPECT_GE(AudioEngine::play2d(shortClip, false, 1.0f, &slow), 0);
    EXPECT_EQ(AudioEngine::play2d(shortClip, false, 1.0f, &slow), AudioEngine::INVALID_AUDIO_ID);

    // The returned pointer is the live profile, so the change counts from the next play on. The
    // value 0 means no limit, which is why the earlier default play went through.
    AudioEngine::getDefaultProfile()->maxInstances = 1;  // one default instance already plays
    EXPECT_EQ(AudioEngine::play2d(shortClip), AudioEngine::INVALID_AUDIO_ID);

    AudioEngine::end();
    // Ending the engine forgets the named profiles and the edits to the default one, whose limit
    // is back at 0. Pointers such as kept must not be used after this.
    EXPECT_EQ(AudioEngine::getProfile("steps"), nullptr);
    EXPECT_EQ(AudioEngine::getDefaultProfile()->maxInstances, 0u);
}

TEST_F(Audio, TheEngineRefusesInstancesPastItsCount)
{
    ASSERT_TRUE(AudioEngine::setMaxAudioInstance(2));
    EXPECT_GE(AudioEngine::play2d(longClip), 0);
    EXPECT_GE(AudioEngine::play2d(longClip), 0);
    // The default profile sets no limit, so this refusal comes from the engine's own count of 2,
    // which holds across profiles.
    EXPECT_EQ(AudioEngine::play2d(longClip), AudioEngine::INVALID_AUDIO_ID);
    AudioEngine::stopAll();
    EXPECT_EQ(AudioEngine::getPlayingAudioCount(), 0);
    EXPECT_GE(AudioEngine::play2d(longClip), 0);

    AudioEngine::setEnabled(false);
    // One instance was still playing before the switch, so a count of 0 shows that disabling stops
    // what runs as well as refusing new plays.
    EXPECT_EQ(AudioEngine::getPlayingAudioCount(), 0);
    EXPECT_EQ(AudioEngine::play2d(longClip), AudioEngine::INVALID_AUDIO_ID);
    AudioEngine::setEnabled(true);
    EXPECT_GE(AudioEngine::play2d(longClip), 0);
}

TEST_F(Audio, MissingAndUndecodableFilesGiveNoInstance)
{
    const std::string text = folder.write("notes.wav", "not a sound file");
    // Three ways to fail: no file at the path, a file whose name says WAV but whose content is
    // text, and an empty path.
    for (const std::string& path : {folder.file("missing.wav"), text, std::string()}) {
        EXPECT_EQ(AudioEngine::play2d(path), AudioEngine::INVALID_AUDIO_ID) << path;
        EXPECT_FALSE(AudioEngine::isCached(path)) << path;
        // The vector is local to one pass and captured by reference, so the callback has to arrive
        // before the pass ends; the pumping below waits for it. Comparing the whole vector also
        // catches a second call.
        std::vector<bool> results;
        AudioEngine::preload(path, [&](bool usable) { results.push_back(usable); });
        EXPECT_TRUE(results.empty()) << "the callback waits for the next frame";
        ASSERT_TRUE(pumpFramesUntil([&] { return !results.empty(); })) << path;
        EXPECT_EQ(results, std::vector<bool>{false}) << path;
    }
    EXPECT_EQ(AudioEngine::getPlayingAudioCount(), 0);
}

TEST_F(Audio, PreloadCachesAndUncacheStopsThePlayers)
{
    std::vector<bool> results;
    AudioEngine::preload(stereoOgg, [&](bool usable) { results.push_back(usable); });
    // The sound counts as cached as soon as preload returns, while the callback that reports it
    // still waits for a frame.
    EXPECT_TRUE(AudioEngine::isCached(stereoOgg));
    ASSERT_TRUE(pumpFramesUntil([&] { return !results.empty(); }));
    EXPECT_EQ(results, std::vector<bool>{true});

    int calls = 0;
    // The music loops so that its 0.5 s cannot run out by itself: if it stops, uncache stopped it.
    // The second instance plays another file and must not be touched.
    const int music = AudioEngine::play2d(stereoOgg, true);
    const int other = AudioEngine::play2d(longClip);
    AudioEngine::setFinishCallback(music, [&](int, const std::string&) { ++calls; });
    AudioEngine::uncache(stereoOgg);
    EXPECT_FALSE(AudioEngine::isCached(stereoOgg));
    EXPECT_EQ(AudioEngine::getState(music), AudioState::ERROR);
    EXPECT_EQ(AudioEngine::getState(other), AudioState::PLAYING);
    EXPECT_EQ(calls, 0);
}

// A sound is what the file at its path holds now: one an update renamed
// over it plays the new clip (not the buffer decoded from the old one), and
// while an update's moves are shown, one the update adds plays from where
// the plan takes it, as FileUtils says it exists.
TEST_F(Audio, ASoundIsTheFileAnUpdateLeavesAtItsPath)
{
    const std::string clip = folder.file("clip.wav");
    ASSERT_TRUE(writeTone(clip, SoundFormat::Wav, 2205)); // 0.1 s
    const int before = AudioEngine::play2d(clip);
    ASSERT_NE(before, AudioEngine::INVALID_AUDIO_ID);
    EXPECT_NEAR(AudioEngine::getDuration(before), 0.1f, 1e-4);
    AudioEngine::stop(before);
    // The switch renames the new version over the old one.
    ASSERT_TRUE(writeTone(folder.file("next.wav"), SoundFormat::Wav, 11025)); // 0.5 s
    // On POSIX systems rename replaces an existing target in one step, so the path stays the same
    // while the file behind it changes.
    ASSERT_EQ(std::rename(folder.file("next.wav").c_str(), clip.c_str()), 0);
    const int after = AudioEngine::play2d(clip);
    ASSERT_NE(after, AudioEngine::INVALID_AUDIO_ID);
    // The two versions differ in length, 0.1 s against 11025 / 22050 = 0.5 s, so the duration
    // alone tells which one was decoded.
    EXPECT_NEAR(AudioEngine::getDuration(after), 0.5f, 1e-4) << "the old version's sound plays";
    AudioEngine::stop(after);

    // An update staged in "staged/" under way, the folder spelled with a doubled slash.
    folder.write("staged/sfx/.keep", "");
    ASSERT_TRUE(writeTone(folder.file("staged/sfx/new.wav"), SoundFormat::Wav, 22050)); // 1 s
    cc::FolderMoves moves;
    moves.folder = folder.path() + "//";
    moves.stagedFolder = "staged/";
    cc::beginFolderMoves(moves);
    // No file lies at this path. The plan maps it to staged/sfx/new.wav, and it is spelled without
    // the doubled slash used in moves.folder, so the lookup has to treat both spellings as one
    // folder.
    const std::string added = folder.file("sfx/new.wav");
    EXPECT_TRUE(cc::FileUtils::getInstance()->isFileExist(added));
    const int planned = AudioEngine::play2d(added);
    const float duration = AudioEngine::getDuration(planned);
    // The moves are ended before the fatal check below: a failing ASSERT_NE returns from the test
    // and would otherwise leave the plan active for the tests after it. The duration is read first
    // for the same reason.
    cc::endFolderMoves(moves.folder);
    ASSERT_NE(planned, AudioEngine::INVALID_AUDIO_ID) << "a sound the update adds does not play";
    EXPECT_NEAR(duration, 1.0f, 1e-4);
}

TEST_F(Audio, FinishCallbacksMayPlayAgain)
{
    std::vector<int> finished;
    // A std::function is declared by name so that the lambda can hand itself on as the next
    // callback; a lambda held in auto cannot name itself in its own initializer.
    std::function<void(int, const std::string&)> again = [&](int id, const std::string& path) {
        finished.push_back(id);
        // The id is stored before the size is checked. The first call sees size 1 and plays the
        // clip again, the second sees 2 and stops, so the chain is two clips long.
        if (finished.size() < 2)
            AudioEngine::setFinishCallback(AudioEngine::play2d(path), again);
    };
    const int first = AudioEngine::play2d(shortClip);
    AudioEngine::setFinishCallback(first, again);
    ASSERT_TRUE(pumpFramesUntil([&] { return finished.size() == 2; }));
    EXPECT_EQ(finished[0], first);
    // The second clip starts inside the first one's callback and must get a fresh, higher id, not
    // the one that has just finished.
    EXPECT_GT(finished[1], first);
}

TEST_F(Audio, SimpleAudioPlaysOneMusicAndScalesEffects)
{
    auto* audio = SimpleAudio::SimpleAudioEngine::getInstance();
    audio->playBackgroundMusic(longClip.c_str(), true);
    EXPECT_TRUE(audio->isBackgroundMusicPlaying());
    // The first music loops, so it cannot have ended by itself: a count of 1 means that starting
    // the second one stopped it.
    audio->playBackgroundMusic(stereoOgg.c_str(), false);
    EXPECT_EQ(AudioEngine::getPlayingAudioCount(), 1) << "a new music replaces the old";
    audio->pauseBackgroundMusic();
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());
    audio->resumeBackgroundMusic();
    EXPECT_TRUE(audio->isBackgroundMusicPlaying());
    EXPECT_FALSE(audio->willPlayBackgroundMusic());
    audio->setBackgroundMusicVolume(1.5f);
    EXPECT_EQ(audio->getBackgroundMusicVolume(), 1.0f);

    const unsigned int effect = audio->playEffect(longClip.c_str(), true, 1.5f, -0.5f, 0.5f);
    // The effect number is the AudioEngine id in unsigned form, so the test can look at the effect
    // through AudioEngine directly.
    const int id = static_cast<int>(effect);
    EXPECT_TRUE(AudioEngine::isLoop(id));
    EXPECT_EQ(AudioEngine::getPitch(id), 1.5f);
    EXPECT_EQ(AudioEngine::getPan(id), -0.5f);
    EXPECT_EQ(AudioEngine::getVolume(id), 0.5f);
    audio->setEffectsVolume(0.5f);
    // The effect's own gain is multiplied by the effects volume, 0.5 * 0.5 = 0.25, and the change
    // reaches an effect that is already playing.
    EXPECT_EQ(AudioEngine::getVolume(id), 0.25f);
    audio->pauseAllEffects();
    EXPECT_EQ(AudioEngine::getState(id), AudioState::PAUSED);
    EXPECT_TRUE(audio->isBackgroundMusicPlaying()) << "effects only";
    audio->resumeEffect(effect);
    EXPECT_EQ(AudioEngine::getState(id), AudioState::PLAYING);
    audio->stopEffect(effect);
    EXPECT_EQ(AudioEngine::getState(id), AudioState::ERROR);
    // A failed play gives an id with all bits set, which is the int -1 turned into unsigned.
    EXPECT_EQ(audio->playEffect(folder.file("missing.wav").c_str()), 0xFFFFFFFFu);

    // The flag decides whether the file is dropped from the cache too: false keeps the decoded
    // sound for the next play, true uncaches it.
    audio->stopBackgroundMusic(false);
    EXPECT_TRUE(AudioEngine::isCached(stereoOgg));
    audio->playBackgroundMusic(stereoOgg.c_str());
    audio->stopBackgroundMusic(true);
    EXPECT_FALSE(AudioEngine::isCached(stereoOgg));
    // The player still remembers the path after the stop, so the rewind works although the file
    // has just been uncached and has to be loaded again.
    audio->rewindBackgroundMusic();  // plays the finished music again
    EXPECT_TRUE(audio->isBackgroundMusicPlaying());

    SimpleAudio::SimpleAudioEngine::end();
    // The object outlives end(), so pointers to it stay valid. Its settings do not: the effects
    // volume set to 0.5 above reads 1 again.
    EXPECT_EQ(SimpleAudio::SimpleAudioEngine::getInstance(), audio) << "kept at one address";
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());
    EXPECT_EQ(audio->getEffectsVolume(), 1.0f);
    EXPECT_EQ(AudioEngine::getPlayingAudioCount(), 0);
}

} // namespace

// A process that played a sound and ends without calling end() closes its
// device on the way out: the library has nothing to complain about at exit.
TEST_F(Audio, TheDeviceIsClosedWhenTheProcessEnds)
{
    // In this style the child starts the test program anew and runs this test from its beginning,
    // SetUp included. A plain fork would carry over only the calling thread, which does not suit a
    // library that mixes in threads of its own.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // std::exit runs static destructors and exit handlers but skips TearDown, so the device must
    // be closed by those alone. The matcher reads the child's stderr, where OpenAL Soft starts its
    // messages with "AL lib".
    EXPECT_EXIT(
        {
            AudioEngine::play2d(shortClip);
            std::exit(0);
        },
        testing::ExitedWithCode(0), testing::Not(testing::HasSubstr("AL lib")));
}
