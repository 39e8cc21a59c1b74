// The factories: the data they keep by name, the armatures they build from
// it (within the build budget), the engine factory's files, textures and
// displays, and the kit's clock.
#include "Factory.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "2d/Director.h"
#include "2d/Sprite.h"
#include "base/Scheduler.h"
#include "platform/FileUtils.h"
#include "renderer/ImageNamedBy.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"

namespace dragonBones {

namespace {

// Every BaseFactory enters itself here when constructed and leaves when destroyed. forgetData,
// forgetBuiltArmature and the clock callback walk the list to reach all factories. As a local
// static it exists by the time the first factory registers, whatever the order of static
// initialisation.
std::vector<BaseFactory*>& liveFactories()
{
    static std::vector<BaseFactory*> factories;
    return factories;
}

}  // namespace

// Created on the first call and held by a plain pointer, so no destructor runs for it at process
// exit and late releases still find an instance.
DragonBones* DragonBones::instance()
{
    static DragonBones* instance = new DragonBones();
    return instance;
}

// An interval of zero asks the scheduler for a call on every frame. That call is what drives the
// clock, destroys released objects and delivers queued events.
DragonBones::DragonBones() : _eventManager(CCArmatureDisplay::create())
{
    // The clock runs on the engine scheduler with the instance as its target,
    // so no factory has to outlive the callback.
    cc::Director::getInstance()->getScheduler()->schedule(advanceDragonBonesClock, this, 0.0f, false,
                                                          "dragonBonesClock");
}

// Takes ownership of the object until the next advanceTime destroys it. The set catches an object
// released twice within one step, which would otherwise sit in two owning pointers and be deleted
// twice. Null is ignored.
void DragonBones::bufferObject(BaseObject* object)
{
    if (object == nullptr)
        return;
    if (!_releasedSet.insert(object).second)
        return;
    _released.emplace_back(object);
}

// One time step, in fixed order: objects released earlier are destroyed, then the clock runs the
// animations, then the events queued so far are delivered. The result says whether anything had
// been released, which the caller uses to decide whether a search for unused atlases is
// worthwhile.
bool DragonBones::advanceTime(float passedTime)
{
    const bool released = !_released.empty();
    // Destroying an object may release more; those wait for the next frame.
    std::vector<std::unique_ptr<BaseObject>> objects;
    // The swap empties the member before any destructor runs, so a destructor that calls
    // bufferObject appends to a fresh list instead of the one being cleared.
    objects.swap(_released);
    _releasedSet.clear();
    objects.clear();
    _clock.advanceTime(passedTime);
    // Each event goes to its armature's display (sound events to the event
    // manager too), then back to the kit. A listener may queue more or
    // dispose an armature, which drops its events that are still waiting.
    for (std::size_t i = 0; i < _events.size(); ++i) {
        // Indexing with the size read again on each turn lets a listener queue events while the
        // loop runs: growth of the vector would invalidate iterators, and the new events are still
        // delivered in this step.
        EventObject* event = _events[i];
        if (event->armature != nullptr)
            if (IArmatureProxy* proxy = event->armature->getProxy())
                proxy->dispatchDBEvent(event->type, event);
        if (event->type == EventObject::SOUND_EVENT && _eventManager)
            _eventManager->dispatchDBEvent(event->type, event);
        // Buffered rather than deleted, so the event stays alive until the next step even if
        // something called during the dispatch still refers to it.
        bufferObject(event);
    }
    _events.clear();
    return released;
}

void queueKitEvent(EventObject* event)
{
    DragonBones::instance()->_events.push_back(event);
}

// Called with the address of an armature or animation state that goes away. The event stays in the
// queue with the pointer nulled, so advanceTime skips the armature's display, while a sound event
// still reaches the event manager.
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

// The scheduler's callback. Atlases are searched only after a step that began with released
// objects, because destroying those is what may have dropped the last use of a texture. In other
// frames the cost is just the clock and the events.
void advanceDragonBonesClock(float passedTime)
{
    if (!DragonBones::instance()->advanceTime(passedTime))
        return;
    for (BaseFactory* factory : std::vector<BaseFactory*>(liveFactories()))
        if (auto* engineFactory = dynamic_cast<CCFactory*>(factory))
            engineFactory->releaseUnusedDragonBonesData();
}

// Removes the pointer from all live factories before the object is gone, so no lookup by name or
// by file can return destroyed data. Owning lists are not touched here, since their erasure is
// what usually leads to this destructor.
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

// The factory leaves the live list first, so forgetBuiltArmature and forgetData, reached from the
// destructors that follow, no longer edit its containers. Armatures are deleted before the data
// they were built from, and the loop works on a copy of the list.
BaseFactory::~BaseFactory()
{
    auto& factories = liveFactories();
    factories.erase(std::remove(factories.begin(), factories.end(), this), factories.end());
    for (Armature* armature : std::vector<Armature*>(_built))
        delete armature;
    clear(true);
}

// The built list is what a factory deletes in its destructor, so an armature taken off it is no
// longer the factory's to destroy. buildArmatureAt also uses this to leave a child armature to its
// parent.
void forgetBuiltArmature(const Armature* armature)
{
    for (BaseFactory* factory : liveFactories()) {
        auto& built = factory->_built;
        built.erase(std::remove(built.begin(), built.end(), armature), built.end());
    }
}

// Drops each reference to the data from the loaded-file records and the names of all live
// factories. An atlas name whose list becomes empty is erased as well, so getTextureAtlasData
// answers null for it and not an empty list.
void BaseFactory::forgetData(const BaseObject* data)
{
    for (BaseFactory* factory : liveFactories()) {
        for (auto* loaded : {&factory->_loadedData, &factory->_loadedAtlases})
            for (auto it = loaded->begin(); it != loaded->end();)
                it = it->second.object == data ? loaded->erase(it) : std::next(it);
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

// Parses text handed in directly. The factory owns the result, but no file is recorded for it, so
// keepReleased turns it down and releaseName destroys it instead of keeping it for reuse. When
// parsing fails nothing is registered and null is returned.
DragonBonesData* BaseFactory::parseDragonBonesData(const char* rawData, std::size_t length, const std::string& name,
                                                   float scale)
{
    std::unique_ptr<DragonBonesData> data = DragonBonesData::parse(rawData, length, scale);
    if (data == nullptr)
        return nullptr;
    data->source = name.empty() ? data->name : name;
    logUnreadKeys(*data, data->source);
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

// Files the data under the name, or under its own name when none is given, without taking
// ownership. A name already in use is pointed at the new data; the earlier data stays with its
// owner and under any other name it has.
void BaseFactory::addDragonBonesData(DragonBonesData* data, const std::string& name)
{
    if (data == nullptr)
        return;
    // The source is only filled in when empty, so data read from a file keeps the file path in its
    // log lines, whatever name it is filed under later.
    if (data->source.empty())
        data->source = name.empty() ? data->name : name;
    _data[name.empty() ? data->name : name] = data;
}

// Without disposeData only this name goes, and the data stays owned and can be found by its file.
// With it, the data is destroyed if this factory owns it, and its destructor then takes it off any
// other names.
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

// Unlike skeleton data, a name holds a list of atlases, so a second atlas under the same name is
// added and does not replace the first. Adding the same atlas again changes nothing.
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
    // A copy, because the map entry is erased next and the destructors of the atlases edit the
    // remaining lists through forgetData while the predicate still needs the pointers.
    const std::vector<TextureAtlasData*> list = found->second;
    _atlases.erase(found);
    if (disposeData)
        _ownedAtlases.erase(std::remove_if(_ownedAtlases.begin(), _ownedAtlases.end(),
                                           [&list](const auto& owned) {
                                               return std::find(list.begin(), list.end(), owned.get()) != list.end();
                                           }),
                            _ownedAtlases.end());
}

// Without disposeData only the names are dropped: the data stays owned and recorded by file, so
// loading the same path again files it under a name without reading it. With disposeData the owned
// data and the files kept after release are destroyed too.
void BaseFactory::clear(bool disposeData)
{
    _data.clear();
    _atlases.clear();
    if (disposeData) {
        _ownedData.clear();
        _ownedAtlases.clear();
        // Swapped into a local so that the member is already empty, with its text count back at
        // zero, when the kept objects are destroyed at the end of the block.
        std::deque<ReleasedFile> released;
        released.swap(_releasedFiles);
        _releasedText = 0;
    }
}

// The scale takes part as its bit pattern, so keys compare exactly and even a NaN equals itself.
// One file loaded at scales 1.0 and 0.5 gives two keys and therefore two separate objects.
BaseFactory::FileKey BaseFactory::fileKey(const std::string& path, float scale)
{
    std::uint32_t bits = 0;
    std::memcpy(&bits, &scale, sizeof bits);
    return {path, bits};
}

// Size and modification time identify a file's state. If the path cannot be resolved or either
// query fails, the untouched default stamp is returned, never a half-filled one.
BaseFactory::FileStamp BaseFactory::stampOf(const std::string& path)
{
    FileStamp stamp;
    const std::string fullPath = cc::FileUtils::getInstance()->fullPathForFilename(path);
    std::error_code error;
    const std::uintmax_t size = fullPath.empty() ? 0 : std::filesystem::file_size(fullPath, error);
    if (fullPath.empty() || error)
        return stamp;
    const auto modified = std::filesystem::last_write_time(fullPath, error);
    if (error)
        return stamp;
    stamp.fullPath = fullPath;
    stamp.size = size;
    stamp.modified = static_cast<long long>(modified.time_since_epoch().count());
    return stamp;
}

// Looks among the files in use first, which are returned without a check on disk, then among the
// released ones. kept is true only for an object brought back from the released files. It then has
// an owner and a file record again but no name, and an atlas has no texture, so the caller must
// restore both.
BaseObject* BaseFactory::loadedFile(const FileKey& key, bool atlas, bool& kept)
{
    kept = false;
    auto& loaded = atlas ? _loadedAtlases : _loadedData;
    if (auto found = loaded.find(key); found != loaded.end())
        return found->second.object;
    auto released = std::find_if(_releasedFiles.begin(), _releasedFiles.end(),
                                 [&](const ReleasedFile& entry) { return entry.atlas == atlas && entry.key == key; });
    if (released == _releasedFiles.end())
        return nullptr;
    // Moved out before the erase, which would destroy it. From here the entry is local: if the
    // stamp check fails, its object is destroyed on return and the caller reads the file anew.
    ReleasedFile entry = std::move(*released);
    _releasedFiles.erase(released);
    _releasedText -= entry.file.textSize;
    // A file changed since it was read is read again (the kept copy goes).
    if (!(stampOf(key.first) == entry.file.stamp))
        return nullptr;
    BaseObject* object = entry.object.release();
    if (atlas)
        _ownedAtlases.emplace_back(static_cast<TextureAtlasData*>(object));
    else
        _ownedData.emplace_back(static_cast<DragonBonesData*>(object));
    loaded[key] = std::move(entry.file);
    kept = true;
    return object;
}

// Makes the object findable by path and scale. The text size is stored because it is what the file
// will count against the budget once it is released.
void BaseFactory::recordLoadedFile(const FileKey& key, bool atlas, BaseObject* object, std::size_t textSize,
                                   FileStamp stamp)
{
    LoadedFile& file = (atlas ? _loadedAtlases : _loadedData)[key];
    file.object = object;
    file.textSize = textSize;
    file.stamp = std::move(stamp);
}

// Moves an object from the owned list to the end of the released queue, together with its file
// record, so that loading the file again can skip the parsing. Returns false when the object did
// not come from a file or is not owned here; it is then left as it was and the caller decides its
// fate.
bool BaseFactory::keepReleased(BaseObject* object, bool atlas)
{
    auto& loaded = atlas ? _loadedAtlases : _loadedData;
    auto file = std::find_if(loaded.begin(), loaded.end(),
                             [object](const auto& entry) { return entry.second.object == object; });
    if (file == loaded.end())
        return false;
    std::unique_ptr<BaseObject> owned;
    if (atlas) {
        auto it = std::find_if(_ownedAtlases.begin(), _ownedAtlases.end(),
                               [object](const auto& o) { return o.get() == object; });
        if (it == _ownedAtlases.end())
            return false;
        // The pointer is released before its slot is erased, so the erase deletes nothing and the
        // object lives on in the local owner.
        owned.reset(it->release());
        _ownedAtlases.erase(it);
        // The object is not destroyed, so its destructor does not clean up the names; they are
        // taken off here by hand. An atlas may be listed under several names.
        for (auto list = _atlases.begin(); list != _atlases.end();) {
            auto& atlases = list->second;
            atlases.erase(std::remove(atlases.begin(), atlases.end(), object), atlases.end());
            list = atlases.empty() ? _atlases.erase(list) : std::next(list);
        }
        // The texture is left to the engine's cache alone.
        if (auto* engineAtlas = dynamic_cast<CCTextureAtlasData*>(static_cast<TextureAtlasData*>(object)))
            engineAtlas->setRenderTexture(nullptr);
    } else {
        auto it = std::find_if(_ownedData.begin(), _ownedData.end(),
                               [object](const auto& o) { return o.get() == object; });
        if (it == _ownedData.end())
            return false;
        owned.reset(it->release());
        _ownedData.erase(it);
        for (auto named = _data.begin(); named != _data.end();)
            named = named->second == object ? _data.erase(named) : std::next(named);
    }
    _releasedText += file->second.textSize;
    // The record is moved into the queue before it is erased from the loaded map; erasing first
    // would lose the key and the stamp that loadedFile needs later.
    _releasedFiles.push_back(ReleasedFile{atlas, file->first, std::move(owned), std::move(file->second)});
    loaded.erase(file);
    return true;
}

// Gives up the skeleton data and the atlases of one name. What came from a file goes to the
// released queue, and the rest is destroyed.
void BaseFactory::releaseName(const std::string& name)
{
    if (DragonBonesData* data = getDragonBonesData(name); data != nullptr && !keepReleased(data, false))
        removeDragonBonesData(name, true);
    if (const std::vector<TextureAtlasData*>* list = getTextureAtlasData(name)) {
        // A copy, because keepReleased erases atlases from the very list it came from, and the
        // whole map entry once that is empty. The removal afterwards destroys only the atlases
        // that were not kept, and finds no name when all were.
        const std::vector<TextureAtlasData*> atlases = *list;
        for (TextureAtlasData* atlas : atlases)
            keepReleased(atlas, true);
        removeTextureAtlasData(name, true);
    }
    // The oldest kept files go first once the kept text passes the budget.
    while (_releasedText > kReleasedTextBudget && !_releasedFiles.empty()) {
        // keepReleased appends at the back, so the front is the oldest. The object dies at the end
        // of each turn. A file whose text alone exceeds the budget is dropped too, after all that
        // were queued before it.
        ReleasedFile oldest = std::move(_releasedFiles.front());
        _releasedFiles.pop_front();
        _releasedText -= oldest.file.textSize;
    }
}

// Builds the root at depth 0 with a fresh budget that the whole tree of child armatures shares.
// The default actions of the root run last, when its slots, children and animations are in place;
// those of the children were run during the build.
Armature* BaseFactory::buildArmature(const std::string& armatureName, const std::string& dragonBonesName,
                                     const std::string& skinName, const std::string&)
{
    BuildBudget budget;
    Armature* armature = buildArmatureAt(armatureName, dragonBonesName, skinName, 0, budget);
    if (armature == nullptr)
        return nullptr;
    const DragonBonesData* data = nullptr;
    // Applies the same rule as findTemplate, where an empty data name matches any data, so the
    // actions come from the template the armature was built from.
    for (const auto& [name, candidate] : _data)
        if ((dragonBonesName.empty() || name == dragonBonesName) && candidate->findArmature(armatureName) != nullptr) {
            data = candidate;
            break;
        }
    if (const ArmatureTemplate* source = data != nullptr ? data->findArmature(armatureName) : nullptr)
        for (const ActionTemplate& action : source->defaultActions)
            armature->runAction(action);
    return armature;
}

void BaseFactory::logUnreadKeys(const DragonBonesData& data, const std::string& source)
{
    for (const std::string& key : data.unreadKeys)
        cc::log("DragonBones: %s: key \"%s\" is not read", source.c_str(), key.c_str());
    for (const std::string& action : data.unreadActions)
        cc::log("DragonBones: %s: action %s is not read", source.c_str(), action.c_str());
}

namespace {

// A running total over all factories of the armatures, slots and displays built; it is never
// reset, so a caller has to compare two readings.
unsigned long long builtCount = 0;

// The armatures, slots and displays a build of the armature makes, its
// child armatures left out.
long buildWorkOf(const ArmatureTemplate& armature)
{
    // Displays of every skin are counted, though a slot takes its list from one skin at most. With
    // 2 slots, 3 displays in one skin and 1 in another, the result is 1 + 2 + 4 = 7.
    long work = 1 + static_cast<long>(armature.slots.size());
    for (const auto& skin : armature.skinDisplays)
        for (const auto& slot : skin.second)
            work += static_cast<long>(slot.second.size());
    return work;
}

}  // namespace

// An empty data name searches all the data and the first match wins. data is written only on
// success, and the returned template belongs to that data, so it is valid only as long as the data
// lives.
const ArmatureTemplate* BaseFactory::findTemplate(const std::string& armatureName,
                                                  const std::string& dragonBonesName,
                                                  DragonBonesData*& data) const
{
    for (const auto& [name, candidate] : _data) {
        if (!dragonBonesName.empty() && name != dragonBonesName)
            continue;
        if (const ArmatureTemplate* found = candidate->findArmature(armatureName)) {
            data = candidate;
            return found;
        }
    }
    return nullptr;
}

unsigned long long BaseFactory::builtObjects()
{
    return builtCount;
}

// Builds one armature and, by recursion, the child armatures its displays name. The budget is
// passed by reference, so what one branch uses up is missing in the next. A child is measured
// against the remaining budget before the recursive call, which then makes the charge.
Armature* BaseFactory::buildArmatureAt(const std::string& armatureName, const std::string& dragonBonesName,
                                       const std::string& skinName, int depth, BuildBudget& budget)
{
    DragonBonesData* sourceData = nullptr;
    const ArmatureTemplate* source = findTemplate(armatureName, dragonBonesName, sourceData);
    if (source == nullptr)
        return nullptr;
    --budget.armatures;
    budget.work -= buildWorkOf(*source);
    ++builtCount;
    // The named skin, else the default one; slots it leaves out fall back
    // to the default skin.
    auto skinOf = [source](const std::string& skin) {
        auto found = source->skins.find(skin);
        return found != source->skins.end() ? &found->second : nullptr;
    };
    const auto* skin = skinOf(skinName.empty() ? source->defaultSkin : skinName);
    const auto* fallback = skinOf(source->defaultSkin);
    // The same choice for the display data. The two maps are separate: skins leads to display
    // names, skinDisplays to the full templates, and a slot may be found in one and not in the
    // other.
    auto dataOf = [source](const std::string& name) {
        auto found = source->skinDisplays.find(name);
        return found != source->skinDisplays.end() ? &found->second : nullptr;
    };
    const auto* skinData = dataOf(skinName.empty() ? source->defaultSkin : skinName);
    const auto* fallbackData = dataOf(source->defaultSkin);
    auto* armature = new Armature();
    armature->name = source->name;
    for (const BoneTemplate& boneData : source->bones) {
        auto* bone = new Bone();
        bone->name = boneData.name;
        bone->origin = boneData.origin;
        bone->length = boneData.length;
        bone->inheritTranslation = boneData.inheritTranslation;
        bone->inheritRotation = boneData.inheritRotation;
        bone->inheritScale = boneData.inheritScale;
        bone->inheritReflection = boneData.inheritReflection;
        armature->addBone(bone, boneData.parent);
    }
    for (const IKTemplate& constraint : source->constraints)
        armature->addIK(constraint);
    armature->updateBones();
    int setupIndex = 0;
    for (const SlotTemplate& slotData : source->slots) {
        Slot* slot = newSlot();
        slot->name = slotData.name;
        // The position in the template is both the setup index and the first z order: the third
        // slot gets 2 for each.
        slot->setupIndex = setupIndex;
        slot->_setZorder(setupIndex++);
        // The first skin that has an entry for the slot wins, even when that entry is an empty
        // list. The default skin is asked only if the named one does not mention the slot.
        for (const auto* displays : {skin, fallback}) {
            if (displays == nullptr)
                continue;
            auto found = displays->find(slotData.name);
            if (found != displays->end()) {
                slot->displayNames = found->second;
                break;
            }
        }
        for (const auto* displays : {skinData, fallbackData}) {
            if (displays == nullptr)
                continue;
            auto found = displays->find(slotData.name);
            if (found != displays->end()) {
                slot->displayData = found->second;
                break;
            }
        }
        slot->displayCount = static_cast<int>(slot->displayNames.size());
        // One for the slot plus its displays. The two lists may differ in length, so the longer
        // counts: 3 names and 2 data entries add 4.
        builtCount += 1 + std::max(slot->displayNames.size(), slot->displayData.size());
        slot->originColor = slotData.color;
        slot->blendMode = slotData.blendMode;
        slot->setColor(slotData.color);
        slot->originDisplayIndex = slotData.displayIndex;
        slot->_setDisplayIndex(slotData.displayIndex);
        slot->setParent(armature->getBone(slotData.bone));
        armature->_addOwnedSlot(slot);
        // Child armatures of the same data, a few levels deep at most (data
        // may name an armature inside itself).
        std::vector<Armature*> children;
        // children gets one entry for each display, null where the display is no armature, so that
        // a display index also finds its child. The flag tells whether the list holds any child at
        // all; if not, it is not handed to the slot.
        bool any = false;
        for (const DisplayTemplate& display : slot->displayData) {
            Armature* child = nullptr;
            const std::string& childName = display.path.empty() ? display.name : display.path;
            DragonBonesData* childData = nullptr;
            // The root has depth 0 and only armatures at depths 0 to 2 look for children, so an
            // armature that names itself is built four times in a row, at depths 0, 1, 2 and 3.
            const ArmatureTemplate* childSource =
                display.type == "armature" && depth < 3 ? findTemplate(childName, dragonBonesName, childData) : nullptr;
            if (childSource != nullptr &&
                (budget.logged || budget.armatures <= 0 || buildWorkOf(*childSource) > budget.work)) {
                // Logged once a build; no child after it is built either.
                if (!budget.logged)
                    cc::log("DragonBones: %s: a build makes no more than %d armatures, and no more than %ld "
                            "armatures, slots and displays together; the child armature \"%s\" of armature \"%s\" and any further ones are left out",
                            sourceData->source.c_str(), kMaxBuiltArmatures, kMaxBuildWork, childName.c_str(),
                            source->name.c_str());
                // The flag is shared by the whole tree, so it also stops children at the other
                // levels, including ones small enough to fit in what is left.
                budget.logged = true;
            } else if (childSource != nullptr) {
                // The empty skin name gives the child its own default skin, since the parent's
                // skin names need not exist in it.
                child = buildArmatureAt(childName, dragonBonesName, "", depth + 1, budget);
                if (child != nullptr) {
                    // The display's own actions replace the child's default actions; the two are
                    // not merged. If neither has any, the child simply starts playing.
                    const auto& actions = !display.actions.empty() ? display.actions : childSource->defaultActions;
                    for (const ActionTemplate& action : actions)
                        child->runAction(action);
                    if (actions.empty())
                        child->getAnimation()->play();
                    // The parent advances it; no factory destroys it first.
                    forgetBuiltArmature(child);
                    any = true;
                }
            }
            children.push_back(child);
        }
        if (any)
            slot->setChildArmatures(std::move(children));
    }
    for (const auto& animation : source->animations)
        armature->getAnimation()->addAnimation(animation.name, animation.timelines, sourceData->frameRate);
    armature->updateBones();
    // Also done for a child, which the calling level then takes off again with
    // forgetBuiltArmature. What remains on the list is deleted with the factory.
    _built.push_back(armature);
    return armature;
}

namespace {

// The slot's entry in the armature's default skin of one of its skin maps.
template <class Skins>
const typename Skins::mapped_type::mapped_type* defaultSkinEntry(const ArmatureTemplate* armature,
                                                                 const Skins& skins, const std::string& slotName)
{
    // Serves both skins and skinDisplays, as each maps a skin name to slot names and those to a
    // list. Null means that the skin or the slot is missing, while an existing empty list is
    // returned as such.
    auto skin = skins.find(armature->defaultSkin);
    if (skin == skins.end())
        return nullptr;
    auto found = skin->second.find(slotName);
    return found != skin->second.end() ? &found->second : nullptr;
}

// Lets the result of a lookup by name go straight in: missing data simply gives no template.
const ArmatureTemplate* findArmatureTemplate(const DragonBonesData* data, const std::string& armatureName)
{
    return data != nullptr ? data->findArmature(armatureName) : nullptr;
}

} // namespace

// The data name must match exactly here; an empty one does not stand for any data as it does in
// findTemplate. The pointer leads into the template, so it must not outlive the data.
const std::vector<std::string>* BaseFactory::defaultDisplays(const std::string& dragonBonesName,
                                                             const std::string& armatureName,
                                                             const std::string& slotName) const
{
    const ArmatureTemplate* armature = findArmatureTemplate(getDragonBonesData(dragonBonesName), armatureName);
    return armature ? defaultSkinEntry(armature, armature->skins, slotName) : nullptr;
}

const std::vector<DisplayTemplate>* BaseFactory::defaultDisplayData(const std::string& dragonBonesName,
                                                                   const std::string& armatureName,
                                                                   const std::string& slotName) const
{
    const ArmatureTemplate* armature = findArmatureTemplate(getDragonBonesData(dragonBonesName), armatureName);
    return armature ? defaultSkinEntry(armature, armature->skinDisplays, slotName) : nullptr;
}

// Puts one display of the template's default skin at an index of the slot. Nothing on the slot
// changes unless the display name is in that skin's list for the named slot and the index is
// accepted.
bool BaseFactory::replaceSlotDisplay(const std::string& dragonBonesName, const std::string& armatureName,
                                     const std::string& slotName, const std::string& displayName, Slot* slot,
                                     int displayIndex) const
{
    const std::vector<std::string>* displays = defaultDisplays(dragonBonesName, armatureName, slotName);
    if (slot == nullptr || displays == nullptr ||
        std::find(displays->begin(), displays->end(), displayName) == displays->end())
        return false;
    // A negative argument means the display shown now. If that index is negative too, the range
    // check below refuses it.
    const int index = displayIndex < 0 ? slot->getDisplayIndex() : displayIndex;
    // The index may add one display past the slot's or the skin's list;
    // one beyond is refused rather than filled.
    const std::size_t limit = std::max(slot->displayNames.size(), displays->size());
    // With 2 names on the slot and 3 in the skin the limit is 3. Index 3 is accepted and the list
    // grows to 4 names, the one at index 2 being empty; index 4 is refused.
    if (index < 0 || static_cast<std::size_t>(index) > limit)
        return false;
    if (static_cast<std::size_t>(index) >= slot->displayNames.size())
        slot->displayNames.resize(index + 1);
    slot->displayNames[index] = displayName;
    slot->displayCount = static_cast<int>(slot->displayNames.size());
    // The display's data goes with its name.
    const std::vector<DisplayTemplate>* data = defaultDisplayData(dragonBonesName, armatureName, slotName);
    // Brought to the same length as the names first, so that the index is valid in both lists.
    slot->displayData.resize(slot->displayNames.size());
    for (const DisplayTemplate& display : data != nullptr ? *data : std::vector<DisplayTemplate>())
        if (display.name == displayName) {
            slot->displayData[index] = display;
            break;
        }
    refreshSlotDisplays(slot, dragonBonesName);
    return true;
}

bool BaseFactory::replaceSlotDisplayList(const std::string& dragonBonesName, const std::string& armatureName,
                                         const std::string& slotName, Slot* slot) const
{
    const std::vector<std::string>* displays = defaultDisplays(dragonBonesName, armatureName, slotName);
    if (slot == nullptr || displays == nullptr)
        return false;
    // Copied, so that a later replaceSlotDisplay on this slot leaves the shared template and the
    // other slots built from it alone. The slot's display index is not changed here.
    slot->displayNames = *displays;
    slot->displayCount = static_cast<int>(slot->displayNames.size());
    const std::vector<DisplayTemplate>* data = defaultDisplayData(dragonBonesName, armatureName, slotName);
    slot->displayData = data != nullptr ? *data : std::vector<DisplayTemplate>();
    refreshSlotDisplays(slot, dragonBonesName);
    return true;
}

// Makes sure the process-wide instance exists, and with it the scheduled clock, before this
// factory builds anything.
CCFactory::CCFactory()
{
    DragonBones::instance();
}

CCFactory* CCFactory::getFactory()
{
    static CCFactory* factory = new CCFactory();
    return factory;
}

// The file key is tried before the name, so the same path and scale give the same object even
// under a new name. A name in use also ends the search: if "hero" already holds data, loading
// another path as "hero" returns that data and reads no file.
DragonBonesData* CCFactory::loadDragonBonesData(const std::string& filePath, const std::string& name, float scale)
{
    // The file's data when it is loaded (filed again under the name), else
    // the data the name has.
    const FileKey key = fileKey(filePath, scale);
    bool kept = false;
    if (BaseObject* loaded = loadedFile(key, false, kept)) {
        auto* data = static_cast<DragonBonesData*>(loaded);
        addDragonBonesData(data, name);
        return data;
    }
    if (DragonBonesData* existing = name.empty() ? nullptr : getDragonBonesData(name))
        return existing;
    _prevPath = filePath;
    // Taken before the text is read. Should the file change in between, the record holds the older
    // stamp, and a later comparison in loadedFile leads to a fresh read instead of passing old
    // text as current.
    FileStamp stamp = stampOf(filePath);
    const std::string text = cc::FileUtils::getInstance()->getStringFromFile(filePath);
    std::unique_ptr<DragonBonesData> data = DragonBonesData::parse(text.data(), text.size(), scale);
    if (data == nullptr) {
        cc::log("DragonBones: cannot load %s: %s", filePath.c_str(),
                text.empty() ? "no such file or an empty one" : "not a skeleton file that is read");
        return nullptr;
    }
    data->source = filePath;
    logUnreadKeys(*data, filePath);
    DragonBonesData* result = data.get();
    _ownedData.push_back(std::move(data));
    recordLoadedFile(key, false, result, text.size(), std::move(stamp));
    addDragonBonesData(result, name);
    return result;
}

// Differs from the skeleton data in that a name already in use does not end the search, because a
// name may hold several atlases. The atlas is registered even when its picture could not be
// loaded.
TextureAtlasData* CCFactory::loadTextureAtlasData(const std::string& filePath, const std::string& name, float scale)
{
    // Set ahead of the lookup because both ways onward use it: buildTextureAtlasData takes the
    // picture's folder from it, and attachTexture passes it to ImageNamedBy.
    _prevPath = filePath;
    const FileKey key = fileKey(filePath, scale);
    bool kept = false;
    if (BaseObject* loaded = loadedFile(key, true, kept)) {
        auto* atlas = static_cast<TextureAtlasData*>(loaded);
        // keepReleased cleared the texture, so a revived atlas needs it again. Only attachTexture
        // is called, since imagePath was already resolved at the first load and
        // buildTextureAtlasData would put the folder in front of it a second time.
        if (kept)
            attachTexture(atlas, nullptr);
        addTextureAtlasData(atlas, name);
        return atlas;
    }
    FileStamp stamp = stampOf(filePath);
    const std::string text = cc::FileUtils::getInstance()->getStringFromFile(filePath);
    auto atlas = std::make_unique<CCTextureAtlasData>();
    if (!atlas->parse(text.data(), text.size(), scale)) {
        cc::log("DragonBones: cannot load %s: %s", filePath.c_str(),
                text.empty() ? "no such file or an empty one" : "not a texture atlas file that is read");
        return nullptr;
    }
    for (const std::string& key : atlas->unreadKeys)
        cc::log("DragonBones: %s: key \"%s\" is not read", filePath.c_str(), key.c_str());
    TextureAtlasData* result = atlas.get();
    _ownedAtlases.push_back(std::move(atlas));
    recordLoadedFile(key, true, result, text.size(), std::move(stamp));
    buildTextureAtlasData(result, nullptr);
    addTextureAtlasData(result, name);
    return result;
}

namespace {

// The engine's pixel format of an atlas format code; false for other codes.
bool pixelFormatOf(int code, cc::Texture2D::PixelFormat& format)
{
    using Format = cc::Texture2D::PixelFormat;
    // The order is the code minus one: code 1 gives RGBA8888 and code 5 gives RGB565. For a code
    // outside 1 to 6 the format argument is left unset, so it may be used only when the result is
    // true.
    static const Format formats[] = {Format::RGBA8888, Format::BGRA8888, Format::RGBA4444,
                                     Format::RGB888,   Format::RGB565,   Format::RGB5A1};
    if (code < 1 || code > 6)
        return false;
    format = formats[code - 1];
    return true;
}

}  // namespace

// With no data it returns a new, empty atlas that this factory owns but that has no name yet.
// Otherwise it resolves the picture relative to the file last loaded and attaches the texture, so
// it should run once for an atlas.
TextureAtlasData* CCFactory::buildTextureAtlasData(TextureAtlasData* data, cc::Texture2D* texture)
{
    if (data == nullptr) {
        _ownedAtlases.push_back(std::make_unique<CCTextureAtlasData>());
        return _ownedAtlases.back().get();
    }
    const auto slash = _prevPath.rfind('/');
    if (slash != std::string::npos) {
        std::string base = _prevPath.substr(0, slash + 1);
        // Cuts the folder down to start at "res/", so that the file utilities resolve it. For
        // "/app/res/hero/tex.json" the folder "/app/res/hero/" becomes "res/hero/", and a picture
        // "hero.png" is looked up as "res/hero/hero.png". A folder without "/res/" is used whole.
        const auto res = base.find("/res/");
        if (res != std::string::npos)
            base = base.substr(res + 1);
        const std::string named = base + data->imagePath;
        const std::string fullPath = cc::FileUtils::getInstance()->fullPathForFilename(named);
        data->imagePath = fullPath.empty() ? named : fullPath;  // a missing picture is logged by its name
    }
    attachTexture(data, texture);
    return data;
}

// A texture passed in is taken as it is; otherwise the cache is asked for the picture's path, and
// only a miss loads the file. Atlases of a type without a render texture are left alone.
void CCFactory::attachTexture(TextureAtlasData* data, cc::Texture2D* texture)
{
    auto* atlas = dynamic_cast<CCTextureAtlasData*>(data);
    if (atlas == nullptr)
        return;
    if (texture == nullptr) {
        cc::TextureCache* cache = cc::Director::getInstance()->getTextureCache();
        texture = cache->getTextureForKey(data->imagePath);
        if (texture == nullptr) {
            // The default alpha format is a global setting of the engine, so it is saved here and
            // put back right after the load; otherwise this atlas's format would apply to textures
            // loaded later.
            const cc::Texture2D::PixelFormat previous = cc::Texture2D::getDefaultAlphaPixelFormat();
            cc::Texture2D::PixelFormat format;
            if (pixelFormatOf(data->format, format))
                cc::Texture2D::setDefaultAlphaPixelFormat(format);
            const cc::ImageNamedBy namedBy(_prevPath);
            texture = cache->addImage(data->imagePath);
            cc::Texture2D::setDefaultAlphaPixelFormat(previous);
        }
    }
    atlas->setRenderTexture(texture);
}

// Releases each name none of whose atlases is in use. One atlas in use keeps the entire name, and
// releasing a name gives up the skeleton data filed under it as well.
void CCFactory::releaseUnusedDragonBonesData()
{
    // By the names as they stand now: releasing one name's atlases may take
    // them from another name's list too.
    std::vector<std::string> names;
    for (const auto& entry : _atlases)
        names.push_back(entry.first);
    for (const std::string& name : names) {
        const std::vector<TextureAtlasData*>* list = getTextureAtlasData(name);
        if (list == nullptr)
            continue;
        // Usage is read from the texture's reference count, compared with the number of regions
        // plus 2. With 10 regions a count of 12 means unused and 13 means used. An atlas without a
        // texture counts as unused.
        const bool used = std::any_of(list->begin(), list->end(), [](TextureAtlasData* data) {
            auto* atlas = dynamic_cast<CCTextureAtlasData*>(data);
            cc::Texture2D* texture = atlas != nullptr ? atlas->getRenderTexture() : nullptr;
            return texture != nullptr && texture->getReferenceCount() > atlas->textures.size() + 2;
        });
        if (!used)
            releaseName(name);
    }
}

// Builds the armature, dresses it with sprites and puts it on the kit's clock. If no display can
// be made, the armature is disposed of again. Only the root gets the clock, as the child armatures
// are advanced by their parents.
CCArmatureDisplay* CCFactory::buildArmatureDisplay(const std::string& armatureName,
                                                   const std::string& dragonBonesName, const std::string& skinName,
                                                   const std::string& textureAtlasName)
{
    Armature* armature = buildArmature(armatureName, dragonBonesName, skinName, textureAtlasName);
    if (armature == nullptr)
        return nullptr;
    // Each slot shows a sprite of the region named by its display, from the
    // atlases of the given name (or of the data's name), else from any.
    const std::string atlasName = !textureAtlasName.empty() ? textureAtlasName : dragonBonesName;
    CCArmatureDisplay* display = dress(armature, atlasName);
    if (display == nullptr) {
        armature->dispose();
        return nullptr;
    }
    armature->setClock(getClock());
    return display;
}

// Gives each engine slot a sprite inside one new display and calls itself for child armatures,
// whose displays become nodes of this one at the slot's z order. Slots of another type, or without
// a sprite, are passed over along with their children.
CCArmatureDisplay* CCFactory::dress(Armature* armature, const std::string& atlasName) const
{
    CCArmatureDisplay* display = CCArmatureDisplay::create();
    if (display == nullptr)
        return nullptr;
    for (Slot* slot : armature->getSlots()) {
        auto* engineSlot = dynamic_cast<CCSlot*>(slot);
        cc::Sprite* sprite = engineSlot != nullptr ? cc::Sprite::create() : nullptr;
        if (sprite == nullptr)
            continue;
        engineSlot->setCCDisplay(sprite);
        engineSlot->setContainer(display);
        display->addChild(sprite, engineSlot->getZOrder());
        // Child armatures show on displays of their own inside this one.
        std::vector<cc::RefPtr<cc::Node>> children;
        for (Armature* child : slot->getChildArmatures()) {
            CCArmatureDisplay* node = child != nullptr ? dress(child, atlasName) : nullptr;
            if (node != nullptr)
                display->addChild(node, engineSlot->getZOrder());
            // A null is stored too, which keeps the list in step with the slot's child armatures,
            // index by index.
            children.emplace_back(node);
        }
        engineSlot->setChildDisplays(std::move(children));
        refreshSlotDisplays(engineSlot, atlasName);
        engineSlot->_updateColor();
    }
    // The build ran this when the slots had no sprites yet, so it is repeated now that they have
    // them.
    armature->updateBones();
    display->dbInit(armature);
    return display;
}

// The first pass looks only in the atlases of the given name, the second in all of them. If two
// atlases have a region of the same name, the one under the given name therefore wins, and a
// region found nowhere gives null.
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

// Builds one frame for each display name and hands over the whole list. A region that is not found
// leaves a null in its place, so that frame indices and display indices stay the same.
void CCFactory::refreshSlotDisplays(Slot* slot, const std::string& atlasName) const
{
    auto* engineSlot = dynamic_cast<CCSlot*>(slot);
    if (engineSlot == nullptr)
        return;
    std::vector<cc::RefPtr<cc::SpriteFrame>> frames;
    for (std::size_t i = 0; i < slot->displayNames.size(); ++i) {
        // A display's path names its region when given.
        const bool hasPath = i < slot->displayData.size() && !slot->displayData[i].path.empty();
        frames.emplace_back(frameOf(hasPath ? slot->displayData[i].path : slot->displayNames[i], atlasName));
    }
    engineSlot->setFrames(std::move(frames));
}

// The name only sets which atlases are searched first; a region found in another atlas is accepted
// as well. Null comes back when none has it.
cc::Sprite* CCFactory::getTextureDisplay(const std::string& textureName, const std::string& dragonBonesName) const
{
    cc::SpriteFrame* frame = frameOf(textureName, dragonBonesName);
    return frame != nullptr ? cc::Sprite::createWithSpriteFrame(frame) : nullptr;
}

}  // namespace dragonBones
