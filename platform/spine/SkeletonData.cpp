// Readers of the atlas text and the skeleton data, and the animations' keys.
#include "SkeletonData.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "Skeleton.h"
#include "base/JsonText.h"
#include "platform/FileUtils.h"

namespace spine {

namespace {

std::string trim(const std::string& text)
{
    const auto begin = text.find_first_not_of(" \t\r");
    if (begin == std::string::npos)
        return {};
    const auto end = text.find_last_not_of(" \t\r");
    return text.substr(begin, end - begin + 1);
}

// "a, b" as two integers; false unless both read whole.
bool readPair(const std::string& value, int& first, int& second)
{
    const auto comma = value.find(',');
    if (comma == std::string::npos)
        return false;
    const std::string a = trim(value.substr(0, comma)), b = trim(value.substr(comma + 1));
    char* end = nullptr;
    const long x = std::strtol(a.c_str(), &end, 10);
    if (a.empty() || *end != '\0')
        return false;
    const long y = std::strtol(b.c_str(), &end, 10);
    if (b.empty() || *end != '\0' || x < -1000000 || x > 1000000 || y < -1000000 || y > 1000000)
        return false;
    first = static_cast<int>(x);
    second = static_cast<int>(y);
    return true;
}

std::string folderOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

// Atlas ---------------------------------------------------------------------

std::unique_ptr<Atlas> Atlas::createFromFile(const std::string& path)
{
    cc::FileUtils* files = cc::FileUtils::getInstance();
    if (path.empty() || !files->isFileExist(path))
        return nullptr;
    return parse(files->getStringFromFile(path), folderOf(files->fullPathForFilename(path)));
}

std::unique_ptr<Atlas> Atlas::parse(const std::string& text, const std::string& folder)
{
    if (text.find('\0') != std::string::npos)
        return nullptr;
    auto atlas = std::make_unique<Atlas>();
    std::istringstream lines(text);
    std::string line;
    bool pageNext = true;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (trim(line).empty()) {
            pageNext = true;
            continue;
        }
        const bool indented = line[0] == ' ' || line[0] == '\t';
        const auto colon = line.find(':');
        if (colon == std::string::npos) {
            if (indented)
                return nullptr;
            if (pageNext) {
                AtlasPage page;
                page.name = trim(line);
                page.path = folder + page.name;
                atlas->_pages.push_back(std::move(page));
                pageNext = false;
            } else {
                atlas->_pages.back().regions.push_back(AtlasRegion{trim(line)});
            }
            continue;
        }
        if (atlas->_pages.empty())
            return nullptr;
        AtlasPage& page = atlas->_pages.back();
        const std::string key = trim(line.substr(0, colon)), value = trim(line.substr(colon + 1));
        if (!indented || page.regions.empty()) {
            if (key == "size" && !readPair(value, page.width, page.height))
                return nullptr;
            continue;
        }
        AtlasRegion& region = page.regions.back();
        if (key == "rotate")
            region.rotate = value == "true" || value == "90";
        else if ((key == "xy" && !readPair(value, region.x, region.y)) ||
                 (key == "size" && !readPair(value, region.width, region.height)))
            return nullptr;
    }
    if (atlas->_pages.empty())
        return nullptr;
    return atlas;
}

const AtlasRegion* Atlas::findRegion(const std::string& name) const
{
    for (const AtlasPage& page : _pages)
        for (const AtlasRegion& region : page.regions)
            if (region.name == name)
                return &region;
    return nullptr;
}

// Skins and data lookups -------------------------------------------------------

void Skin::addAttachment(int slotIndex, const std::string& name, Attachment attachment)
{
    _attachments[{slotIndex, name}] = std::move(attachment);
}

const Attachment* Skin::getAttachment(int slotIndex, const std::string& name) const
{
    auto found = _attachments.find({slotIndex, name});
    return found == _attachments.end() ? nullptr : &found->second;
}

namespace {

template <class T>
int indexByName(const std::vector<T>& items, const std::string& name)
{
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i].name == name)
            return static_cast<int>(i);
    return -1;
}

}  // namespace

int SkeletonData::findBone(const std::string& name) const { return indexByName(bones, name); }
int SkeletonData::findSlot(const std::string& name) const { return indexByName(slots, name); }

const Skin* SkeletonData::findSkin(const std::string& name) const
{
    for (const auto& skin : skins)
        if (skin->getName() == name)
            return skin.get();
    return nullptr;
}

Animation* SkeletonData::findAnimation(const std::string& name) const
{
    for (const auto& animation : animations)
        if (animation->getName() == name)
            return animation.get();
    return nullptr;
}

