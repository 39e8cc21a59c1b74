// Reading an animation's timelines: bones, slots, deform, draw order, event
// keys and the constraints' mixes.
#include "SkeletonJsonReader.h"

namespace spine {
namespace json {

namespace {

// Calls each(name, value) for the members in file order and stops at the first false. The callback
// is expected to have recorded its error in the reader by then, as nothing is added here. The
// timeline readers below nest it once per level of the JSON.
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
    // The lambda outlives this call, so the names, fallback and factor are captured by value, and
    // the reader, which belongs to the caller, by reference. The two names are bare pointers and
    // must outlive the lambda too, as string literals do.
    return [&r, first, second, fallback, factor](const Value& item, Key& key) {
        // The size is set before the elements are handed out to be filled, since a later resize
        // could move them.
        key.values.resize(2);
        return r.number(item, first, key.values[0], fallback, factor) &&
               r.number(item, second, key.values[1], fallback, factor);
    };
}

// Reads {bone: {kind: keys}}. Each kind under a bone becomes a timeline of its own whose target is
// the bone's index, so a bone with "rotate" and "scale" adds two. A timeline is appended only once
// its keys have been read.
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
                // Translation is a length and takes the reader's scale: at a scale of 0.5 an x of
                // 40 is stored as 20. Angles, shear and scale factors are not lengths and stay as
                // written.
                read = r.keys(list, timeline.keys, duration, pairKey(r, "x", "y", 0, r.scale));
            } else if (kind == "scale") {
                timeline.kind = Timeline::Kind::Scale;
                // The fallback is 1 rather than 0, because a key that leaves out an axis means an
                // unchanged size, not one collapsed to nothing.
                read = r.keys(list, timeline.keys, duration, pairKey(r, "x", "y", 1, 1));
            } else if (kind == "shear") {
                timeline.kind = Timeline::Kind::Shear;
                read = r.keys(list, timeline.keys, duration, pairKey(r, "x", "y", 0, 1));
            } else {
                // An unknown kind refuses the whole animation, while an unknown key beside "bones"
                // or "slots" in readAnimation is passed over.
                return r.fail("unknown bone timeline: " + kind);
            }
            if (read)
                timelines.push_back(std::move(timeline));
            return read;
        });
    });
}

