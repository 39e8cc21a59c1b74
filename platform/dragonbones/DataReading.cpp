// Reading the editor's files: the skeleton data (JSON of versions 5.0 and
// 5.5, every key read or noted as not read) and the texture atlas.
#include "Factory.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <set>
#include <unordered_set>

#include "base/JsonText.h"

namespace dragonBones {

namespace {

// Looks up a member and hands it back when its type matches exactly, else null, so callers test
// presence and type in one step. RapidJSON gives true and false separate types, so asking for
// kFalseType finds a literal false and nothing else. The pointer leads into the parsed document
// and lives no longer than it does.
const rapidjson::Value* member(const rapidjson::Value& object, const char* key, rapidjson::Type type)
{
    // RapidJSON's FindMember demands an object, and entries taken from arrays can be a number or a
    // string. This test lets the readers pass such entries along; they then read as if they had no
    // members.
    if (!object.IsObject())
        return nullptr;
    auto found = object.FindMember(key);
    if (found == object.MemberEnd() || found->value.GetType() != type)
        return nullptr;
    return &found->value;
}

// Missing members and members of another type both come back as an empty string, so a caller can't
// tell them from a string that is really empty.
std::string stringMember(const rapidjson::Value& object, const char* key)
{
    const rapidjson::Value* value = member(object, key, rapidjson::kStringType);
    // The length is passed because a JSON string may hold an escaped zero character, which would
    // otherwise cut the copy short.
    return value != nullptr ? std::string(value->GetString(), value->GetStringLength()) : std::string();
}

// Takes integers and fractions alike and returns the value unchecked for range. Callers must limit
// it before converting to int, since converting a double that doesn't fit is undefined in C++.
double numberMember(const rapidjson::Value& object, const char* key, double fallback)
{
    if (!object.IsObject())
        return fallback;
    auto found = object.FindMember(key);
    return found != object.MemberEnd() && found->value.IsNumber() ? found->value.GetDouble() : fallback;
}

// A switch that is on unless the data says false.
bool switchMember(const rapidjson::Value& object, const char* key)
{
    // The lookup succeeds for a literal false alone, so a missing key, true, 0 or "false" as a
    // string all leave the switch on.
    return member(object, key, rapidjson::kFalseType) == nullptr;
}

// A number that a pose may hold; others give the fallback.
float poseNumber(const rapidjson::Value& object, const char* key, float fallback, float factor = 1.0f)
{
    // The factor also multiplies the fallback when the key is missing, while the range test below
    // returns the fallback without the factor. Callers that pass a factor use 0 as the fallback,
    // for which both are the same; keep to that when adding one.
    const double value = numberMember(object, key, fallback) * factor;
    // The range is tested on the double, after the factor, so the cast to float and later casts
    // from float to int stay within what those types hold.
    return std::isfinite(value) && std::fabs(value) < 1e9 ? static_cast<float>(value) : fallback;
}

// Notes the keys of JSON objects that the reader does not read, by where
// they stand ("armature.slot.userData"), each once.
class KeyNotes {
public:
    void check(const rapidjson::Value& object, const char* where, std::initializer_list<const char*> known)
    {
        // Forwards to the overload below, which takes a pointer range so that the shared array
        // kFrameKeys can be checked as well as a list written in place.
        check(object, where, known.begin(), known.end());
    }
    // Only takes notes: it neither changes what is read nor refuses data. The list of known keys
    // is kept by hand beside each reader, so a reader that starts to use a new key must add it
    // there, or the key is reported as unread.
    void check(const rapidjson::Value& object, const char* where, const char* const* begin, const char* const* end)
    {
        if (!object.IsObject())
            return;
        // An empty `where` stands for the top level and gives the bare key; otherwise the two are
        // joined with a dot, so an unknown "foo" in a bone becomes "armature.bone.foo". The set
        // drops repeats, and the limit of 256 keeps odd data from growing it without end.
        for (const auto& entry : object.GetObject()) {
            const char* key = entry.name.GetString();
            if (std::none_of(begin, end, [key](const char* k) { return std::strcmp(k, key) == 0; }) &&
                unread.size() < 256)
                unread.insert((*where != 0 ? std::string(where) + "." : std::string()) +
                              std::string(key, entry.name.GetStringLength()));
        }
    }
    // Action kinds that are not read, with where they stand ("sound" at
    // "armature.animation.frame.actions"), each once.
    void unreadAction(const std::string& kind, const std::string& where)
    {
        // The same limit as for keys. Once it is reached, further kinds go unrecorded, though
        // readActions still leaves those actions out.
        if (unreadActions.size() < 256)
            unreadActions.insert("\"" + kind + "\" at \"" + where + "\"");
    }
    // Both sets are ordered, so the lists that parse copies from them come out sorted and the same
    // for the same data, whatever order the keys stood in.
    std::set<std::string> unread;
    std::set<std::string> unreadActions;
};

// The numbers of an array member that a pose may hold (others are 0), at
// most `limit` of them, each times the factor.
std::vector<float> numbers(const rapidjson::Value& object, const char* key, float factor = 1.0f,
                           std::size_t limit = 1u << 18)
{
    // A missing list and an empty one give the same empty result; callers that need a certain
    // count must check or resize it themselves.
    std::vector<float> result;
    const rapidjson::Value* list = member(object, key, rapidjson::kArrayType);
    if (list == nullptr)
        return result;
    for (const rapidjson::Value& value : list->GetArray()) {
        if (result.size() == limit)
            break;
        // An entry that is no number, or is out of range, becomes 0 instead of being skipped.
        // Dropping it would shift the later ones, and the lists are read by position: pairs of x
        // and y, triples of indexes, groups of seven for bone poses.
        const double number = value.IsNumber() ? value.GetDouble() * factor : 0.0;
        result.push_back(std::isfinite(number) && std::fabs(number) < 1e9 ? static_cast<float>(number) : 0.0f);
    }
    return result;
}

// A pose as the data gives it: x, y, skX (the y axis's turn), skY (the x
// axis's turn; skX when not given), scX, scY.
Transform readTransform(const rapidjson::Value& object, float scale, KeyNotes& notes, const char* where)
{
    Transform result;
    // Positions take the scale; angles and scale factors don't, as they mean the same at any size.
    notes.check(object, where, {"x", "y", "skX", "skY", "scX", "scY"});
    result.x = poseNumber(object, "x", 0.0f, scale);
    result.y = poseNumber(object, "y", 0.0f, scale);
    const float skewX = poseNumber(object, "skX", 0.0f);
    // Passing skewX as the fallback makes a pose with skX alone a plain turn. With skX 30 and skY
    // 10 the rotation is 10 and the skew 20; with skX 30 alone the rotation is 30 and the skew 0.
    const float skewY = poseNumber(object, "skY", skewX);
    result.rotation = skewY;
    result.skew = skewX - skewY;
    result.scaleX = poseNumber(object, "scX", 1.0f);
    result.scaleY = poseNumber(object, "scY", 1.0f);
    return result;
}

// Builds a matrix from six numbers starting at `at`. Only the translation is scaled, so the
// numbers must come in unscaled; scaling the whole list beforehand would stretch the matrix as
// well.
Matrix matrixAt(const std::vector<float>& values, std::size_t at, float scale)
{
    Matrix m;
    // Too few numbers give a default matrix, which covers a mesh whose data has no slot pose.
    if (at + 6 > values.size())
        return m;
    m.a = values[at];
    m.b = values[at + 1];
    m.c = values[at + 2];
    m.d = values[at + 3];
    m.tx = values[at + 4] * scale;
    m.ty = values[at + 5] * scale;
    return m;
}

// A colour: multipliers in percent (aM, rM, gM, bM), offsets (aO, rO, gO, bO).
ColorTransform readColor(const rapidjson::Value& object, KeyNotes& notes, const char* where)
{
    notes.check(object, where, {"aM", "rM", "gM", "bM", "aO", "rO", "gO", "bO"});
    // Percent to factor, held between 0 and 10: 50 gives 0.5, a missing key gives 1, and 2000
    // gives 10.
    auto multiplier = [&object](const char* key) {
        return std::min(10.0f, std::max(0.0f, poseNumber(object, key, 100.0f) / 100.0f));
    };
    // Offsets are held to the span of a colour channel in either direction, -255 to 255, and a
    // missing one adds nothing.
    auto offset = [&object](const char* key) { return std::min(255.0f, std::max(-255.0f, poseNumber(object, key, 0.0f))); };
    ColorTransform color;
    color.alphaMultiplier = multiplier("aM");
    color.redMultiplier = multiplier("rM");
    color.greenMultiplier = multiplier("gM");
    color.blueMultiplier = multiplier("bM");
    color.alphaOffset = offset("aO");
    color.redOffset = offset("rO");
    color.greenOffset = offset("gO");
    color.blueOffset = offset("bO");
    return color;
}

// A colour key of a slot's list: its `value`, or `color` as older and some
// newer exports write it.
void readFrameColor(const rapidjson::Value& frame, const char* list, KeyNotes& notes, TimelineKey& timelineKey)
{
    // `value` is tried first and wins when both are objects. When neither is, the key keeps the
    // colour it was made with, so a frame without a colour still counts as a key with the default
    // one.
    for (const char* name : {"value", "color"})
        if (const rapidjson::Value* value = member(frame, name, rapidjson::kObjectType)) {
            const std::string where = std::string("armature.animation.slot.") + list + "." + name;
            timelineKey.color = readColor(*value, notes, where.c_str());
            return;
        }
}

// Actions: {"type": "play" (or 0), "stop", "fadeIn", "gotoAndPlay" or
// "gotoAndStop", "name", "slot", "playTimes"}, or the older {"gotoAndPlay":
// name}. Other kinds are noted and left out.
std::vector<ActionTemplate> readActions(const rapidjson::Value& owner, const char* key, KeyNotes& notes,
                                        const std::string& where)
{
    // The kinds that are passed on. A kind added here also needs code that carries it out, since
    // adding it stops it from being noted as unread.
    static const std::set<std::string> kinds{"play", "stop", "fadeIn", "gotoAndPlay", "gotoAndStop"};
    std::vector<ActionTemplate> actions;
    const rapidjson::Value* list = member(owner, key, rapidjson::kArrayType);
    if (list == nullptr)
        return actions;
    for (const rapidjson::Value& entry : list->GetArray()) {
        notes.check(entry, where.c_str(), {"type", "name", "slot", "playTimes", "gotoAndPlay"});
        ActionTemplate action;
        action.name = stringMember(entry, "name");
        action.slot = stringMember(entry, "slot");
        const double times = numberMember(entry, "playTimes", -1.0);
        // -1 stands for a missing or unusable count and is also the lowest value let through. The
        // upper limit keeps the cast to int in range.
        action.playTimes = times >= -1.0 && times < 1e6 ? static_cast<int>(times) : -1;
        const std::string legacy = stringMember(entry, "gotoAndPlay");
        // The older form is tested first and overrides both `type` and `name`: {"gotoAndPlay":
        // "walk"} becomes a play of "walk", whatever else the entry holds.
        if (!legacy.empty()) {
            action.type = "gotoAndPlay";
            action.name = legacy;
        } else if (const rapidjson::Value* type = member(entry, "type", rapidjson::kStringType)) {
            action.type = type->GetString();
            if (kinds.count(action.type) == 0) {
                notes.unreadAction(action.type, where);
                continue;
            }
        } else if (const double type = numberMember(entry, "type", 0.0); type != 0.0) {
            char kind[32];
            std::snprintf(kind, sizeof kind, "%g", type);
            notes.unreadAction(kind, where);
            continue;
        }
        // Folds the two names for one action into "play", so code using the result needn't handle
        // "gotoAndPlay". "gotoAndStop" stays as it is.
        if (action.type == "gotoAndPlay")
            action.type = "play";
        actions.push_back(std::move(action));
    }
    return actions;
}

// One list for all frames read through readKeys, whatever the timeline. A key that means nothing
// to one timeline but is listed here, such as "rotate" in a colour frame, is therefore not noted.
const char* const kFrameKeys[] = {"duration", "tweenEasing", "curve", "x", "y", "rotate", "skew", "clockwise",
                                  "value", "events", "sound", "actions", "offset", "vertices", "zOrder", "event",
                                  "transform", "tweenRotate", "displayIndex", "color"};

// A rotation key's turns: `clockwise`, or `tweenRotate` in older exports.
int turnsOf(const rapidjson::Value& frame)
{
    // The inner call supplies the fallback, so `tweenRotate` counts when `clockwise` is missing or
    // not a number; an explicit `clockwise` of 0 still wins.
    const double turns = numberMember(frame, "clockwise", numberMember(frame, "tweenRotate", 0.0));
    // Limited before the cast, since a double too large for int can't be converted safely.
    // Fractions are cut off toward zero: 1.9 gives 1 and -1.9 gives -1.
    return std::isfinite(turns) ? static_cast<int>(std::min(1000.0, std::max(-1000.0, turns))) : 0;
}

// Whether any frame of the list holds the key: a list that never does says
// nothing of that value.
bool anyFrameHas(const rapidjson::Value& owner, const char* list, const char* key)
{
    // Looks for the key's presence and not its type. The colour reader uses this to avoid making a
    // timeline of plain colours for a slot whose older frames hold display indexes alone.
    const rapidjson::Value* frames = member(owner, list, rapidjson::kArrayType);
    if (frames == nullptr)
        return false;
    for (const rapidjson::Value& frame : frames->GetArray())
        if (frame.IsObject() && frame.HasMember(key))
            return true;
    return false;
}

// Frames one after another, each lasting its duration in frames: the keys
// with their tween and the values read by `values`; frames past the end are
// left out.
template <class Values>
std::vector<TimelineKey> readKeys(const rapidjson::Value& owner, const char* key, double rate, float duration,
                                  KeyNotes& notes, const std::string& where, Values values)
{
    // `rate` is in frames per second and must not be 0; `duration` is the animation's length in
    // seconds. `values` is called once for each key that is kept, in order, which lets a caller
    // collect data alongside the keys.
    std::vector<TimelineKey> keys;
    const rapidjson::Value* frames = member(owner, key, rapidjson::kArrayType);
    if (frames == nullptr)
        return keys;
    const std::string place = where + "." + key;
    // The position is summed in frames as a double and divided by the rate for each key, so
    // rounding doesn't pile up. At rate 24, frames lasting 12, 12 and 0 start at 0, 0.5 and 1
    // second.
    double position = 0.0;
    for (const rapidjson::Value& frame : frames->GetArray()) {
        notes.check(frame, place.c_str(), std::begin(kFrameKeys), std::end(kFrameKeys));
        TimelineKey timelineKey;
        timelineKey.time = static_cast<float>(position / rate);
        // A key exactly at the end stays. The animation's duration comes from the same division
        // and rounding to float, so a position equal to its frame count compares equal. Times
        // never go back, so the first key past the end closes the list.
        if (timelineKey.time > duration)
            break;
        const double length = numberMember(frame, "duration", 1.0);
        // A length that is zero, negative or too large adds nothing, so the next key gets the same
        // time as this one. A missing length counts as one frame.
        position += length > 0.0 && length < 1e7 ? length : 0.0;
        // A curve takes precedence over an easing number, and either one switches the tween on. At
        // most 64 numbers of the curve are kept.
        if (member(frame, "curve", rapidjson::kArrayType) != nullptr) {
            timelineKey.tween = true;
            timelineKey.curve = numbers(frame, "curve", 1.0f, 64);
        } else if (member(frame, "tweenEasing", rapidjson::kNumberType) != nullptr) {
            timelineKey.tween = true;
            // Easing is held between -1 and 2. A `tweenEasing` that isn't a number, such as null,
            // doesn't get here, so the key isn't marked as tweened.
            timelineKey.easing = std::min(2.0f, std::max(-1.0f, poseNumber(frame, "tweenEasing", 0.0f)));
        }
        // Called after the tween has been read, so that `values` can override it: the display
        // timelines set the tween back to false here. Moving this call up would undo that.
        values(frame, timelineKey);
        keys.push_back(std::move(timelineKey));
    }
    return keys;
}

// The actions of a slot's keys (its display keys, or the older form's key
// list): the slot's child armature does them when the key is reached,
// unless an action names another slot.
void readSlotActions(const rapidjson::Value& slot, const char* list, double rate, float duration,
                     KeyNotes& notes, const std::string& slotName, std::vector<ActionKey>& out)
{
    // Walks the list by the same clock as readKeys, so an action gets the same time as the display
    // key it belongs to. A change to how readKeys treats lengths, the rate or the end must be made
    // here too.
    const rapidjson::Value* frames = member(slot, list, rapidjson::kArrayType);
    if (frames == nullptr)
        return;
    const std::string where = std::string("armature.animation.slot.") + list + ".actions";
    double position = 0.0;
    for (const rapidjson::Value& frame : frames->GetArray()) {
        const float time = static_cast<float>(position / rate);
        if (time > duration)
            break;
        const double length = numberMember(frame, "duration", 1.0);
        position += length > 0.0 && length < 1e7 ? length : 0.0;
        std::vector<ActionTemplate> actions = readActions(frame, "actions", notes, where);
        for (ActionTemplate& action : actions)
            if (action.slot.empty())
                action.slot = slotName;
        // Keys without actions add no entry. The new entries go behind those already in `out`, so
        // the combined list isn't in time order until parse sorts it.
        if (!actions.empty())
            out.push_back(ActionKey{time, std::move(actions)});
    }
}

// A display of a skin: {"name", "path", "type" ("image", "mesh", "armature",
// "boundingBox"), "transform", "pivot", mesh and bounding-box data, "actions"}.
DisplayTemplate readDisplay(const rapidjson::Value& display, float scale, KeyNotes& notes)
{
    notes.check(display, "armature.skin.slot.display",
                {"name", "path", "type", "transform", "pivot", "vertices", "uvs", "triangles", "weights",
                 "slotPose", "bonePose", "subType", "width", "height", "actions"});
    DisplayTemplate result;
    // The name stays empty when missing, as does the path; nothing is filled in from one to the
    // other here.
    result.name = stringMember(display, "name");
    result.path = stringMember(display, "path");
    static const char* const types[] = {"image", "armature", "mesh", "boundingBox"};
    if (const rapidjson::Value* type = member(display, "type", rapidjson::kStringType)) {
        result.type = type->GetString();
    } else {
        const double code = numberMember(display, "type", 0.0);
        // The order of the table gives the numeric codes: 0 is an image, 1 an armature, 2 a mesh
        // and 3 a bounding box. The range test guards the index, and other codes count as an
        // image. A type given as text is taken as it stands.
        result.type = code >= 0.0 && code < 4.0 ? types[static_cast<int>(code)] : "image";
    }
    if (const rapidjson::Value* transform = member(display, "transform", rapidjson::kObjectType))
        result.transform = readTransform(*transform, scale, notes, "armature.skin.slot.display.transform");
    // The values of 0.5 here apply when a pivot is given but lacks x or y. Without a pivot object
    // the result keeps the values DisplayTemplate starts with.
    if (const rapidjson::Value* pivot = member(display, "pivot", rapidjson::kObjectType)) {
        notes.check(*pivot, "armature.skin.slot.display.pivot", {"x", "y"});
        result.pivotX = poseNumber(*pivot, "x", 0.5f);
        result.pivotY = poseNumber(*pivot, "y", 0.5f);
    }
    result.width = std::max(0.0f, poseNumber(display, "width", 0.0f, scale));
    result.height = std::max(0.0f, poseNumber(display, "height", 0.0f, scale));
    static const char* const subTypes[] = {"rectangle", "ellipse", "polygon"};
    if (const rapidjson::Value* subType = member(display, "subType", rapidjson::kStringType)) {
        result.subType = subType->GetString();
    } else {
        const double code = numberMember(display, "subType", 0.0);
        // Worked out for displays of any type, so an image also carries the subtype "rectangle";
        // look at the type before using it.
        result.subType = code >= 0.0 && code < 3.0 ? subTypes[static_cast<int>(code)] : "rectangle";
    }
    result.vertices = numbers(display, "vertices", scale);
    // Drops a last x without its y: 7 numbers become 6. Code after this can rely on whole pairs.
    result.vertices.resize(result.vertices.size() / 2 * 2);
    if (result.type == "mesh") {
        // The number of vertices rules the rest of the mesh. Texture coordinates are cut or filled
        // with zeros to one pair per vertex, so both lists can be walked with the same index.
        const std::size_t count = result.vertices.size() / 2;
        result.uvs = numbers(display, "uvs");
        result.uvs.resize(count * 2, 0.0f);
        // Triangles that name a vertex the mesh lacks are left out.
        const std::vector<float> triangles = numbers(display, "triangles");
        // Goes three at a time and ignores one or two indexes left at the end.
        for (std::size_t i = 0; i + 2 < triangles.size(); i += 3) {
            const float a = triangles[i], b = triangles[i + 1], c = triangles[i + 2];
            // The upper limit is the vertex count, but at most 65536, so each index also fits an
            // unsigned short. With 4 vertices, 0, 1, 3 is kept and 0, 1, 4 is left out whole,
            // since dropping one index alone would regroup the rest.
            if (std::min({a, b, c}) >= 0.0f && std::max({a, b, c}) < static_cast<float>(std::min<std::size_t>(count, 65536)))
                for (float index : {a, b, c})
                    result.triangles.push_back(static_cast<unsigned short>(index));
        }
        result.weights = numbers(display, "weights");
        // Read with factor 1 because matrixAt applies the scale itself, to the translation alone.
        result.slotPose = matrixAt(numbers(display, "slotPose", 1.0f, 6), 0, scale);
        const std::vector<float> poses = numbers(display, "bonePose");
        // Each group of seven is a bone's number followed by the six numbers of its matrix. The
        // test on i + 6 skips an incomplete last group, and a number that occurs twice keeps the
        // later matrix.
        for (std::size_t i = 0; i + 6 < poses.size(); i += 7)
            result.bonePoses[static_cast<int>(poses[i])] = matrixAt(poses, i + 1, scale);
    }
    result.actions = readActions(display, "actions", notes, "armature.skin.slot.display.actions");
    return result;
}

}  // namespace

// Returns null when the text can't be used: not JSON, not an object, no armature list, an armature
// without a name, or a bone whose parent hasn't come before it. Most other odd values fall back to
// defaults. The scale is worked into the lengths and positions as they are read, so the result
// needs no further scaling.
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
    KeyNotes notes;
    notes.check(document, "", {"name", "frameRate", "armature", "version", "compatibleVersion"});
    data->name = stringMember(document, "name");
    const double frameRate = numberMember(document, "frameRate", 24.0);
    // Cut to a whole number, so 29.97 becomes 29. An armature's own rate keeps its fraction when
    // its key times are worked out.
    data->frameRate = frameRate >= 1.0 && frameRate <= 1000.0 ? static_cast<unsigned>(frameRate) : 24;
    for (const rapidjson::Value& entry : armatures->GetArray()) {
        ArmatureTemplate armature;
        notes.check(entry, "armature",
                    {"name", "frameRate", "type", "bone", "slot", "skin", "animation", "ik", "defaultActions"});
        armature.name = stringMember(entry, "name");
        // One nameless armature refuses the whole file, since armatures are looked up by name.
        if (armature.name.empty())
            return nullptr;
        std::unordered_set<std::string> boneNames;
        if (const rapidjson::Value* bones = member(entry, "bone", rapidjson::kArrayType))
            for (const rapidjson::Value& bone : bones->GetArray()) {
                notes.check(bone, "armature.bone",
                            {"name", "parent", "transform", "length", "inheritTranslation", "inheritRotation",
                             "inheritScale", "inheritReflection"});
                BoneTemplate result{stringMember(bone, "name"), stringMember(bone, "parent"), {}};
                // A parent must come first: the data is refused otherwise.
                if (!result.parent.empty() && boneNames.count(result.parent) == 0)
                    return nullptr;
                // Added after the parent check, so a bone that names itself as parent is refused
                // too. The resulting order lets code go through the bones once and find each
                // parent already handled.
                boneNames.insert(result.name);
                if (const rapidjson::Value* transform = member(bone, "transform", rapidjson::kObjectType))
                    result.origin = readTransform(*transform, scale, notes, "armature.bone.transform");
                result.length = std::max(0.0f, poseNumber(bone, "length", 0.0f, scale));
                result.inheritTranslation = switchMember(bone, "inheritTranslation");
                result.inheritRotation = switchMember(bone, "inheritRotation");
                result.inheritScale = switchMember(bone, "inheritScale");
                result.inheritReflection = switchMember(bone, "inheritReflection");
                armature.bones.push_back(std::move(result));
            }
        if (const rapidjson::Value* slots = member(entry, "slot", rapidjson::kArrayType))
            for (const rapidjson::Value& slot : slots->GetArray()) {
                notes.check(slot, "armature.slot", {"name", "parent", "displayIndex", "color", "blendMode"});
                const double index = numberMember(slot, "displayIndex", 0.0);
                // An index of -1 is let through as it is; values below that or far too large
                // become 0.
                SlotTemplate result{stringMember(slot, "name"), stringMember(slot, "parent"),
                                    index >= -1.0 && index < 1e6 ? static_cast<int>(index) : 0, {}};
                if (const rapidjson::Value* color = member(slot, "color", rapidjson::kObjectType))
                    result.color = readColor(*color, notes, "armature.slot.color");
                if (const rapidjson::Value* mode = member(slot, "blendMode", rapidjson::kStringType))
                    result.blendMode = mode->GetString();
                armature.slots.push_back(std::move(result));
            }
        if (const rapidjson::Value* skins = member(entry, "skin", rapidjson::kArrayType))
            for (const rapidjson::Value& skin : skins->GetArray()) {
                notes.check(skin, "armature.skin", {"name", "slot"});
                const std::string skinName = stringMember(skin, "name");
                // The first skin listed is the default. This must be tested before the next lines,
                // because indexing the map with the name adds the entry and the map would no
                // longer be empty.
                if (armature.skins.empty())
                    armature.defaultSkin = skinName;
                auto& slotDisplays = armature.skins[skinName];
                auto& slotData = armature.skinDisplays[skinName];
                if (const rapidjson::Value* slots = member(skin, "slot", rapidjson::kArrayType))
                    for (const rapidjson::Value& slot : slots->GetArray()) {
                        notes.check(slot, "armature.skin.slot", {"name", "display"});
                        const std::string slotName = stringMember(slot, "name");
                        // The two lists grow together, one name and one display per entry, so the
                        // same index means the same display in both. A display without a name
                        // still adds an empty one to keep them in step.
                        auto& names = slotDisplays[slotName];
                        auto& displays = slotData[slotName];
                        if (const rapidjson::Value* list = member(slot, "display", rapidjson::kArrayType))
                            for (const rapidjson::Value& display : list->GetArray()) {
                                names.push_back(stringMember(display, "name"));
                                displays.push_back(readDisplay(display, scale, notes));
                            }
                    }
            }
        if (const rapidjson::Value* constraints = member(entry, "ik", rapidjson::kArrayType))
            for (const rapidjson::Value& constraint : constraints->GetArray()) {
                notes.check(constraint, "armature.ik", {"name", "bone", "target", "chain", "bendPositive", "weight"});
                IKTemplate result;
                result.name = stringMember(constraint, "name");
                result.bone = stringMember(constraint, "bone");
                result.target = stringMember(constraint, "target");
                // The chain is reduced to 0 or 1: 1, 2 or 5 all give 1.
                result.chain = numberMember(constraint, "chain", 0.0) >= 1.0 ? 1 : 0;
                // Found only when the data says false, so GetBool gives false here; otherwise the
                // template's own value stands.
                if (const rapidjson::Value* bend = member(constraint, "bendPositive", rapidjson::kFalseType))
                    result.bendPositive = bend->GetBool();
                result.weight = std::min(1.0f, std::max(0.0f, poseNumber(constraint, "weight", 1.0f)));
                armature.constraints.push_back(std::move(result));
            }
        armature.defaultActions = readActions(entry, "defaultActions", notes, "armature.defaultActions");
        const double armatureRate = numberMember(entry, "frameRate", data->frameRate);
        // Between 1 and 1000 by either path, since the data's rate was held to the same range
        // above. That is why the divisions by `rate` below need no test for 0.
        const double rate = armatureRate >= 1.0 && armatureRate <= 1000.0 ? armatureRate : data->frameRate;
        if (const rapidjson::Value* animations = member(entry, "animation", rapidjson::kArrayType))
            for (const rapidjson::Value& animation : animations->GetArray()) {
                notes.check(animation, "armature.animation",
                            {"name", "duration", "playTimes", "fadeInTime", "frame", "bone", "slot", "zOrder", "ffd",
                             "deform"});
                const double frames = numberMember(animation, "duration", 0.0);
                // Frames to seconds: 48 frames at rate 24 last 2 seconds. A missing or unusable
                // length gives 0, and then only keys at time 0 are kept.
                const float duration = frames > 0.0 && frames < 1e7 ? static_cast<float>(frames / rate) : 0.0f;
                AnimationTimelines result;
                std::string animationName = stringMember(animation, "name");
                result.duration = duration;
                // Plays (0 for ever, 1 when absent or out of range) and the fade-in
                // in seconds a script's play and fade-in take when left to the data.
                const double times = numberMember(animation, "playTimes", 1.0);
                result.playTimes = times >= 0.0 && times < 1e9 ? static_cast<int>(times) : 1;
                result.fadeInTime = std::max(0.0f, poseNumber(animation, "fadeInTime", 0.0f));
                // Event and action keys: frames one after another, each
                // lasting its duration in frames; keys beyond the animation
                // are left out.
                if (const rapidjson::Value* keys = member(animation, "frame", rapidjson::kArrayType)) {
                    double position = 0.0;
                    for (const rapidjson::Value& key : keys->GetArray()) {
                        notes.check(key, "armature.animation.frame",
                                    {"duration", "events", "event", "sound", "actions", "action"});
                        // The time is taken before the position moves on, so a key starts where
                        // the earlier ones end and its own length affects only the next.
                        const float time = static_cast<float>(position / rate);
                        const double length = numberMember(key, "duration", 1.0);
                        position += length > 0.0 && length < 1e7 ? length : 0.0;
                        if (time > duration)
                            break;
                        if (const rapidjson::Value* events = member(key, "events", rapidjson::kArrayType))
                            for (const rapidjson::Value& event : events->GetArray())
                                result.events.push_back(
                                    FrameEvent{time, EventObject::FRAME_EVENT, stringMember(event, "name")});
                        // Older exports name one event and one animation to play.
                        const std::string event = stringMember(key, "event");
                        // The single event goes behind those of the `events` list, and the sound
                        // behind both, all with the key's time; that is the order in which they
                        // stand for one key.
                        if (!event.empty())
                            result.events.push_back(FrameEvent{time, EventObject::FRAME_EVENT, event});
                        const std::string sound = stringMember(key, "sound");
                        if (!sound.empty())
                            result.events.push_back(FrameEvent{time, EventObject::SOUND_EVENT, sound});
                        std::vector<ActionTemplate> actions =
                            readActions(key, "actions", notes, "armature.animation.frame.actions");
                        // The older form's animation is added behind the key's listed actions and
                        // joins the same ActionKey, so one key yields at most one entry.
                        const std::string play = stringMember(key, "action");
                        if (!play.empty()) {
                            ActionTemplate action;
                            action.type = "play";
                            action.name = play;
                            actions.push_back(std::move(action));
                        }
                        if (!actions.empty())
                            result.actions.push_back(ActionKey{time, std::move(actions)});
                    }
                }
                if (const rapidjson::Value* bones = member(animation, "bone", rapidjson::kArrayType))
                    for (const rapidjson::Value& bone : bones->GetArray()) {
                        const std::string where = "armature.animation.bone";
                        notes.check(bone, where.c_str(),
                                    {"name", "translateFrame", "rotateFrame", "scaleFrame", "frame"});
                        // A bone entry may mix both forms. The three newer lists are read first,
                        // and whichever of them comes out empty is filled from the older one
                        // below.
                        BoneTimeline timeline;
                        timeline.bone = stringMember(bone, "name");
                        timeline.translate = readKeys(bone, "translateFrame", rate, duration, notes, where,
                                                      [scale](const rapidjson::Value& frame, TimelineKey& key) {
                                                          // The callbacks put a timeline's two values into `a`
                                                          // and `b`: x and y here, rotation and skew for
                                                          // turns, the two factors for scale. Translation
                                                          // alone takes the data's scale.
                                                          key.a = poseNumber(frame, "x", 0.0f, scale);
                                                          key.b = poseNumber(frame, "y", 0.0f, scale);
                                                      });
                        timeline.rotate = readKeys(bone, "rotateFrame", rate, duration, notes, where,
                                                   [](const rapidjson::Value& frame, TimelineKey& key) {
                                                       key.a = poseNumber(frame, "rotate", 0.0f);
                                                       key.b = poseNumber(frame, "skew", 0.0f);
                                                       key.clockwise = turnsOf(frame);
                                                   });
                        timeline.scale = readKeys(bone, "scaleFrame", rate, duration, notes, where,
                                                  [](const rapidjson::Value& frame, TimelineKey& key) {
                                                      // A missing scale factor means 1, not 0, which would
                                                      // shrink the bone to nothing.
                                                      key.a = poseNumber(frame, "x", 1.0f);
                                                      key.b = poseNumber(frame, "y", 1.0f);
                                                  });
                        // The older form: one list of keys, each a whole pose
                        // (offsets from the setup pose) with one tween, for the
                        // timelines the newer keys leave empty.
                        std::vector<Transform> poses;
                        // The keys from this call hold time, tween and turns, while the poses are
                        // gathered beside them. The callback adds a pose even for a frame without
                        // a transform, so keys[i] and poses[i] belong to the same frame.
                        const std::vector<TimelineKey> keys = readKeys(
                            bone, "frame", rate, duration, notes, where,
                            [scale, &notes, &poses](const rapidjson::Value& frame, TimelineKey& key) {
                                Transform pose;
                                if (const rapidjson::Value* transform =
                                        member(frame, "transform", rapidjson::kObjectType))
                                    pose = readTransform(*transform, scale, notes,
                                                         "armature.animation.bone.frame.transform");
                                poses.push_back(pose);
                                key.clockwise = turnsOf(frame);
                            });
                        // Must be settled before the loop. The first key added makes a list
                        // non-empty, so testing inside the loop would stop each timeline after one
                        // key.
                        const bool translate = timeline.translate.empty(), rotate = timeline.rotate.empty(),
                                   scaled = timeline.scale.empty();
                        for (std::size_t i = 0; i < keys.size() && i < poses.size(); ++i) {
                            auto add = [&keys, i](std::vector<TimelineKey>& list, bool wanted, float a, float b,
                                                  int clockwise) {
                                if (!wanted)
                                    return;
                                // Each timeline gets its own copy of the key, and with it the same
                                // time, easing and curve. The turns go to the rotation alone; the
                                // other two get 0.
                                TimelineKey key = keys[i];
                                key.a = a;
                                key.b = b;
                                key.clockwise = clockwise;
                                list.push_back(std::move(key));
                            };
                            const Transform& pose = poses[i];
                            add(timeline.translate, translate, pose.x, pose.y, 0);
                            add(timeline.rotate, rotate, pose.rotation, pose.skew, keys[i].clockwise);
                            add(timeline.scale, scaled, pose.scaleX, pose.scaleY, 0);
                        }
                        result.bones.push_back(std::move(timeline));
                    }
                if (const rapidjson::Value* slots = member(animation, "slot", rapidjson::kArrayType))
                    for (const rapidjson::Value& slot : slots->GetArray()) {
                        const std::string where = "armature.animation.slot";
                        notes.check(slot, where.c_str(), {"name", "displayFrame", "colorFrame", "frame"});
                        SlotTimeline timeline;
                        timeline.slot = stringMember(slot, "name");
                        timeline.display = readKeys(slot, "displayFrame", rate, duration, notes, where,
                                                    [](const rapidjson::Value& frame, TimelineKey& key) {
                                                        key.a = poseNumber(frame, "value", 0.0f);
                                                        // A display index is a choice and not an amount, so
                                                        // nothing may be blended between two keys, even if
                                                        // the frame carries an easing.
                                                        key.tween = false;
                                                    });
                        timeline.color = readKeys(slot, "colorFrame", rate, duration, notes, where,
                                                  [&notes](const rapidjson::Value& frame, TimelineKey& key) {
                                                      readFrameColor(frame, "colorFrame", notes, key);
                                                  });
                        // The older form: one list of keys with a display index
                        // (0 when left out) and
                        // a colour (none: the plain one, when any key has one),
                        // for the timelines the newer keys leave empty.
                        if (timeline.display.empty())
                            timeline.display = readKeys(slot, "frame", rate, duration, notes, where,
                                                        [](const rapidjson::Value& frame, TimelineKey& key) {
                                                            key.a = poseNumber(frame, "displayIndex", 0.0f);
                                                            key.tween = false;
                                                        });
                        // Reads the same "frame" list a second time for the colours. The notes
                        // don't double, since they are kept in a set.
                        if (timeline.color.empty() && anyFrameHas(slot, "frame", "color"))
                            timeline.color = readKeys(slot, "frame", rate, duration, notes, where,
                                                      [&notes](const rapidjson::Value& frame, TimelineKey& key) {
                                                          readFrameColor(frame, "frame", notes, key);
                                                      });
                        // Both lists are searched for actions, whichever one supplied the display
                        // keys. Actions without a slot of their own get this slot's name.
                        for (const char* list : {"displayFrame", "frame"})
                            readSlotActions(slot, list, rate, duration, notes, timeline.slot, result.actions);
                        result.slots.push_back(std::move(timeline));
                    }
                if (const rapidjson::Value* zOrder = member(animation, "zOrder", rapidjson::kObjectType)) {
                    notes.check(*zOrder, "armature.animation.zOrder", {"frame"});
                    if (const rapidjson::Value* keys = member(*zOrder, "frame", rapidjson::kArrayType)) {
                        double position = 0.0;
                        for (const rapidjson::Value& key : keys->GetArray()) {
                            notes.check(key, "armature.animation.zOrder.frame", {"duration", "zOrder"});
                            const float time = static_cast<float>(position / rate);
                            const double length = numberMember(key, "duration", 1.0);
                            position += length > 0.0 && length < 1e7 ? length : 0.0;
                            if (time > duration)
                                break;
                            ZOrderKey zKey{time, {}};
                            // At most 4096 numbers are kept. A key without the list is still
                            // added, with no offsets, so it takes effect as a key of its own from
                            // its time on.
                            for (float value : numbers(key, "zOrder", 1.0f, 4096))
                                zKey.offsets.push_back(static_cast<int>(value));
                            result.zOrder.push_back(std::move(zKey));
                        }
                    }
                }
                // Two names for the same kind of list, read alike; if both are present, their
                // timelines are joined in one list.
                for (const char* key : {"ffd", "deform"})
                    if (const rapidjson::Value* deforms = member(animation, key, rapidjson::kArrayType))
                        for (const rapidjson::Value& deform : deforms->GetArray()) {
                            const std::string where = std::string("armature.animation.") + key;
                            notes.check(deform, where.c_str(), {"name", "slot", "skin", "frame"});
                            DeformTimeline timeline;
                            timeline.slot = stringMember(deform, "slot");
                            timeline.display = stringMember(deform, "name");
                            timeline.keys = readKeys(deform, "frame", rate, duration, notes, where,
                                                     [scale](const rapidjson::Value& frame, TimelineKey& timelineKey) {
                                                         const double offset = numberMember(frame, "offset", 0.0);
                                                         std::vector<float> values = numbers(frame, "vertices", scale);
                                                         // An offset outside 0 to 262144 leaves the key in
                                                         // place, with its time and tween, but without
                                                         // vertices. The test also keeps the cast to an
                                                         // unsigned type valid, as a negative value would not
                                                         // convert.
                                                         if (offset < 0.0 || offset > 1 << 18)
                                                             return;
                                                         timelineKey.vertexOffset = static_cast<std::size_t>(offset);
                                                         timelineKey.vertices = std::move(values);
                                                     });
                            result.deforms.push_back(std::move(timeline));
                        }
                // Action keys in time order, the animation's before its slots' at one time.
                std::stable_sort(result.actions.begin(), result.actions.end(),
                                 [](const ActionKey& l, const ActionKey& r) { return l.time < r.time; });
                // The timelines are finished here and shared as const, so later holders can keep
                // them by pointer without a copy and can't change them.
                armature.animations.push_back(
                    {std::move(animationName), std::make_shared<const AnimationTimelines>(std::move(result))});
            }
        // The index is the size before the armature is added, and the name is copied before the
        // armature is moved from, so these two lines must stay ahead of the last one.
        data->_armatureIndexes.emplace(armature.name, data->_armatures.size());
        data->_armatureNames.push_back(armature.name);
        data->_armatures.push_back(std::move(armature));
    }
    data->unreadKeys.assign(notes.unread.begin(), notes.unread.end());
    data->unreadActions.assign(notes.unreadActions.begin(), notes.unreadActions.end());
    return data;
}

