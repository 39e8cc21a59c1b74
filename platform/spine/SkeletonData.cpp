// The skeleton data reader (the editor's JSON export for the 3.x runtimes),
// skins and lookups, and the animations' timelines.
#include "SkeletonData.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <set>
#include <utility>

#include "Skeleton.h"
#include "base/JsonText.h"
#include "platform/FileUtils.h"

namespace spine {

// Skins and data lookups -------------------------------------------------------

Attachment* Skin::addAttachment(int slotIndex, const std::string& name, Attachment attachment)
{
    Attachment& stored = _attachments[{slotIndex, name}] = std::move(attachment);
    stored.deformSource = &stored;
    return &stored;
}

const Attachment* Skin::getAttachment(int slotIndex, const std::string& name) const
{
    auto found = _attachments.find({slotIndex, name});
    return found == _attachments.end() ? nullptr : &found->second;
}

Attachment* Skin::findAttachment(int slotIndex, const std::string& name)
{
    auto found = _attachments.find({slotIndex, name});
    return found == _attachments.end() ? nullptr : &found->second;
}

int SkeletonData::findBone(const std::string& name) const
{
    return _boneIndex.find(bones, name, [](const BoneData& bone) -> const std::string& { return bone.name; });
}

int SkeletonData::findSlot(const std::string& name) const
{
    return _slotIndex.find(slots, name, [](const SlotData& slot) -> const std::string& { return slot.name; });
}

int SkeletonData::findEvent(const std::string& name) const
{
    return _eventIndex.find(events, name, [](const EventData& event) -> const std::string& { return event.name; });
}

const Skin* SkeletonData::findSkin(const std::string& name) const
{
    const int index = _skinIndex.find(skins, name, [](const std::unique_ptr<Skin>& skin) -> const std::string& {
        return skin->getName();
    });
    return index < 0 ? nullptr : skins[static_cast<std::size_t>(index)].get();
}

int SkeletonData::findIkConstraint(const std::string& name) const
{
    return _ikIndex.find(ikConstraints, name, [](const IkConstraintData& c) -> const std::string& { return c.name; });
}

int SkeletonData::findTransformConstraint(const std::string& name) const
{
    return _transformIndex.find(transformConstraints, name,
                                [](const TransformConstraintData& c) -> const std::string& { return c.name; });
}

int SkeletonData::findPathConstraint(const std::string& name) const
{
    return _pathIndex.find(pathConstraints, name, [](const PathConstraintData& c) -> const std::string& { return c.name; });
}

Animation* SkeletonData::findAnimation(const std::string& name) const
{
    const int index = _animationIndex.find(
        animations, name, [](const std::unique_ptr<Animation>& animation) -> const std::string& { return animation->getName(); });
    return index < 0 ? nullptr : animations[static_cast<std::size_t>(index)].get();
}

// Animations ---------------------------------------------------------------------

float Curve::apply(float percent) const
{
    if (kind == Kind::Stepped)
        return 0;
    if (kind == Kind::Linear)
        return percent;
    // x(t) rises from 0 to 1 as t does (control x within 0..1): bisect for t.
    auto at = [](float p1, float p2, float t) {
        const float u = 1 - t;
        return 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t;
    };
    float low = 0, high = 1, t = percent;
    for (int i = 0; i < 24; ++i) {
        t = (low + high) / 2;
        if (at(cx1, cx2, t) < percent)
            low = t;
        else
            high = t;
    }
    return at(cy1, cy2, (low + high) / 2);
}

Animation::Animation(std::string name, std::vector<Timeline> timelines, std::vector<EventKey> events, float duration)
    : _name(std::move(name)), _timelines(std::move(timelines)), _events(std::move(events)), _duration(duration)
{
}

// The angle in degrees brought into -180..180 (0 for a non-finite one).
float wrapDegrees(float angle)
{
    if (!std::isfinite(angle))
        return 0;
    angle = std::fmod(angle, 360.0f);
    if (angle > 180)
        angle -= 360;
    else if (angle < -180)
        angle += 360;
    return angle;
}

namespace {

// The time within the animation: wrapped for a loop, else held at its end.
float localTime(float time, float duration, bool loop)
{
    if (loop && duration > 0)
        return std::fmod(time, duration);
    return time;
}

// The last key at or before time; null before the first key.
const Key* keyAt(const std::vector<Key>& keys, float time, const Key** next)
{
    auto after = std::upper_bound(keys.begin(), keys.end(), time, [](float t, const Key& k) { return t < k.time; });
    *next = after == keys.end() ? nullptr : &*after;
    return after == keys.begin() ? nullptr : &*(after - 1);
}

// The key values at time, along each key's curve; false before the first
// key. `angles` takes the short way round between angle keys.
bool sample(const std::vector<Key>& keys, float time, std::vector<float>& out, bool angles = false)
{
    const Key* next = nullptr;
    const Key* prev = keyAt(keys, time, &next);
    if (!prev)
        return false;
    out = prev->values;
    if (!next)
        return true;
    const float span = next->time - prev->time;
    const float f = prev->curve.apply(span > 0 ? (time - prev->time) / span : 1.0f);
    for (std::size_t i = 0; i < out.size() && i < next->values.size(); ++i) {
        const float delta = next->values[i] - prev->values[i];
        out[i] = prev->values[i] + (angles ? wrapDegrees(delta) : delta) * f;
    }
    return true;
}

void mixColor(Color& color, const float* values, float alpha)
{
    color.r += (values[0] - color.r) * alpha;
    color.g += (values[1] - color.g) * alpha;
    color.b += (values[2] - color.b) * alpha;
    color.a += (values[3] - color.a) * alpha;
}

// The draw order of a key's moves: each moved slot at its place, the other
// slots in their order in the places left.
void placeDrawOrder(const std::vector<DrawOrderMove>& moves, std::vector<int>& order)
{
    const int count = static_cast<int>(order.size());
    std::fill(order.begin(), order.end(), -1);
    for (const DrawOrderMove& move : moves) {
        if (move.slot < 0 || move.slot >= count || move.place < 0 || move.place >= count) {
            // Keys of a skeleton with other slots: the setup order.
            for (int i = 0; i < count; ++i)
                order[i] = i;
            return;
        }
        order[move.place] = move.slot;
    }
    // Moves are in rising slot order: walk them down beside the slots.
    auto moved = moves.rbegin();
    int slot = count - 1;
    for (int i = count - 1; i >= 0; --i) {
        if (order[i] != -1)
            continue;
        while (moved != moves.rend() && moved->slot == slot) {
            ++moved;
            --slot;
        }
        order[i] = slot--;
    }
}

}  // namespace

void Animation::apply(Skeleton& skeleton, float time, bool loop, float alpha, bool attachments) const
{
    time = localTime(time, _duration, loop);
    auto& bones = skeleton.getBones();
    auto& slots = skeleton.getSlots();
    std::vector<float> v;
    for (const Timeline& timeline : _timelines) {
        const Key* next = nullptr;
        switch (timeline.kind) {
        case Timeline::Kind::Attachment:
            if (attachments)
                if (const Key* key = keyAt(timeline.keys, time, &next))
                    skeleton.setSlotAttachment(timeline.target,
                                               skeleton.getAttachment(timeline.target, key->name));
            continue;
        case Timeline::Kind::DrawOrder:
            if (attachments)
                if (const Key* key = keyAt(timeline.keys, time, &next)) {
                    placeDrawOrder(key->drawOrder, skeleton.getDrawOrder());
                }
            continue;
        case Timeline::Kind::Deform: {
            Slot& slot = slots[timeline.target];
            if (!slot.attachment || slot.attachment->deformSource != timeline.attachment)
                continue;
            if (!sample(timeline.keys, time, v))
                continue;
            if (slot.deform.size() != v.size())
                slot.deform.assign(v.size(), 0.0f);
            for (std::size_t i = 0; i < v.size(); ++i)
                slot.deform[i] += (v[i] - slot.deform[i]) * alpha;
            continue;
        }
        case Timeline::Kind::Color:
        case Timeline::Kind::TwoColor: {
            if (!sample(timeline.keys, time, v) || v.size() < 4)
                continue;
            Slot& slot = slots[timeline.target];
            mixColor(slot.color, v.data(), alpha);
            if (timeline.kind == Timeline::Kind::TwoColor && v.size() >= 7) {
                const float dark[4] = {v[4], v[5], v[6], 1};
                mixColor(slot.dark, dark, alpha);
            }
            continue;
        }
        case Timeline::Kind::IkConstraint: {
            if (!sample(timeline.keys, time, v) || v.size() < 5)
                continue;
            IkConstraint& ik = skeleton.getIkConstraints()[timeline.target];
            ik.mix += (v[0] - ik.mix) * alpha;
            ik.softness += (v[1] - ik.softness) * alpha;
            // Bend direction, compress and stretch hold until the next key.
            const std::vector<float>& held = keyAt(timeline.keys, time, &next)->values;
            ik.bendDirection = held[2] < 0 ? -1 : 1;
            ik.compress = held[3] != 0;
            ik.stretch = held[4] != 0;
            continue;
        }
        case Timeline::Kind::TransformConstraint: {
            if (!sample(timeline.keys, time, v) || v.size() < 4)
                continue;
            TransformConstraint& constraint = skeleton.getTransformConstraints()[timeline.target];
            constraint.rotateMix += (v[0] - constraint.rotateMix) * alpha;
            constraint.translateMix += (v[1] - constraint.translateMix) * alpha;
            constraint.scaleMix += (v[2] - constraint.scaleMix) * alpha;
            constraint.shearMix += (v[3] - constraint.shearMix) * alpha;
            continue;
        }
        case Timeline::Kind::PathPosition:
        case Timeline::Kind::PathSpacing:
        case Timeline::Kind::PathMix: {
            if (!sample(timeline.keys, time, v) || v.empty())
                continue;
            PathConstraint& constraint = skeleton.getPathConstraints()[timeline.target];
            if (timeline.kind == Timeline::Kind::PathPosition) {
                constraint.position += (v[0] - constraint.position) * alpha;
            } else if (timeline.kind == Timeline::Kind::PathSpacing) {
                constraint.spacing += (v[0] - constraint.spacing) * alpha;
            } else if (v.size() >= 2) {
                constraint.rotateMix += (v[0] - constraint.rotateMix) * alpha;
                constraint.translateMix += (v[1] - constraint.translateMix) * alpha;
            }
            continue;
        }
        default:
            break;
        }
        if (!sample(timeline.keys, time, v, timeline.kind == Timeline::Kind::Rotate) || v.empty())
            continue;
        Bone& bone = bones[timeline.target];
        if (!bone.active)
            continue;
        const BoneData& setup = *bone.data;
        const float vx = v[0], vy = v.size() > 1 ? v[1] : 0;
        switch (timeline.kind) {
        case Timeline::Kind::Rotate:
            if (alpha >= 1)
                bone.rotation = setup.rotation + vx;
            else
                bone.rotation += wrapDegrees(setup.rotation + vx - bone.rotation) * alpha;
            break;
        case Timeline::Kind::Translate:
            bone.x += (setup.x + vx - bone.x) * alpha;
            bone.y += (setup.y + vy - bone.y) * alpha;
            break;
        case Timeline::Kind::Scale:
            bone.scaleX += (setup.scaleX * vx - bone.scaleX) * alpha;
            bone.scaleY += (setup.scaleY * vy - bone.scaleY) * alpha;
            break;
        case Timeline::Kind::Shear:
            bone.shearX += (setup.shearX + vx - bone.shearX) * alpha;
            bone.shearY += (setup.shearY + vy - bone.shearY) * alpha;
            break;
        default:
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

std::string nameOf(const Value& name) { return std::string(name.GetString(), name.GetStringLength()); }

// Member access that refuses a member of another type: the reader stops
// with a message naming the key.
struct Reader {
    std::string error;
    float scale = 1;
    std::set<std::string> skipped;  // "where.key" of keys read past

    // Notes the object's keys that are not among those read.
    void known(const Value& object, const char* where, std::initializer_list<const char*> keys)
    {
        known(object, where, std::vector<const char*>(keys));
    }

    void known(const Value& object, const char* where, const std::vector<const char*>& keys)
    {
        if (!object.IsObject())
            return;
        for (const auto& member : object.GetObject()) {
            const std::string name = nameOf(member.name);
            if (std::none_of(keys.begin(), keys.end(), [&name](const char* key) { return name == key; }))
                skipped.insert(std::string(where) + "." + name);
        }
    }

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

    bool checked(double value, const char* key, float& out)
    {
        if (!std::isfinite(value) || std::fabs(value) > 1e9)
            return fail(std::string("\"") + key + "\" is out of range");
        out = static_cast<float>(value);
        return true;
    }

    bool number(const Value& object, const char* key, float& out, float fallback, float factor = 1)
    {
        out = fallback;
        auto found = object.FindMember(key);
        if (found == object.MemberEnd())
            return true;
        if (!found->value.IsNumber())
            return fail(std::string("\"") + key + "\" is not a number");
        return checked(found->value.GetDouble() * factor, key, out);
    }

    bool text(const Value& object, const char* key, std::string& out, bool required = false)
    {
        auto found = object.FindMember(key);
        if (found == object.MemberEnd())
            return !required || fail(std::string("missing \"") + key + "\"");
        if (!found->value.IsString())
            return fail(std::string("\"") + key + "\" is not a text");
        out = nameOf(found->value);
        return true;
    }

    bool boolean(const Value& object, const char* key, bool& out, bool fallback)
    {
        out = fallback;
        auto found = object.FindMember(key);
        if (found == object.MemberEnd())
            return true;
        if (!found->value.IsBool())
            return fail(std::string("\"") + key + "\" is not a boolean");
        out = found->value.GetBool();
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

    // A colour as "rrggbbaa" (or "rrggbb" with `alpha` false).
    bool color(const Value& object, const char* key, Color& out, bool alpha = true)
    {
        std::string hex;
        if (!text(object, key, hex))
            return false;
        if (hex.empty())
            return true;
        const std::size_t digits = alpha ? 8 : 6;
        if (hex.size() != digits || hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
            return fail(std::string("\"") + key + "\" is not a colour");
        float* channels[4] = {&out.r, &out.g, &out.b, &out.a};
        for (std::size_t i = 0; i < digits / 2; ++i)
            *channels[i] = static_cast<float>(std::strtol(hex.substr(i * 2, 2).c_str(), nullptr, 16)) / 255.0f;
        return true;
    }

    // An array of numbers, each times factor.
    bool numbers(const Value& list, const char* key, std::vector<float>& out, float factor = 1)
    {
        if (!list.IsArray())
            return fail(std::string("\"") + key + "\" is not an array");
        out.clear();
        out.reserve(list.Size());
        for (const Value& item : list.GetArray()) {
            float value = 0;
            if (!item.IsNumber())
                return fail(std::string("\"") + key + "\" holds a value that is not a number");
            if (!checked(item.GetDouble() * factor, key, value))
                return false;
            out.push_back(value);
        }
        return true;
    }

    // A key's curve: "stepped", "linear", one number and "c2".."c4", or
    // four numbers in an array.
    bool curve(const Value& key, Curve& out)
    {
        auto found = key.FindMember("curve");
        if (found == key.MemberEnd())
            return true;
        const Value& value = found->value;
        float c[4] = {0, 0, 1, 1};
        if (value.IsString()) {
            const std::string kind = nameOf(value);
            if (kind == "stepped")
                out.kind = Curve::Kind::Stepped;
            else if (kind != "linear")
                return fail("unknown curve: " + kind);
            return true;
        }
        if (value.IsNumber()) {
            if (!checked(value.GetDouble(), "curve", c[0]) || !number(key, "c2", c[1], 0) ||
                !number(key, "c3", c[2], 1) || !number(key, "c4", c[3], 1))
                return false;
        } else if (value.IsArray() && value.Size() == 4) {
            for (unsigned i = 0; i < 4; ++i)
                if (!value[i].IsNumber() || !checked(value[i].GetDouble(), "curve", c[i]))
                    return fail("a curve value is not a number");
        } else {
            return fail("a curve does not read");
        }
        out.kind = Curve::Kind::Bezier;
        out.cx1 = std::min(1.0f, std::max(0.0f, c[0]));
        out.cy1 = c[1];
        out.cx2 = std::min(1.0f, std::max(0.0f, c[2]));
        out.cy2 = c[3];
        return true;
    }

    // The keys of a timeline as objects with "time" (>= 0) and a curve,
    // each read further by `each`; sorted by time; the animation lasts at
    // least until the last key.
    template <class Each>
    bool keys(const Value& list, std::vector<Key>& out, float& duration, Each each)
    {
        if (!list.IsArray())
            return fail("a timeline is not an array");
        for (const Value& item : list.GetArray()) {
            if (!item.IsObject())
                return fail("a key is not an object");
            Key key;
            if (!number(item, "time", key.time, 0) || !curve(item, key.curve) || !each(item, key))
                return false;
            known(item, "animations.key",
                  {"time", "curve", "c2", "c3", "c4", "angle", "x", "y", "name", "color", "light", "dark", "offset",
                   "offsets", "vertices", "mix", "softness", "bendPositive", "compress", "stretch", "rotateMix", "translateMix",
                   "scaleMix", "shearMix", "position", "spacing"});
            if (key.time < 0)
                return fail("a key has a negative time");
            duration = std::max(duration, key.time);
            out.push_back(std::move(key));
        }
        std::stable_sort(out.begin(), out.end(), [](const Key& a, const Key& b) { return a.time < b.time; });
        return true;
    }

    // A named option (empty: the fallback) as its enum value.
    template <class Enum>
    bool option(const std::string& name, const char* what, std::initializer_list<std::pair<const char*, int>> names,
                int fallback, Enum& out)
    {
        if (name.empty()) {
            out = static_cast<Enum>(fallback);
            return true;
        }
        for (const auto& entry : names)
            if (name == entry.first) {
                out = static_cast<Enum>(entry.second);
                return true;
            }
        return fail(std::string("unknown ") + what + ": " + name);
    }

    bool boneNames(const Value& item, const SkeletonData& data, std::vector<int>& out)
    {
        const Value* list = member(item, "bones", rapidjson::kArrayType, true);
        if (!list)
            return false;
        for (const Value& name : list->GetArray()) {
            if (!name.IsString())
                return fail("a constraint bone is not a name");
            const int index = data.findBone(nameOf(name));
            if (index < 0)
                return fail("constraint bone not found: " + nameOf(name));
            out.push_back(index);
        }
        return true;
    }
};

bool readTransformMode(Reader& r, const Value& item, BoneData& bone)
{
    std::string mode;
    if (!r.text(item, "transform", mode))
        return false;
    if (mode.empty()) {
        // Exports before the modes had two flags.
        bool rotation = true, scale = true;
        if (!r.boolean(item, "inheritRotation", rotation, true) || !r.boolean(item, "inheritScale", scale, true))
            return false;
        bone.transformMode = !rotation ? TransformMode::NoRotationOrReflection
                             : !scale  ? TransformMode::NoScale
                                       : TransformMode::Normal;
        return true;
    }
    static const std::pair<const char*, TransformMode> modes[] = {
        {"normal", TransformMode::Normal},
        {"onlyTranslation", TransformMode::OnlyTranslation},
        {"noRotationOrReflection", TransformMode::NoRotationOrReflection},
        {"noScale", TransformMode::NoScale},
        {"noScaleOrReflection", TransformMode::NoScaleOrReflection},
    };
    for (const auto& entry : modes)
        if (mode == entry.first) {
            bone.transformMode = entry.second;
            return true;
        }
    return r.fail("unknown transform mode: " + mode);
}

bool readBones(Reader& r, const Value& root, SkeletonData& data)
{
    const Value* bones = r.member(root, "bones", rapidjson::kArrayType, true);
    if (!bones)
        return false;
    for (const Value& item : bones->GetArray()) {
        if (!item.IsObject())
            return r.fail("a bone is not an object");
        r.known(item, "bones", {"name", "parent", "length", "x", "y", "rotation", "scaleX", "scaleY", "shearX",
                                "shearY", "transform", "inheritRotation", "inheritScale", "skin"});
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
            !r.number(item, "scaleY", bone.scaleY, 1) || !r.number(item, "shearX", bone.shearX, 0) ||
            !r.number(item, "shearY", bone.shearY, 0) || !r.number(item, "length", bone.length, 0, r.scale) ||
            !r.boolean(item, "skin", bone.skinRequired, false) || !readTransformMode(r, item, bone))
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
        r.known(item, "slots", {"name", "bone", "color", "dark", "attachment", "blend"});
        SlotData slot;
        std::string bone, blend;
        if (!r.text(item, "name", slot.name, true) || !r.text(item, "bone", bone, true) ||
            !r.text(item, "attachment", slot.attachmentName) || !r.color(item, "color", slot.color) ||
            !r.text(item, "blend", blend))
            return false;
        if (item.HasMember("dark")) {
            slot.hasDark = true;
            if (!r.color(item, "dark", slot.dark, false))
                return false;
        }
        if (blend.empty() || blend == "normal")
            slot.blend = BlendMode::Normal;
        else if (blend == "additive")
            slot.blend = BlendMode::Additive;
        else if (blend == "multiply")
            slot.blend = BlendMode::Multiply;
        else if (blend == "screen")
            slot.blend = BlendMode::Screen;
        else
            return r.fail("unknown blend mode: " + blend);
        if ((slot.bone = data.findBone(bone)) < 0)
            return r.fail("slot bone not found: " + bone);
        if (data.findSlot(slot.name) >= 0)
            return r.fail("slot \"" + slot.name + "\" appears twice");
        data.slots.push_back(std::move(slot));
    }
    return true;
}

bool checkName(Reader& r, int found, const std::string& name)
{
    return found < 0 || r.fail("constraint \"" + name + "\" appears twice");
}

bool readConstraints(Reader& r, const Value& root, SkeletonData& data)
{
    if (const Value* list = r.member(root, "ik", rapidjson::kArrayType)) {
        for (const Value& item : list->GetArray()) {
            if (!item.IsObject())
                return r.fail("an IK constraint is not an object");
            r.known(item, "ik", {"name", "order", "bones", "target", "mix", "softness", "bendPositive", "compress",
                                 "stretch", "uniform", "skin"});
            IkConstraintData ik;
            std::string target;
            bool bendPositive = true;
            if (!r.text(item, "name", ik.name, true) || !checkName(r, data.findIkConstraint(ik.name), ik.name) ||
                !r.integer(item, "order", ik.order, 0) || !r.boneNames(item, data, ik.bones) ||
                !r.text(item, "target", target, true) || !r.number(item, "mix", ik.mix, 1) ||
                !r.number(item, "softness", ik.softness, 0, r.scale) ||
                !r.boolean(item, "bendPositive", bendPositive, true) || !r.boolean(item, "compress", ik.compress, false) ||
                !r.boolean(item, "stretch", ik.stretch, false) || !r.boolean(item, "uniform", ik.uniform, false) ||
                !r.boolean(item, "skin", ik.skinRequired, false))
                return false;
            if (ik.bones.empty() || ik.bones.size() > 2)
                return r.fail("IK constraint \"" + ik.name + "\" has neither one nor two bones");
            if (ik.bones.size() == 2 && data.bones[ik.bones[1]].parent != ik.bones[0])
                return r.fail("IK constraint \"" + ik.name + "\": the second bone is not a child of the first");
            if ((ik.target = data.findBone(target)) < 0)
                return r.fail("IK target bone not found: " + target);
            ik.bendDirection = bendPositive ? 1 : -1;
            data.ikConstraints.push_back(std::move(ik));
        }
    } else if (!r.error.empty()) {
        return false;
    }
    if (const Value* list = r.member(root, "transform", rapidjson::kArrayType)) {
        for (const Value& item : list->GetArray()) {
            if (!item.IsObject())
                return r.fail("a transform constraint is not an object");
            r.known(item, "transform", {"name", "order", "bones", "target", "rotation", "x", "y", "scaleX", "scaleY",
                                        "shearY", "rotateMix", "translateMix", "scaleMix", "shearMix", "local",
                                        "relative", "skin"});
            TransformConstraintData t;
            std::string target;
            if (!r.text(item, "name", t.name, true) || !checkName(r, data.findTransformConstraint(t.name), t.name) ||
                !r.integer(item, "order", t.order, 0) || !r.boneNames(item, data, t.bones) ||
                !r.text(item, "target", target, true) || !r.number(item, "rotation", t.offsetRotation, 0) ||
                !r.number(item, "x", t.offsetX, 0, r.scale) || !r.number(item, "y", t.offsetY, 0, r.scale) ||
                !r.number(item, "scaleX", t.offsetScaleX, 0) || !r.number(item, "scaleY", t.offsetScaleY, 0) ||
                !r.number(item, "shearY", t.offsetShearY, 0) || !r.number(item, "rotateMix", t.rotateMix, 1) ||
                !r.number(item, "translateMix", t.translateMix, 1) || !r.number(item, "scaleMix", t.scaleMix, 1) ||
                !r.number(item, "shearMix", t.shearMix, 1) || !r.boolean(item, "local", t.local, false) ||
                !r.boolean(item, "relative", t.relative, false) || !r.boolean(item, "skin", t.skinRequired, false))
                return false;
            if ((t.target = data.findBone(target)) < 0)
                return r.fail("transform target bone not found: " + target);
            data.transformConstraints.push_back(std::move(t));
        }
    } else if (!r.error.empty()) {
        return false;
    }
    if (const Value* list = r.member(root, "path", rapidjson::kArrayType)) {
        for (const Value& item : list->GetArray()) {
            if (!item.IsObject())
                return r.fail("a path constraint is not an object");
            r.known(item, "path", {"name", "order", "bones", "target", "positionMode", "spacingMode", "rotateMode",
                                   "rotation", "position", "spacing", "rotateMix", "translateMix", "skin"});
            PathConstraintData p;
            std::string target;
            std::string positionMode, spacingMode, rotateMode;
            if (!r.text(item, "name", p.name, true) || !checkName(r, data.findPathConstraint(p.name), p.name) ||
                !r.integer(item, "order", p.order, 0) || !r.boneNames(item, data, p.bones) ||
                !r.text(item, "target", target, true) || !r.boolean(item, "skin", p.skinRequired, false) ||
                !r.text(item, "positionMode", positionMode) ||
                !r.text(item, "spacingMode", spacingMode) || !r.text(item, "rotateMode", rotateMode) ||
                !r.option(positionMode, "position mode", {{"fixed", 0}, {"percent", 1}}, 1, p.positionMode) ||
                !r.option(spacingMode, "spacing mode", {{"length", 0}, {"fixed", 1}, {"percent", 2}}, 0,
                          p.spacingMode) ||
                !r.option(rotateMode, "rotate mode", {{"tangent", 0}, {"chain", 1}, {"chainScale", 2}}, 0,
                          p.rotateMode))
                return false;
            // Lengths scale with the skeleton; shares of the path do not.
            const float positionScale = p.positionMode == PositionMode::Fixed ? r.scale : 1;
            const float spacingScale = p.spacingMode == SpacingMode::Percent ? 1 : r.scale;
            if (!r.number(item, "rotation", p.offsetRotation, 0) ||
                !r.number(item, "position", p.position, 0, positionScale) ||
                !r.number(item, "spacing", p.spacing, 0, spacingScale) ||
                !r.number(item, "rotateMix", p.rotateMix, 1) || !r.number(item, "translateMix", p.translateMix, 1))
                return false;
            if ((p.target = data.findSlot(target)) < 0)
                return r.fail("path target slot not found: " + target);
            data.pathConstraints.push_back(std::move(p));
        }
    } else if (!r.error.empty()) {
        return false;
    }
    return true;
}

// The vertices of a vertex attachment: x, y pairs when there are as many
// numbers as the vertex count needs, else the weighted form.
bool readVertices(Reader& r, const Value& item, Attachment& attachment, const SkeletonData& data)
{
    const Value* list = r.member(item, "vertices", rapidjson::kArrayType, true);
    std::vector<float> values;
    if (!list || !r.numbers(*list, "vertices", values))
        return false;
    const std::size_t length = static_cast<std::size_t>(attachment.vertexCount) * 2;
    if (values.size() == length) {
        for (float& value : values)
            value *= r.scale;
        attachment.vertices = std::move(values);
        return true;
    }
    std::size_t i = 0;
    for (int vertex = 0; vertex < attachment.vertexCount; ++vertex) {
        if (i >= values.size())
            return r.fail("weighted vertices end early");
        const float count = values[i++];
        if (count < 0 || count != std::floor(count) || values.size() - i < static_cast<std::size_t>(count) * 4)
            return r.fail("weighted vertices do not read");
        attachment.bones.push_back(static_cast<int>(count));
        for (int k = 0; k < static_cast<int>(count); ++k, i += 4) {
            const float bone = values[i];
            if (bone < 0 || bone != std::floor(bone) || bone >= static_cast<float>(data.bones.size()))
                return r.fail("a weighted vertex names no bone");
            attachment.bones.push_back(static_cast<int>(bone));
            attachment.vertices.insert(attachment.vertices.end(),
                                       {values[i + 1] * r.scale, values[i + 2] * r.scale, values[i + 3]});
        }
    }
    if (i != values.size())
        return r.fail("weighted vertices do not match the vertex count");
    return true;
}

bool readVertexCount(Reader& r, const Value& item, Attachment& attachment)
{
    float count = 0;
    if (!r.number(item, "vertexCount", count, 0))
        return false;
    if (count < 0 || count > 65535 || count != std::floor(count))
        return r.fail("a vertex count is out of range");
    attachment.vertexCount = static_cast<int>(count);
    return true;
}

bool readMesh(Reader& r, const Value& item, Attachment& a, const SkeletonData& data)
{
    const Value* uvs = r.member(item, "uvs", rapidjson::kArrayType, true);
    const Value* triangles = r.member(item, "triangles", rapidjson::kArrayType, true);
    if (!uvs || !triangles || !r.numbers(*uvs, "uvs", a.regionUVs))
        return false;
    if (a.regionUVs.size() % 2 != 0 || a.regionUVs.size() > 2 * 65535)
        return r.fail("mesh uvs do not come in pairs");
    a.vertexCount = static_cast<int>(a.regionUVs.size() / 2);
    std::vector<float> indexes;
    if (!readVertices(r, item, a, data) || !r.numbers(*triangles, "triangles", indexes))
        return false;
    if (indexes.size() % 3 != 0)
        return r.fail("mesh triangles do not come in threes");
    for (float index : indexes) {
        if (index < 0 || index >= static_cast<float>(a.vertexCount) || index != std::floor(index))
            return r.fail("a mesh triangle names no vertex");
        a.triangles.push_back(static_cast<unsigned short>(index));
    }
    float hull = 0;
    if (!r.number(item, "hull", hull, 0))
        return false;
    a.hullLength = static_cast<int>(hull) * 2;
    if (const Value* edges = r.member(item, "edges", rapidjson::kArrayType)) {
        std::vector<float> values;
        if (!r.numbers(*edges, "edges", values))
            return false;
        for (float value : values)
            a.edges.push_back(static_cast<int>(value));
    }
    return r.error.empty();
}

bool readAttachment(Reader& r, const std::string& key, const Value& item, Attachment& a, const SkeletonData& data,
                    const Atlas* atlas)
{
    if (!item.IsObject())
        return r.fail("an attachment is not an object");
    a.name = key;
    std::string type = "region";
    if (!r.text(item, "name", a.name) || !r.text(item, "type", type))
        return false;
    a.path = a.name;
    if (!r.text(item, "path", a.path) || !r.color(item, "color", a.color))
        return false;
    bool regioned = false;
    if (type == "region") {
        a.type = AttachmentType::Region;
        regioned = true;
        if (!r.number(item, "x", a.x, 0, r.scale) || !r.number(item, "y", a.y, 0, r.scale) ||
            !r.number(item, "scaleX", a.scaleX, 1) || !r.number(item, "scaleY", a.scaleY, 1) ||
            !r.number(item, "rotation", a.rotation, 0) || !r.number(item, "width", a.width, 32, r.scale) ||
            !r.number(item, "height", a.height, 32, r.scale))
            return false;
    } else if (type == "mesh" || type == "skinnedmesh" || type == "weightedmesh") {
        a.type = AttachmentType::Mesh;
        regioned = true;
        if (!r.number(item, "width", a.width, 0, r.scale) || !r.number(item, "height", a.height, 0, r.scale) ||
            !readMesh(r, item, a, data))
            return false;
    } else if (type == "linkedmesh" || type == "weightedlinkedmesh") {
        a.type = AttachmentType::LinkedMesh;
        regioned = true;
        bool deform = true;
        if (!r.text(item, "parent", a.parentName, true) || !r.text(item, "skin", a.parentSkin) ||
            !r.boolean(item, "deform", deform, true) || !r.boolean(item, "ffd", deform, deform) ||
            !r.number(item, "width", a.width, 0, r.scale) || !r.number(item, "height", a.height, 0, r.scale))
            return false;
        a.inheritDeform = deform;
    } else if (type == "boundingbox" || type == "clipping" || type == "path") {
        a.type = type == "boundingbox" ? AttachmentType::BoundingBox
                 : type == "clipping"  ? AttachmentType::Clipping
                                       : AttachmentType::Path;
        if (!readVertexCount(r, item, a) || !readVertices(r, item, a, data))
            return false;
        if (a.type == AttachmentType::Path) {
            if (!r.boolean(item, "closed", a.closed, false) ||
                !r.boolean(item, "constantSpeed", a.constantSpeed, true))
                return false;
            if (const Value* lengths = r.member(item, "lengths", rapidjson::kArrayType)) {
                if (!r.numbers(*lengths, "lengths", a.lengths, r.scale))
                    return false;
            } else if (!r.error.empty()) {
                return false;
            }
        }
        if (a.type == AttachmentType::Clipping) {
            std::string end;
            if (!r.text(item, "end", end))
                return false;
            if (!end.empty() && (a.endSlot = data.findSlot(end)) < 0)
                return r.fail("clipping end slot not found: " + end);
        }
    } else if (type == "point") {
        a.type = AttachmentType::Point;
        if (!r.number(item, "x", a.x, 0, r.scale) || !r.number(item, "y", a.y, 0, r.scale) ||
            !r.number(item, "rotation", a.rotation, 0))
            return false;
    } else {
        return r.fail("unknown attachment type: " + type);
    }
    static const std::pair<AttachmentType, std::vector<const char*>> keysOf[] = {
        {AttachmentType::Region, {"name", "type", "path", "color", "x", "y", "scaleX", "scaleY", "rotation", "width",
                                  "height"}},
        {AttachmentType::Mesh, {"name", "type", "path", "color", "width", "height", "uvs", "triangles", "vertices",
                                "hull", "edges"}},
        {AttachmentType::LinkedMesh, {"name", "type", "path", "color", "parent", "skin", "deform", "ffd", "width",
                                      "height"}},
        {AttachmentType::BoundingBox, {"name", "type", "color", "vertexCount", "vertices"}},
        {AttachmentType::Clipping, {"name", "type", "color", "vertexCount", "vertices", "end"}},
        {AttachmentType::Path, {"name", "type", "color", "vertexCount", "vertices", "closed", "constantSpeed",
                                "lengths"}},
        {AttachmentType::Point, {"name", "type", "color", "x", "y", "rotation"}},
    };
    for (const auto& entry : keysOf)
        if (entry.first == a.type)
            r.known(item, ("attachments." + type).c_str(), entry.second);
    if (regioned && atlas && !(a.region = atlas->findRegion(a.path)))
        return r.fail("region not found in the atlas: " + a.path);
    if (a.type != AttachmentType::LinkedMesh)
        a.updateRegion();
    return true;
}

// The attachments of one skin: {slot: {name: attachment}}.
bool readSkinAttachments(Reader& r, const Value& slots, Skin& skin, const SkeletonData& data, const Atlas* atlas)
{
    if (!slots.IsObject())
        return r.fail("the attachments of a skin are not an object");
    for (const auto& slotEntry : slots.GetObject()) {
        const std::string slotName = nameOf(slotEntry.name);
        const int slotIndex = data.findSlot(slotName);
        if (slotIndex < 0)
            return r.fail("skin slot not found: " + slotName);
        if (!slotEntry.value.IsObject())
            return r.fail("the attachments of a slot are not an object");
        for (const auto& entry : slotEntry.value.GetObject()) {
            Attachment attachment;
            const std::string key = nameOf(entry.name);
            if (!readAttachment(r, key, entry.value, attachment, data, atlas))
                return false;
            skin.addAttachment(slotIndex, key, std::move(attachment));
        }
    }
    return true;
}

bool readSkins(Reader& r, const Value& root, SkeletonData& data, const Atlas* atlas)
{
    auto found = root.FindMember("skins");
    if (found == root.MemberEnd())
        return true;
    auto add = [&](const std::string& name, const Value& attachments) {
        if (data.findSkin(name))
            return r.fail("skin \"" + name + "\" appears twice");
        auto skin = std::make_unique<Skin>(name);
        if (!readSkinAttachments(r, attachments, *skin, data, atlas))
            return false;
        data.skins.push_back(std::move(skin));
        return true;
    };
    const Value& skins = found->value;
    if (skins.IsObject()) {
        // The older form: {skin name: {slot: {name: attachment}}}.
        for (const auto& entry : skins.GetObject())
            if (!add(nameOf(entry.name), entry.value))
                return false;
    } else if (skins.IsArray()) {
        for (const Value& item : skins.GetArray()) {
            if (!item.IsObject())
                return r.fail("a skin is not an object");
            r.known(item, "skins", {"name", "attachments", "bones", "ik", "transform", "path"});
            std::string name;
            if (!r.text(item, "name", name, true))
                return false;
            static const Value empty(rapidjson::kObjectType);
            const Value* attachments = r.member(item, "attachments", rapidjson::kObjectType);
            if (!attachments && !r.error.empty())
                return false;
            if (!add(name, attachments ? *attachments : empty))
                return false;
            // The skin-required bones and constraints the skin makes active.
            Skin& skin = *data.skins.back();
            auto names = [&](const char* key, std::vector<int>& out, auto find) {
                const Value* list = r.member(item, key, rapidjson::kArrayType);
                if (!list)
                    return r.error.empty();
                for (const Value& entry : list->GetArray()) {
                    const int index = entry.IsString() ? find(nameOf(entry)) : -1;
                    if (index < 0)
                        return r.fail(std::string("skin \"") + name + "\" names no such " + key + " entry");
                    out.push_back(index);
                }
                return true;
            };
            if (!names("bones", skin.bones, [&](const std::string& n) { return data.findBone(n); }) ||
                !names("ik", skin.ikConstraints, [&](const std::string& n) { return data.findIkConstraint(n); }) ||
                !names("transform", skin.transformConstraints,
                       [&](const std::string& n) { return data.findTransformConstraint(n); }) ||
                !names("path", skin.pathConstraints,
                       [&](const std::string& n) { return data.findPathConstraint(n); }))
                return false;
        }
    } else {
        return r.fail("\"skins\" has the wrong type");
    }
    // Linked meshes take their vertices from their parent mesh.
    for (auto& skin : data.skins) {
        for (auto& entry : skin->getAttachments()) {
            Attachment& linked = entry.second;
            if (linked.type != AttachmentType::LinkedMesh)
                continue;
            const Skin* owner = data.findSkin(linked.parentSkin.empty() ? "default" : linked.parentSkin);
            const Attachment* parent = owner ? owner->getAttachment(entry.first.first, linked.parentName) : nullptr;
            if (!parent || parent->type != AttachmentType::Mesh)
                return r.fail("linked mesh parent not found: " + linked.parentName);
            linked.vertices = parent->vertices;
            linked.bones = parent->bones;
            linked.vertexCount = parent->vertexCount;
            linked.regionUVs = parent->regionUVs;
            linked.triangles = parent->triangles;
            linked.hullLength = parent->hullLength;
            linked.edges = parent->edges;
            if (linked.inheritDeform)
                linked.deformSource = parent->deformSource;
            linked.updateRegion();
        }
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
        r.known(entry.value, "events", {"int", "float", "string", "audio", "volume", "balance"});
        EventData event;
        event.name = nameOf(entry.name);
        if (!r.integer(entry.value, "int", event.intValue, 0) ||
            !r.number(entry.value, "float", event.floatValue, 0) || !r.text(entry.value, "string", event.stringValue) ||
            !r.text(entry.value, "audio", event.audioPath) || !r.number(entry.value, "volume", event.volume, 1) ||
            !r.number(entry.value, "balance", event.balance, 0))
            return false;
        data.events.push_back(std::move(event));
    }
    return true;
}

template <class Each>
bool eachObject(Reader& r, const Value& object, const char* what, Each each)
{
    if (!object.IsObject())
        return r.fail(std::string("the ") + what + " are not an object");
    for (const auto& entry : object.GetObject())
        if (!each(nameOf(entry.name), entry.value))
            return false;
    return true;
}

// Two values per key, each with its default and factor.
auto pairKey(Reader& r, const char* first, const char* second, float fallback, float factor)
{
    return [&r, first, second, fallback, factor](const Value& item, Key& key) {
        key.values.resize(2);
        return r.number(item, first, key.values[0], fallback, factor) &&
               r.number(item, second, key.values[1], fallback, factor);
    };
}

bool readBoneTimelines(Reader& r, const Value& bones, const SkeletonData& data, std::vector<Timeline>& timelines,
                       float& duration)
{
    return eachObject(r, bones, "bone timelines", [&](const std::string& boneName, const Value& value) {
        const int bone = data.findBone(boneName);
        if (bone < 0)
            return r.fail("animated bone not found: " + boneName);
        return eachObject(r, value, "timelines of a bone", [&](const std::string& kind, const Value& list) {
            Timeline timeline;
            timeline.target = bone;
            bool read = false;
            if (kind == "rotate") {
                timeline.kind = Timeline::Kind::Rotate;
                read = r.keys(list, timeline.keys, duration, [&r](const Value& item, Key& key) {
                    key.values.resize(1);
                    return r.number(item, "angle", key.values[0], 0);
                });
            } else if (kind == "translate") {
                timeline.kind = Timeline::Kind::Translate;
                read = r.keys(list, timeline.keys, duration, pairKey(r, "x", "y", 0, r.scale));
            } else if (kind == "scale") {
                timeline.kind = Timeline::Kind::Scale;
                read = r.keys(list, timeline.keys, duration, pairKey(r, "x", "y", 1, 1));
            } else if (kind == "shear") {
                timeline.kind = Timeline::Kind::Shear;
                read = r.keys(list, timeline.keys, duration, pairKey(r, "x", "y", 0, 1));
            } else {
                return r.fail("unknown bone timeline: " + kind);
            }
            if (read)
                timelines.push_back(std::move(timeline));
            return read;
        });
    });
}

bool readSlotTimelines(Reader& r, const Value& slots, const SkeletonData& data, std::vector<Timeline>& timelines,
                       float& duration)
{
    return eachObject(r, slots, "slot timelines", [&](const std::string& slotName, const Value& value) {
        const int slot = data.findSlot(slotName);
        if (slot < 0)
            return r.fail("animated slot not found: " + slotName);
        return eachObject(r, value, "timelines of a slot", [&](const std::string& kind, const Value& list) {
            Timeline timeline;
            timeline.target = slot;
            bool read = false;
            if (kind == "attachment") {
                timeline.kind = Timeline::Kind::Attachment;
                read = r.keys(list, timeline.keys, duration, [&r](const Value& item, Key& key) {
                    auto name = item.FindMember("name");
                    if (name == item.MemberEnd())
                        return r.fail("an attachment key has no \"name\"");
                    key.clears = name->value.IsNull();
                    return key.clears || r.text(item, "name", key.name);
                });
            } else if (kind == "color" || kind == "twoColor") {
                const bool two = kind == "twoColor";
                timeline.kind = two ? Timeline::Kind::TwoColor : Timeline::Kind::Color;
                read = r.keys(list, timeline.keys, duration, [&r, two](const Value& item, Key& key) {
                    Color light, dark{0, 0, 0, 1};
                    if (!r.color(item, two ? "light" : "color", light) || (two && !r.color(item, "dark", dark, false)))
                        return false;
                    key.values = {light.r, light.g, light.b, light.a};
                    if (two)
                        key.values.insert(key.values.end(), {dark.r, dark.g, dark.b});
                    return true;
                });
            } else {
                return r.fail("unknown slot timeline: " + kind);
            }
            if (read)
                timelines.push_back(std::move(timeline));
            return read;
        });
    });
}

// {skin: {slot: {attachment: keys}}}; each key's "vertices" from "offset"
// are offsets from the setup vertices (x, y per vertex, or per weighted bone).
bool readDeformTimelines(Reader& r, const Value& deform, const SkeletonData& data, std::vector<Timeline>& timelines,
                         float& duration)
{
    return eachObject(r, deform, "deform timelines", [&](const std::string& skinName, const Value& slots) {
        const Skin* skin = data.findSkin(skinName);
        if (!skin)
            return r.fail("deformed skin not found: " + skinName);
        return eachObject(r, slots, "deformed slots", [&](const std::string& slotName, const Value& attachments) {
            const int slot = data.findSlot(slotName);
            if (slot < 0)
                return r.fail("deformed slot not found: " + slotName);
            return eachObject(r, attachments, "deformed attachments", [&](const std::string& name, const Value& list) {
                const Attachment* attachment = skin->getAttachment(slot, name);
                if (!attachment || attachment->vertices.empty())
                    return r.fail("deformed attachment not found: " + name);
                const std::size_t length =
                    attachment->isWeighted() ? attachment->vertices.size() / 3 * 2 : attachment->vertices.size();
                Timeline timeline;
                timeline.kind = Timeline::Kind::Deform;
                timeline.target = slot;
                timeline.attachment = attachment;
                const bool read = r.keys(list, timeline.keys, duration, [&](const Value& item, Key& key) {
                    key.values.assign(length, 0.0f);
                    auto found = item.FindMember("vertices");
                    if (found == item.MemberEnd())
                        return true;
                    float offset = 0;
                    std::vector<float> values;
                    if (!r.number(item, "offset", offset, 0) || !r.numbers(found->value, "vertices", values, r.scale))
                        return false;
                    if (offset < 0 || offset != std::floor(offset) ||
                        static_cast<std::size_t>(offset) + values.size() > length)
                        return r.fail("deform vertices lie outside the attachment");
                    std::copy(values.begin(), values.end(), key.values.begin() + static_cast<std::ptrdiff_t>(offset));
                    return true;
                });
                if (read)
                    timelines.push_back(std::move(timeline));
                return read;
            });
        });
    });
}

// Each key lists the slots that move, by slot order, with how far; the
// others keep their order in the places left.
bool readDrawOrder(Reader& r, const Value& list, const SkeletonData& data, std::vector<Timeline>& timelines,
                   float& duration)
{
    Timeline timeline;
    timeline.kind = Timeline::Kind::DrawOrder;
    const int count = static_cast<int>(data.slots.size());
    const bool read = r.keys(list, timeline.keys, duration, [&](const Value& item, Key& key) {
        const Value* offsets = r.member(item, "offsets", rapidjson::kArrayType);
        if (!offsets)
            return r.error.empty();
        // The places taken, as many as the key gives offsets.
        std::set<long> taken;
        int original = 0;
        for (const Value& entry : offsets->GetArray()) {
            if (!entry.IsObject())
                return r.fail("a draw order offset is not an object");
            std::string slotName;
            int offset = 0;
            if (!r.text(entry, "slot", slotName, true) || !r.integer(entry, "offset", offset, 0))
                return false;
            const int slot = data.findSlot(slotName);
            if (slot < original)
                return r.fail("draw order slot not found or out of order: " + slotName);
            const long place = static_cast<long>(slot) + offset;
            if (place < 0 || place >= count || !taken.insert(place).second)
                return r.fail("draw order offset out of range for slot " + slotName);
            key.drawOrder.push_back({slot, static_cast<int>(place)});
            original = slot + 1;
        }
        return true;
    });
    if (read)
        timelines.push_back(std::move(timeline));
    return read;
}

bool readEventKeys(Reader& r, const Value& list, const SkeletonData& data, std::vector<EventKey>& events,
                   float& duration)
{
    if (!list.IsArray())
        return r.fail("\"events\" of an animation is not an array");
    for (const Value& key : list.GetArray()) {
        if (!key.IsObject())
            return r.fail("an event key is not an object");
        std::string eventName;
        EventKey event;
        if (!r.number(key, "time", event.time, 0) || !r.text(key, "name", eventName, true))
            return false;
        event.data = data.findEvent(eventName);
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
    std::stable_sort(events.begin(), events.end(), [](const EventKey& a, const EventKey& b) { return a.time < b.time; });
    return true;
}

// {constraint: keys} of IK constraints: mix, softness, bend direction,
// compress and stretch per key.
bool readIkTimelines(Reader& r, const Value& list, const SkeletonData& data, std::vector<Timeline>& timelines,
                     float& duration)
{
    return eachObject(r, list, "IK timelines", [&](const std::string& name, const Value& keys) {
        Timeline timeline;
        timeline.kind = Timeline::Kind::IkConstraint;
        if ((timeline.target = data.findIkConstraint(name)) < 0)
            return r.fail("animated IK constraint not found: " + name);
        const bool read = r.keys(keys, timeline.keys, duration, [&](const Value& item, Key& key) {
            bool bendPositive = true, compress = false, stretch = false;
            key.values.resize(2);
            if (!r.number(item, "mix", key.values[0], 1) || !r.number(item, "softness", key.values[1], 0, r.scale) ||
                !r.boolean(item, "bendPositive", bendPositive, true) ||
                !r.boolean(item, "compress", compress, false) || !r.boolean(item, "stretch", stretch, false))
                return false;
            key.values.insert(key.values.end(), {bendPositive ? 1.0f : -1.0f, compress ? 1.0f : 0.0f,
                                                 stretch ? 1.0f : 0.0f});
            return true;
        });
        if (read)
            timelines.push_back(std::move(timeline));
        return read;
    });
}

// {constraint: keys} of transform constraints: the four mixes per key.
bool readTransformTimelines(Reader& r, const Value& list, const SkeletonData& data, std::vector<Timeline>& timelines,
                            float& duration)
{
    return eachObject(r, list, "transform timelines", [&](const std::string& name, const Value& keys) {
        Timeline timeline;
        timeline.kind = Timeline::Kind::TransformConstraint;
        if ((timeline.target = data.findTransformConstraint(name)) < 0)
            return r.fail("animated transform constraint not found: " + name);
        const bool read = r.keys(keys, timeline.keys, duration, [&r](const Value& item, Key& key) {
            key.values.resize(4);
            return r.number(item, "rotateMix", key.values[0], 1) && r.number(item, "translateMix", key.values[1], 1) &&
                   r.number(item, "scaleMix", key.values[2], 1) && r.number(item, "shearMix", key.values[3], 1);
        });
        if (read)
            timelines.push_back(std::move(timeline));
        return read;
    });
}

// {constraint: {"position" | "spacing" | "mix": keys}} of path constraints.
bool readPathTimelines(Reader& r, const Value& list, const SkeletonData& data, std::vector<Timeline>& timelines,
                       float& duration)
{
    return eachObject(r, list, "path timelines", [&](const std::string& name, const Value& kinds) {
        const int constraint = data.findPathConstraint(name);
        if (constraint < 0)
            return r.fail("animated path constraint not found: " + name);
        const PathConstraintData& setup = data.pathConstraints[constraint];
        return eachObject(r, kinds, "timelines of a path", [&](const std::string& kind, const Value& keys) {
            Timeline timeline;
            timeline.target = constraint;
            bool read = false;
            if (kind == "position" || kind == "spacing") {
                const bool position = kind == "position";
                timeline.kind = position ? Timeline::Kind::PathPosition : Timeline::Kind::PathSpacing;
                const float factor = position ? (setup.positionMode == PositionMode::Fixed ? r.scale : 1)
                                              : (setup.spacingMode == SpacingMode::Percent ? 1 : r.scale);
                read = r.keys(keys, timeline.keys, duration, [&r, &kind, factor](const Value& item, Key& key) {
                    key.values.resize(1);
                    return r.number(item, kind.c_str(), key.values[0], 0, factor);
                });
            } else if (kind == "mix") {
                timeline.kind = Timeline::Kind::PathMix;
                read = r.keys(keys, timeline.keys, duration, pairKey(r, "rotateMix", "translateMix", 1, 1));
            } else {
                return r.fail("unknown path timeline: " + kind);
            }
            if (read)
                timelines.push_back(std::move(timeline));
            return read;
        });
    });
}

bool readAnimation(Reader& r, const std::string& name, const Value& item, SkeletonData& data)
{
    if (!item.IsObject())
        return r.fail("animation \"" + name + "\" is not an object");
    std::vector<Timeline> timelines;
    std::vector<EventKey> events;
    float duration = 0;
    r.known(item, "animations", {"bones", "slots", "deform", "ffd", "drawOrder", "draworder", "events", "ik",
                                 "transform", "path", "paths", "duration"});
    for (const auto& entry : item.GetObject()) {
        const std::string kind = nameOf(entry.name);
        const Value& value = entry.value;
        bool read = true;
        if (kind == "bones")
            read = readBoneTimelines(r, value, data, timelines, duration);
        else if (kind == "slots")
            read = readSlotTimelines(r, value, data, timelines, duration);
        else if (kind == "deform" || kind == "ffd")
            read = readDeformTimelines(r, value, data, timelines, duration);
        else if (kind == "drawOrder" || kind == "draworder")
            read = readDrawOrder(r, value, data, timelines, duration);
        else if (kind == "events")
            read = readEventKeys(r, value, data, events, duration);
        else if (kind == "ik")
            read = readIkTimelines(r, value, data, timelines, duration);
        else if (kind == "transform")
            read = readTransformTimelines(r, value, data, timelines, duration);
        else if (kind == "path" || kind == "paths")
            read = readPathTimelines(r, value, data, timelines, duration);
        if (!read)
            return false;
    }
    if (!r.number(item, "duration", duration, duration))
        return false;
    if (duration < 0)
        return r.fail("animation \"" + name + "\" has a negative duration");
    data.animations.push_back(std::make_unique<Animation>(name, std::move(timelines), std::move(events), duration));
    return true;
}

// The major version of an export's "spine" text (0 when absent).
int majorVersion(const std::string& version) { return std::atoi(version.c_str()); }

}  // namespace

std::unique_ptr<SkeletonData> SkeletonJson::readSkeletonData(const char* text, std::size_t length)
{
    _error.clear();
    _skippedKeys.clear();
    if (!text) {
        _error = "no data";
        return nullptr;
    }
    // JSON text starts with a brace and holds no zero byte; other data is
    // taken for the binary export, which is not read.
    std::size_t first = 0;
    while (first < length && std::strchr(" \t\r\n", text[first]) && text[first] != '\0')
        ++first;
    if (std::memchr(text, '\0', length) || (first < length && text[first] != '{' && text[first] != '[')) {
        _error = "binary skeleton data is not read (JSON exports only)";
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
    r.known(document, "root", {"skeleton", "bones", "slots", "ik", "transform", "path", "skins", "events",
                               "animations"});
    if (const Value* skeleton = r.member(document, "skeleton", rapidjson::kObjectType)) {
        r.known(*skeleton, "skeleton", {"spine", "hash", "x", "y", "width", "height"});
        if (r.text(*skeleton, "spine", data->version) && majorVersion(data->version) >= 4) {
            _error = "version " + data->version + " is not read (3.x exports only)";
            return nullptr;
        }
        r.text(*skeleton, "hash", data->hash);
        r.number(*skeleton, "x", data->x, 0, scale);
        r.number(*skeleton, "y", data->y, 0, scale);
        r.number(*skeleton, "width", data->width, 0, scale);
        r.number(*skeleton, "height", data->height, 0, scale);
    }
    bool read = r.error.empty() && readBones(r, document, *data) && readSlots(r, document, *data) &&
                readConstraints(r, document, *data) && readSkins(r, document, *data, _atlas) &&
                readEvents(r, document, *data);
    if (read) {
        if (const Value* animations = r.member(document, "animations", rapidjson::kObjectType)) {
            for (const auto& entry : animations->GetObject()) {
                const std::string name = nameOf(entry.name);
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
    _skippedKeys.assign(r.skipped.begin(), r.skipped.end());
    return data;
}

std::unique_ptr<SkeletonData> SkeletonJson::readSkeletonDataFile(const std::string& path)
{
    cc::FileUtils* files = cc::FileUtils::getInstance();
    if (path.empty() || !files->isFileExist(path)) {
        _error = "file not found";
        return nullptr;
    }
    const std::string text = files->getStringFromFile(path);
    if (text.empty()) {
        _error = "the file is empty";
        return nullptr;
    }
    return readSkeletonData(text.data(), text.size());
}

}  // namespace spine
