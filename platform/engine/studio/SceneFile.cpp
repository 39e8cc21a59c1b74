/*
 * Checks the JSON text of a scene file and builds the animation timeline from its "timeline"
 * section. readFile and parseContent produce the document; readTimeline then walks its tracks,
 * their frames and the named clips, reading members through Fields. A missing member keeps the
 * default already in the caller's variable, while one of the wrong type is an error. One reason
 * string is handed down through all the readers: the step that fails writes it, and false or null
 * travels back up. A single bad track, frame or clip therefore refuses the whole timeline.
 */
#include "studio/SceneFile.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <functional>

#include "base/JsonText.h"
#include "base/Ref.h"
#include "platform/FileUtils.h"
#include "studio/ActionTimeline.h"

namespace ccs {
namespace scenefile {

using timeline::ActionTimeline;
using timeline::Frame;

void logRefusal(const std::string& name, const std::string& reason)
{
    cc::log("studio scene %s: %s", name.c_str(), reason.c_str());
}

bool parseContent(const std::string& content, rapidjson::Document& document, std::string* reason)
{
    // The first character that is not blank must open an object. That makes the root an object
    // after a successful parse, which FindMember below needs. The cast is there because isspace is
    // undefined for negative char values.
    auto first = std::find_if(content.begin(), content.end(), [](char c) { return !std::isspace(uint8_t(c)); });
    if (first == content.end() || *first != '{') {
        *reason = "not a scene file";
        return false;
    }
    const rapidjson::ParseResult parsed = cc::parseJsonText(document, content, kMaxDepth);
    // A parse ended by termination is reported as too deep; other errors give the offset where the
    // parser stopped.
    if (parsed.IsError()) {
        *reason = parsed.Code() == rapidjson::kParseErrorTermination
                      ? "nested deeper than " + std::to_string(kMaxDepth) + " levels"
                      : "JSON error at offset " + std::to_string(parsed.Offset());
        return false;
    }
    // Files without a version are taken as version 1.
    auto version = document.FindMember("version");
    if (version != document.MemberEnd()) {
        if (!version->value.IsNumber()) {
            *reason = "'version' of the scene is not a number";
            return false;
        }
        // Compared as a double, so 2 and 2.0 count as the same version and 2.5 is not cut down to
        // 2.
        if (version->value.GetDouble() != kVersion) {
            char text[32];
            std::snprintf(text, sizeof text, "%g", version->value.GetDouble());
            *reason = std::string("version ") + text + " is not supported";
            return false;
        }
    }
    return true;
}

bool readFile(const std::string& fileName, rapidjson::Document& document, std::string* reason)
{
    cc::FileUtils* files = cc::FileUtils::getInstance();
    if (fileName.empty() || !files->isFileExist(fileName)) {
        *reason = "no such file";
        return false;
    }
    return parseContent(files->getStringFromFile(fileName), document, reason);
}

// Fields ------------------------------------------------------------------

const rapidjson::Value* Fields::find(const char* key) const
{
    // FindMember needs an object, so the readers below check IsObject before they build a Fields
    // on a value. Of two equal keys it finds the first.
    auto member = _object.FindMember(key);
    return member == _object.MemberEnd() ? nullptr : &member->value;
}

// Returns false in every case, so a check can report and leave in one statement. The key, the
// place and the expected kind make up the message.
bool Fields::fail(const char* key, const char* kind) const
{
    *_reason = std::string("'") + key + "' of " + _where + " is not " + kind;
    return false;
}

bool Fields::integer(const char* key, int* out) const
{
    const rapidjson::Value* value = find(key);
    // Success without touching out: this is how defaults work in the readers from here to color. A
    // JSON null is not a missing member and fails the type test.
    if (!value)
        return true;
    // IsInt refuses 3.0 as well as whole numbers outside the 32-bit range, so GetInt loses
    // nothing.
    if (!value->IsInt())
        return fail(key, "an integer");
    *out = value->GetInt();
    return true;
}

bool Fields::number(const char* key, float* out) const
{
    const rapidjson::Value* value = find(key);
    if (!value)
        return true;
    // Integers pass too, so a speed may be written as 2 or 2.0.
    if (!value->IsNumber())
        return fail(key, "a number");
    *out = float(value->GetDouble());
    return true;
}

bool Fields::boolean(const char* key, bool* out) const
{
    const rapidjson::Value* value = find(key);
    if (!value)
        return true;
    if (!value->IsBool())
        return fail(key, "a boolean");
    *out = value->GetBool();
    return true;
}

bool Fields::text(const char* key, std::string* out) const
{
    const rapidjson::Value* value = find(key);
    if (!value)
        return true;
    if (!value->IsString())
        return fail(key, "a string");
    // The length is given explicitly, so a string with a zero character inside is copied whole.
    out->assign(value->GetString(), value->GetStringLength());
    return true;
}

bool Fields::pair(const char* key, cc::Vec2* out) const
{
    const rapidjson::Value* value = find(key);
    if (!value)
        return true;
    // The kind and the size are tested before the elements are reached, as rapidjson does not
    // allow indexing past the end or into a value that is no array.
    if (!value->IsArray() || value->Size() != 2 || !(*value)[0].IsNumber() || !(*value)[1].IsNumber())
        return fail(key, "a pair of numbers");
    out->set(float((*value)[0].GetDouble()), float((*value)[1].GetDouble()));
    return true;
}

bool Fields::color(const char* key, cc::Color3B* out) const
{
    const rapidjson::Value* value = find(key);
    if (!value)
        return true;
    // The range is tested before the cast to a byte, which would turn 256 into 0.
    auto channel = [](const rapidjson::Value& v) { return v.IsInt() && v.GetInt() >= 0 && v.GetInt() <= 255; };
    if (!value->IsArray() || value->Size() != 3 || !channel((*value)[0]) || !channel((*value)[1]) ||
        !channel((*value)[2]))
        return fail(key, "a colour of three bytes");
    *out = cc::Color3B(cc::GLubyte((*value)[0].GetInt()), cc::GLubyte((*value)[1].GetInt()), cc::GLubyte((*value)[2].GetInt()));
    return true;
}

bool Fields::object(const char* key, const rapidjson::Value** out) const
{
    // Unlike the scalar readers, this one and array do write out when the member is missing: it
    // becomes null and the call still succeeds, so callers have to test the pointer. It points
    // into the document and is valid only as long as the document is.
    const rapidjson::Value* value = find(key);
    if (value && !value->IsObject())
        return fail(key, "an object");
    *out = value;
    return true;
}

bool Fields::array(const char* key, const rapidjson::Value** out) const
{
    const rapidjson::Value* value = find(key);
    if (value && !value->IsArray())
        return fail(key, "an array");
    *out = value;
    return true;
}

// The timeline section --------------------------------------------------------

namespace {

using timeline::AlphaFrame;
using timeline::AnchorPointFrame;
using timeline::BlendFuncFrame;
using timeline::ColorFrame;
using timeline::EventFrame;
using timeline::InnerActionFrame;
using timeline::PlayableFrame;
using timeline::PositionFrame;
using timeline::RotationFrame;
using timeline::RotationSkewFrame;
using timeline::ScaleFrame;
using timeline::SkewFrame;
using timeline::TextureFrame;
using timeline::VisibleFrame;
using timeline::ZOrderFrame;

// Makes the frame of one kind from the frame object's "value" (and, for the
// inner action, its own keys); null with the reason when a field is wrong.
using FrameReader = std::function<Frame*(const Fields&)>;

// Builds a reader from a default, the Fields method that reads the type, and a setter. The method
// is passed as a member pointer, so one template serves numbers, pairs, colours and strings.
template <class T, class V, class Read, class Set>
FrameReader valueFrame(V initial, Read read, Set set)
{
    return [initial, read, set](const Fields& fields) -> Frame* {
        // A fresh copy for each frame, so a value read for one frame does not become the default
        // of the next.
        V value = initial;
        if (!(fields.*read)("value", &value))
            return nullptr;
        // The frame is made only after its value has been read, so a wrong field leaves none
        // behind.
        T* frame = T::create();
        set(frame, value);
        return frame;
    };
}

// Both skew kinds take a pair and have the same setters; x goes to skewX and y to skewY.
template <class T>
FrameReader skewFrame()
{
    return valueFrame<T>(cc::Vec2(), &Fields::pair, [](T* f, const cc::Vec2& v) {
        f->setSkewX(v.x);
        f->setSkewY(v.y);
    });
}

const std::map<std::string, FrameReader>& frameReaders()
{
    // Built on the first call and shared afterwards. The keys are the exact, case-sensitive
    // spellings of a track's "property", and supporting another kind of frame means adding an
    // entry here.
    static const std::map<std::string, FrameReader> readers = {
        {"Visible", valueFrame<VisibleFrame>(true, &Fields::boolean, [](VisibleFrame* f, bool v) { f->setVisible(v); })},
        {"Position", valueFrame<PositionFrame>(cc::Vec2(), &Fields::pair,
                                               [](PositionFrame* f, const cc::Vec2& v) { f->setPosition(v); })},
        {"Scale", valueFrame<ScaleFrame>(cc::Vec2(1, 1), &Fields::pair,
                                         [](ScaleFrame* f, const cc::Vec2& v) {
                                             f->setScaleX(v.x);
                                             f->setScaleY(v.y);
                                         })},
        {"Rotation", valueFrame<RotationFrame>(0.0f, &Fields::number, [](RotationFrame* f, float v) { f->setRotation(v); })},
        {"Skew", skewFrame<SkewFrame>()},
        {"RotationSkew", skewFrame<RotationSkewFrame>()},
        {"AnchorPoint", valueFrame<AnchorPointFrame>(cc::Vec2(0.5f, 0.5f), &Fields::pair,
                                                     [](AnchorPointFrame* f, const cc::Vec2& v) { f->setAnchorPoint(v); })},
        {"Color", valueFrame<ColorFrame>(cc::Color3B::WHITE, &Fields::color,
                                         [](ColorFrame* f, const cc::Color3B& v) { f->setColor(v); })},
        {"Alpha", [](const Fields& fields) -> Frame* {
             int alpha = 255;
             if (!fields.integer("value", &alpha))
                 return nullptr;
             // integer accepts any int, so the range is checked here before the cast, which would
             // turn 300 into 44.
             if (alpha < 0 || alpha > 255) {
                 fields.fail("value", "an alpha of 0 .. 255");
                 return nullptr;
             }
             AlphaFrame* frame = AlphaFrame::create();
             frame->setAlpha(static_cast<unsigned char>(alpha));
             return frame;
         }},
        {"Texture", valueFrame<TextureFrame>(std::string(), &Fields::text,
                                             [](TextureFrame* f, const std::string& v) { f->setTextureName(v); })},
        {"Event", valueFrame<EventFrame>(std::string(), &Fields::text,
                                         [](EventFrame* f, const std::string& v) { f->setEvent(v); })},
        {"ZOrder", valueFrame<ZOrderFrame>(0, &Fields::integer, [](ZOrderFrame* f, int v) { f->setZOrder(v); })},
        {"BlendFunc", [](const Fields& fields) -> Frame* {
             cc::Vec2 pair(1, 0x0303);
             if (!fields.pair("value", &pair))
                 return nullptr;
             BlendFuncFrame* frame = BlendFuncFrame::create();
             // The two factors arrive as floats and are cut to whole numbers. Floats hold integers
             // of this size exactly, so 771 stays 771.
             frame->setBlendFunc(cc::BlendFunc{uint32_t(pair.x), uint32_t(pair.y)});
             return frame;
         }},
        {"Playable", valueFrame<PlayableFrame>(std::string(), &Fields::text,
                                               [](PlayableFrame* f, const std::string& v) { f->setPlayableAct(v); })},
        {"InnerAction", [](const Fields& fields) -> Frame* {
             // This kind reads members of its own instead of "value". Without them it loops, with
             // its frame numbers at 0.
             int type = InnerActionFrame::LoopAction, start = 0, end = 0, single = 0;
             std::string animation;
             if (!fields.integer("innerActionType", &type) || !fields.integer("startFrame", &start) ||
                 !fields.integer("endFrame", &end) || !fields.integer("singleFrame", &single) ||
                 !fields.text("animationName", &animation))
                 return nullptr;
             InnerActionFrame* frame = InnerActionFrame::create();
             frame->setInnerActionType(type);
             frame->setStartFrameIndex(start);
             frame->setEndFrameIndex(end);
             frame->setSingleFrameIndex(single);
             frame->setAnimationName(animation);
             // Not a member of the file but derived: a frame with an animation name enters by that
             // name, one without it does not.
             frame->setEnterWithName(!animation.empty());
             return frame;
         }},
    };
    return readers;
}

bool readEasing(const Fields& fields, std::vector<float>* out)
{
    const rapidjson::Value* easing = nullptr;
    if (!fields.array("easing", &easing))
        return false;
    // Easing parameters are optional; a missing or empty array leaves the list empty.
    if (!easing)
        return true;
    for (const auto& value : easing->GetArray()) {
        if (!value.IsNumber())
            return fields.fail("easing", "an array of numbers");
        // Numbers before a bad one are already in the list by the time the read fails, which does
        // no harm as readFrame then gives up the frame.
        out->push_back(float(value.GetDouble()));
    }
    return true;
}

// One frame of a timeline, added to it; false with the reason.
bool readFrame(const rapidjson::Value& object, const FrameReader& reader, int duration, const std::string& where,
               std::vector<Frame*>* out, std::string* reason)
{
    if (!object.IsObject()) {
        *reason = "a frame of " + where + " is not an object";
        return false;
    }
    // The defaults of a frame that names none of these: index 0, tweened, linear.
    int index = 0;
    bool tween = true;
    int tweenType = cc::tweenfunc::Linear;
    std::vector<float> easing;
    const Fields fields(object, "a frame of " + where, reason);
    if (!fields.integer("index", &index) || !fields.boolean("tween", &tween) ||
        !fields.integer("tweenType", &tweenType) || !readEasing(fields, &easing))
        return false;
    // Both ends are allowed: a duration of 60 takes the indexes 0 to 60 and refuses 61. The cast
    // to unsigned below relies on this check.
    if (index < 0 || index > duration) {
        *reason = "frame index " + std::to_string(index) + " of " + where + " is outside 0 .. " +
                  std::to_string(duration);
        return false;
    }
    // Checked before the cast to the enum; the lower end is the custom easing at -1.
    if (tweenType < cc::tweenfunc::CUSTOM_EASING || tweenType > cc::tweenfunc::TWEEN_EASING_MAX) {
        *reason = "tween type " + std::to_string(tweenType) + " of " + where + " is outside -1 .. " +
                  std::to_string(cc::tweenfunc::TWEEN_EASING_MAX);
        return false;
    }
    // Called last, when the common members are known to be good. It reads from the same Fields, so
    // its errors name the same place and end up in the same reason.
    Frame* frame = reader(fields);
    if (!frame)
        return false;
    frame->setFrameIndex(unsigned(index));
    frame->setTween(tween);
    frame->setTweenType(static_cast<cc::tweenfunc::TweenType>(tweenType));
    frame->setEasingParams(easing);
    out->push_back(frame);
    return true;
}

bool readTrack(const rapidjson::Value& object, int duration, ActionTimeline* action, std::string* reason)
{
    if (!object.IsObject()) {
        *reason = "a timeline is not an object";
        return false;
    }
    int actionTag = 0;
    std::string property;
    // Stays null when the track has no "frames"; the track is then added without key frames.
    const rapidjson::Value* frames = nullptr;
    Fields fields(object, "a timeline", reason);
    if (!fields.integer("actionTag", &actionTag) || !fields.text("property", &property) ||
        !fields.array("frames", &frames))
        return false;
    // Looked up before any frame is read, so an unknown kind is refused even on a track without
    // frames. A missing "property" gives an empty name, which is not in the table, and ends the
    // same way.
    auto reader = frameReaders().find(property);
    if (reader == frameReaders().end()) {
        *reason = "unknown timeline property '" + property + "'";
        return false;
    }
    const std::string where = "timeline " + std::to_string(actionTag) + " " + property;
    // Key frames in index order, equal indices in file order; the frames
    // are autoreleased, alive until the track holds them.
    std::vector<Frame*> read;
    if (frames)
        for (const auto& frame : frames->GetArray())
            if (!readFrame(frame, reader->second, duration, where, &read, reason))
                return false;
    // Frames at 10, 0 and 10 come out as 0, 10, 10, with the two at 10 in the order of the file; a
    // plain sort could swap them.
    std::stable_sort(read.begin(), read.end(),
                     [](Frame* a, Frame* b) { return a->getFrameIndex() < b->getFrameIndex(); });
    // Made after all frames were read, so a bad frame cannot leave a half-filled track in the
    // action.
    timeline::Timeline* track = timeline::Timeline::create();
    track->setActionTag(actionTag);
    for (Frame* frame : read)
        track->addFrame(frame);
    action->addTimeline(track);
    return true;
}

bool readClip(const rapidjson::Value& object, ActionTimeline* action, std::string* reason)
{
    if (!object.IsObject()) {
        *reason = "an animation is not an object";
        return false;
    }
    // Members missing from the clip keep the values AnimationInfo starts with.
    timeline::AnimationInfo info;
    const Fields fields(object, "an animation", reason);
    if (!fields.text("name", &info.name) || !fields.integer("start", &info.startIndex) ||
        !fields.integer("end", &info.endIndex))
        return false;
    action->addAnimationInfo(info);
    return true;
}

} // namespace

// Null has two meanings: a document without a timeline leaves the reason untouched, while an error
// writes it. A caller that must tell them apart has to pass in an empty string.
ActionTimeline* readTimeline(const rapidjson::Value& document, std::string* reason)
{
    const rapidjson::Value* section = nullptr;
    if (!Fields(document, "the scene", reason).object("timeline", &section) || !section)
        return nullptr;
    int duration = 0;
    float speed = 1.0f;
    const rapidjson::Value* tracks = nullptr;
    const rapidjson::Value* clips = nullptr;
    const Fields fields(*section, "the timeline", reason);
    if (!fields.integer("duration", &duration) || !fields.number("speed", &speed) ||
        !fields.array("timelines", &tracks) || !fields.array("animations", &clips))
        return nullptr;
    // readFrame uses the duration as its upper limit, so a negative one would refuse every frame
    // with a misleading message. A duration of 0 is valid and allows only index 0.
    if (duration < 0) {
        fields.fail("duration", "a frame count");
        return nullptr;
    }
    // Created once the section's own members have passed. If a track or clip fails later, null is
    // returned instead, so a caller does not get a partly filled action.
    ActionTimeline* action = ActionTimeline::create();
    action->setDuration(duration);
    action->setTimeSpeed(speed);
    if (tracks)
        for (const auto& track : tracks->GetArray())
            if (!readTrack(track, duration, action, reason))
                return nullptr;
    if (clips)
        for (const auto& clip : clips->GetArray())
            if (!readClip(clip, action, reason))
                return nullptr;
    return action;
}

} // namespace scenefile
} // namespace ccs
