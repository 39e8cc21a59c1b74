// The armature data store and the armature file reader.
#include "studio/ArmatureDataManager.h"

#include <rapidjson/document.h>

#include <memory>
#include <set>

#include "2d/Director.h"
#include "2d/SpriteFrameCache.h"
#include "base/JsonText.h"
#include "base/RefPtr.h"
#include "base/Scheduler.h"
#include "platform/FileUtils.h"

namespace ccs {

namespace {

// Set by the first getInstance and put back to null by destroyInstance, so a later getInstance
// starts with an empty store.
ArmatureDataManager* instance = nullptr;

using Json = rapidjson::Value;

// Field readers: a missing optional field keeps its default; a field of
// the wrong type fails the whole file.
class Reader {
public:
    // Once false it stays false. The field readers still return fallbacks after a failure, so what
    // they return counts only while this is true.
    bool ok = true;
    std::string problem;

    // Keeps the first problem only, so a failure that follows from an earlier one does not hide
    // the cause.
    void fail(const std::string& what)
    {
        if (ok)
            problem = what;
        ok = false;
    }
    // A JSON null is present but not a number, so it fails instead of taking the fallback. Whole
    // numbers are accepted and converted.
    float number(const Json& object, const char* key, float fallback)
    {
        auto it = object.FindMember(key);
        if (it == object.MemberEnd())
            return fallback;
        if (!it->value.IsNumber()) {
            fail(std::string("\"") + key + "\" is not a number");
            return fallback;
        }
        return static_cast<float>(it->value.GetDouble());
    }
    // Stricter than number(): 2.0 is held as a double, so IsInt refuses it, as it refuses a whole
    // number outside the range of int.
    int integer(const Json& object, const char* key, int fallback)
    {
        auto it = object.FindMember(key);
        if (it == object.MemberEnd())
            return fallback;
        if (!it->value.IsInt()) {
            fail(std::string("\"") + key + "\" is not an integer");
            return fallback;
        }
        return it->value.GetInt();
    }
    bool flag(const Json& object, const char* key, bool fallback)
    {
        auto it = object.FindMember(key);
        if (it == object.MemberEnd())
            return fallback;
        if (!it->value.IsBool()) {
            fail(std::string("\"") + key + "\" is not a boolean");
            return fallback;
        }
        return it->value.GetBool();
    }
    // "required" asks only that the key be present. An empty text passes, so a caller that needs a
    // real name must test for that itself, as readArmature does for bones.
    std::string text(const Json& object, const char* key, bool required)
    {
        auto it = object.FindMember(key);
        if (it == object.MemberEnd()) {
            if (required)
                fail(std::string("\"") + key + "\" is missing");
            return {};
        }
        if (!it->value.IsString()) {
            fail(std::string("\"") + key + "\" is not a text");
            return {};
        }
        // Passing the length keeps a text with a zero character in it whole.
        return std::string(it->value.GetString(), it->value.GetStringLength());
    }
    // The array under key (null when absent); anything else fails.
    const Json* array(const Json& object, const char* key)
    {
        auto it = object.FindMember(key);
        if (it == object.MemberEnd())
            return nullptr;
        if (!it->value.IsArray()) {
            fail(std::string("\"") + key + "\" is not an array");
            return nullptr;
        }
        return &it->value;
    }
    // Returns ok, not just the result of the type test: after an earlier failure it is false even
    // for a proper object. The read functions call it first, so they stop at the next object once
    // something has failed, and FindMember, which requires an object, is not reached with another
    // type.
    bool isObject(const Json& value, const char* what)
    {
        if (!value.IsObject())
            fail(std::string(what) + " is not an object");
        return ok;
    }