// Animations ---------------------------------------------------------------------

Animation::Animation(std::string name, std::vector<Timeline> timelines, std::vector<EventKey> events, float duration)
    : _name(std::move(name)), _timelines(std::move(timelines)), _events(std::move(events)), _duration(duration)
{
}

namespace {

// The time within the animation: wrapped for a loop, else held at its end.
float localTime(float time, float duration, bool loop)
{
    if (loop && duration > 0)
        return std::fmod(time, duration);
    return time;
}

// The key values at time, linear between keys; false before the first key.
bool sample(const std::vector<Key>& keys, float time, float& a, float& b)
{
    if (keys.empty() || time < keys.front().time)
        return false;
    auto after = std::upper_bound(keys.begin(), keys.end(), time, [](float t, const Key& k) { return t < k.time; });
    if (after == keys.end()) {
        a = keys.back().a;
        b = keys.back().b;
        return true;
    }
    const Key& next = *after;
    const Key& prev = *(after - 1);
    const float span = next.time - prev.time;
    const float f = span > 0 ? (time - prev.time) / span : 1.0f;
    a = prev.a + (next.a - prev.a) * f;
    b = prev.b + (next.b - prev.b) * f;
    return true;
}

}  // namespace

void Animation::apply(Skeleton& skeleton, float time, bool loop, float alpha, bool attachments) const
{
    time = localTime(time, _duration, loop);
    auto& bones = skeleton.getBones();
    auto& slots = skeleton.getSlots();
    for (const Timeline& timeline : _timelines) {
        if (timeline.kind == Timeline::Kind::Attachment) {
            if (!attachments || timeline.keys.empty() || time < timeline.keys.front().time)
                continue;
            auto after = std::upper_bound(timeline.keys.begin(), timeline.keys.end(), time,
                                          [](float t, const Key& k) { return t < k.time; });
            Slot& slot = slots[timeline.target];
            slot.attachment = skeleton.getAttachment(timeline.target, (after - 1)->name);
            continue;
        }
        float a = 0, b = 0;
        if (!sample(timeline.keys, time, a, b))
            continue;
        Bone& bone = bones[timeline.target];
        const BoneData& setup = bone.data;
        switch (timeline.kind) {
        case Timeline::Kind::Rotate:
            bone.rotation += (setup.rotation + a - bone.rotation) * alpha;
            break;
        case Timeline::Kind::Translate:
            bone.x += (setup.x + a - bone.x) * alpha;
            bone.y += (setup.y + b - bone.y) * alpha;
            break;
        case Timeline::Kind::Scale:
            bone.scaleX += (setup.scaleX * a - bone.scaleX) * alpha;
            bone.scaleY += (setup.scaleY * b - bone.scaleY) * alpha;
            break;
        case Timeline::Kind::Attachment:
            break;
        }
    }
}

void Animation::collectEvents(float lastTime, float time, bool loop, std::vector<const EventKey*>& out) const
{
    if (_events.empty() || !(time > lastTime) || !std::isfinite(time))
        return;
    auto span = [&](float from, float to, bool includeFrom) {
        for (const EventKey& key : _events)
            if ((includeFrom ? key.time >= from : key.time > from) && key.time <= to)
                out.push_back(&key);
    };
    if (!loop || _duration <= 0) {
        span(lastTime, time, lastTime < 0);
        return;
    }
    // A huge step fires each key for the last 64 passes only, not without end.
    const double duration = _duration;
    const double begin = std::max(lastTime, 0.0f);
    const double whole = std::floor(time / duration) - std::floor(begin / duration);
    const int passes = static_cast<int>(std::min(whole, 64.0));
    float from = whole > 64.0 ? 0.0f : static_cast<float>(std::fmod(begin, duration));
    bool includeFrom = lastTime < 0 || whole > 64.0;
    for (int pass = 0; pass <= passes; ++pass) {
        const float to = pass == passes ? static_cast<float>(std::fmod(static_cast<double>(time), duration)) : _duration;
        span(from, to, includeFrom);
        from = 0;
        includeFrom = true;
    }
}

// Skeleton data ------------------------------------------------------------------------

namespace {

using Value = rapidjson::Value;

// Member access that refuses a member of another type: the reader stops
// with a message naming the key.
struct Reader {
    std::string error;
    float scale = 1;

    bool fail(const std::string& message)
    {
        if (error.empty())
            error = message;
        return false;
    }

