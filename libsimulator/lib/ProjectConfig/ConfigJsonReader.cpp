// Reader of "config.json". Every member is optional; a member of another type
// than expected, and a member of "init_cfg" or of a screen size that nothing
// reads, is said in one line, ignored and its field kept.
#include "ProjectConfig/ConfigJsonReader.h"

#include "base/JsonText.h"
#include "base/Ref.h"
#include "platform/FileUtils.h"

#include <rapidjson/error/en.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <memory>

// Project settings start from built-in defaults and are overlaid with what a JSON file supplies.
// getInstance creates the one reader and runs readConfig, which parses the text, keeps the tree in
// _document and passes its two sections to readInitConfig and readScreenSizes. These fetch members
// through small typed helpers that change a field only when the value fits and otherwise log a
// line through MemberCheck. The setters can replace values afterwards, and a later readConfig
// overlays the current values, not the defaults.
const char* const ConfigJsonReader::kDefaultViewName = "Dorvane";

namespace {

const char kConfigFileName[] = "config.json";
const char kReadFailed[] = "read json file %s failed because of %d: %s at line %d, column %d";
const char kWrongType[] = "%s: \"%s\" \"%s\" is %s, expected %s: ignored, the value before it is kept";
const char kSideIgnored[] = "%s: \"init_cfg\" \"%s\" is %s, expected %s: ignored, and so is \"%s\" (width and "
                            "height are taken only as a pair): the size keeps its value";
const char kSideMissing[] = "%s: \"init_cfg\" has no \"%s\": \"%s\" is ignored (width and height are taken only "
                            "as a pair): the size keeps its value";
const char kUnknownKey[] = "%s: \"%s\" has no key \"%s\" (its keys: %s): ignored";
// Only text for the unknown-key message. It has to be kept in step with the list of names that
// readInitConfig passes to unknownKeys, which does the actual matching.
const char kInitKeys[] = "width, height, name, isLandscape, entry, consolePort, debugPort, uploadPort, isWindowTop";
const char kScreenSizeKeys[] = "title, width, height";
const char kWholeNumber[] = "a whole number of at least 0";
const char kPort[] = "a whole number above 0";

std::unique_ptr<ConfigJsonReader> instance;

// Returns null for an absent member, so callers can tell "missing" from "wrong type". The argument
// must be a JSON object, and the pointer is valid only while the tree it points into lives
// unchanged.
const rapidjson::Value* member(const rapidjson::Value& object, const char* name)
{
    auto it = object.FindMember(name);
    return it != object.MemberEnd() ? &it->value : nullptr;
}

// Accepts null so that the result of member can be passed straight in. IsInt looks at how the
// number was parsed: 750 passes, while 750.0, -1 and 3000000000 (too large for an int) do not.
bool isNonNegativeInt(const rapidjson::Value* value)
{
    return value != nullptr && value->IsInt() && value->GetInt() >= 0;
}

std::string jsonKind(const rapidjson::Value& value)
{
    switch (value.GetType()) {
    case rapidjson::kNullType: return "null";
    case rapidjson::kFalseType:
    case rapidjson::kTrueType: return "a boolean";
    case rapidjson::kObjectType: return "an object";
    case rapidjson::kArrayType: return "an array";
    case rapidjson::kStringType: return "a string";
    // The number type is the one left. 17 significant digits identify a double exactly, so 1.5
    // reads "the number 1.5"; the longest such text fits well within 48 characters.
    default: {
        char text[48];
        std::snprintf(text, sizeof text, "the number %.17g", value.GetDouble());
        return text;
    }
    }
}

// Says, once per member, what a member of `section` should have been.
struct MemberCheck {
    // A reference, not a copy: the path string must outlive the check. Here it does, because each
    // check is a local of a function that holds the path.
    const std::string& path;
    const char* section;

    // Logs only when the member exists. The read helpers can therefore call it for every value
    // they did not take, and an absent optional member stays silent.
    void wrongType(const rapidjson::Value& object, const char* name, const char* expected) const
    {
        if (const rapidjson::Value* value = member(object, name))
            cc::log(kWrongType, path.c_str(), section, name, jsonKind(*value).c_str(), expected);
    }

