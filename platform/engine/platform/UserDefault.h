// User defaults: settings as key and text pairs, kept in an XML file of our
// own, "UserDefault.xml" under the writable path (docs/user-default.md).
// Real: the file is read on first use, every type round-trips through its
// text, flush writes the whole set to a temporary file and renames it over
// the old one, and the process's normal end writes what is still pending.
// A missing, empty or corrupt file gives an empty set.
#pragma once

#include <map>
#include <string>

namespace cc {

class UserDefault {
public:
    // The one instance; it stays for the life of the process.
    static UserDefault* getInstance();
    // Writes what is pending and forgets the values read: the next use
    // reads the file again. The instance itself stays valid.
    static void destroyInstance();
    static std::string getXMLFilePath();
    static bool isXMLFileExist();

    bool getBoolForKey(const char* key);
    bool getBoolForKey(const char* key, bool defaultValue);
    int getIntegerForKey(const char* key);
    int getIntegerForKey(const char* key, int defaultValue);
    float getFloatForKey(const char* key);
    float getFloatForKey(const char* key, float defaultValue);
    double getDoubleForKey(const char* key);
    double getDoubleForKey(const char* key, double defaultValue);
    std::string getStringForKey(const char* key);
    std::string getStringForKey(const char* key, const std::string& defaultValue);

    void setBoolForKey(const char* key, bool value);
    void setIntegerForKey(const char* key, int value);
    void setFloatForKey(const char* key, float value);
    void setDoubleForKey(const char* key, double value);
    void setStringForKey(const char* key, const std::string& value);
    void deleteValueForKey(const char* key);

    // Writes the values to the file when they changed since the last write;
    // false when the file could not be written (the old one is kept).
    bool flush();

private:
    UserDefault() = default;
    void load();
    const std::string* find(const char* key);
    void set(const char* key, std::string text);

    std::map<std::string, std::string> _values;
    bool _loaded = false;
    bool _dirty = false;
};

} // namespace cc
