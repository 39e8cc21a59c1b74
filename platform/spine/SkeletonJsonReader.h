// Internal to the skeleton data reader: the checked member access every
// stage of reading goes through, and the stages themselves (setup, skins
// with their attachments, animations), each in a file of its own.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "SkeletonData.h"
#include "base/JsonText.h"

namespace spine {
namespace json {

using Value = rapidjson::Value;

// Built from pointer and length, so a NUL character inside a JSON text is kept instead of cutting
// the name short.
inline std::string nameOf(const Value& name) { return std::string(name.GetString(), name.GetStringLength()); }

// Member access that refuses a member of another type: the reader stops
// with a message naming the key.
struct Reader {
    // Holds the first failure only and is never cleared by the methods here. Since member returns
    // null both for an absent optional key and for a refused one, callers look at whether this is
    // empty to tell the two apart.
    std::string error;
    // Factor for lengths. No method here applies it by itself: callers pass it as `factor` for
    // positions and lengths and leave it out for angles, scales and mixes.
    float scale = 1;
    std::set<std::string> skipped;  // "where.key" of keys read past

    // Notes the object's keys that are not among those read.
    void known(const Value& object, const char* where, std::initializer_list<const char*> keys)
    {
        // The explicit vector selects the other overload; passing the list on unchanged would call
        // this one again without end.
        known(object, where, std::vector<const char*>(keys));
    }

    // Unknown keys are collected, not refused, so data with extra members still reads. When a key
    // is added to a reading stage, its name must join the list passed here as well, or it is
    // reported as skipped although it was read.
    void known(const Value& object, const char* where, const std::vector<const char*>& keys)
    {
        // Type errors are for the caller to report; without this check GetObject would be called
        // on a value that has no members.
        if (!object.IsObject())
            return;
        for (const auto& member : object.GetObject()) {
            const std::string name = nameOf(member.name);
            // The set folds repeats: an unlisted key "foo" on fifty bones leaves the single entry
            // "bones.foo".
            if (std::none_of(keys.begin(), keys.end(), [&name](const char* key) { return name == key; }))
                skipped.insert(std::string(where) + "." + name);
        }
    }

    // Returns false in every case, so a caller can refuse and leave in one statement: `return
    // fail(...)`.
    bool fail(const std::string& message)
    {
        // The earliest message is the most specific one. An outer caller may fail again with a
        // more general text while the error travels up, and that must not replace it.
        if (error.empty())
            error = message;
        return false;
    }

    // Finds a member and checks its type without converting it. The object must already be known
    // to be a JSON object, as FindMember requires one. Null means absent or refused; for a
    // required key it always comes with an error, for an optional one only if the type was wrong.
    const Value* member(const Value& object, const char* key, rapidjson::Type type, bool required = false)
    {
        auto found = object.FindMember(key);
        if (found == object.MemberEnd()) {
            if (required)
                fail(std::string("missing \"") + key + "\"");
            return nullptr;
        }
        const Value& value = found->value;
        // RapidJSON has separate types for true and false, so comparing GetType with kTrueType
        // alone would refuse false. Asking for kTrueType therefore accepts either boolean.
        const bool fits = type == rapidjson::kNumberType ? value.IsNumber()
                          : type == rapidjson::kTrueType ? value.IsBool()
                                                         : value.GetType() == type;
        if (!fits) {
            fail(std::string("\"") + key + "\" has the wrong type");
            return nullptr;
        }
        return &value;
    }

    // Gate for numbers on their way from double to float. NaN and infinities are refused, as is a
    // magnitude above 1e9; exactly 1e9 passes. On failure `out` keeps its earlier value.
    bool checked(double value, const char* key, float& out)
    {
        if (!std::isfinite(value) || std::fabs(value) > 1e9)
            return fail(std::string("\"") + key + "\" is out of range");
        out = static_cast<float>(value);
        return true;
    }

    // An absent key succeeds with the fallback, which is taken as given and not multiplied by
    // `factor`. A member that is present but not a number fails, though `out` then already holds
    // the fallback.
    bool number(const Value& object, const char* key, float& out, float fallback, float factor = 1)
    {
        out = fallback;
        auto found = object.FindMember(key);
        if (found == object.MemberEnd())
            return true;
        if (!found->value.IsNumber())
            return fail(std::string("\"") + key + "\" is not a number");
        // The product is formed in double and checked after scaling, so the limit applies to the
        // stored value: 2e8 with factor 10 is refused although 2e8 alone would pass.
        return checked(found->value.GetDouble() * factor, key, out);
    }

    // When the key is absent and optional, `out` is left untouched, so callers pass an empty
    // string and test for empty afterwards. `required` asks only that the key exists; an empty
    // text still satisfies it.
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

    // Same contract as number: the fallback is stored first, absence is success, and a wrong type
    // is an error instead of being read as true or false.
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

