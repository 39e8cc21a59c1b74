// The animation cache of the engine stand-in (see AnimationCache.h).
#include "2d/AnimationCache.h"

#include "2d/Animation.h"
#include "2d/SpriteFrame.h"
#include "2d/SpriteFrameCache.h"
#include "platform/FileUtils.h"

namespace cc {

namespace {

// Stays null until the first getInstance() call and becomes null again after destroyInstance().
// While set, it holds the reference that came from new.
AnimationCache* gShared = nullptr;

// Looks a key up without inserting it. The returned pointer refers into the map, so it is good
// only while the map lives and keeps that entry.
const Value* field(const ValueMap& map, const char* key)
{
    auto it = map.find(key);
    return it == map.end() ? nullptr : &it->second;
}

// The fallback covers a missing key and a null value only. A value of another type goes through
// asFloat(), whatever that makes of it.
float numberOf(const ValueMap& map, const char* key, float fallback)
{
    const Value* value = field(map, key);
    return value && !value->isNull() ? value->asFloat() : fallback;
}

// A missing key and a value of the wrong type both give null, so callers treat a malformed section
// as an absent one.
const ValueMap* mapOf(const ValueMap& map, const char* key)
{
    const Value* value = field(map, key);
    return value && value->getType() == Value::Type::MAP ? &value->asValueMap() : nullptr;
}

const ValueVector* vectorOf(const ValueMap& map, const char* key)
{
    const Value* value = field(map, key);
    return value && value->getType() == Value::Type::VECTOR ? &value->asValueVector() : nullptr;
}

} // namespace

AnimationCache* AnimationCache::getInstance()
{
    if (!gShared) {
        gShared = new AnimationCache();
        gShared->init();
    }
    return gShared;
}

void AnimationCache::destroyInstance()
{
    if (gShared) {
        // Gives up only the cache's own reference, so anyone who retained the object keeps it. The
        // next getInstance() builds a new, empty cache.
        gShared->release();
        gShared = nullptr;
    }
}

AnimationCache::AnimationCache() = default;
AnimationCache::~AnimationCache() = default;

bool AnimationCache::init() { return true; }

void AnimationCache::addAnimation(Animation* animation, const std::string& name)
{
    _animations.insert(name, animation);
}

void AnimationCache::removeAnimation(const std::string& name) { _animations.erase(name); }

Animation* AnimationCache::getAnimation(const std::string& name) { return _animations.at(name); }

void AnimationCache::removeAllAnimation() { _animations.clear(); }

// Format 1: {name: {delay, frames: [frame name, ...]}}.
void AnimationCache::parseVersion1(const ValueMap& animations)
{
    SpriteFrameCache* frameCache = SpriteFrameCache::getInstance();
    for (const auto& [name, value] : animations) {
        // A malformed entry is passed over without a log line, and the remaining animations still
        // load.
        if (value.getType() != Value::Type::MAP)
            continue;
        const ValueMap& description = value.asValueMap();
        const ValueVector* names = vectorOf(description, "frames");
        if (!names)
            continue;
        Vector<AnimationFrame*> frames;
        // Frames are looked up by name now, not at playback, so their sheets must already be in
        // the frame cache. An unknown name is left out: three names with one unknown give an
        // animation of two frames.
        for (const Value& frameName : *names)
            if (SpriteFrame* frame = frameCache->getSpriteFrameByName(frameName.asString()))
                frames.pushBack(AnimationFrame::create(frame, 1, ValueMap()));
        // An animation with no frames is never stored, so an animation already held under this
        // name stays as it was.
        if (frames.empty()) {
            log("AnimationCache: animation %s not added: none of its frames is in the frame cache", name.c_str());
            continue;
        }
        // Each frame was made with one delay unit, so this single delay applies to all of them.
        // The animation plays once.
        addAnimation(Animation::create(frames, numberOf(description, "delay", 0), 1), name);
    }
}

// Format 2: {name: {delayPerUnit, loops, restoreOriginalFrame,
// frames: [{spriteframe, delayUnits, notification}, ...]}}.
void AnimationCache::parseVersion2(const ValueMap& animations)
{
    SpriteFrameCache* frameCache = SpriteFrameCache::getInstance();
    for (const auto& [name, value] : animations) {
        if (value.getType() != Value::Type::MAP)
            continue;
        const ValueMap& description = value.asValueMap();
        const ValueVector* entries = vectorOf(description, "frames");
        if (!entries)
            continue;
        Vector<AnimationFrame*> frames;
        for (const Value& entry : *entries) {
            if (entry.getType() != Value::Type::MAP)
                continue;
            const ValueMap& frameDescription = entry.asValueMap();
            const Value* frameName = field(frameDescription, "spriteframe");
            // An entry without a frame name is treated like one whose frame is unknown: it is
            // dropped and the others keep their order.
            SpriteFrame* frame = frameName ? frameCache->getSpriteFrameByName(frameName->asString()) : nullptr;
            if (!frame)
                continue;
            const ValueMap* userInfo = mapOf(frameDescription, "notification");
            // A frame without its own units counts as one unit, and one without a notification map
            // gets an empty map as its user info.
            frames.pushBack(AnimationFrame::create(frame, numberOf(frameDescription, "delayUnits", 1),
                                                   userInfo ? *userInfo : ValueMap()));
        }
        if (frames.empty()) {
            log("AnimationCache: animation %s not added: none of its frames is in the frame cache", name.c_str());
            continue;
        }
        const float loops = numberOf(description, "loops", 1);
        // The loop count is tested before the cast because converting a negative float to unsigned
        // is undefined. 0, -3 and NaN all become 1, while 2.7 is cut to 2.
        auto* animation = Animation::create(frames, numberOf(description, "delayPerUnit", 0),
                                            loops >= 1 ? static_cast<unsigned int>(loops) : 1);
        const Value* restore = field(description, "restoreOriginalFrame");
        animation->setRestoreOriginalFrame(restore && restore->asBool());
        addAnimation(animation, name);
    }
}

void AnimationCache::addAnimationsWithDictionary(const ValueMap& dictionary, const std::string& plist)
{
    // Without an animations map nothing happens at all: the sprite sheets listed under properties
    // are not loaded either.
    const ValueMap* animations = mapOf(dictionary, "animations");
    if (!animations)
        return;
    // Format 1 is assumed when there is no properties map or it has no format entry. Any number
    // other than 1 or 2 adds no animations, though the sheets are still loaded.
    int version = 1;
    if (const ValueMap* properties = mapOf(dictionary, "properties")) {
        version = static_cast<int>(numberOf(*properties, "format", 1));
        // The sheets have to be loaded before either parser runs, since the parsers find their
        // frames in the cache that this fills.
        if (const ValueVector* sheets = vectorOf(*properties, "spritesheets")) {
            // Sheets are named relative to the animation file's folder.
            const std::string folder = plist.substr(0, plist.find_last_of('/') + 1);
            // For a plist of "anim/hero.plist" the folder is "anim/". Without a slash,
            // find_last_of returns npos, adding 1 wraps to 0, and the folder is empty.
            for (const Value& sheet : *sheets) {
                const std::string name = sheet.asString();
                if (name.empty())
                    continue;
                const std::string beside = folder + name;
                // A sheet beside the animation file wins. Otherwise the name is passed on as
                // written, for the frame cache to resolve.
                SpriteFrameCache::getInstance()->addSpriteFramesWithFile(
                    !folder.empty() && FileUtils::getInstance()->isFileExist(beside) ? beside : name);
            }
        }
    }
    if (version == 2)
        parseVersion2(*animations);
    else if (version == 1)
        parseVersion1(*animations);
}

void AnimationCache::addAnimationsWithFile(const std::string& plist)
{
    // An empty name skips the file lookup and ends in the same log message as a file that yields
    // no entries.
    const ValueMap dictionary =
        plist.empty() ? ValueMap() : FileUtils::getInstance()->getValueMapFromFile(plist);
    if (dictionary.empty())
        log("AnimationCache: cannot load %s: no such file or not a property list", plist.c_str());
    else
        addAnimationsWithDictionary(dictionary, FileUtils::getInstance()->fullPathForFilename(plist));
}

} // namespace cc
