// Reader of "config.json". Every member is optional; a member of another type
// than expected is ignored and its field kept.
#include "ProjectConfig/ConfigJsonReader.h"

#include "base/JsonText.h"
#include "base/Ref.h"
#include "platform/FileUtils.h"

#include <rapidjson/error/en.h>

#include <algorithm>
#include <memory>

const char* const ConfigJsonReader::kDefaultViewName = "Dorvane";

namespace {

const char kConfigFileName[] = "config.json";
const char kReadFailed[] = "read json file %s failed because of %d: %s at line %d, column %d";
const char kTooDeep[] = "values nested too deeply";

std::unique_ptr<ConfigJsonReader> instance;

const rapidjson::Value* member(const rapidjson::Value& object, const char* name)
{
    auto it = object.FindMember(name);
    return it != object.MemberEnd() ? &it->value : nullptr;
}

bool isNonNegativeInt(const rapidjson::Value* value)
{
    return value != nullptr && value->IsInt() && value->GetInt() >= 0;
}

// A port is taken only when it is an integer above 0.
void readPort(const rapidjson::Value& object, const char* name, int& port)
{
    const rapidjson::Value* value = member(object, name);
    if (value != nullptr && value->IsInt() && value->GetInt() > 0)
        port = value->GetInt();
}

void readBool(const rapidjson::Value& object, const char* name, bool& field)
{
    const rapidjson::Value* value = member(object, name);
    if (value != nullptr && value->IsBool())
        field = value->GetBool();
}

void readString(const rapidjson::Value& object, const char* name, std::string& field)
{
    const rapidjson::Value* value = member(object, name);
    if (value != nullptr && value->IsString())
        field.assign(value->GetString(), value->GetStringLength());
}

// The code, what it means and where it stopped, so that the author can find it.
void logParseFailure(const std::string& path, const std::string& text, const rapidjson::ParseResult& parsed)
{
    const size_t offset = std::min(parsed.Offset(), text.size());
    int line = 1;
    size_t lineStart = 0;
    for (size_t i = 0; i < offset; ++i) {
        if (text[i] == '\n') {
            ++line;
            lineStart = i + 1;
        }
    }
    const int column = static_cast<int>(offset - lineStart) + 1;
    // The reader stops only at the depth limit: the library's words for it name a handler.
    const char* reason =
        parsed.Code() == rapidjson::kParseErrorTermination ? kTooDeep : rapidjson::GetParseError_En(parsed.Code());
    cc::log(kReadFailed, path.c_str(), static_cast<int>(parsed.Code()), reason, line, column);
}

} // namespace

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
    if (!instance) {
        instance.reset(new ConfigJsonReader);
        instance->readConfig();
    }
    return instance.get();
}

void ConfigJsonReader::destroyInstance()
{
    instance.reset();
}

void ConfigJsonReader::readConfig(const std::string& filePath)
{
    auto* files = cc::FileUtils::getInstance();
    std::string path = filePath.empty() ? files->fullPathForFilename(kConfigFileName) : filePath;
    std::string text = files->getStringFromFile(path);
    if (text.empty())
        return;
    rapidjson::Document document;
    if (const rapidjson::ParseResult parsed = cc::parseJsonText(document, text); parsed.IsError()) {
        logParseFailure(path, text, parsed);
        return;
    }
    // Members are read only from an object; any other top level changes nothing.
    if (!document.IsObject())
        return;
    _document.Swap(document);
    if (const rapidjson::Value* init = member(_document, "init_cfg"); init != nullptr && init->IsObject())
        readInitConfig(*init);
    if (const rapidjson::Value* list = member(_document, "simulator_screen_size"); list != nullptr && list->IsArray())
        readScreenSizes(*list);
}

void ConfigJsonReader::readInitConfig(const rapidjson::Value& init)
{
    // The size is held landscape-shaped: the larger side is the width.
    const rapidjson::Value* width = member(init, "width");
    const rapidjson::Value* height = member(init, "height");
    if (isNonNegativeInt(width) && isNonNegativeInt(height)) {
        int w = width->GetInt();
        int h = height->GetInt();
        _initViewSize = w >= h ? cc::Size(w, h) : cc::Size(h, w);
    }
    readString(init, "name", _initViewName);
    readBool(init, "isLandscape", _isLandscape);
    readString(init, "entry", _entryFile);
    readPort(init, "consolePort", _consolePort);
    readPort(init, "debugPort", _debugPort);
    readPort(init, "uploadPort", _uploadPort);
    readBool(init, "isWindowTop", _isWindowTop);
}

void ConfigJsonReader::readScreenSizes(const rapidjson::Value& list)
{
    for (const auto& item : list.GetArray()) {
        if (!item.IsObject())
            continue;
        const rapidjson::Value* title = member(item, "title");
        const rapidjson::Value* width = member(item, "width");
        const rapidjson::Value* height = member(item, "height");
        if (title != nullptr && title->IsString() && isNonNegativeInt(width) && isNonNegativeInt(height))
            _screenSizes.push_back({title->GetString(), width->GetInt(), height->GetInt()});
    }
}

cc::Size ConfigJsonReader::getInitViewSize() const
{
    return _initViewSize;
}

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
    return _screenSizes.at(static_cast<size_t>(index));
}

const rapidjson::Document& ConfigJsonReader::getDocument() const
{
    return _document;
}