    // Goes through number, so the 1e9 limit also keeps the final cast within a 32-bit int.
    // Fractions are cut toward zero: 2.7 gives 2 and -2.7 gives -2.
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
        // No colour given: `out` keeps whatever its owner initialised it to, and that counts as
        // success.
        if (hex.empty())
            return true;
        const std::size_t digits = alpha ? 8 : 6;
        // Length and digits are both checked up front because strtol would otherwise accept signs,
        // spaces or a partly valid pair without complaint.
        if (hex.size() != digits || hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
            return fail(std::string("\"") + key + "\" is not a colour");
        float* channels[4] = {&out.r, &out.g, &out.b, &out.a};
        // Each pair of digits is one channel, mapped from 0..255 to 0..1. "ff8000ff" gives r 1, g
        // 128/255 (about 0.502), b 0 and a 1. With six digits the loop runs three times and leaves
        // `out.a` alone.
        for (std::size_t i = 0; i < digits / 2; ++i)
            *channels[i] = static_cast<float>(std::strtol(hex.substr(i * 2, 2).c_str(), nullptr, 16)) / 255.0f;
        return true;
    }

    // An array of numbers, each times factor.
    bool numbers(const Value& list, const char* key, std::vector<float>& out, float factor = 1)
    {
        if (!list.IsArray())
            return fail(std::string("\"") + key + "\" is not an array");
        // Replaces the earlier contents. If a later item fails, the values before it remain in
        // `out`, so the result is usable only when this returns true.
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
        // Without the member, `out` stays as the caller set it; "linear" below leaves it alone
        // too.
        auto found = key.FindMember("curve");
        if (found == key.MemberEnd())
            return true;
        const Value& value = found->value;
        // Control points as x1, y1, x2, y2, starting at the ends of the straight line. The single
        // number form fills them one by one: "curve" 0.25 with "c3" 0.75 gives (0.25, 0, 0.75, 1).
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
            // If checked refuses the value it has already recorded the range message, and the
            // second fail leaves that message in place.
            for (unsigned i = 0; i < 4; ++i)
                if (!value[i].IsNumber() || !checked(value[i].GetDouble(), "curve", c[i]))
                    return fail("a curve value is not a number");
        } else {
            return fail("a curve does not read");
        }
        out.kind = Curve::Kind::Bezier;
        // Only the x values, which stand for time, are held to 0..1, so time cannot run backwards
        // along the curve. The y values stay free, which lets a curve overshoot its end values.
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
        // Keys are appended to `out`, which is not cleared, and `duration` only ever grows, so one
        // variable can be carried through several timelines to collect their longest time.
        if (!list.IsArray())
            return fail("a timeline is not an array");
        for (const Value& item : list.GetArray()) {
            if (!item.IsObject())
                return fail("a key is not an object");
            Key key;
            // `each` sees the key with its time and curve already filled in, and before the check
            // for a negative time. When it refuses a key it has to record the message through fail
            // itself, as none is added here.
            if (!number(item, "time", key.time, 0) || !curve(item, key.curve) || !each(item, key))
                return false;
            // One list serves the keys of every timeline kind, so a name that belongs to another
            // kind is not noted as skipped.
            known(item, "animations.key",
                  {"time", "curve", "c2", "c3", "c4", "angle", "x", "y", "name", "color", "light", "dark", "offset",
                   "offsets", "vertices", "mix", "softness", "bendPositive", "compress", "stretch", "rotateMix", "translateMix",
                   "scaleMix", "shearMix", "position", "spacing"});
            if (key.time < 0)
                return fail("a key has a negative time");
            duration = std::max(duration, key.time);
            out.push_back(std::move(key));
        }
        // Stable, so keys with equal times keep the order they have in the JSON.
        std::stable_sort(out.begin(), out.end(), [](const Key& a, const Key& b) { return a.time < b.time; });
        return true;
    }

    // A named option (empty: the fallback) as its enum value.
    template <class Enum>
    bool option(const std::string& name, const char* what, std::initializer_list<std::pair<const char*, int>> names,
                int fallback, Enum& out)
    {
        // The enum is built from the plain numbers in `names`, so these must match the declared
        // values of Enum; the compiler does not check it. Comparison is exact, including case.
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

    // Turns bone names into indices, appended in the order listed, which matters to constraints on
    // a chain of bones. The bones must have been read already. An empty array passes here; a
    // caller that needs at least one bone checks for itself.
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

// The setup: bones, slots, the three kinds of constraint, events.
bool readBones(Reader& r, const Value& root, SkeletonData& data);
// Has to run after readBones, as every slot names a bone that must be found.
bool readSlots(Reader& r, const Value& root, SkeletonData& data);
// Has to run after readBones and readSlots: constraints look up bones by name, and path
// constraints have a slot as their target.
bool readConstraints(Reader& r, const Value& root, SkeletonData& data);
// Looks up nothing in `data`, so its place among the setup stages is free.
bool readEvents(Reader& r, const Value& root, SkeletonData& data);
// The skins and their attachments (regions found in the atlas, if any).
bool readSkins(Reader& r, const Value& root, SkeletonData& data, const Atlas* atlas);
// One animation: its timelines and event keys.
bool readAnimation(Reader& r, const std::string& name, const Value& item, SkeletonData& data);

}  // namespace json
}  // namespace spine
