// Builder files: arbitrary text read by a builder reader on the default node
// loaders, its sequences run for a few frames.
#include "2d/Director.h"
#include "base/Ref.h"
#include "base/Scheduler.h"
#include "ccb/CCBAnimationManager.h"
#include "ccb/CCBReader.h"

#include "fuzz_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& path = writeFuzzFile(data, size, ".ccbi");
    auto* reader = new ccb::CCBReader(ccb::NodeLoaderLibrary::newDefaultNodeLoaderLibrary());
    if (cc::Node* root = reader->readNodeGraphFromFile(path.c_str())) {
        root->retain();
        if (auto* manager = reader->getAnimationManager())
            for (int id = 0; id < 4; ++id)
                manager->runAnimationsForSequenceIdTweenDuration(id, 0);
        for (int frame = 0; frame < 3; ++frame)
            cc::Director::getInstance()->getScheduler()->update(0.25f);
        root->release();
    }
    reader->release();
    cc::PoolManager::getInstance()->getCurrentPool()->clear();
    return 0;
}
