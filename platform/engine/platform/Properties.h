// Properties: the nested property records of material files. Real: parsing
// of the text (namespaces with a name, an optional id and an optional
// `: parentId` to inherit from, name = value lines, // and /* */ comments,
// $name = value variables and ${name} references), iteration, lookups and
// the typed getters. Not reference-counted: a Properties owns its child
// namespaces, and the caller of createNonRefCounted owns what it returns.
//
// A name given as null means the current property (the one getNextProperty
// returned last). Out pointers given as null are not written: the getters
// and parsers then only say whether the value parses.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace cc {

class Mat4;
class Quaternion;
class Vec2;
class Vec3;
class Vec4;

class Properties {
public:
    enum Type { NONE, STRING, NUMBER, VECTOR2, VECTOR3, VECTOR4, MATRIX };

    // Namespaces deeper than this are refused with the whole text.
    static constexpr int kMaxDepth = 64;

    // The properties of the file at url ("file#id/id" picks a namespace by
    // ids along the path). Without a path, a file holding one namespace and
    // nothing else gives that namespace. Null when the file does not read,
    // does not parse or the path finds nothing.
    static Properties* createNonRefCounted(const std::string& url);
    // The same from text; null when it does not parse.
    static Properties* createFromText(const std::string& text);

    Properties() = default;
    Properties(const Properties& other);
    Properties& operator=(const Properties&) = delete;

    // The next property's name, or null after the last.
    const char* getNextProperty();
    // The next child namespace, or null after the last.
    Properties* getNextNamespace();
    void rewind();

    // The child namespace with that id (with searchNames, that id or
    // namespace name), searching nested namespaces with recurse; null for
    // none or a null id.
    Properties* getNamespace(const char* id, bool searchNames = false, bool recurse = true) const;
    const char* getNamespace() const { return _namespace.c_str(); }
    const char* getId() const { return _id.c_str(); }
    Properties* getParent() const { return _parent; }

    bool exists(const char* name) const;
    Type getType(const char* name = nullptr) const;
    // The value with its ${name} references resolved; defaultValue when
    // there is no such property.
    const char* getString(const char* name = nullptr, const char* defaultValue = nullptr) const;
    // Sets the property (added when missing); false for a null value or a
    // null name without a current property.
    bool setString(const char* name, const char* value);
    // "true" is true; any other value false; defaultValue when missing.
    bool getBool(const char* name = nullptr, bool defaultValue = false) const;
    // 0 when missing or not a whole number.
    int getInt(const char* name = nullptr) const;
    float getFloat(const char* name = nullptr) const;
    long getLong(const char* name = nullptr) const;
    bool getMat4(const char* name, Mat4* out) const;
    bool getVec2(const char* name, Vec2* out) const;
    bool getVec3(const char* name, Vec3* out) const;
    bool getVec4(const char* name, Vec4* out) const;
    bool getQuaternionFromAxisAngle(const char* name, Quaternion* out) const;
    bool getColor(const char* name, Vec3* out) const;
    bool getColor(const char* name, Vec4* out) const;
    // True when the value names an existing file; *path gets its full path.
    bool getPath(const char* name, std::string* path) const;
    // This namespace's variable, else the nearest parent's; defaultValue for
    // none.
    const char* getVariable(const char* name, const char* defaultValue = nullptr) const;
    void setVariable(const char* name, const char* value);

    // "x, y" and the like: exactly that many numbers.
    static bool parseVec2(const char* text, Vec2* out);
    static bool parseVec3(const char* text, Vec3* out);
    static bool parseVec4(const char* text, Vec4* out);
    // "x, y, z, degrees": a rotation about the axis.
    static bool parseAxisAngle(const char* text, Quaternion* out);
    // "#rrggbb" (Vec3) or "#rrggbbaa" (Vec4), channels 0 to 1.
    static bool parseColor(const char* text, Vec3* out);
    static bool parseColor(const char* text, Vec4* out);

private:
    struct Property {
        std::string name;
        std::string value;
        mutable std::string resolved;
    };

    friend class PropertiesReader;

    const Property* find(const char* name) const;
    Property* find(const char* name);
    void adopt(std::unique_ptr<Properties> child);
    // Takes the child out of this namespace, keeping the variables it sees.
    std::unique_ptr<Properties> detach(Properties* child);

    std::string _namespace;
    std::string _id;
    std::string _parentId;
    std::vector<Property> _properties;
    std::vector<std::unique_ptr<Properties>> _namespaces;
    std::map<std::string, std::string> _variables;
    Properties* _parent = nullptr;
    size_t _nextProperty = 0;
    size_t _nextNamespace = 0;
    int _current = -1;
};

} // namespace cc
