// Factories of the skeleton kit stand-in: skeleton data read from JSON text,
// texture atlas data, armatures built from them and the engine factory.
// Load cache: a file loaded again hands back its data (one copy, one parse); data the release pass takes stays parsed while released files hold at most 4 MiB of text (about 4 times that in memory), the oldest freed first.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "CCArmatureDisplay.h"

namespace cc {
class Sprite;
}

namespace dragonBones {

struct BoneTemplate {
    std::string name;
    std::string parent;
    Transform origin;
    float length = 0.0f;
    bool inheritTranslation = true;
    bool inheritRotation = true;
    bool inheritScale = true;
    bool inheritReflection = true;
};

struct SlotTemplate {
    std::string name;
    std::string bone;
    int displayIndex = 0;
    ColorTransform color;
    std::string blendMode = "normal";
};

// One armature of the skeleton data: its slots, skins and animations.
struct ArmatureTemplate {
    std::string name;
    std::vector<BoneTemplate> bones;  // parents before their children
    std::vector<SlotTemplate> slots;
    // Skin name to slot name to the names of the slot's displays; the first
    // skin is the default.
    std::map<std::string, std::map<std::string, std::vector<std::string>>> skins;
    // The same displays with their data.
    std::map<std::string, std::map<std::string, std::vector<DisplayTemplate>>> skinDisplays;
    std::string defaultSkin;
    std::vector<IKTemplate> constraints;
    // What a new armature does first (else nothing).
    std::vector<ActionTemplate> defaultActions;
    // An animation's data, shared by every armature built from it.
    struct AnimationTemplate {
        std::string name;
        std::shared_ptr<const AnimationTimelines> timelines;
    };
    std::vector<AnimationTemplate> animations;
};

class DragonBonesData : public BaseObject {
public:
    ~DragonBonesData() override;
    static std::size_t getTypeIndex() { return typeIndexOf<DragonBonesData>(); }
    std::size_t getClassTypeIndex() const override { return typeIndexOf<DragonBonesData>(); }
    // JSON skeleton data; null when the text is not such data.
    static std::unique_ptr<DragonBonesData> parse(const char* text, std::size_t length, float scale);

    void setUserData(UserData* value) { _userData = value; }
    UserData* getUserData() const { return _userData; }
    FrameIndices* getFrameIndices() { return &_frameIndices; }
    ArmatureData* getArmature(const std::string&) const { return nullptr; }
    const std::vector<std::string>& getArmatureNames() const { return _armatureNames; }
    void addArmature(ArmatureData*) {}
    const ArmatureTemplate* findArmature(const std::string& armatureName) const;

    std::string name;
    // Where the data came from (its file, else the name it was parsed under),
    // for the log.
    std::string source;
    unsigned frameRate = 24;
    // The keys of the text that the reader passed over, by where they stand
    // ("armature.slot.userData"), each once.
    std::vector<std::string> unreadKeys;
    // The action kinds it passed over, with where they stand
    // ("\"sound\" at \"armature.animation.frame.actions\""), each once.
    std::vector<std::string> unreadActions;

private:
    std::vector<ArmatureTemplate> _armatures;
    std::vector<std::string> _armatureNames;
    // The first armature of each name, by its index.
    std::map<std::string, std::size_t> _armatureIndexes;
    FrameIndices _frameIndices;
    UserData* _userData = nullptr;
};

// The process-wide instance: the clock every factory's armatures run on,
// the display that carries the sound events, and the kit objects released
// since the last frame.
class DragonBones {
public:
    static DragonBones* instance();
    WorldClock* getClock() { return &_clock; }
    CCArmatureDisplay* getEventManager() const { return _eventManager.get(); }

