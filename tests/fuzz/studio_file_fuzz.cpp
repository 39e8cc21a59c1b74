// Studio scene files: arbitrary text loaded as a node tree and as an action
// timeline, the timeline played for a few frames on the tree.
#include "2d/Director.h"
#include "base/Ref.h"
#include "base/Scheduler.h"
#include "studio/ActionTimeline.h"
#include "studio/CSLoader.h"

#include "fuzz_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& path = writeFuzzFile(data, size, ".csb");
    cc::Node* root = cc::CSLoader::createNode(path);
    if (root)
        root->retain();
    if (auto* timeline = cc::CSLoader::createTimeline(path)) {
        if (root) {
            root->runAction(timeline);
            timeline->gotoFrameAndPlay(0, true);
        }
        for (int frame = 0; frame < 3; ++frame)
            cc::Director::getInstance()->getScheduler()->update(0.25f);
    }
    if (root)
        root->release();
    cc::PoolManager::getInstance()->getCurrentPool()->clear();
    return 0;
}