    // Matching is exact and case-sensitive, so "Width" is reported as unknown. Reporting is all it
    // does; the known members are still read afterwards.
    void unknownKeys(const rapidjson::Value& object, std::initializer_list<const char*> known,
                     const char* listed) const
    {
        for (const auto& entry : object.GetObject()) {
            const char* name = entry.name.GetString();
            if (std::none_of(known.begin(), known.end(), [name](const char* key) { return std::strcmp(key, name) == 0; }))
                cc::log(kUnknownKey, path.c_str(), section, name, listed);
        }
    }
};

// A port is taken only when it is an integer above 0.
void readPort(const rapidjson::Value& object, const char* name, int& port, const MemberCheck& check)
{
    const rapidjson::Value* value = member(object, name);
    // 0, -1, 6010.0 and "6010" all leave the port as it was. There is no upper limit here.
    if (value != nullptr && value->IsInt() && value->GetInt() > 0)
        port = value->GetInt();
    else
        check.wrongType(object, name, kPort);
}

void readBool(const rapidjson::Value& object, const char* name, bool& field, const MemberCheck& check)
{
    const rapidjson::Value* value = member(object, name);
    if (value != nullptr && value->IsBool())
        field = value->GetBool();
    else
        check.wrongType(object, name, "true or false");
}

void readString(const rapidjson::Value& object, const char* name, std::string& field, const MemberCheck& check)
{
    const rapidjson::Value* value = member(object, name);
    // The length is passed along so that a string with an embedded NUL is copied whole.
    if (value != nullptr && value->IsString())
        field.assign(value->GetString(), value->GetStringLength());
    else
        check.wrongType(object, name, "a string");
}

// The code, what it means and where it stopped, so that the author can find it.
void logParseFailure(const std::string& path, const std::string& text, const rapidjson::ParseResult& parsed)
{
    const cc::JsonParseError error = cc::describeParseError(text, parsed);
    // The argument order and types must follow the placeholders in kReadFailed; the casts to int
    // are there because %d reads an int from the variable arguments.
    cc::log(kReadFailed, path.c_str(), static_cast<int>(parsed.Code()), error.reason, static_cast<int>(error.line),
            static_cast<int>(error.column));
}

} // namespace

// These values stand wherever the file is absent, unreadable or silent about a member. The entry
// file and bind address are not listed and start empty, and the screen size list starts without
// items.
ConfigJsonReader::ConfigJsonReader()
    : _initViewSize(750, 1500)
    , _initViewName(kDefaultViewName)
    , _isLandscape(true)
    , _isWindowTop(false)
    , _consolePort(6010)
    , _uploadPort(6020)
    , _debugPort(1024)
{
}

ConfigJsonReader* ConfigJsonReader::getInstance()
{
    // The instance is stored before reading and kept whatever the outcome, so after a failed read
    // the defaults are served and later calls do not read again.
    if (!instance) {
        instance.reset(new ConfigJsonReader);
        instance->readConfig();
    }
    return instance.get();
}

// Pointers from getInstance and references from getBindAddress or getDocument dangle after this.
// The next getInstance starts over from the defaults, so values given through setters are lost.
void ConfigJsonReader::destroyInstance()
{
    instance.reset();
}

void ConfigJsonReader::readConfig(const std::string& filePath)
{
    auto* files = cc::FileUtils::getInstance();
    std::string path = filePath.empty() ? files->fullPathForFilename(kConfigFileName) : filePath;
    std::string text = files->getStringFromFile(path);
    // An empty result ends the read without a message; all fields and the earlier document stay as
    // they were.
    if (text.empty())
        return;
    // Parsing goes into a local document so that a syntax error cannot damage the tree kept from
    // an earlier read.
    rapidjson::Document document;
    if (const rapidjson::ParseResult parsed = cc::parseJsonText(document, text); parsed.IsError()) {
        logParseFailure(path, text, parsed);
        return;
    }
    // Members are read only from an object; any other top level changes nothing.
    if (!document.IsObject())
        return;
    // From here the new tree belongs to _document and the local one holds the old tree, which is
    // freed on return. The sections below must therefore be looked up in _document.
    _document.Swap(document);
    const MemberCheck top{path, "config"};
    // The else branch covers both a missing section and one of the wrong type; wrongType looks the
    // member up again and speaks only in the second case.
    if (const rapidjson::Value* init = member(_document, "init_cfg"); init != nullptr && init->IsObject())
        readInitConfig(*init, path);
    else
        top.wrongType(_document, "init_cfg", "an object");
    if (const rapidjson::Value* list = member(_document, "simulator_screen_size"); list != nullptr && list->IsArray())
        readScreenSizes(*list, path);
    else
        top.wrongType(_document, "simulator_screen_size", "an array");
}