    const Value* member(const Value& object, const char* key, rapidjson::Type type, bool required = false)
    {
        auto found = object.FindMember(key);
        if (found == object.MemberEnd()) {
            if (required)
                fail(std::string("missing \"") + key + "\"");
            return nullptr;
        }
        const Value& value = found->value;
        const bool fits = type == rapidjson::kNumberType ? value.IsNumber()
                          : type == rapidjson::kTrueType ? value.IsBool()
                                                         : value.GetType() == type;
        if (!fits) {
            fail(std::string("\"") + key + "\" has the wrong type");
            return nullptr;
        }
        return &value;
    }

    bool number(const Value& object, const char* key, float& out, float fallback, float factor = 1)
    {
        out = fallback;
        auto found = object.FindMember(key);
        if (found == object.MemberEnd())
            return true;
        if (!found->value.IsNumber())
            return fail(std::string("\"") + key + "\" is not a number");
        const double value = found->value.GetDouble() * factor;
        if (!std::isfinite(value) || std::fabs(value) > 1e9)
            return fail(std::string("\"") + key + "\" is out of range");
        out = static_cast<float>(value);
        return true;
    }

    bool text(const Value& object, const char* key, std::string& out, bool required = false)
    {
        auto found = object.FindMember(key);
        if (found == object.MemberEnd()) {
            return !required || fail(std::string("missing \"") + key + "\"");
        }
        if (!found->value.IsString())
            return fail(std::string("\"") + key + "\" is not a text");
        out.assign(found->value.GetString(), found->value.GetStringLength());
        return true;
    }

    bool integer(const Value& object, const char* key, int& out, int fallback)
    {
        float value = 0;
        if (!number(object, key, value, static_cast<float>(fallback)))
            return false;
        out = static_cast<int>(value);
        return true;
    }