    // Fills the part that bones, frames and sprite skins share. A bad field does not stop it; the
    // caller learns of it through ok.
    void transform(const Json& object, BaseData* data)
    {
        data->x = number(object, "x", 0);
        data->y = number(object, "y", 0);
        // The rotation is the fallback for both skews: rotation 30 with skewY 10 gives skewX 30
        // and skewY 10. It must be copied to skewY before the file's own skewX is read, or an
        // explicit skewX would spill into skewY.
        data->skewX = number(object, "rotation", 0);
        data->skewY = data->skewX;
        data->skewX = number(object, "skewX", data->skewX);
        data->skewY = number(object, "skewY", data->skewY);
        data->scaleX = number(object, "scaleX", 1);
        data->scaleY = number(object, "scaleY", 1);
        data->zOrder = integer(object, "z", 0);
        data->a = byte(object, "alpha");
        data->r = byte(object, "red");
        data->g = byte(object, "green");
        data->b = byte(object, "blue");
    }
    // An absent channel is 255. A value out of range, such as 256, is still returned, but by then
    // the whole file has failed.
    int byte(const Json& object, const char* key)
    {
        const int value = integer(object, key, 255);
        if (value < 0 || value > 255)
            fail(std::string("\"") + key + "\" is not between 0 and 255");
        return value;
    }
};

// Holds all that one file brings until the file has been read to its end. The store is changed
// only after that, which is how a refused file adds nothing.
struct FileContent {
    cc::Vector<ArmatureData*> armatures;
    cc::Vector<AnimationData*> animations;
    cc::Vector<TextureData*> textures;
    std::vector<std::pair<std::string, std::string>> images;
};

// The type picks the class to create, and only a sprite carries a transform of its own. A missing
// type also ends in the unknown-type branch, but the problem reported stays the missing key, since
// it was recorded first.
DisplayData* readDisplay(Reader& reader, const Json& value)
{
    if (!reader.isObject(value, "a display"))
        return nullptr;
    const std::string type = reader.text(value, "type", true);
    DisplayData* display = nullptr;
    if (type == "sprite") {
        auto* sprite = SpriteDisplayData::create();
        reader.transform(value, &sprite->skinData);
        display = sprite;
    } else if (type == "armature") {
        display = ArmatureDisplayData::create();
    } else if (type == "particle") {
        display = ParticleDisplayData::create();
    } else {
        reader.fail("display type '" + type + "' is unknown");
        return nullptr;
    }
    // A missing name still returns the display; readArmature finds the failure when it tests ok
    // after the bone's displays.
    display->displayName = reader.text(value, "name", true);
    return display;
}

// Reads the bones in file order and checks the parent links only when all of them are in, so a
// child may be listed before its parent.
ArmatureData* readArmature(Reader& reader, const Json& value)
{
    if (!reader.isObject(value, "an armature"))
        return nullptr;
    auto* armature = ArmatureData::create();
    armature->name = reader.text(value, "name", true);
    if (const Json* bones = reader.array(value, "bones"))
        for (const Json& item : bones->GetArray()) {
            if (!reader.isObject(item, "a bone"))
                return nullptr;
            auto* bone = BoneData::create();
            bone->name = reader.text(item, "name", true);
            bone->parentName = reader.text(item, "parent", false);
            reader.transform(item, bone);
            if (const Json* displays = reader.array(item, "displays"))
                for (const Json& display : displays->GetArray())
                    bone->addDisplayData(readDisplay(reader, display));
            // Catches a failure in any field or display of this bone before the bone joins the
            // armature.
            if (!reader.ok)
                return nullptr;
            // Bones are looked up by name, both here and for parents, so a name has to be present
            // and unique. The reader's required text lets an empty one through, hence the first
            // test.
            if (bone->name.empty() || armature->getBoneData(bone->name)) {
                reader.fail("bone '" + bone->name + "' is unnamed or named twice");
                return nullptr;
            }
            armature->addBoneData(bone);
        }
    // Every parent is a bone of the armature, and no chain of parents loops.
    for (const auto& name : armature->boneOrder) {
        // Walks from each bone up to its root, collecting names. With a under b and b under a, the
        // walk from a starts with {a}, adds b, then fails to insert a again. A bone that is its
        // own parent fails on the first step. The message names the bone the walk began at, which
        // may sit below the broken link.
        std::set<std::string> seen{name};
        for (BoneData* bone = armature->getBoneData(name); !bone->parentName.empty();) {
            BoneData* parent = armature->getBoneData(bone->parentName);
            if (!parent || !seen.insert(parent->name).second) {
                reader.fail("bone '" + name + "' has a missing or looping parent");
                return nullptr;
            }
            bone = parent;
        }
    }
    // Needed even though the loop tests ok: with a "bones" field that is not an array, or with no
    // bones at all, the loop never runs and a failure would show only here.
    return reader.ok ? armature : nullptr;
}

// Builds one track for each movement bone and one frame for each entry in it. Failures inside the
// frame loop are not tested one by one; the next isObject or the final return picks them up.
MovementData* readMovement(Reader& reader, const Json& value)
{
    if (!reader.isObject(value, "a movement"))
        return nullptr;
    auto* movement = MovementData::create();
    movement->name = reader.text(value, "name", true);
    movement->duration = reader.integer(value, "duration", 0);
    movement->loop = reader.flag(value, "loop", true);
    movement->scale = reader.number(value, "scale", 1);
    movement->durationTo = reader.integer(value, "durationTo", 0);
    // Zero is allowed for both. There is no return here because the failed state already makes the
    // next isObject false and the result null.
    if (movement->duration < 0 || movement->scale < 0)
        reader.fail("movement '" + movement->name + "' has a negative duration or scale");
    if (const Json* bones = reader.array(value, "bones"))
        for (const Json& item : bones->GetArray()) {
            if (!reader.isObject(item, "a movement bone"))
                return nullptr;
            auto* track = MovementBoneData::create();
            track->name = reader.text(item, "name", true);
            track->delay = reader.number(item, "delay", 0);
            track->scale = reader.number(item, "scale", 1);
            // The file gives no duration for a track; each one takes that of its movement, so the
            // movement's duration must be read before its bones.
            track->duration = static_cast<float>(movement->duration);
            if (const Json* frames = reader.array(item, "frames"))
                for (const Json& frameValue : frames->GetArray()) {
                    if (!reader.isObject(frameValue, "a frame"))
                        return nullptr;
                    auto* frame = FrameData::create();
                    reader.transform(frameValue, frame);
                    frame->frameID = reader.integer(frameValue, "frame", 0);
                    frame->duration = reader.integer(frameValue, "duration", 1);
                    frame->displayIndex = reader.integer(frameValue, "display", 0);
                    frame->tweenFrame = reader.flag(frameValue, "tween", true);
                    frame->strEvent = reader.text(frameValue, "event", false);
                    frame->strMovement = reader.text(frameValue, "movement", false);
                    frame->strSound = reader.text(frameValue, "sound", false);
                    // A display index of -1 is accepted and -2 is refused, while the frame number
                    // must be 0 or more.
                    if (frame->frameID < 0 || frame->displayIndex < -1)
                        reader.fail("a frame of '" + track->name + "' has a negative index");
                    track->addFrameData(frame);
                }
            movement->addMovementBoneData(track);
        }
    return reader.ok ? movement : nullptr;
}

AnimationData* readAnimation(Reader& reader, const Json& value)
{
    if (!reader.isObject(value, "an animation"))
        return nullptr;
    auto* animation = AnimationData::create();
    animation->name = reader.text(value, "name", true);
    if (const Json* movements = reader.array(value, "movements"))
        for (const Json& item : movements->GetArray()) {
            // A null here means the reader has already recorded the problem, so it is passed up
            // without a message of its own.
            MovementData* movement = readMovement(reader, item);
            if (!movement)
                return nullptr;
            animation->addMovement(movement);
        }
    return reader.ok ? animation : nullptr;
}

TextureData* readTexture(Reader& reader, const Json& value)
{
    if (!reader.isObject(value, "a texture"))
        return nullptr;
    auto* texture = TextureData::create();
    texture->name = reader.text(value, "name", true);
    texture->width = reader.number(value, "width", 0);
    texture->height = reader.number(value, "height", 0);
    // Without a pivot in the file, the value is 0.5 on both axes.
    texture->pivotX = reader.number(value, "pivotX", 0.5f);
    texture->pivotY = reader.number(value, "pivotY", 0.5f);
    if (const Json* contours = reader.array(value, "contours"))
        for (const Json& item : contours->GetArray()) {
            // A contour is a bare array of vertices, so isObject cannot serve and the type is
            // tested directly. An empty array passes and gives a contour with no vertices.
            if (!item.IsArray()) {
                reader.fail("a contour is not an array");
                return nullptr;
            }
            auto* contour = ContourData::create();
            for (const Json& vertex : item.GetArray()) {
                if (!reader.isObject(vertex, "a vertex"))
                    return nullptr;
                contour->addVertex(cc::Vec2(reader.number(vertex, "x", 0), reader.number(vertex, "y", 0)));
            }
            texture->addContourData(contour);
        }
    return reader.ok ? texture : nullptr;
}

// The file's directory, with its separator, or the empty text.
std::string directoryOf(const std::string& path)
{
    // "hero/run.json" has its slash at 4 and gives "hero/"; "run.json" has none and gives the
    // empty text, so names joined to it stay as they are. Only the forward slash counts as a
    // separator.
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// On false, content may be partly filled and must be dropped; problem then holds the reason.
bool readFile(const std::string& configFilePath, FileContent& content, std::string& problem)
{
    const std::string text = cc::FileUtils::getInstance()->getStringFromFile(configFilePath);
    rapidjson::Document document;
    // The order matters: an empty text is turned away before parsing, and the document's type is
    // looked at only after a parse without error. All three cases report the same problem.
    if (text.empty() || cc::parseJsonText(document, text).IsError() || !document.IsObject()) {
        problem = "not a JSON object";
        return false;
    }
    Reader reader;
    // Runs read on each item of the array under key. An absent key means no items, and after a
    // failure the remaining items and the later sections are skipped, so the order of the calls
    // below decides which problem is reported.
    auto each = [&](const char* key, auto read) {
        if (const Json* items = reader.array(document, key))
            for (const Json& item : items->GetArray()) {
                if (!reader.ok)
                    return;
                read(item);
            }
    };
    each("armatures", [&](const Json& item) { content.armatures.pushBack(readArmature(reader, item)); });
    each("animations", [&](const Json& item) { content.animations.pushBack(readAnimation(reader, item)); });
    each("textures", [&](const Json& item) { content.textures.pushBack(readTexture(reader, item)); });
    const std::string directory = directoryOf(configFilePath);
    // Image and list paths in the file are relative to the file itself: "run.png" named in
    // "hero/run.json" becomes "hero/run.png".
    each("images", [&](const Json& item) {
        if (!reader.isObject(item, "an image"))
            return;
        const std::string image = reader.text(item, "image", true);
        const std::string plist = reader.text(item, "plist", true);
        content.images.emplace_back(directory + image, directory + plist);
    });
    problem = reader.problem;
    return reader.ok;
}

} // namespace

// The reference from new belongs to the instance pointer, and destroyInstance gives it up.
ArmatureDataManager* ArmatureDataManager::getInstance()
{
    if (!instance) {
        instance = new ArmatureDataManager;
        instance->init();
    }
    return instance;
}

// Releases only the pointer's own reference. A store that a waiting asynchronous load still holds
// lives on until that load has run, while getInstance already hands out a new one.
void ArmatureDataManager::destroyInstance()
{
    if (instance) {
        instance->release();
        instance = nullptr;
    }
}

// Forgets the data and the file records but leaves the sprite frame cache alone, so frames loaded
// earlier can no longer be dropped through removeArmatureFileInfo.
bool ArmatureDataManager::init()
{
    _armatureDatas.clear();
    _animationDatas.clear();
    _textureDatas.clear();
    _files.clear();
    return true;
}

// Naming a file creates its record if there is none. isFileLoaded goes by that record, so a later
// loadFile of the same path returns true without reading it. The animation and texture versions
// work the same way.
void ArmatureDataManager::addArmatureData(const std::string& id, ArmatureData* data,
                                          const std::string& configFilePath)
{
    if (!data)
        return;
    _armatureDatas.insert(id, data);
    if (!configFilePath.empty())
        _files[configFilePath].armatures.push_back(id);
}

void ArmatureDataManager::addAnimationData(const std::string& id, AnimationData* data,
                                           const std::string& configFilePath)
{
    if (!data)
        return;
    _animationDatas.insert(id, data);
    if (!configFilePath.empty())
        _files[configFilePath].animations.push_back(id);
}

void ArmatureDataManager::addTextureData(const std::string& id, TextureData* data,
                                         const std::string& configFilePath)
{
    if (!data)
        return;
    _textureDatas.insert(id, data);
    if (!configFilePath.empty())
        _files[configFilePath].textures.push_back(id);
}

bool ArmatureDataManager::loadFile(const std::string& configFilePath)
{
    // A file that is already loaded counts as success, so a caller that brings an extra image and
    // list still goes on to load them.
    if (isFileLoaded(configFilePath))
        return true;
    FileContent content;
    std::string problem;
    if (!readFile(configFilePath, content, problem)) {
        cc::log("ArmatureDataManager: %s refused: %s", configFilePath.c_str(), problem.c_str());
        return false;
    }
    // Creates the record even when the file brings nothing, so a file holding just {} also counts
    // as loaded.
    _files[configFilePath];
    for (ArmatureData* data : content.armatures)
        addArmatureData(data->name, data, configFilePath);
    for (AnimationData* data : content.animations)
        addAnimationData(data->name, data, configFilePath);
    for (TextureData* data : content.textures)
        addTextureData(data->name, data, configFilePath);
    // The image pairs are read and checked in any case; the flag decides only whether their frames
    // are loaded.
    if (_autoLoadSpriteFile)
        for (const auto& [image, plist] : content.images)
            addSpriteFrameFromFile(plist, image, configFilePath);
    return true;
}

void ArmatureDataManager::addArmatureFileInfo(const std::string& configFilePath) { loadFile(configFilePath); }

void ArmatureDataManager::addArmatureFileInfo(const std::string& imagePath, const std::string& plistPath,
                                              const std::string& configFilePath)
{
    // The given pair comes on top of the images the file lists itself. A refused file loads no
    // frames.
    if (loadFile(configFilePath))
        addSpriteFrameFromFile(plistPath, imagePath, configFilePath);
}

void ArmatureDataManager::addArmatureFileInfoAsync(const std::string& configFilePath, cc::Ref* target,
                                                   ProgressSelector selector)
{
    addArmatureFileInfoAsync("", "", configFilePath, target, selector);
}

// Returns at once; the work waits in the scheduler's queue. An empty plistPath means no extra
// pair, and imagePath is then ignored.
void ArmatureDataManager::addArmatureFileInfoAsync(const std::string& imagePath, const std::string& plistPath,
                                                   const std::string& configFilePath, cc::Ref* target,
                                                   ProgressSelector selector)
{
    // Both references are held by the queued function, so neither the store nor the target can go
    // away before it runs. The texts are captured by value for the same reason: the caller's own
    // may be gone by then.
    cc::RefPtr<ArmatureDataManager> self(this);
    cc::RefPtr<cc::Ref> kept(target);
    cc::Director::getInstance()->getScheduler()->performFunctionInMainThread(
        [self, kept, selector, imagePath, plistPath, configFilePath]() {
            if (plistPath.empty())
                self->addArmatureFileInfo(configFilePath);
            else
                self->addArmatureFileInfo(imagePath, plistPath, configFilePath);
            // Called whether or not the file was accepted, so the 1 means finished, not loaded;
            // isFileLoaded tells the difference. Without a target or a selector the load still
            // happens, unreported.
            if (kept && selector)
                (kept.get()->*selector)(1.0f);
        });
}

void ArmatureDataManager::removeArmatureFileInfo(const std::string& configFilePath)
{
    auto it = _files.find(configFilePath);
    if (it == _files.end())
        return;
    // Must be a copy: erasing the record destroys the lists that the loops below walk through. An
    // unknown path has already returned without touching anything.
    const FileData data = it->second;
    _files.erase(it);
    for (const auto& id : data.armatures)
        removeArmatureData(id);
    for (const auto& id : data.animations)
        removeAnimationData(id);
    for (const auto& id : data.textures)
        removeTextureData(id);
    for (const auto& plist : data.plists)
        cc::SpriteFrameCache::getInstance()->removeSpriteFramesFromFile(plist);
}

void ArmatureDataManager::addSpriteFrameFromFile(const std::string& plistPath, const std::string& imagePath,
                                                 const std::string& configFilePath)
{
    cc::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(plistPath, imagePath);
    // Only the list's path is recorded, since removal from the frame cache goes by that path and
    // not by the image.
    if (!configFilePath.empty())
        _files[configFilePath].plists.push_back(plistPath);
}

} // namespace ccs