    // Takes a released kit object; it is destroyed at the next advanceTime.
    void bufferObject(BaseObject* object);
    // Destroys the released objects, then advances the clock. True when
    // there were released objects.
    bool advanceTime(float passedTime);

private:
    DragonBones();
    WorldClock _clock;
    cc::RefPtr<CCArmatureDisplay> _eventManager;
    std::vector<std::unique_ptr<BaseObject>> _released;
    std::unordered_set<const BaseObject*> _releasedSet;
    std::vector<EventObject*> _events;
    friend void queueKitEvent(EventObject* event);
    friend void forgetKitEventSource(const void* source);
};

// The per-frame clock callback: advances the instance and, in a frame that
// destroyed released objects, lets every engine factory release the data
// that no display uses any more.
void advanceDragonBonesClock(float passedTime);

class BaseFactory {
public:
    BaseFactory();
    virtual ~BaseFactory();
    // Every live factory drops the data that is being destroyed, so data
    // owned elsewhere (by a script) is never used after it is gone.
    static void forgetData(const BaseObject* data);
    WorldClock* getClock() const { return DragonBones::instance()->getClock(); }
    DragonBonesData* parseDragonBonesData(const char* rawData, const std::string& name = "", float scale = 1.0f);
    // The same with the data's length: zero bytes inside the data stay.
    DragonBonesData* parseDragonBonesData(const char* rawData, std::size_t length, const std::string& name,
                                          float scale);
    TextureAtlasData* parseTextureAtlasData(const char* rawData, void* textureAtlas, const std::string& name = "",
                                            float scale = 1.0f);
    DragonBonesData* getDragonBonesData(const std::string& name) const;
    void addDragonBonesData(DragonBonesData* data, const std::string& name = "");
    void removeDragonBonesData(const std::string& name, bool disposeData = true);
    void addTextureAtlasData(TextureAtlasData* data, const std::string& name = "");
    // The atlases filed under the name; null when there are none.
    const std::vector<TextureAtlasData*>* getTextureAtlasData(const std::string& name) const;
    void removeTextureAtlasData(const std::string& name, bool disposeData = true);
    ArmatureData* getArmatureData(const std::string&, const std::string& = "") const { return nullptr; }
    void clear(bool disposeData = true);
    virtual Armature* buildArmature(const std::string& armatureName, const std::string& dragonBonesName = "",
                                    const std::string& skinName = "", const std::string& textureAtlasName = "");
    // Logs each key of the data that is not read, once, under the source's name.
    static void logUnreadKeys(const DragonBonesData& data, const std::string& source);
    // Armatures, slots and displays that builds have made since the start
    // of the process.
    static unsigned long long builtObjects();
    // Puts the display of that name, as the data's default skin gives it to
    // the named slot of the named armature, into the slot at the index (its
    // current one for -1). False when any of them is missing.
    bool replaceSlotDisplay(const std::string& dragonBonesName, const std::string& armatureName,
                            const std::string& slotName, const std::string& displayName, Slot* slot,
                            int displayIndex = -1) const;
    // Gives the slot all the displays of that slot of the default skin.
    bool replaceSlotDisplayList(const std::string& dragonBonesName, const std::string& armatureName,
                                const std::string& slotName, Slot* slot) const;
    // The stand-in reads no separate display, skin or armature data: these
    // change nothing (false).
    void replaceDisplay(Slot*, DisplayData*, int) const {}
    bool replaceSkin(Armature*, SkinData*, bool = false, SkinNames* = nullptr) const { return false; }
    bool changeSkin(Armature*, SkinData*, SkinNames* = nullptr) const { return false; }
    bool replaceAnimation(Armature*, ArmatureData*, bool = true) const { return false; }

protected:
    // The kit's slot of the factory's kind.
    virtual Slot* newSlot() const { return new Slot(); }
    // Shows the slot's display names anew (the engine factory's sprites).
    virtual void refreshSlotDisplays(Slot*, const std::string& /*atlasName*/) const {}
    // The display names of a slot in the data's default skin; null if none.
    const std::vector<std::string>* defaultDisplays(const std::string& dragonBonesName,
                                                    const std::string& armatureName,
                                                    const std::string& slotName) const;
    const std::vector<DisplayTemplate>* defaultDisplayData(const std::string& dragonBonesName,
                                                           const std::string& armatureName,
                                                           const std::string& slotName) const;
    // What one build may make, child armatures included: armatures, and
    // work (one unit for each armature, slot and display made).
    static constexpr int kMaxBuiltArmatures = 256;
    static constexpr long kMaxBuildWork = 1L << 16;
    struct BuildBudget {
        int armatures = kMaxBuiltArmatures;
        long work = kMaxBuildWork;
        bool logged = false;
    };
    // The armature, with the child armatures its displays show (built up to
    // a few levels deep while the budget lasts: a child whose armature, slots
    // and displays it cannot pay for is left out, and the first one is
    // logged). The first armature of a build is made whatever it costs.
    // The armature of that name in the data of that name (any data for an
    // empty name), and its data; null when there is none.
    const ArmatureTemplate* findTemplate(const std::string& armatureName, const std::string& dragonBonesName,
                                         DragonBonesData*& data) const;
    Armature* buildArmatureAt(const std::string& armatureName, const std::string& dragonBonesName,
                              const std::string& skinName, int depth, BuildBudget& budget);
    // A loaded file: the path its caller gave and the load scale's bits.
    using FileKey = std::pair<std::string, std::uint32_t>;
    static FileKey fileKey(const std::string& path, float scale);
    // What a file held when it was read: its resolved path, size and time.
    struct FileStamp {
        std::string fullPath;
        std::uintmax_t size = 0;
        long long modified = 0;
        bool operator==(const FileStamp& o) const
        {
            return !fullPath.empty() && fullPath == o.fullPath && size == o.size && modified == o.modified;
        }
    };
    static FileStamp stampOf(const std::string& path);
    struct LoadedFile {
        BaseObject* object = nullptr;
        std::size_t textSize = 0;
        FileStamp stamp;
    };
    // The data (or atlas) loaded from the file, or kept for it since a
    // release pass and its file unchanged (then `kept`); null for none.
    BaseObject* loadedFile(const FileKey& key, bool atlas, bool& kept);
    void recordLoadedFile(const FileKey& key, bool atlas, BaseObject* object, std::size_t textSize, FileStamp stamp);
    // The release pass's end for one name: its data and atlases that came
    // from files leave every name and are kept parsed (within the budget);
    // the others are destroyed.
    void releaseName(const std::string& name);
    bool keepReleased(BaseObject* object, bool atlas);
    // Text of released files kept parsed for a cheap reload.
    static constexpr std::size_t kReleasedTextBudget = std::size_t(4) << 20;
    struct ReleasedFile {
        bool atlas = false;
        FileKey key;
        std::unique_ptr<BaseObject> object;
        LoadedFile file;
    };
    // Loaded files by what their callers passed, and those a release pass
    // took from their names, oldest first.
    std::map<FileKey, LoadedFile> _loadedData, _loadedAtlases;
    std::deque<ReleasedFile> _releasedFiles;
    std::size_t _releasedText = 0;
    // Data from the factory's own parse; the factory releases it.
    std::vector<std::unique_ptr<DragonBonesData>> _ownedData;
    std::vector<std::unique_ptr<TextureAtlasData>> _ownedAtlases;
    std::map<std::string, DragonBonesData*> _data;
    std::map<std::string, std::vector<TextureAtlasData*>> _atlases;
    // Armatures built and not yet disposed: a factory that goes destroys them.
    std::vector<Armature*> _built;
    friend void forgetBuiltArmature(const Armature* armature);
    // The path of the last data file loaded.
    std::string _prevPath;
};

class CCFactory : public BaseFactory {
public:
    CCFactory();
    static CCFactory* getFactory();
    static WorldClock* getClock() { return DragonBones::instance()->getClock(); }
    CCArmatureDisplay* getSoundEventManager() const { return DragonBones::instance()->getEventManager(); }
    DragonBonesData* loadDragonBonesData(const std::string& filePath, const std::string& name = "",
                                         float scale = 1.0f);
    TextureAtlasData* loadTextureAtlasData(const std::string& filePath, const std::string& name = "",
                                           float scale = 1.0f);
    CCArmatureDisplay* buildArmatureDisplay(const std::string& armatureName, const std::string& dragonBonesName = "",
                                            const std::string& skinName = "",
                                            const std::string& textureAtlasName = "");
    cc::Sprite* getTextureDisplay(const std::string& textureName, const std::string& dragonBonesName = "") const;

    // Finishes parsed atlas data: its image path resolved against the folder
    // of the last file loaded (from its "res/" folder on, when it has one)
    // and its render texture (the given one, or the image through the
    // texture cache in the atlas's pixel format). Without data: a new atlas.
    TextureAtlasData* buildTextureAtlasData(TextureAtlasData* data, cc::Texture2D* texture);
    // Gives the atlas its render texture: the given one, or its image (the
    // path resolved) through the texture cache in the atlas's pixel format.
    void attachTexture(TextureAtlasData* data, cc::Texture2D* texture);
    // Removes the skeleton data and atlases of every name whose atlas
    // textures no display holds.
    void releaseUnusedDragonBonesData();

protected:
    Slot* newSlot() const override { return new CCSlot(); }
    void refreshSlotDisplays(Slot* slot, const std::string& atlasName) const override;
    // The frame of the region: from the atlases of atlasName first, else
    // from any; null when none has it.
    cc::SpriteFrame* frameOf(const std::string& textureName, const std::string& atlasName) const;
    // A display node for the armature and its slots (child armatures in
    // displays of their own), bound to it.
    CCArmatureDisplay* dress(Armature* armature, const std::string& atlasName) const;
};

}  // namespace dragonBones
