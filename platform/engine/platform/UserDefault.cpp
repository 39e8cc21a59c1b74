/*
 * Keeps settings as text in a map that mirrors an XML file. Each getter goes through find and each
 * setter through set, which load the file first if needed; the typed methods only convert to and
 * from text. Changes raise _dirty, and flush then rewrites the whole map. Keys or values that XML
 * would alter are stored as hex digits, which load turns back.
 */
#include "platform/UserDefault.h"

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
const char* const kHexKey = "hexKey";
const char* const kHexText = "hex";

// Text that XML carries as it is: no control characters but tab and line
// feed in values, none at all in keys (attribute values are normalized),
// and no value of white space alone (the reader drops it).
bool carriedAsIs(const std::string& text, bool isKey)
{
    // An empty value counts as carried: it is written as empty text, and load reads the missing
    // text back as "".
    bool onlySpace = !text.empty();
    for (unsigned char c : text) {
        // The unsigned char matters: UTF-8 bytes from 0x80 up would be negative as signed char and
        // fail this test. A carriage return in a value also fails, since XML readers turn it into
        // a line feed.
        if (c < 0x20 && (isKey || (c != '\t' && c != '\n')))
            return false;
        onlySpace = onlySpace && (c == ' ' || c == '\t' || c == '\n');
    }
    return isKey || !onlySpace;
}

std::string toHex(const std::string& text)
{
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(text.size() * 2);
    for (unsigned char c : text) {
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    return hex;
}

// False for text that is not an even run of hex digits.
bool fromHex(const char* hex, std::string* out)
{
    auto value = [](char c) {
        return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    };
    out->clear();
    // Stepping by two cannot pass the terminator, because an odd last digit gives low = -1 and
    // returns first. "4a" gives the byte 74; "4A" is refused, as only the lower-case digits toHex
    // writes are accepted.
    for (; hex[0]; hex += 2) {
        const int high = value(hex[0]);
        const int low = hex[1] ? value(hex[1]) : -1;
        if (high < 0 || low < 0)
            return false;
        *out += static_cast<char>(high * 16 + low);
    }
    return true;
}

std::string numberText(double value, int digits)
{
    // Ample room: with 17 digits, sign, point and exponent take about 24 characters.
    char text[64];
    std::snprintf(text, sizeof text, "%.*g", digits, value);
    return text;
}

} // namespace

UserDefault* UserDefault::getInstance()
{
    // Never deleted, so the exit handler can still use it.
    static UserDefault* instance = [] {
        // Values a script set and never flushed are written when the process ends.
        std::atexit([] { UserDefault::getInstance()->flush(); });
        return new UserDefault();
    }();
    // Does nothing while the values are loaded; after destroyInstance it reads the file again.
    instance->load();
    return instance;
}

void UserDefault::destroyInstance()
{
    UserDefault* instance = getInstance();
    instance->flush();
    instance->_values.clear();
    instance->_loaded = false;
    instance->_dirty = false;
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
    // Set before reading, so a missing or corrupt file is tried once and not again on every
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
    // Entries with no usable key or with bad hex are skipped alone; the rest still load. When a
    // key occurs twice, the last entry wins.
    for (const auto* entry = root->FirstChildElement(kEntry); entry; entry = entry->NextSiblingElement(kEntry)) {
        std::string key;
        if (const char* plain = entry->Attribute(kKey))
            key = plain;
        else if (const char* hex = entry->Attribute(kHexKey); !hex || !fromHex(hex, &key))
            continue;
        const char* text = entry->GetText();
        std::string value;
        if (!entry->BoolAttribute(kHexText))
            value = text ? text : "";
        else if (!fromHex(text ? text : "", &value))
            continue;
        _values[key] = std::move(value);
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
        if (carriedAsIs(key, true))
            entry->SetAttribute(kKey, key.c_str());
        else
            entry->SetAttribute(kHexKey, toHex(key).c_str());
        if (carriedAsIs(text, false)) {
            entry->SetText(text.c_str());
        } else {
            entry->SetAttribute(kHexText, true);
            entry->SetText(toHex(text).c_str());
        }
        root->InsertEndChild(entry);
    }
    // The old file stays whole until the new one is complete.
    const std::string path = getXMLFilePath();
    // Beside the target, so the rename stays within one directory and replaces the old file in one
    // step.
    const std::string temporary = path + ".tmp";
    if (document.SaveFile(temporary.c_str()) != tinyxml2::XML_SUCCESS ||
        std::rename(temporary.c_str(), path.c_str()) != 0) {
        log("UserDefault - cannot write %s", path.c_str());
        std::remove(temporary.c_str());
        return false;
    }
    // Cleared only after the rename; a failed write leaves the values pending for the next flush.
    _dirty = false;
    return true;
}

// The pointer leads into the map and holds until that entry is erased or the map is cleared. Null
// means a null or absent key, which makes the getters return their default.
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
    // Storing the same text again leaves _dirty alone, so flush has nothing to write.
    if (it != _values.end() && it->second == text)
        return;
    _values[key] = std::move(text);
    _dirty = true;
}

bool UserDefault::getBoolForKey(const char* key) { return getBoolForKey(key, false); }

bool UserDefault::getBoolForKey(const char* key, bool defaultValue)
{
    const std::string* text = find(key);
    // Types are not recorded: a value stored by setIntegerForKey as "1" reads as false here.
    return text ? *text == "true" : defaultValue;
}

int UserDefault::getIntegerForKey(const char* key) { return getIntegerForKey(key, 0); }

int UserDefault::getIntegerForKey(const char* key, int defaultValue)
{
    const std::string* text = find(key);
    // The default is for absent keys only. Text that is no number, such as "abc", gives 0, and
    // "12.5" gives 12.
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

// Nine significant digits are enough to get the same float back: 0.1f is stored as "0.100000001".
void UserDefault::setFloatForKey(const char* key, float value) { set(key, numberText(value, 9)); }

// A double needs 17 digits for the same guarantee.
void UserDefault::setDoubleForKey(const char* key, double value) { set(key, numberText(value, 17)); }

void UserDefault::setStringForKey(const char* key, const std::string& value) { set(key, value); }

void UserDefault::deleteValueForKey(const char* key)
{
    // Without loading first, a later load would bring the deleted entry back from the file.
    load();
    if (key && _values.erase(key) > 0)
        _dirty = true;
}

} // namespace cc
