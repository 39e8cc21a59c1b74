// Setup data of a skeleton: bones, slots, skins, events and animations, the
// texture atlas the attachments take their regions from, and the readers of
// both files (formats in docs/spine.md).
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace spine {

class Skeleton;
class Event;

struct AtlasRegion {
    std::string name;
    int x = 0, y = 0, width = 0, height = 0;
    bool rotate = false;
};

struct AtlasPage {
    std::string name;
    std::string path;  // the image beside the atlas file
    int width = 0, height = 0;
    std::vector<AtlasRegion> regions;
};

// A texture atlas read from the atlas text; refused (null) when the text
// holds no page or a line does not read.
class Atlas {
public:
    static std::unique_ptr<Atlas> createFromFile(const std::string& path);
    static std::unique_ptr<Atlas> parse(const std::string& text, const std::string& folder);

    const AtlasRegion* findRegion(const std::string& name) const;
    const std::vector<AtlasPage>& getPages() const { return _pages; }

private:
    std::vector<AtlasPage> _pages;
};

struct BoneData {
    std::string name;
    int parent = -1;  // index of the parent bone, -1 for the root
    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1, length = 0;
};

struct SlotData {
    std::string name;
    int bone = 0;
    std::string attachmentName;  // the setup attachment; empty for none
};

struct Attachment {
    std::string name;
    float width = 0, height = 0;
    const AtlasRegion* region = nullptr;
};

class Skin {
public:
    explicit Skin(std::string name) : _name(std::move(name)) {}
    const std::string& getName() const { return _name; }
    void addAttachment(int slotIndex, const std::string& name, Attachment attachment);
    const Attachment* getAttachment(int slotIndex, const std::string& name) const;

private:
    std::string _name;
    std::map<std::pair<int, std::string>, Attachment> _attachments;
};

struct EventData {
    std::string name;
    int intValue = 0;
    float floatValue = 0;
    std::string stringValue;
};

// One key of a timeline: its time and up to two values (an angle, a
// position, a scale); attachment keys carry a name.
struct Key {
    float time = 0;
    float a = 0, b = 0;
    std::string name;
};

struct Timeline {
    enum class Kind { Rotate, Translate, Scale, Attachment };
    Kind kind = Kind::Rotate;
    int target = 0;  // bone index, or slot index for attachment keys
    std::vector<Key> keys;  // in time order
};

struct EventKey {
    float time = 0;
    int data = 0;  // index into the skeleton data's events
    int intValue = 0;
    float floatValue = 0;
    std::string stringValue;
};

class Animation {
public:
    Animation(std::string name, std::vector<Timeline> timelines, std::vector<EventKey> events, float duration);

    const std::string& getName() const { return _name; }
    float getDuration() const { return _duration; }
    const std::vector<EventKey>& getEventKeys() const { return _events; }

    // Poses the skeleton at `time`, mixed with weight alpha into its current
    // pose; attachments change only when `attachments` is set.
    void apply(Skeleton& skeleton, float time, bool loop, float alpha, bool attachments) const;
    // The event keys in (lastTime, time], in order, across loop ends.
    void collectEvents(float lastTime, float time, bool loop, std::vector<const EventKey*>& out) const;

private:
    std::string _name;
    std::vector<Timeline> _timelines;
    std::vector<EventKey> _events;
    float _duration;
};

class SkeletonData {
public:
    std::vector<BoneData> bones;
    std::vector<SlotData> slots;
    std::vector<std::unique_ptr<Skin>> skins;
    std::vector<EventData> events;
    std::vector<std::unique_ptr<Animation>> animations;
    float width = 0, height = 0;

    int findBone(const std::string& name) const;
    int findSlot(const std::string& name) const;
    const Skin* findSkin(const std::string& name) const;
    const Skin* getDefaultSkin() const { return findSkin("default"); }
    Animation* findAnimation(const std::string& name) const;
};

// Reads skeleton data text with a scale on every length; the atlas (may be
// null) supplies the regions of the attachments, each of which must then be
// in it. Refused data gives null and getError tells why.
class SkeletonJson {
public:
    explicit SkeletonJson(const Atlas* atlas) : _atlas(atlas) {}
    float scale = 1;

    std::unique_ptr<SkeletonData> readSkeletonData(const char* text, std::size_t length);
    std::unique_ptr<SkeletonData> readSkeletonDataFile(const std::string& path);
    const std::string& getError() const { return _error; }

private:
    const Atlas* _atlas;
    std::string _error;
};

}  // namespace spine
