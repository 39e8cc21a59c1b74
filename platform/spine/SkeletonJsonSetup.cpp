// Reading a skeleton's setup: bones with their transform modes, slots, the
// IK, transform and path constraints, and the events.
#include "SkeletonJsonReader.h"

namespace spine {
namespace json {

namespace {

// Fills the mode from the "transform" name or, when that is absent or empty, from the two older
// flags. If both forms are present, the name wins and the flags are not read at all.
bool readTransformMode(Reader& r, const Value& item, BoneData& bone)
{
    std::string mode;
    if (!r.text(item, "transform", mode))
        return false;
    if (mode.empty()) {
        // Exports before the modes had two flags.
        bool rotation = true, scale = true;
        // Both flags default to true, so a bone with neither flag nor mode ends up Normal.
        if (!r.boolean(item, "inheritRotation", rotation, true) || !r.boolean(item, "inheritScale", scale, true))
            return false;
        // Rotation is tested first: with both flags false the result is NoRotationOrReflection,
        // and the scale flag has no further effect.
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
    // Names are matched exactly, so "Normal" with a capital is an error and not the default.
    for (const auto& entry : modes)
        if (mode == entry.first) {
            bone.transformMode = entry.second;
            return true;
        }
    return r.fail("unknown transform mode: " + mode);
}

// `found` is the result of looking the name up in the constraints read so far; a negative index
// means the name is free. Each kind is searched on its own, so an IK and a transform constraint
// may share a name.
bool checkName(Reader& r, int found, const std::string& name)
{
    return found < 0 || r.fail("constraint \"" + name + "\" appears twice");
}

}  // namespace

// Bones are the one required list of the setup. They are pushed in the order of the JSON, and a
// bone's position in `data.bones` is the index that child bones, slots and constraints store, so
// the list must not be reordered afterwards.
bool readBones(Reader& r, const Value& root, SkeletonData& data)
{
    const Value* bones = r.member(root, "bones", rapidjson::kArrayType, true);
    if (!bones)
        return false;
    for (const Value& item : bones->GetArray()) {
        if (!item.IsObject())
            return r.fail("a bone is not an object");
        // The two inherit flags are listed because readTransformMode may read them, even though a
        // bone that names its mode makes no use of them.
        r.known(item, "bones", {"name", "parent", "length", "x", "y", "rotation", "scaleX", "scaleY", "shearX",
                                "shearY", "transform", "inheritRotation", "inheritScale", "skin"});
        BoneData bone;
        std::string parent;
        if (!r.text(item, "name", bone.name, true) || !r.text(item, "parent", parent))
            return false;
        // Must come before the bone is pushed, or it would find itself. Unique names make each
        // later lookup by name unambiguous.
        if (data.findBone(bone.name) >= 0)
            return r.fail("bone \"" + bone.name + "\" appears twice");
        // Only bones already pushed can be found, so a parent has to stand before its children in
        // the list. This also rules out loops and a bone that is its own parent. Without a parent
        // name, `bone.parent` keeps its initial value.
        if (!parent.empty() && (bone.parent = data.findBone(parent)) < 0)
            return r.fail("parent bone not found: " + parent);
        // Positions and length are multiplied by the reader's scale; angles, scale factors and
        // shear are not. With a scale of 0.5, x 100 becomes 50 while rotation 90 stays 90. The
        // scale factors fall back to 1, the rest of the numbers to 0. The chain stops at the first
        // failure, before anything is added to `data`.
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
    // Slots are optional, but null also comes back when "slots" is not an array. The error text
    // decides: empty means there are simply none.
    if (!slots)
        return r.error.empty();
    for (const Value& item : slots->GetArray()) {
        if (!item.IsObject())
            return r.fail("a slot is not an object");
        r.known(item, "slots", {"name", "bone", "color", "dark", "attachment", "blend"});
        SlotData slot;
        std::string bone, blend;
        // The attachment is kept as a name only and is not looked up here. Bone and blend go to
        // local strings first, as both are translated before they are stored in the slot.
        if (!r.text(item, "name", slot.name, true) || !r.text(item, "bone", bone, true) ||
            !r.text(item, "attachment", slot.attachmentName) || !r.color(item, "color", slot.color) ||
            !r.text(item, "blend", blend))
            return false;
        // The presence of the key is what turns the dark colour on, so it is tested separately:
        // color alone succeeds for an absent key and could not tell the caller. The dark colour
        // has six digits and no alpha, so "202020" reads and "202020ff" is refused.
        if (item.HasMember("dark")) {
            slot.hasDark = true;
            if (!r.color(item, "dark", slot.dark, false))
                return false;
        }
        // An absent blend means normal. An unknown name stops the reading instead of falling back,
        // so a slot is not drawn with the wrong mode unnoticed.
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
        // The position in this list is the slot index that findSlot yields for path targets later
        // on.
        data.slots.push_back(std::move(slot));
    }
    return true;
}

// Reads the three kinds in turn: IK, transform, path. Each list is optional, and each constraint
// is completed and resolved to indices before it is pushed. A failure returns at once and leaves
// the constraints read before it in `data`.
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
            // The order in the chain matters: the name is read before checkName looks it up, and
            // since || stops at the first failure no later step works on a half-read item. Only
            // the softness is a length and takes the scale; the mix falls back to 1.
            if (!r.text(item, "name", ik.name, true) || !checkName(r, data.findIkConstraint(ik.name), ik.name) ||
                !r.integer(item, "order", ik.order, 0) || !r.boneNames(item, data, ik.bones) ||
                !r.text(item, "target", target, true) || !r.number(item, "mix", ik.mix, 1) ||
                !r.number(item, "softness", ik.softness, 0, r.scale) ||
                !r.boolean(item, "bendPositive", bendPositive, true) || !r.boolean(item, "compress", ik.compress, false) ||
                !r.boolean(item, "stretch", ik.stretch, false) || !r.boolean(item, "uniform", ik.uniform, false) ||
                !r.boolean(item, "skin", ik.skinRequired, false))
                return false;
            // This bound is also what allows the access to bones[0] and bones[1] in the next
            // check.
            if (ik.bones.empty() || ik.bones.size() > 2)
                return r.fail("IK constraint \"" + ik.name + "\" has neither one nor two bones");
            // The pair must be listed parent first and be directly linked. If B's parent is A,
            // then ["A", "B"] passes, while ["B", "A"] fails, and so does a pair with another bone
            // in between.
            if (ik.bones.size() == 2 && data.bones[ik.bones[1]].parent != ik.bones[0])
                return r.fail("IK constraint \"" + ik.name + "\": the second bone is not a child of the first");
            if ((ik.target = data.findBone(target)) < 0)
                return r.fail("IK target bone not found: " + target);
            // The flag becomes a sign: true or absent gives 1, false gives -1.
            ik.bendDirection = bendPositive ? 1 : -1;
            data.ikConstraints.push_back(std::move(ik));
        }
    } else if (!r.error.empty()) {
        // Reached when the list is null. With no error the key was just absent, and reading goes
        // on with the next kind.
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
            // These are offsets, so the scale values fall back to 0, unlike a bone's own scale,
            // which falls back to 1. Only x and y are lengths and take the reader's scale. The
            // four mixes fall back to 1.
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
            // The target is stored as a bone index, as for IK; a name that is not found stops the
            // reading.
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
            // Modes are read and translated before any number, because the meaning of position and
            // spacing depends on them. Absent modes fall back to percent for the position, length
            // for the spacing and tangent for the rotation. The numbers beside the names must
            // agree with the declared order of the enums.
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
            // Two of the spacing modes, length and fixed, are scaled; percent is the one
            // exception.
            const float spacingScale = p.spacingMode == SpacingMode::Percent ? 1 : r.scale;
            // With a reader scale of 0.5, a fixed position of 200 is stored as 100, while a
            // percent position of 0.25 stays 0.25. Reading these before the modes are known would
            // apply the wrong factor.
            if (!r.number(item, "rotation", p.offsetRotation, 0) ||
                !r.number(item, "position", p.position, 0, positionScale) ||
                !r.number(item, "spacing", p.spacing, 0, spacingScale) ||
                !r.number(item, "rotateMix", p.rotateMix, 1) || !r.number(item, "translateMix", p.translateMix, 1))
                return false;
            // Unlike the other two kinds, the target is a slot and not a bone, so the index refers
            // to `data.slots` and the slots must have been read first.
            if ((p.target = data.findSlot(target)) < 0)
                return r.fail("path target slot not found: " + target);
            data.pathConstraints.push_back(std::move(p));
        }
    } else if (!r.error.empty()) {
        return false;
    }
    return true;
}