void ConfigJsonReader::readInitConfig(const rapidjson::Value& init, const std::string& path)
{
    const MemberCheck check{path, "init_cfg"};
    check.unknownKeys(init, {"width", "height", "name", "isLandscape", "entry", "consolePort", "debugPort",
                             "uploadPort", "isWindowTop"}, kInitKeys);
    // The size is held landscape-shaped: the larger side is the width.
    const rapidjson::Value* width = member(init, "width");
    const rapidjson::Value* height = member(init, "height");
    if (isNonNegativeInt(width) && isNonNegativeInt(height)) {
        int w = width->GetInt();
        int h = height->GetInt();
        // Width 640 with height 960 is stored as 960 by 640. The isLandscape member plays no part
        // in this swap.
        _initViewSize = w >= h ? cc::Size(w, h) : cc::Size(h, w);
    } else if (width != nullptr || height != nullptr) {
        // The two sides are taken only together: one that is ignored or
        // missing leaves the other unused.
        const struct {
            const char* side;
            const rapidjson::Value* value;
            const char* other;
        } sides[] = {{"width", width, "height"}, {"height", height, "width"}};
        // With only width 640 given, the first pass logs nothing and the second says that "height"
        // is missing and "width" is ignored. With height "x" beside it, the single line is about
        // height's type. Two bad sides give two lines.
        for (const auto& s : sides) {
            if (s.value == nullptr)
                cc::log(kSideMissing, path.c_str(), s.side, s.other);
            else if (!isNonNegativeInt(s.value))
                cc::log(kSideIgnored, path.c_str(), s.side, jsonKind(*s.value).c_str(), kWholeNumber, s.other);
        }
    }
    readString(init, "name", _initViewName, check);
    readBool(init, "isLandscape", _isLandscape, check);
    readString(init, "entry", _entryFile, check);
    readPort(init, "consolePort", _consolePort, check);
    readPort(init, "debugPort", _debugPort, check);
    readPort(init, "uploadPort", _uploadPort, check);
    readBool(init, "isWindowTop", _isWindowTop, check);
}

void ConfigJsonReader::readScreenSizes(const rapidjson::Value& list, const std::string& path)
{
    const MemberCheck check{path, "simulator_screen_size"};
    for (const auto& item : list.GetArray()) {
        if (!item.IsObject()) {
            cc::log("%s: \"simulator_screen_size\" holds %s, expected an object: ignored", path.c_str(), jsonKind(item).c_str());
            continue;
        }
        check.unknownKeys(item, {"title", "width", "height"}, kScreenSizeKeys);
        const rapidjson::Value* title = member(item, "title");
        const rapidjson::Value* width = member(item, "width");
        const rapidjson::Value* height = member(item, "height");
        // An entry is taken whole or not at all. Zero is accepted for a side, and the sides keep
        // the order given in the file, without the swap used for the initial size.
        if (title != nullptr && title->IsString() && isNonNegativeInt(width) && isNonNegativeInt(height)) {
            _screenSizes.push_back({title->GetString(), width->GetInt(), height->GetInt()});
            continue;
        }
        // wrongType reports any member that is present, so the type is tested first to avoid
        // complaining about a good title. A missing title or side gets no line, though the entry
        // is still left out.
        if (title != nullptr && !title->IsString())
            check.wrongType(item, "title", "a string");
        for (const char* side : {"width", "height"}) {
            if (!isNonNegativeInt(member(item, side)))
                check.wrongType(item, side, kWholeNumber);
        }
    }
}

cc::Size ConfigJsonReader::getInitViewSize() const
{
    return _initViewSize;
}

// Stores the size as given, without turning it so that the larger side comes first as
// readInitConfig does.
void ConfigJsonReader::setInitViewSize(const cc::Size& size)
{
    _initViewSize = size;
}

std::string ConfigJsonReader::getInitViewName() const
{
    return _initViewName;
}

std::string ConfigJsonReader::getEntryFile() const
{
    return _entryFile;
}

void ConfigJsonReader::setEntryFile(const std::string& entryFile)
{
    _entryFile = entryFile;
}

bool ConfigJsonReader::isLandscape() const
{
    return _isLandscape;
}

bool ConfigJsonReader::isWindowTop() const
{
    return _isWindowTop;
}

int ConfigJsonReader::getConsolePort() const
{
    return _consolePort;
}

void ConfigJsonReader::setConsolePort(int port)
{
    // The same rule as for ports in the file: zero or a negative number is ignored and the current
    // port stays.
    if (port > 0)
        _consolePort = port;
}

int ConfigJsonReader::getUploadPort() const
{
    return _uploadPort;
}

void ConfigJsonReader::setUploadPort(int port)
{
    if (port > 0)
        _uploadPort = port;
}

int ConfigJsonReader::getDebugPort() const
{
    return _debugPort;
}

void ConfigJsonReader::setDebugPort(int port)
{
    if (port > 0)
        _debugPort = port;
}

// The reference is to the member itself, so it shows later changes made by setBindAddress; copy it
// to keep a value.
const std::string& ConfigJsonReader::getBindAddress() const
{
    return _bindAddress;
}

void ConfigJsonReader::setBindAddress(const std::string& address)
{
    _bindAddress = address;
}

int ConfigJsonReader::getScreenSizeCount() const
{
    return static_cast<int>(_screenSizes.size());
}

SimulatorScreenSize ConfigJsonReader::getScreenSize(int index) const
{
    // An index out of range throws std::out_of_range. That includes negative ones, since the cast
    // turns -1 into a huge unsigned number.
    return _screenSizes.at(static_cast<size_t>(index));
}

// Holds the last file whose top level was an object. Before any such read it is a JSON null, so
// check IsObject before looking up members.
const rapidjson::Document& ConfigJsonReader::getDocument() const
{
    return _document;
}
