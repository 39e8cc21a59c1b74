// No frame of a sound's life (preload, play, pause, resume, its end heard)
// wakes the mixer by a condition variable's signal, which can wait until an
// earlier woken thread has run (a frame then waits for a thread with no
// processor). The wakes are taken over by the test program (WakeWatch), so
// the verdict does not depend on how busy the machine is.
#include <gtest/gtest.h>

#include <string>

#include "audio/AudioEngine.h"
#include "audio_frames.h"
#include "sound_files.h"
#include "temp_folder.h"
#include "wake_watch.h"

using cc::experimental::AudioEngine;

TEST(AudioHandOffTest, ASoundsFramesWakeNoThreadByACondition)
{
    resetAudioEngine();
    TempFolder folder;
    const std::string tone = folder.path() + "/tone.wav";
    ASSERT_TRUE(writeTone(tone, SoundFormat::Wav, 2205)); // a tenth of a second
    std::string heard, wakes;
    {
        WakeWatch watch;
        bool preloaded = false;
        AudioEngine::preload(tone, [&](bool usable) { preloaded = usable; });
        pumpFramesUntil([&] { return preloaded; });
        const int id = AudioEngine::play2d(tone);
        AudioEngine::setFinishCallback(id, [&](int, const std::string&) { heard += "finished;"; });
        AudioEngine::pause(id);
        cc::Director::getInstance()->mainLoop(1.0f / 60);
        AudioEngine::resume(id);
        pumpFramesUntil([&] { return !heard.empty(); });
        heard = (preloaded ? "preloaded;" : "") + heard;
        wakes = watch.wakes();
    }
    AudioEngine::end();
    EXPECT_EQ(heard, "preloaded;finished;");
    EXPECT_TRUE(wakes.empty()) << "a frame woke a thread by a condition variable or joined one, which can wait for a thread "
                               << "that has no processor: " << wakes;
}