// Reads {slot: {kind: keys}} in the same way as the bone timelines, with the slot's index as the
// target.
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
                    // The member is looked up directly because three cases differ: a missing
                    // "name" is an error, a null one clears the slot, and a text names the
                    // attachment to show.
                    auto name = item.FindMember("name");
                    if (name == item.MemberEnd())
                        return r.fail("an attachment key has no \"name\"");
                    key.clears = name->value.IsNull();
                    // A null never reaches the text read, and key.name stays empty for it.
                    return key.clears || r.text(item, "name", key.name);
                });
            } else if (kind == "color" || kind == "twoColor") {
                // Both colour kinds share one reader. A "color" key ends up with four values, r g
                // b a; a "twoColor" key with seven, the light r g b a followed by the dark r g b.
                const bool two = kind == "twoColor";
                timeline.kind = two ? Timeline::Kind::TwoColor : Timeline::Kind::Color;
                read = r.keys(list, timeline.keys, duration, [&r, two](const Value& item, Key& key) {
                    Color light, dark{0, 0, 0, 1};
                    if (!r.color(item, two ? "light" : "color", light) || (two && !r.color(item, "dark", dark, false)))
                        return false;
                    key.values = {light.r, light.g, light.b, light.a};
                    // The dark colour's alpha is left out, so code that reads these values must
                    // not expect an eighth.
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
                // Only the named skin is searched, with no fall back to the default skin. The
                // timeline keeps the pointer into that skin's map, so the skin's entry must stay
                // in place for as long as the animation is used.
                const Attachment* attachment = skin->getAttachment(slot, name);
                // An attachment without vertices has nothing to offset and is refused like a
                // missing one.
                if (!attachment || attachment->vertices.empty())
                    return r.fail("deformed attachment not found: " + name);
                // Weighted vertices hold three floats per bone influence, x, y and weight, of
                // which only x and y can be offset. Twelve floats are four influences and so take
                // eight offsets; an unweighted attachment takes one offset per float.
                const std::size_t length =
                    attachment->isWeighted() ? attachment->vertices.size() / 3 * 2 : attachment->vertices.size();
                Timeline timeline;
                timeline.kind = Timeline::Kind::Deform;
                timeline.target = slot;
                timeline.attachment = attachment;
                const bool read = r.keys(list, timeline.keys, duration, [&](const Value& item, Key& key) {
                    // Each key holds the full number of offsets, with zeros where the file gives
                    // none, so all keys of the timeline have the same length. A key without
                    // "vertices" stays all zero and means the setup shape.
                    key.values.assign(length, 0.0f);
                    auto found = item.FindMember("vertices");
                    if (found == item.MemberEnd())
                        return true;
                    // The offset counts floats, not vertices. It is read as a float and must turn
                    // out to be a whole number.
                    float offset = 0;
                    std::vector<float> values;
                    if (!r.number(item, "offset", offset, 0) || !r.numbers(found->value, "vertices", values, r.scale))
                        return false;
                    // The sign is tested before the cast, because converting a negative float to
                    // an unsigned type is undefined. With a length of 8, an offset of 2 and four
                    // values fill places 2 to 5, while an offset of 6 with four values would end
                    // at 10 and is refused.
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
    // Draw order concerns the whole skeleton, so there is one timeline per list and target keeps
    // its default.
    Timeline timeline;
    timeline.kind = Timeline::Kind::DrawOrder;
    const int count = static_cast<int>(data.slots.size());
    const bool read = r.keys(list, timeline.keys, duration, [&](const Value& item, Key& key) {
        // A key without "offsets" is valid and gets no moves, which stands for the setup order.
        // The error text tells that case from "offsets" of the wrong type.
        const Value* offsets = r.member(item, "offsets", rapidjson::kArrayType);
        if (!offsets)
            return r.error.empty();
        // The places taken, as many as the key gives offsets.
        std::set<long> taken;
        // The lowest slot index the next entry may name. It keeps the moves in slot order, as
        // Key::drawOrder requires.
        int original = 0;
        for (const Value& entry : offsets->GetArray()) {
            if (!entry.IsObject())
                return r.fail("a draw order offset is not an object");
            std::string slotName;
            int offset = 0;
            if (!r.text(entry, "slot", slotName, true) || !r.integer(entry, "offset", offset, 0))
                return false;
            const int slot = data.findSlot(slotName);
            // One comparison covers three cases: an unknown slot gives -1, which is below any
            // value of original, and a slot that is repeated or out of order lies below it too.
            // After slot 3, original is 4, so slots 3 and 2 are both refused.
            if (slot < original)
                return r.fail("draw order slot not found or out of order: " + slotName);
            // The offset is relative to the slot's setup position: slot 1 with an offset of 2 goes
            // to place 3. Among four slots that is the last place, and an offset of 3 would be
            // refused.
            const long place = static_cast<long>(slot) + offset;
            // The insert fails when an earlier entry of this key has claimed the place. Distinct
            // places within the range leave exactly as many free as there are slots that do not
            // move.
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

// Event keys go into a list of their own instead of a timeline. Each one starts from the values of
// the event it names and overrides those it writes out.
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
        // The event has to be found before the values are read, since its data supplies their
        // defaults.
        event.data = data.findEvent(eventName);
        if (event.data < 0)
            return r.fail("event not found: " + eventName);
        const EventData& defaults = data.events[event.data];
        if (event.time < 0)
            return r.fail("an event key has a negative time");
        // The text read takes no fallback, so the default is put in place first and stays when the
        // key has no "string".
        event.stringValue = defaults.stringValue;
        if (!r.integer(key, "int", event.intValue, defaults.intValue) ||
            !r.number(key, "float", event.floatValue, defaults.floatValue) ||
            !r.text(key, "string", event.stringValue))
            return false;
        // Raises the running duration to the latest key, so an event after the last timeline key
        // still falls within the animation.
        duration = std::max(duration, event.time);
        events.push_back(std::move(event));
    }
    // The file need not list events by time. The stable sort keeps events of equal time in file
    // order, which is then the order they are collected in.
    std::stable_sort(events.begin(), events.end(), [](const EventKey& a, const EventKey& b) { return a.time < b.time; });
    return true;
}

// {constraint: keys} of IK constraints: mix, softness, bend direction,
// compress and stretch per key.
bool readIkTimelines(Reader& r, const Value& list, const SkeletonData& data, std::vector<Timeline>& timelines,
                     float& duration)
{
    // The values are stored by position, so their order here has to match the one given at
    // Timeline::Kind.
    return eachObject(r, list, "IK timelines", [&](const std::string& name, const Value& keys) {
        Timeline timeline;
        timeline.kind = Timeline::Kind::IkConstraint;
        // The target is set within the test; a lookup of -1 ends the read before the timeline is
        // used.
        if ((timeline.target = data.findIkConstraint(name)) < 0)
            return r.fail("animated IK constraint not found: " + name);
        const bool read = r.keys(keys, timeline.keys, duration, [&](const Value& item, Key& key) {
            bool bendPositive = true, compress = false, stretch = false;
            // The two numbers are read straight into the first two places, and the flags are
            // appended once they are known.
            key.values.resize(2);
            if (!r.number(item, "mix", key.values[0], 1) || !r.number(item, "softness", key.values[1], 0, r.scale) ||
                !r.boolean(item, "bendPositive", bendPositive, true) ||
                !r.boolean(item, "compress", compress, false) || !r.boolean(item, "stretch", stretch, false))
                return false;
            // Key values are floats, so the flags are stored as numbers: the bend direction as 1
            // or -1, the others as 1 or 0. A key with only a mix of 0.5 becomes 0.5, 0, 1, 0, 0.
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
    // Each constraint gets one timeline holding all four mixes together, in the order rotate,
    // translate, scale, shear.
    return eachObject(r, list, "transform timelines", [&](const std::string& name, const Value& keys) {
        Timeline timeline;
        timeline.kind = Timeline::Kind::TransformConstraint;
        if ((timeline.target = data.findTransformConstraint(name)) < 0)
            return r.fail("animated transform constraint not found: " + name);
        const bool read = r.keys(keys, timeline.keys, duration, [&r](const Value& item, Key& key) {
            key.values.resize(4);
            // A mix left out of a key counts as 1, the full effect, and not as the value in the
            // constraint's setup data.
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
    // Unlike the IK and transform readers this has one level more: a path constraint can have
    // separate "position", "spacing" and "mix" timelines, all with the constraint's index as
    // target.
    return eachObject(r, list, "path timelines", [&](const std::string& name, const Value& kinds) {
        const int constraint = data.findPathConstraint(name);
        if (constraint < 0)
            return r.fail("animated path constraint not found: " + name);
        // The constraint's own modes decide below whether a keyed number is a length, so the
        // constraints must have been read before the animations.
        const PathConstraintData& setup = data.pathConstraints[constraint];
        return eachObject(r, kinds, "timelines of a path", [&](const std::string& kind, const Value& keys) {
            Timeline timeline;
            timeline.target = constraint;
            bool read = false;
            if (kind == "position" || kind == "spacing") {
                const bool position = kind == "position";
                timeline.kind = position ? Timeline::Kind::PathPosition : Timeline::Kind::PathSpacing;
                // Only lengths take the scale. A position is a length in Fixed mode alone, a
                // spacing in every mode but Percent. At a scale of 0.5 a Fixed position of 100
                // becomes 50, while a Percent position of 0.25 stays as it is.
                const float factor = position ? (setup.positionMode == PositionMode::Fixed ? r.scale : 1)
                                              : (setup.spacingMode == SpacingMode::Percent ? 1 : r.scale);
                // The value in each key bears the same name as its timeline, so kind serves as the
                // member name too. Capturing it by reference works because the keys are read
                // before this callback returns.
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

}  // namespace

// Gathers the timelines and events in local lists and adds the animation to the data only at the
// end, so a failed read leaves the data's animations as they were. That the name is not taken yet
// is for the caller to check.
bool readAnimation(Reader& r, const std::string& name, const Value& item, SkeletonData& data)
{
    if (!item.IsObject())
        return r.fail("animation \"" + name + "\" is not an object");
    std::vector<Timeline> timelines;
    std::vector<EventKey> events;
    float duration = 0;
    r.known(item, "animations", {"bones", "slots", "deform", "ffd", "drawOrder", "draworder", "events", "ik",
                                 "transform", "path", "paths", "duration"});
    // The groups are read in the order the file has them, and their timelines are stored in that
    // order.
    for (const auto& entry : item.GetObject()) {
        const std::string kind = nameOf(entry.name);
        const Value& value = entry.value;
        // Stays true for a key that matches no branch, such as "duration", which is read after the
        // loop.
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
    // Read after the loop because the fallback is the duration gathered from the keys. If the
    // latest key is an event at 1.5, the animation lasts 1.5 without a "duration" and 2 with a
    // "duration" of 2. A written value wins even when it is shorter than the keys.
    if (!r.number(item, "duration", duration, duration))
        return false;
    // Key times cannot bring the duration below its start of 0, so a negative one comes from the
    // file's own "duration".
    if (duration < 0)
        return r.fail("animation \"" + name + "\" has a negative duration");
    data.animations.push_back(std::make_unique<Animation>(name, std::move(timelines), std::move(events), duration));
    return true;
}

}  // namespace json
}  // namespace spine
