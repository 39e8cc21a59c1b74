// Reading our JSON scene format (docs/studio-scenes.md): the file's text
// sniffed and parsed with a nesting cap, typed field access that names the
// field at fault, and the timeline section as an action timeline. Every
// refusal is one logged line "studio scene <name>: <reason>".
#pragma once

#include <rapidjson/document.h>

#include <string>

#include "base/Types.h"
#include "math/Math.h"

namespace ccs {

namespace timeline {
class ActionTimeline;
}

namespace scenefile {

// Deepest JSON nesting a scene file may have (a node level takes two: the
// node and its children array).
constexpr unsigned kMaxDepth = 128;
// The one version of the format ("version", optional).
constexpr double kVersion = 1;

// Logs the refusal of a scene: "studio scene <name>: <reason>".
void logRefusal(const std::string& name, const std::string& reason);

// Reads the file through the file utilities and parses it. False, with the
// reason, when the file is missing or empty, is not a scene (its first
// non-blank byte is not "{"), does not parse or nests too deep.
bool readFile(const std::string& fileName, rapidjson::Document& document, std::string* reason);
// The same for text already in memory.
bool parseContent(const std::string& content, rapidjson::Document& document, std::string* reason);

// Typed, optional fields of one JSON object. A field that is absent leaves
// the value as it was; one of the wrong JSON type fails with the reason
// "'<key>' of <where> is not <kind>".
class Fields {
public:
    Fields(const rapidjson::Value& object, std::string where, std::string* reason)
        : _object(object), _where(std::move(where)), _reason(reason)
    {
    }

    bool integer(const char* key, int* out) const;
    bool number(const char* key, float* out) const;
    bool boolean(const char* key, bool* out) const;
    bool text(const char* key, std::string* out) const;
    // [x, y] of two numbers.
    bool pair(const char* key, cc::Vec2* out) const;
    // [r, g, b] of integers 0 .. 255.
    bool color(const char* key, cc::Color3B* out) const;
    // An object (or an array with `array`), null when absent.
    bool object(const char* key, const rapidjson::Value** out) const;
    bool array(const char* key, const rapidjson::Value** out) const;

    const rapidjson::Value& object() const { return _object; }
    const std::string& where() const { return _where; }
    bool fail(const char* key, const char* kind) const;

private:
    const rapidjson::Value* find(const char* key) const;

    const rapidjson::Value& _object;
    std::string _where;
    std::string* _reason;
};

// The action timeline of the document's "timeline" section, autoreleased;
// null without the section, or when it is malformed (with the reason).
timeline::ActionTimeline* readTimeline(const rapidjson::Value& document, std::string* reason);

} // namespace scenefile
} // namespace ccs