    // Keys of one timeline, sorted by time; each key's time must be >= 0.
    bool keys(const Value& list, const char* first, const char* second, float fallback, float factor,
              std::vector<Key>& out, float& duration)
    {
        if (!list.IsArray())
            return fail("a timeline is not an array");
        for (const Value& item : list.GetArray()) {
            if (!item.IsObject())
                return fail("a key is not an object");
            Key key;
            if (!number(item, "time", key.time, 0) || (first && !number(item, first, key.a, fallback, factor)) ||
                (second && !number(item, second, key.b, fallback, factor)))
                return false;
            if (key.time < 0)
                return fail("a key has a negative time");
            if (!first && !item.HasMember("name"))
                return fail("an attachment key has no \"name\"");
            if (!first && !item["name"].IsNull() && !text(item, "name", key.name))
                return false;
            duration = std::max(duration, key.time);
            out.push_back(std::move(key));
        }
        std::stable_sort(out.begin(), out.end(), [](const Key& a, const Key& b) { return a.time < b.time; });
        return true;
    }
};

bool readBones(Reader& r, const Value& root, SkeletonData& data)
{
    const Value* bones = r.member(root, "bones", rapidjson::kArrayType, true);
    if (!bones)
        return false;
    for (const Value& item : bones->GetArray()) {
        if (!item.IsObject())
            return r.fail("a bone is not an object");
        BoneData bone;
        std::string parent;
        if (!r.text(item, "name", bone.name, true) || !r.text(item, "parent", parent))
            return false;
        if (data.findBone(bone.name) >= 0)
            return r.fail("bone \"" + bone.name + "\" appears twice");
        if (!parent.empty() && (bone.parent = data.findBone(parent)) < 0)
            return r.fail("parent bone not found: " + parent);
        if (!r.number(item, "x", bone.x, 0, r.scale) || !r.number(item, "y", bone.y, 0, r.scale) ||
            !r.number(item, "rotation", bone.rotation, 0) || !r.number(item, "scaleX", bone.scaleX, 1) ||
            !r.number(item, "scaleY", bone.scaleY, 1) || !r.number(item, "length", bone.length, 0, r.scale))
            return false;
        data.bones.push_back(std::move(bone));
    }
    return true;
}

bool readSlots(Reader& r, const Value& root, SkeletonData& data)
{
    const Value* slots = r.member(root, "slots", rapidjson::kArrayType);
    if (!slots)
        return r.error.empty();
    for (const Value& item : slots->GetArray()) {
        if (!item.IsObject())
            return r.fail("a slot is not an object");
        SlotData slot;
        std::string bone;
        if (!r.text(item, "name", slot.name, true) || !r.text(item, "bone", bone, true) ||
            !r.text(item, "attachment", slot.attachmentName))
            return false;
        if ((slot.bone = data.findBone(bone)) < 0)
            return r.fail("slot bone not found: " + bone);
        if (data.findSlot(slot.name) >= 0)
            return r.fail("slot \"" + slot.name + "\" appears twice");
        data.slots.push_back(std::move(slot));
    }
    return true;
}

bool readSkins(Reader& r, const Value& root, SkeletonData& data, const Atlas* atlas)
{
    const Value* skins = r.member(root, "skins", rapidjson::kArrayType);
    if (!skins)
        return r.error.empty();
    for (const Value& item : skins->GetArray()) {
        if (!item.IsObject())
            return r.fail("a skin is not an object");
        std::string name;
        if (!r.text(item, "name", name, true))
            return false;
        if (data.findSkin(name))
            return r.fail("skin \"" + name + "\" appears twice");
        auto skin = std::make_unique<Skin>(name);
        if (const Value* slots = r.member(item, "attachments", rapidjson::kObjectType)) {
            for (const auto& slotEntry : slots->GetObject()) {
                const std::string slotName(slotEntry.name.GetString(), slotEntry.name.GetStringLength());
                const int slotIndex = data.findSlot(slotName);
                if (slotIndex < 0)
                    return r.fail("skin slot not found: " + slotName);
                if (!slotEntry.value.IsObject())
                    return r.fail("the attachments of a slot are not an object");
                for (const auto& entry : slotEntry.value.GetObject()) {
                    if (!entry.value.IsObject())
                        return r.fail("an attachment is not an object");
                    Attachment attachment;
                    attachment.name.assign(entry.name.GetString(), entry.name.GetStringLength());
                    std::string regionName = attachment.name;
                    if (!r.text(entry.value, "path", regionName) ||
                        !r.number(entry.value, "width", attachment.width, 0, r.scale) ||
                        !r.number(entry.value, "height", attachment.height, 0, r.scale))
                        return false;
                    if (atlas && !(attachment.region = atlas->findRegion(regionName)))
                        return r.fail("region not found in the atlas: " + regionName);
                    const std::string key = attachment.name;
                    skin->addAttachment(slotIndex, key, std::move(attachment));
                }
            }
        } else if (!r.error.empty()) {
            return false;
        }
        data.skins.push_back(std::move(skin));
    }
    return true;
}

bool readEvents(Reader& r, const Value& root, SkeletonData& data)
{
    const Value* events = r.member(root, "events", rapidjson::kObjectType);
    if (!events)
        return r.error.empty();
    for (const auto& entry : events->GetObject()) {
        if (!entry.value.IsObject())
            return r.fail("an event is not an object");
        EventData event;
        event.name.assign(entry.name.GetString(), entry.name.GetStringLength());
        if (!r.integer(entry.value, "int", event.intValue, 0) ||
            !r.number(entry.value, "float", event.floatValue, 0) || !r.text(entry.value, "string", event.stringValue))
            return false;
        data.events.push_back(std::move(event));
    }
    return true;
}

bool readAnimation(Reader& r, const std::string& name, const Value& item, SkeletonData& data)
{
    if (!item.IsObject())
        return r.fail("animation \"" + name + "\" is not an object");
    std::vector<Timeline> timelines;
    std::vector<EventKey> events;
    float duration = 0;
    if (const Value* bones = r.member(item, "bones", rapidjson::kObjectType)) {
        for (const auto& boneEntry : bones->GetObject()) {
            const std::string boneName(boneEntry.name.GetString(), boneEntry.name.GetStringLength());
            const int bone = data.findBone(boneName);
            if (bone < 0)
                return r.fail("animated bone not found: " + boneName);
            if (!boneEntry.value.IsObject())
                return r.fail("the timelines of a bone are not an object");
            for (const auto& timelineEntry : boneEntry.value.GetObject()) {
                const std::string kind(timelineEntry.name.GetString(), timelineEntry.name.GetStringLength());
                Timeline timeline;
                timeline.target = bone;
                bool read = false;
                if (kind == "rotate") {
                    timeline.kind = Timeline::Kind::Rotate;
                    read = r.keys(timelineEntry.value, "angle", nullptr, 0, 1, timeline.keys, duration);
                } else if (kind == "translate") {
                    timeline.kind = Timeline::Kind::Translate;
                    read = r.keys(timelineEntry.value, "x", "y", 0, r.scale, timeline.keys, duration);
                } else if (kind == "scale") {
                    timeline.kind = Timeline::Kind::Scale;
                    read = r.keys(timelineEntry.value, "x", "y", 1, 1, timeline.keys, duration);
                } else {
                    return r.fail("unknown bone timeline: " + kind);
                }
                if (!read)
                    return false;
                timelines.push_back(std::move(timeline));
            }
        }
    } else if (!r.error.empty()) {
        return false;
    }
    if (const Value* slots = r.member(item, "slots", rapidjson::kObjectType)) {
        for (const auto& slotEntry : slots->GetObject()) {
            const std::string slotName(slotEntry.name.GetString(), slotEntry.name.GetStringLength());
            const int slot = data.findSlot(slotName);
            if (slot < 0)
                return r.fail("animated slot not found: " + slotName);
            if (!slotEntry.value.IsObject())
                return r.fail("the timelines of a slot are not an object");
            for (const auto& timelineEntry : slotEntry.value.GetObject()) {
                if (std::strcmp(timelineEntry.name.GetString(), "attachment") != 0)
                    return r.fail(std::string("unknown slot timeline: ") + timelineEntry.name.GetString());
                Timeline timeline;
                timeline.kind = Timeline::Kind::Attachment;
                timeline.target = slot;
                if (!r.keys(timelineEntry.value, nullptr, nullptr, 0, 1, timeline.keys, duration))
                    return false;
                timelines.push_back(std::move(timeline));
            }
        }
    } else if (!r.error.empty()) {
        return false;
    }
    if (const Value* keys = r.member(item, "events", rapidjson::kArrayType)) {
        for (const Value& key : keys->GetArray()) {
            if (!key.IsObject())
                return r.fail("an event key is not an object");
            std::string eventName;
            EventKey event;
            if (!r.number(key, "time", event.time, 0) || !r.text(key, "name", eventName, true))
                return false;
            event.data = indexByName(data.events, eventName);
            if (event.data < 0)
                return r.fail("event not found: " + eventName);
            const EventData& defaults = data.events[event.data];
            if (event.time < 0)
                return r.fail("an event key has a negative time");
            event.stringValue = defaults.stringValue;
            if (!r.integer(key, "int", event.intValue, defaults.intValue) ||
                !r.number(key, "float", event.floatValue, defaults.floatValue) ||
                !r.text(key, "string", event.stringValue))
                return false;
            duration = std::max(duration, event.time);
            events.push_back(std::move(event));
        }
        std::stable_sort(events.begin(), events.end(),
                         [](const EventKey& a, const EventKey& b) { return a.time < b.time; });
    } else if (!r.error.empty()) {
        return false;
    }
    if (!r.number(item, "duration", duration, duration))
        return false;
    if (duration < 0)
        return r.fail("animation \"" + name + "\" has a negative duration");
    data.animations.push_back(
        std::make_unique<Animation>(name, std::move(timelines), std::move(events), duration));
    return true;
}

}  // namespace