// Events come as an object and not as an array: the member's key is the event's name and its value
// holds the defaults.
bool readEvents(Reader& r, const Value& root, SkeletonData& data)
{
    const Value* events = r.member(root, "events", rapidjson::kObjectType);
    // As with the slots, null without an error means that the skeleton has no events, which is
    // fine.
    if (!events)
        return r.error.empty();
    for (const auto& entry : events->GetObject()) {
        if (!entry.value.IsObject())
            return r.fail("an event is not an object");
        r.known(entry.value, "events", {"int", "float", "string", "audio", "volume", "balance"});
        EventData event;
        // The name is taken from the key, so a "name" member inside the value is not read and
        // would be noted as skipped.
        event.name = nameOf(entry.name);
        // Every member is optional. Numbers fall back to 0 except the volume, which falls back to
        // 1, so an event without one is not silent. Absent texts leave the string and audio path
        // as EventData initialises them.
        if (!r.integer(entry.value, "int", event.intValue, 0) ||
            !r.number(entry.value, "float", event.floatValue, 0) || !r.text(entry.value, "string", event.stringValue) ||
            !r.text(entry.value, "audio", event.audioPath) || !r.number(entry.value, "volume", event.volume, 1) ||
            !r.number(entry.value, "balance", event.balance, 0))
            return false;
        data.events.push_back(std::move(event));
    }
    return true;
}

}  // namespace json
}  // namespace spine
