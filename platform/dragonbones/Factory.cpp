#include "Factory.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "2d/Director.h"
#include "2d/Sprite.h"
#include "base/JsonText.h"
#include "base/Scheduler.h"
#include "platform/FileUtils.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"

namespace dragonBones {

namespace {

std::vector<BaseFactory*>& liveFactories()
{
    static std::vector<BaseFactory*> factories;
    return factories;
}

const rapidjson::Value* member(const rapidjson::Value& object, const char* key, rapidjson::Type type)
{
    if (!object.IsObject())
        return nullptr;
    auto found = object.FindMember(key);
    if (found == object.MemberEnd() || found->value.GetType() != type)
        return nullptr;
    return &found->value;
}

std::string stringMember(const rapidjson::Value& object, const char* key)
{
    const rapidjson::Value* value = member(object, key, rapidjson::kStringType);
    return value != nullptr ? std::string(value->GetString(), value->GetStringLength()) : std::string();
}

double numberMember(const rapidjson::Value& object, const char* key, double fallback)
{
    if (!object.IsObject())
        return fallback;
    auto found = object.FindMember(key);
    return found != object.MemberEnd() && found->value.IsNumber() ? found->value.GetDouble() : fallback;
}

// A number that a pose may hold; others give the fallback.
float poseNumber(const rapidjson::Value& object, const char* key, float fallback, float factor = 1.0f)
{
    const double value = numberMember(object, key, fallback) * factor;
    return std::isfinite(value) && std::fabs(value) < 1e9 ? static_cast<float>(value) : fallback;
}

// Frames one after another, each lasting its duration in frames: the keys
// with the values read by `values`; frames past the end are left out.
template <class Values>
std::vector<TimelineKey> readKeys(const rapidjson::Value& owner, const char* key, double rate, float duration,
                                  Values values)
{
    std::vector<TimelineKey> keys;
    const rapidjson::Value* frames = member(owner, key, rapidjson::kArrayType);
    if (frames == nullptr)
        return keys;
    double position = 0.0;
    for (const rapidjson::Value& frame : frames->GetArray()) {
        TimelineKey timelineKey;
        timelineKey.time = static_cast<float>(position / rate);
        if (timelineKey.time > duration)
            break;
        const double length = numberMember(frame, "duration", 1.0);
        position += length > 0.0 && length < 1e7 ? length : 0.0;
        timelineKey.tween = member(frame, "tweenEasing", rapidjson::kNumberType) != nullptr;
        values(frame, timelineKey);
        keys.push_back(timelineKey);
    }
    return keys;
}

}  // namespace

std::unique_ptr<DragonBonesData> DragonBonesData::parse(const char* text, std::size_t length, float scale)
{
    if (!std::isfinite(scale) || scale <= 0.0f)
        scale = 1.0f;
    // JSON text holds no zero byte; the reader would take one for the end.
    if (text == nullptr || std::memchr(text, '\0', length) != nullptr)
        return nullptr;
    rapidjson::Document document;
    if (cc::parseJsonText(document, text, length).IsError() || !document.IsObject())
        return nullptr;
    const rapidjson::Value* armatures = member(document, "armature", rapidjson::kArrayType);
    if (armatures == nullptr)
        return nullptr;
    auto data = std::make_unique<DragonBonesData>();
    data->name = stringMember(document, "name");
    const double frameRate = numberMember(document, "frameRate", 24.0);
    data->frameRate = frameRate >= 1.0 && frameRate <= 1000.0 ? static_cast<unsigned>(frameRate) : 24;
    for (const rapidjson::Value& entry : armatures->GetArray()) {
        ArmatureTemplate armature;
        armature.name = stringMember(entry, "name");
        if (armature.name.empty())
            return nullptr;
        if (const rapidjson::Value* bones = member(entry, "bone", rapidjson::kArrayType))
            for (const rapidjson::Value& bone : bones->GetArray()) {
                BoneTemplate result{stringMember(bone, "name"), stringMember(bone, "parent"), {}};
                // A parent must come first: the data is refused otherwise.
                if (!result.parent.empty() &&
                    std::none_of(armature.bones.begin(), armature.bones.end(),
                                 [&result](const BoneTemplate& other) { return other.name == result.parent; }))
                    return nullptr;
                if (const rapidjson::Value* transform = member(bone, "transform", rapidjson::kObjectType)) {
                    result.origin.x = poseNumber(*transform, "x", 0.0f, scale);
                    result.origin.y = poseNumber(*transform, "y", 0.0f, scale);
                    result.origin.rotation = poseNumber(*transform, "skX", 0.0f);
                    result.origin.scaleX = poseNumber(*transform, "scX", 1.0f);
                    result.origin.scaleY = poseNumber(*transform, "scY", 1.0f);
                }
                armature.bones.push_back(std::move(result));
            }
        if (const rapidjson::Value* slots = member(entry, "slot", rapidjson::kArrayType))
            for (const rapidjson::Value& slot : slots->GetArray()) {
                const double index = numberMember(slot, "displayIndex", 0.0);
                armature.slots.push_back(SlotTemplate{stringMember(slot, "name"), stringMember(slot, "parent"),
                                                      index >= -1.0 && index < 1e6 ? static_cast<int>(index) : 0});
            }
        if (const rapidjson::Value* skins = member(entry, "skin", rapidjson::kArrayType))
            for (const rapidjson::Value& skin : skins->GetArray()) {
                const std::string skinName = stringMember(skin, "name");
                if (armature.skins.empty())
                    armature.defaultSkin = skinName;
                auto& slotDisplays = armature.skins[skinName];
                if (const rapidjson::Value* slots = member(skin, "slot", rapidjson::kArrayType))
                    for (const rapidjson::Value& slot : slots->GetArray()) {
                        auto& names = slotDisplays[stringMember(slot, "name")];
                        if (const rapidjson::Value* displays = member(slot, "display", rapidjson::kArrayType))
                            for (const rapidjson::Value& display : displays->GetArray())
                                names.push_back(stringMember(display, "name"));
                    }
            }
        const double armatureRate = numberMember(entry, "frameRate", data->frameRate);
        const double rate = armatureRate >= 1.0 && armatureRate <= 1000.0 ? armatureRate : data->frameRate;
        if (const rapidjson::Value* animations = member(entry, "animation", rapidjson::kArrayType))
            for (const rapidjson::Value& animation : animations->GetArray()) {
                const double frames = numberMember(animation, "duration", 0.0);
                const float duration = frames > 0.0 && frames < 1e7 ? static_cast<float>(frames / rate) : 0.0f;
                ArmatureTemplate::AnimationTemplate result;
                result.name = stringMember(animation, "name");
                result.duration = duration;
                // Event keys: frames one after another, each lasting its
                // duration in frames; keys beyond the animation are left out.
                if (const rapidjson::Value* keys = member(animation, "frame", rapidjson::kArrayType)) {
                    double position = 0.0;
                    for (const rapidjson::Value& key : keys->GetArray()) {
                        const float time = static_cast<float>(position / rate);
                        const double length = numberMember(key, "duration", 1.0);
                        position += length > 0.0 && length < 1e7 ? length : 0.0;
                        if (time > duration)
                            break;
                        if (const rapidjson::Value* events = member(key, "events", rapidjson::kArrayType))
                            for (const rapidjson::Value& event : events->GetArray())
                                result.events.push_back(
                                    FrameEvent{time, EventObject::FRAME_EVENT, stringMember(event, "name")});
                        const std::string sound = stringMember(key, "sound");
                        if (!sound.empty())
                            result.events.push_back(FrameEvent{time, EventObject::SOUND_EVENT, sound});
                    }
                }
                if (const rapidjson::Value* bones = member(animation, "bone", rapidjson::kArrayType))
                    for (const rapidjson::Value& bone : bones->GetArray()) {
                        BoneTimeline timeline;
                        timeline.bone = stringMember(bone, "name");
                        timeline.translate = readKeys(bone, "translateFrame", rate, duration,
                                                      [scale](const rapidjson::Value& frame, TimelineKey& key) {
                                                          key.a = poseNumber(frame, "x", 0.0f, scale);
                                                          key.b = poseNumber(frame, "y", 0.0f, scale);
                                                      });
                        timeline.rotate = readKeys(bone, "rotateFrame", rate, duration,
                                                   [](const rapidjson::Value& frame, TimelineKey& key) {
                                                       key.a = poseNumber(frame, "rotate", 0.0f);
                                                   });
                        timeline.scale = readKeys(bone, "scaleFrame", rate, duration,
                                                  [](const rapidjson::Value& frame, TimelineKey& key) {
                                                      key.a = poseNumber(frame, "x", 1.0f);
                                                      key.b = poseNumber(frame, "y", 1.0f);
                                                  });
                        result.bones.push_back(std::move(timeline));
                    }
                if (const rapidjson::Value* slots = member(animation, "slot", rapidjson::kArrayType))
                    for (const rapidjson::Value& slot : slots->GetArray()) {
                        SlotTimeline timeline;
                        timeline.slot = stringMember(slot, "name");
                        timeline.display = readKeys(slot, "displayFrame", rate, duration,
                                                    [](const rapidjson::Value& frame, TimelineKey& key) {
                                                        key.a = poseNumber(frame, "value", 0.0f);
                                                        key.tween = false;
                                                    });
                        result.slots.push_back(std::move(timeline));
                    }
                armature.animations.push_back(std::move(result));
            }
        data->_armatureNames.push_back(armature.name);
        data->_armatures.push_back(std::move(armature));
    }
    return data;
}

const ArmatureTemplate* DragonBonesData::findArmature(const std::string& armatureName) const
{
    for (const ArmatureTemplate& armature : _armatures)
        if (armature.name == armatureName)
            return &armature;
    return nullptr;
}

DragonBones* DragonBones::instance()
{
    static DragonBones* instance = new DragonBones();
    return instance;
}

DragonBones::DragonBones() : _eventManager(CCArmatureDisplay::create())
{
    // The clock runs on the engine scheduler with the instance as its target,
    // so no factory has to outlive the callback.
    cc::Director::getInstance()->getScheduler()->schedule(advanceDragonBonesClock, this, 0.0f, false,
                                                          "dragonBonesClock");
}

void DragonBones::bufferObject(BaseObject* object)
{
    if (object == nullptr)
        return;
    for (const auto& released : _released)
        if (released.get() == object)
            return;
    _released.emplace_back(object);
}

bool DragonBones::advanceTime(float passedTime)
{
    const bool released = !_released.empty();
    // Destroying an object may release more; those wait for the next frame.
    std::vector<std::unique_ptr<BaseObject>> objects;
    objects.swap(_released);
    objects.clear();
    _clock.advanceTime(passedTime);
    // Each event goes to its armature's display (sound events to the event
    // manager too), then back to the kit. A listener may queue more or
    // dispose an armature, which drops its events that are still waiting.
    for (std::size_t i = 0; i < _events.size(); ++i) {
        EventObject* event = _events[i];
        if (event->armature != nullptr)
            if (IArmatureProxy* proxy = event->armature->getProxy())
                proxy->dispatchDBEvent(event->type, event);
        if (event->type == EventObject::SOUND_EVENT && _eventManager)
            _eventManager->dispatchDBEvent(event->type, event);
        bufferObject(event);
    }
    _events.clear();
    return released;
}

void queueKitEvent(EventObject* event)
{
    DragonBones::instance()->_events.push_back(event);
}

void forgetKitEventSource(const void* source)
{
    for (EventObject* event : DragonBones::instance()->_events) {
        if (event->armature == source)
            event->armature = nullptr;
        if (event->animationState == source)
            event->animationState = nullptr;
    }
}

void releaseKitObject(BaseObject* object)
{
    DragonBones::instance()->bufferObject(object);
}

void advanceDragonBonesClock(float passedTime)
{
    if (!DragonBones::instance()->advanceTime(passedTime))
        return;
    for (BaseFactory* factory : std::vector<BaseFactory*>(liveFactories()))
        if (auto* engineFactory = dynamic_cast<CCFactory*>(factory))
            engineFactory->releaseUnusedDragonBonesData();
}

bool TextureAtlasData::parse(const char* text, std::size_t length, float atlasScale)
{
    if (text == nullptr || length == 0 || std::memchr(text, '\0', length) != nullptr)
        return false;
    rapidjson::Document document;
    if (cc::parseJsonText(document, text, length).IsError() || !document.IsObject())
        return false;
    name = stringMember(document, "name");
    imagePath = stringMember(document, "imagePath");
    scale = atlasScale;
    const double code = numberMember(document, "format", 0.0);
    format = code >= 1.0 && code <= 6.0 ? static_cast<int>(code) : 0;
    textures.clear();
    if (const rapidjson::Value* list = member(document, "SubTexture", rapidjson::kArrayType)) {
        // Regions outside any sane image size are left out.
        auto sane = [](double value) { return value >= 0.0 && value <= 65536.0; };
        for (const rapidjson::Value& entry : list->GetArray()) {
            TextureData texture;
            texture.name = stringMember(entry, "name");
            const double x = numberMember(entry, "x", 0.0), y = numberMember(entry, "y", 0.0);
            const double width = numberMember(entry, "width", 0.0), height = numberMember(entry, "height", 0.0);
            if (texture.name.empty() || !sane(x) || !sane(y) || !sane(width) || !sane(height))
                continue;
            texture.region = cc::Rect(static_cast<float>(x), static_cast<float>(y), static_cast<float>(width),
                                      static_cast<float>(height));
            if (const rapidjson::Value* rotated = member(entry, "rotated", rapidjson::kTrueType))
                texture.rotated = rotated->GetBool();
            textures[texture.name] = texture;
        }
    }
    return true;
}

const TextureData* TextureAtlasData::getTexture(const std::string& textureName) const
{
    auto found = textures.find(textureName);
    return found != textures.end() ? &found->second : nullptr;
}

DragonBonesData::~DragonBonesData()
{
    BaseFactory::forgetData(this);
    forgetScriptObject(this);
}

TextureAtlasData::~TextureAtlasData()
{
    BaseFactory::forgetData(this);
    forgetScriptObject(this);
}

BaseFactory::BaseFactory()
{
    liveFactories().push_back(this);
}

BaseFactory::~BaseFactory()
{
    auto& factories = liveFactories();
    factories.erase(std::remove(factories.begin(), factories.end(), this), factories.end());
    for (Armature* armature : std::vector<Armature*>(_built))
        delete armature;
    clear(true);
}

void forgetBuiltArmature(const Armature* armature)
{
    for (BaseFactory* factory : liveFactories()) {
        auto& built = factory->_built;
        built.erase(std::remove(built.begin(), built.end(), armature), built.end());
    }
}

void BaseFactory::forgetData(const BaseObject* data)
{
    for (BaseFactory* factory : liveFactories()) {
        for (auto it = factory->_data.begin(); it != factory->_data.end();)
            it = it->second == data ? factory->_data.erase(it) : std::next(it);
        for (auto it = factory->_atlases.begin(); it != factory->_atlases.end();) {
            auto& list = it->second;
            list.erase(std::remove(list.begin(), list.end(), data), list.end());
            it = list.empty() ? factory->_atlases.erase(it) : std::next(it);
        }
    }
}

DragonBonesData* BaseFactory::parseDragonBonesData(const char* rawData, const std::string& name, float scale)
{
    // Without a length the text ends at its first zero byte.
    return rawData != nullptr ? parseDragonBonesData(rawData, std::char_traits<char>::length(rawData), name, scale)
                              : nullptr;
}

DragonBonesData* BaseFactory::parseDragonBonesData(const char* rawData, std::size_t length, const std::string& name,
                                                   float scale)
{
    std::unique_ptr<DragonBonesData> data = DragonBonesData::parse(rawData, length, scale);
    if (data == nullptr)
        return nullptr;
    DragonBonesData* result = data.get();
    _ownedData.push_back(std::move(data));
    addDragonBonesData(result, name);
    return result;
}

TextureAtlasData* BaseFactory::parseTextureAtlasData(const char*, void*, const std::string&, float)
{
    return nullptr;
}

DragonBonesData* BaseFactory::getDragonBonesData(const std::string& name) const
{
    auto found = _data.find(name);
    return found != _data.end() ? found->second : nullptr;
}

void BaseFactory::addDragonBonesData(DragonBonesData* data, const std::string& name)
{
    if (data == nullptr)
        return;
    _data[name.empty() ? data->name : name] = data;
}

void BaseFactory::removeDragonBonesData(const std::string& name, bool disposeData)
{
    auto found = _data.find(name);
    if (found == _data.end())
        return;
    DragonBonesData* data = found->second;
    _data.erase(found);
    if (disposeData)
        _ownedData.erase(std::remove_if(_ownedData.begin(), _ownedData.end(),
                                        [data](const auto& owned) { return owned.get() == data; }),
                         _ownedData.end());
}

void BaseFactory::addTextureAtlasData(TextureAtlasData* data, const std::string& name)
{
    if (data == nullptr)
        return;
    auto& list = _atlases[name.empty() ? data->name : name];
    if (std::find(list.begin(), list.end(), data) == list.end())
        list.push_back(data);
}

const std::vector<TextureAtlasData*>* BaseFactory::getTextureAtlasData(const std::string& name) const
{
    auto found = _atlases.find(name);
    return found != _atlases.end() ? &found->second : nullptr;
}

void BaseFactory::removeTextureAtlasData(const std::string& name, bool disposeData)
{
    auto found = _atlases.find(name);
    if (found == _atlases.end())
        return;
    const std::vector<TextureAtlasData*> list = found->second;
    _atlases.erase(found);
    if (disposeData)
        _ownedAtlases.erase(std::remove_if(_ownedAtlases.begin(), _ownedAtlases.end(),
                                           [&list](const auto& owned) {
                                               return std::find(list.begin(), list.end(), owned.get()) != list.end();
                                           }),
                            _ownedAtlases.end());
}

void BaseFactory::clear(bool disposeData)
{
    _data.clear();
    _atlases.clear();
    if (disposeData) {
        _ownedData.clear();
        _ownedAtlases.clear();
    }
}

Armature* BaseFactory::buildArmature(const std::string& armatureName, const std::string& dragonBonesName,
                                     const std::string& skinName, const std::string&)
{
    const ArmatureTemplate* source = nullptr;
    DragonBonesData* sourceData = nullptr;
    for (const auto& [name, data] : _data) {
        if (!dragonBonesName.empty() && name != dragonBonesName)
            continue;
        if ((source = data->findArmature(armatureName)) != nullptr) {
            sourceData = data;
            break;
        }
    }
    if (source == nullptr)
        return nullptr;
    // The named skin, else the default one; slots it leaves out fall back
    // to the default skin.
    auto skinOf = [source](const std::string& skin) {
        auto found = source->skins.find(skin);
        return found != source->skins.end() ? &found->second : nullptr;
    };
    const auto* skin = skinOf(skinName.empty() ? source->defaultSkin : skinName);
    const auto* fallback = skinOf(source->defaultSkin);
    auto* armature = new Armature();
    armature->name = source->name;
    for (const BoneTemplate& boneData : source->bones) {
        auto* bone = new Bone();
        bone->name = boneData.name;
        bone->origin = boneData.origin;
        armature->addBone(bone, boneData.parent);
    }
    armature->updateBones();
    for (const SlotTemplate& slotData : source->slots) {
        Slot* slot = newSlot();
        slot->name = slotData.name;
        for (const auto* displays : {skin, fallback}) {
            if (displays == nullptr)
                continue;
            auto found = displays->find(slotData.name);
            if (found != displays->end()) {
                slot->displayNames = found->second;
                break;
            }
        }
        slot->displayCount = static_cast<int>(slot->displayNames.size());
        slot->_setDisplayIndex(slotData.displayIndex);
        slot->setParent(armature->getBone(slotData.bone));
        armature->_addOwnedSlot(slot);
    }
    for (const auto& animation : source->animations)
        armature->getAnimation()->addAnimation(animation.name, animation.duration, sourceData->frameRate,
                                               animation.events, animation.bones, animation.slots);
    _built.push_back(armature);
    return armature;
}

const std::vector<std::string>* BaseFactory::defaultDisplays(const std::string& dragonBonesName,
                                                             const std::string& armatureName,
                                                             const std::string& slotName) const
{
    const DragonBonesData* data = getDragonBonesData(dragonBonesName);
    const ArmatureTemplate* armature = data != nullptr ? data->findArmature(armatureName) : nullptr;
    if (armature == nullptr)
        return nullptr;
    auto skin = armature->skins.find(armature->defaultSkin);
    if (skin == armature->skins.end())
        return nullptr;
    auto found = skin->second.find(slotName);
    return found != skin->second.end() ? &found->second : nullptr;
}

bool BaseFactory::replaceSlotDisplay(const std::string& dragonBonesName, const std::string& armatureName,
                                     const std::string& slotName, const std::string& displayName, Slot* slot,
                                     int displayIndex) const
{
    const std::vector<std::string>* displays = defaultDisplays(dragonBonesName, armatureName, slotName);
    if (slot == nullptr || displays == nullptr ||
        std::find(displays->begin(), displays->end(), displayName) == displays->end())
        return false;
    const int index = displayIndex < 0 ? slot->getDisplayIndex() : displayIndex;
    // The index may add one display past the slot's or the skin's list;
    // one beyond is refused rather than filled.
    const std::size_t limit = std::max(slot->displayNames.size(), displays->size());
    if (index < 0 || static_cast<std::size_t>(index) > limit)
        return false;
    if (static_cast<std::size_t>(index) >= slot->displayNames.size())
        slot->displayNames.resize(index + 1);
    slot->displayNames[index] = displayName;
    slot->displayCount = static_cast<int>(slot->displayNames.size());
    refreshSlotDisplays(slot, dragonBonesName);
    return true;
}

bool BaseFactory::replaceSlotDisplayList(const std::string& dragonBonesName, const std::string& armatureName,
                                         const std::string& slotName, Slot* slot) const
{
    const std::vector<std::string>* displays = defaultDisplays(dragonBonesName, armatureName, slotName);
    if (slot == nullptr || displays == nullptr)
        return false;
    slot->displayNames = *displays;
    slot->displayCount = static_cast<int>(slot->displayNames.size());
    refreshSlotDisplays(slot, dragonBonesName);
    return true;
}

CCFactory::CCFactory()
{
    DragonBones::instance();
}

CCFactory* CCFactory::getFactory()
{
    static CCFactory* factory = new CCFactory();
    return factory;
}

DragonBonesData* CCFactory::loadDragonBonesData(const std::string& filePath, const std::string& name, float scale)
{
    const std::string key = name.empty() ? filePath : name;
    if (DragonBonesData* existing = getDragonBonesData(key))
        return existing;
    _prevPath = filePath;
    const std::string text = cc::FileUtils::getInstance()->getStringFromFile(filePath);
    std::unique_ptr<DragonBonesData> data = DragonBonesData::parse(text.data(), text.size(), scale);
    if (data == nullptr) {
        cc::log("DragonBones: cannot load %s: %s", filePath.c_str(),
                text.empty() ? "no such file or an empty one" : "not a skeleton file that is read");
        return nullptr;
    }
    DragonBonesData* result = data.get();
    _ownedData.push_back(std::move(data));
    addDragonBonesData(result, name);
    return result;
}

TextureAtlasData* CCFactory::loadTextureAtlasData(const std::string& filePath, const std::string& name, float scale)
{
    _prevPath = filePath;
    const std::string text = cc::FileUtils::getInstance()->getStringFromFile(filePath);
    auto atlas = std::make_unique<CCTextureAtlasData>();
    if (!atlas->parse(text.data(), text.size(), scale)) {
        cc::log("DragonBones: cannot load %s: %s", filePath.c_str(),
                text.empty() ? "no such file or an empty one" : "not a texture atlas file that is read");
        return nullptr;
    }
    TextureAtlasData* result = atlas.get();
    _ownedAtlases.push_back(std::move(atlas));
    buildTextureAtlasData(result, nullptr);
    addTextureAtlasData(result, name);
    return result;
}

namespace {

// The engine's pixel format of an atlas format code; false for other codes.
bool pixelFormatOf(int code, cc::Texture2D::PixelFormat& format)
{
    using Format = cc::Texture2D::PixelFormat;
    static const Format formats[] = {Format::RGBA8888, Format::BGRA8888, Format::RGBA4444,
                                     Format::RGB888,   Format::RGB565,   Format::RGB5A1};
    if (code < 1 || code > 6)
        return false;
    format = formats[code - 1];
    return true;
}

}  // namespace

TextureAtlasData* CCFactory::buildTextureAtlasData(TextureAtlasData* data, cc::Texture2D* texture)
{
    if (data == nullptr) {
        _ownedAtlases.push_back(std::make_unique<CCTextureAtlasData>());
        return _ownedAtlases.back().get();
    }
    const auto slash = _prevPath.rfind('/');
    if (slash != std::string::npos) {
        std::string base = _prevPath.substr(0, slash + 1);
        const auto res = base.find("/res/");
        if (res != std::string::npos)
            base = base.substr(res + 1);
        data->imagePath = cc::FileUtils::getInstance()->fullPathForFilename(base + data->imagePath);
    }
    auto* atlas = dynamic_cast<CCTextureAtlasData*>(data);
    if (atlas == nullptr)
        return data;
    if (texture == nullptr) {
        cc::TextureCache* cache = cc::Director::getInstance()->getTextureCache();
        texture = cache->getTextureForKey(data->imagePath);
        if (texture == nullptr) {
            const cc::Texture2D::PixelFormat previous = cc::Texture2D::getDefaultAlphaPixelFormat();
            cc::Texture2D::PixelFormat format;
            if (pixelFormatOf(data->format, format))
                cc::Texture2D::setDefaultAlphaPixelFormat(format);
            texture = cache->addImage(data->imagePath);
            cc::Texture2D::setDefaultAlphaPixelFormat(previous);
        }
    }
    atlas->setRenderTexture(texture);
    return data;
}

void CCFactory::releaseUnusedDragonBonesData()
{
    for (auto it = _atlases.begin(); it != _atlases.end();) {
        const std::vector<TextureAtlasData*> list = it->second;
        const bool used = std::any_of(list.begin(), list.end(), [](TextureAtlasData* data) {
            auto* atlas = dynamic_cast<CCTextureAtlasData*>(data);
            cc::Texture2D* texture = atlas != nullptr ? atlas->getRenderTexture() : nullptr;
            return texture != nullptr && texture->getReferenceCount() > atlas->textures.size() + 2;
        });
        if (used) {
            ++it;
            continue;
        }
        const std::string name = it->first;
        ++it;
        removeDragonBonesData(name, true);
        removeTextureAtlasData(name, true);
    }
}

CCArmatureDisplay* CCFactory::buildArmatureDisplay(const std::string& armatureName,
                                                   const std::string& dragonBonesName, const std::string& skinName,
                                                   const std::string& textureAtlasName)
{
    Armature* armature = buildArmature(armatureName, dragonBonesName, skinName, textureAtlasName);
    if (armature == nullptr)
        return nullptr;
    CCArmatureDisplay* display = CCArmatureDisplay::create();
    if (display == nullptr) {
        armature->dispose();
        return nullptr;
    }
    // Each slot shows a sprite of the region named by its display, from the
    // atlases of the given name (or of the data's name), else from any.
    const std::string atlasName = !textureAtlasName.empty() ? textureAtlasName : dragonBonesName;
    int order = 0;
    for (Slot* slot : armature->getSlots()) {
        auto* engineSlot = dynamic_cast<CCSlot*>(slot);
        cc::Sprite* sprite = engineSlot != nullptr ? cc::Sprite::create() : nullptr;
        if (sprite == nullptr)
            continue;
        engineSlot->setCCDisplay(sprite);
        display->addChild(sprite, order++);
        refreshSlotDisplays(engineSlot, atlasName);
    }
    armature->updateBones();
    display->dbInit(armature);
    armature->setClock(getClock());
    return display;
}

cc::SpriteFrame* CCFactory::frameOf(const std::string& textureName, const std::string& atlasName) const
{
    for (int pass = 0; pass < 2; ++pass)
        for (const auto& [name, list] : _atlases) {
            if (pass == 0 && name != atlasName)
                continue;
            for (TextureAtlasData* data : list)
                if (auto* atlas = dynamic_cast<CCTextureAtlasData*>(data))
                    if (cc::SpriteFrame* frame = atlas->getFrame(textureName))
                        return frame;
        }
    return nullptr;
}

void CCFactory::refreshSlotDisplays(Slot* slot, const std::string& atlasName) const
{
    auto* engineSlot = dynamic_cast<CCSlot*>(slot);
    if (engineSlot == nullptr)
        return;
    std::vector<cc::RefPtr<cc::SpriteFrame>> frames;
    for (const std::string& displayName : slot->displayNames)
        frames.emplace_back(frameOf(displayName, atlasName));
    engineSlot->setFrames(std::move(frames));
}

cc::Sprite* CCFactory::getTextureDisplay(const std::string& textureName, const std::string& dragonBonesName) const
{
    cc::SpriteFrame* frame = frameOf(textureName, dragonBonesName);
    return frame != nullptr ? cc::Sprite::createWithSpriteFrame(frame) : nullptr;
}

}  // namespace dragonBones
