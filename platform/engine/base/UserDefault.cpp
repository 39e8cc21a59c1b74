/*
 * Keeps settings as text by key in memory and stores them as entries of an XML file. Getters and
 * setters load the file on first use and then work on _values alone; a setter only marks the data
 * dirty, and flush writes it. Typed setters turn a value into text and typed getters parse it
 * back, with the default used when the key is absent. destroyInstance flushes and empties the
 * object, and the next use loads the file again.
 */
#include "base/UserDefault.h"

#include <tinyxml2.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>

#include "base/Ref.h"
#include "platform/FileUtils.h"

namespace cc {

namespace {

const char* const kFileName = "UserDefault.xml";
const char* const kRoot = "userDefault";
const char* const kEntry = "entry";
const char* const kKey = "key";

std::string numberText(double value, int digits)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.*g", digits, value);
    return text;
}

} // namespace

UserDefault* UserDefault::getInstance()
{
    // The object itself is never deleted, so pointers to it stay valid after destroyInstance.
    static UserDefault* instance = new UserDefault();
    instance->load();
    return instance;
}

void UserDefault::destroyInstance()
{
    UserDefault* instance = getInstance();
    // Comes before the clear, since unwritten changes exist only in _values.
    instance->flush();
    instance->_values.clear();
    instance->_loaded = false;
}

std::string UserDefault::getXMLFilePath() { return FileUtils::getInstance()->getWritablePath() + kFileName; }

bool UserDefault::isXMLFileExist()
{
    struct stat info;
    return ::stat(getXMLFilePath().c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

void UserDefault::load()
{
    if (_loaded)
        return;
    // Set before reading, so a missing or unreadable file is tried once and not again at each
    // access.
    _loaded = true;
    _dirty = false;
    _values.clear();
    if (!isXMLFileExist())
        return;
    tinyxml2::XMLDocument document;
    const std::string path = getXMLFilePath();
    if (document.LoadFile(path.c_str()) != tinyxml2::XML_SUCCESS) {
        log("UserDefault - %s is empty or not readable; the defaults apply", path.c_str());
        return;
    }
    const tinyxml2::XMLElement* root = document.RootElement();
    if (!root || std::string(root->Name()) != kRoot) {
        log("UserDefault - %s is not a user-default file; the defaults apply", path.c_str());
        return;
    }
    for (const auto* entry = root->FirstChildElement(kEntry); entry; entry = entry->NextSiblingElement(kEntry)) {
        const char* key = entry->Attribute(kKey);
        if (!key)
            continue;
        const char* text = entry->GetText();
        // An entry without text counts as an empty string; of entries with the same key the last
        // wins.
        _values[key] = text ? text : "";
    }
}

bool UserDefault::flush()
{
    if (!_dirty)
        return true;
    tinyxml2::XMLDocument document;
    document.InsertEndChild(document.NewDeclaration());
    tinyxml2::XMLElement* root = document.NewElement(kRoot);
    document.InsertEndChild(root);
    for (const auto& [key, text] : _values) {
        tinyxml2::XMLElement* entry = document.NewElement(kEntry);
        entry->SetAttribute(kKey, key.c_str());
        entry->SetText(text.c_str());
        root->InsertEndChild(entry);
    }
    // The old file stays whole until the new one is complete.
    const std::string path = getXMLFilePath();
    const std::string temporary = path + ".tmp";
    // The rename runs only after a successful save, and on POSIX it replaces the old file in one
    // step.
    if (document.SaveFile(temporary.c_str()) != tinyxml2::XML_SUCCESS ||
        std::rename(temporary.c_str(), path.c_str()) != 0) {
        log("UserDefault - cannot write %s", path.c_str());
        std::remove(temporary.c_str());
        return false;
    }
    // Cleared only on success, so a failed flush is tried again by the next one.
    _dirty = false;
    return true;
}

// The result points into _values: read it before the entry is changed or removed.
const std::string* UserDefault::find(const char* key)
{
    load();
    if (!key)
        return nullptr;
    auto it = _values.find(key);
    return it == _values.end() ? nullptr : &it->second;
}

void UserDefault::set(const char* key, std::string text)
{
    load();
    if (!key)
        return;
    auto it = _values.find(key);
    // Storing the same text leaves _dirty alone and spares a file write.
    if (it != _values.end() && it->second == text)
        return;
    _values[key] = std::move(text);
    _dirty = true;
}

bool UserDefault::getBoolForKey(const char* key) { return getBoolForKey(key, false); }

bool UserDefault::getBoolForKey(const char* key, bool defaultValue)
{
    const std::string* text = find(key);
    // Only the exact text "true" is true; a stored "1" reads as false even when the default is
    // true.
    return text ? *text == "true" : defaultValue;
}

int UserDefault::getIntegerForKey(const char* key) { return getIntegerForKey(key, 0); }

int UserDefault::getIntegerForKey(const char* key, int defaultValue)
{
    const std::string* text = find(key);
    // The default covers a missing key, not bad text: "12ab" reads as 12 and "ab" as 0.
    return text ? std::atoi(text->c_str()) : defaultValue;
}

float UserDefault::getFloatForKey(const char* key) { return getFloatForKey(key, 0.0f); }

float UserDefault::getFloatForKey(const char* key, float defaultValue)
{
    const std::string* text = find(key);
    return text ? std::strtof(text->c_str(), nullptr) : defaultValue;
}

double UserDefault::getDoubleForKey(const char* key) { return getDoubleForKey(key, 0.0); }

double UserDefault::getDoubleForKey(const char* key, double defaultValue)
{
    const std::string* text = find(key);
    return text ? std::strtod(text->c_str(), nullptr) : defaultValue;
}

std::string UserDefault::getStringForKey(const char* key) { return getStringForKey(key, std::string()); }

std::string UserDefault::getStringForKey(const char* key, const std::string& defaultValue)
{
    const std::string* text = find(key);
    return text ? *text : defaultValue;
}

void UserDefault::setBoolForKey(const char* key, bool value) { set(key, value ? "true" : "false"); }

void UserDefault::setIntegerForKey(const char* key, int value) { set(key, std::to_string(value)); }

// Nine significant digits bring any finite float back exactly; 0.1f is stored as 0.100000001.
void UserDefault::setFloatForKey(const char* key, float value) { set(key, numberText(value, 9)); }

// A double needs 17 digits for the same round trip.
void UserDefault::setDoubleForKey(const char* key, double value) { set(key, numberText(value, 17)); }

void UserDefault::setStringForKey(const char* key, const std::string& value) { set(key, value); }

void UserDefault::deleteValueForKey(const char* key)
{
    load();
    if (key && _values.erase(key) > 0)
        _dirty = true;
}

} // namespace cc