std::unique_ptr<SkeletonData> SkeletonJson::readSkeletonData(const char* text, std::size_t length)
{
    _error.clear();
    // JSON text holds no zero byte; the reader would take one for the end.
    if (!text || std::memchr(text, '\0', length)) {
        _error = "the data holds a zero byte";
        return nullptr;
    }
    rapidjson::Document document;
    if (cc::parseJsonText(document, text, length).IsError() || !document.IsObject()) {
        _error = "the data is not a JSON object";
        return nullptr;
    }
    Reader r;
    r.scale = scale;
    auto data = std::make_unique<SkeletonData>();
    if (const Value* skeleton = r.member(document, "skeleton", rapidjson::kObjectType)) {
        r.number(*skeleton, "width", data->width, 0, scale);
        r.number(*skeleton, "height", data->height, 0, scale);
    }
    bool read = r.error.empty() && readBones(r, document, *data) && readSlots(r, document, *data) &&
                readSkins(r, document, *data, _atlas) && readEvents(r, document, *data);
    if (read) {
        if (const Value* animations = r.member(document, "animations", rapidjson::kObjectType)) {
            for (const auto& entry : animations->GetObject()) {
                const std::string name(entry.name.GetString(), entry.name.GetStringLength());
                if (data->findAnimation(name)) {
                    read = r.fail("animation \"" + name + "\" appears twice");
                    break;
                }
                if (!(read = readAnimation(r, name, entry.value, *data)))
                    break;
            }
        } else {
            read = r.error.empty();
        }
    }
    if (!read) {
        _error = r.error;
        return nullptr;
    }
    return data;
}

std::unique_ptr<SkeletonData> SkeletonJson::readSkeletonDataFile(const std::string& path)
{
    cc::FileUtils* files = cc::FileUtils::getInstance();
    if (path.empty() || !files->isFileExist(path)) {
        _error = "file not found: " + path;
        return nullptr;
    }
    const std::string text = files->getStringFromFile(path);
    return readSkeletonData(text.data(), text.size());
}

}  // namespace spine