// The pointer leads into this object's own storage, so it must not outlive the data. An unknown
// name gives null.
const ArmatureTemplate* DragonBonesData::findArmature(const std::string& armatureName) const
{
    auto found = _armatureIndexes.find(armatureName);
    return found != _armatureIndexes.end() ? &_armatures[found->second] : nullptr;
}


// Returns false before touching any member if the text can't be used, so a failed call leaves the
// earlier atlas as it was. Valid JSON without a region list succeeds and leaves the atlas with no
// textures.
bool TextureAtlasData::parse(const char* text, std::size_t length, float atlasScale)
{
    if (text == nullptr || length == 0 || std::memchr(text, '\0', length) != nullptr)
        return false;
    rapidjson::Document document;
    if (cc::parseJsonText(document, text, length).IsError() || !document.IsObject())
        return false;
    KeyNotes notes;
    notes.check(document, "", {"name", "imagePath", "format", "SubTexture"});
    name = stringMember(document, "name");
    imagePath = stringMember(document, "imagePath");
    // Stored as given and not applied: the regions and frames below stay in the numbers of the
    // file.
    scale = atlasScale;
    const double code = numberMember(document, "format", 0.0);
    // Codes from 1 to 6 are kept, and others become 0.
    format = code >= 1.0 && code <= 6.0 ? static_cast<int>(code) : 0;
    textures.clear();
    if (const rapidjson::Value* list = member(document, "SubTexture", rapidjson::kArrayType)) {
        // Regions outside any sane image size are left out.
        auto sane = [](double value) { return value >= 0.0 && value <= 65536.0; };
        for (const rapidjson::Value& entry : list->GetArray()) {
            notes.check(entry, "SubTexture",
                        {"name", "x", "y", "width", "height", "rotated", "frameX", "frameY", "frameWidth",
                         "frameHeight"});
            TextureData texture;
            texture.name = stringMember(entry, "name");
            const double x = numberMember(entry, "x", 0.0), y = numberMember(entry, "y", 0.0);
            const double width = numberMember(entry, "width", 0.0), height = numberMember(entry, "height", 0.0);
            // Regions are found by name, so one without a name would be out of reach. A width or
            // height of 0 passes this test.
            if (texture.name.empty() || !sane(x) || !sane(y) || !sane(width) || !sane(height))
                continue;
            texture.region = cc::Rect(static_cast<float>(x), static_cast<float>(y), static_cast<float>(width),
                                      static_cast<float>(height));
            // Only a literal true is found; other values leave the flag as TextureData sets it.
            if (const rapidjson::Value* rotated = member(entry, "rotated", rapidjson::kTrueType))
                texture.rotated = rotated->GetBool();
            // A trimmed picture: the region's offset in it (0 or less) and its whole size.
            const double frameX = numberMember(entry, "frameX", 0.0), frameY = numberMember(entry, "frameY", 0.0);
            const double frameWidth = numberMember(entry, "frameWidth", 0.0);
            const double frameHeight = numberMember(entry, "frameHeight", 0.0);
            // The offsets are negated for the test because they count as 0 or less: frameX -4
            // passes as 4, while frameX 4 fails. If one of the four values fails, the frame is
            // left unset as a whole.
            if (frameWidth > 0.0 && frameHeight > 0.0 && sane(frameWidth) && sane(frameHeight) && sane(-frameX) &&
                sane(-frameY))
                texture.frame = cc::Rect(static_cast<float>(frameX), static_cast<float>(frameY),
                                         static_cast<float>(frameWidth), static_cast<float>(frameHeight));
            // A name that occurs twice keeps the later region.
            textures[texture.name] = texture;
        }
    }
    unreadKeys.assign(notes.unread.begin(), notes.unread.end());
    return true;
}

// Null for an unknown name. The pointer leads into the map, which a later successful parse clears,
// so it must be looked up again after that.
const TextureData* TextureAtlasData::getTexture(const std::string& textureName) const
{
    auto found = textures.find(textureName);
    return found != textures.end() ? &found->second : nullptr;
}

}  // namespace dragonBones
