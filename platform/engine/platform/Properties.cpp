/*
 * Parses text of nested, named blocks into a tree of Properties and reads values from it as
 * strings, numbers, vectors, matrices, colours and paths. PropertiesReader strips the comments,
 * then builds the tree with a stack of open namespaces and gives null for the whole text at the
 * first error. createNonRefCounted can pick one namespace by its ids and detach it for the caller
 * to own. The typed getters go through getString, which fills in variables found along the parent
 * chain; with a null name they read the property getNextProperty gave last.
 */
#include "platform/Properties.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "math/Mat4.h"
#include "math/Quaternion.h"
#include "math/Vec2.h"
#include "math/Vec3.h"
#include "math/Vec4.h"
#include "platform/FileUtils.h"

namespace cc {

namespace {

std::string trimmed(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    // Cannot fail, since a character that is not blank was found above.
    const size_t last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// The text without its comments; false for a /* without its */.
bool withoutComments(const std::string& text, std::string* out)
{
    out->clear();
    for (size_t i = 0; i < text.size();) {
        if (text.compare(i, 2, "//") == 0) {
            // Stops at the line end and leaves it in the text, so the property before the comment
            // still ends there.
            i = text.find('\n', i);
            if (i == std::string::npos)
                break;
        } else if (text.compare(i, 2, "/*") == 0) {
            const size_t end = text.find("*/", i + 2);
            if (end == std::string::npos)
                return false;
            out->push_back(' ');
            i = end + 2;
        } else {
            out->push_back(text[i++]);
        }
    }
    return true;
}

// Exactly count numbers separated by commas (and blanks).
bool parseFloats(const char* text, float* out, int count)
{
    if (!text)
        return false;
    // strtof skips blanks before a number, so "1, 2" is read as two. On failure, numbers parsed so
    // far may already be in `out`; the callers here pass local arrays and copy them on success.
    const char* p = text;
    for (int i = 0; i < count; ++i) {
        char* end = nullptr;
        errno = 0;
        const float value = std::strtof(p, &end);
        // The finite test is needed because strtof also accepts words such as "inf" and "nan".
        if (end == p || errno == ERANGE || !std::isfinite(value))
            return false;
        out[i] = value;
        p = end;
        while (*p == ' ' || *p == '\t')
            ++p;
        // A comma is required between numbers and refused after the last: for two, "1,2" passes
        // while "1 2", "1,2," and "1,2,3" fail.
        if (i + 1 < count) {
            if (*p != ',')
                return false;
            ++p;
        }
    }
    return *p == '\0';
}

// How many comma-separated numbers the text is, 0 when it is something else.
int numberCount(const char* text)
{
    if (!text || !*text)
        return 0;
    // Commas plus one is a first guess, which the full parse below then confirms: "1,2,3" gives 3,
    // "a,b" gives 0.
    int count = 1;
    for (const char* p = text; *p; ++p)
        count += *p == ',' ? 1 : 0;
    // Keeps the parse within the 16 values, the size of the largest type.
    if (count > 16)
        return 0;
    float values[16];
    return parseFloats(text, values, count) ? count : 0;
}

// "#" and digits hex digits as channels 0 to 1.
bool parseHexColor(const char* text, int digits, float* out)
{
    if (!text || text[0] != '#' || std::strlen(text) != static_cast<size_t>(digits) + 1)
        return false;
    // Checked digit by digit because strtol alone would accept a sign or a blank in a pair, such
    // as "+f".
    for (int i = 1; i <= digits; ++i)
        if (!std::isxdigit(static_cast<unsigned char>(text[i])))
            return false;
    for (int c = 0; c < digits / 2; ++c) {
        const char pair[3] = {text[1 + c * 2], text[2 + c * 2], '\0'};
        // "#ff8000" gives 1, 128 / 255 (about 0.502) and 0.
        out[c] = static_cast<float>(std::strtol(pair, nullptr, 16)) / 255.0f;
    }
    return true;
}

bool isNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '-'; }

} // namespace

// Reads text into a tree: a namespace header is the text before a "{", a
// property a line "name = value" (or "name value").
class PropertiesReader {
public:
    // Cuts the text at braces and line ends and handles one piece at a time, together with the
    // mark that ended it. A piece without "=" can be a header or a property, so it waits in
    // `pending` until the next piece or brace decides.
    static std::unique_ptr<Properties> read(const std::string& source)
    {
        std::string text;
        if (!withoutComments(source, &text))
            return nullptr;
        auto root = std::make_unique<Properties>();
        // The innermost open namespace is last. The plain pointers stay valid because each
        // namespace is owned through a unique_ptr, which can move without moving the object.
        std::vector<Properties*> open{root.get()};
        std::string pending; // a header waiting for its "{"
        size_t i = 0;
        while (i < text.size()) {
            const size_t stop = nextMark(text, i);
            const std::string piece = trimmed(text.substr(i, stop == std::string::npos ? std::string::npos : stop - i));
            // The end of the text counts as a line end, so a last line without one is still read.
            const char mark = stop == std::string::npos ? '\n' : text[stop];
            i = stop == std::string::npos ? text.size() : stop + 1;
            if (mark == '{') {
                // The header may stand on the brace's line or on a line before it. When both lines
                // hold text, the earlier one was a property: "visible", then "box {", sets visible
                // to an empty value and opens box.
                const std::string header = piece.empty() ? pending : piece;
                if (!pending.empty() && !piece.empty() && !property(open.back(), pending))
                    return nullptr;
                pending.clear();
                // The stack includes the root, so kMaxDepth namespaces may nest below it.
                if (header.empty() || open.size() > static_cast<size_t>(Properties::kMaxDepth))
                    return nullptr;
                Properties* child = space(open.back(), header, root.get());
                if (!child)
                    return nullptr;
                open.push_back(child);
                continue;
            }
            if (!piece.empty()) {
                // Another piece came instead of a brace, so the waiting line was a property after
                // all.
                if (!pending.empty() && !property(open.back(), pending))
                    return nullptr;
                pending.clear();
                // A line with "=" is a property; a bare line may head a namespace.
                if (piece.find('=') != std::string::npos) {
                    if (!property(open.back(), piece))
                        return nullptr;
                } else {
                    pending = piece;
                }
            }
            // Comes after the piece is handled, so "{ a = 1 }" on one line puts a into the
            // namespace before it closes.
            if (mark == '}') {
                if (!pending.empty() && !property(open.back(), pending))
                    return nullptr;
                pending.clear();
                // Only the root is open, so this brace closes nothing.
                if (open.size() == 1)
                    return nullptr;
                open.pop_back();
            }
        }
        if (!pending.empty() && !property(open.back(), pending))
            return nullptr;
        // A namespace is still open at the end of the text.
        if (open.size() != 1)
            return nullptr;
        return root;
    }

private:
    // The next "{", "}" or line end from i, passing over ${name} references.
    static size_t nextMark(const std::string& text, size_t i)
    {
        for (; i < text.size(); ++i) {
            const char c = text[i];
            // Without this, the brace in "size = ${w}" would open a namespace. The reference has
            // to close on its own line; otherwise its "{" counts as a mark.
            if (c == '$' && i + 1 < text.size() && text[i + 1] == '{') {
                const size_t close = text.find_first_of("}\n", i + 2);
                if (close != std::string::npos && text[close] == '}') {
                    i = close;
                    continue;
                }
            }
            if (c == '{' || c == '}' || c == '\n')
                return i;
        }
        return std::string::npos;
    }

    // "name = value", "$name = value" (a variable) or "name value".
    static bool property(Properties* into, const std::string& line)
    {
        std::string name, value;
        const size_t equals = line.find('=');
        // The first "=" divides the line, so "a = b=c" has the value "b=c".
        if (equals != std::string::npos) {
            name = trimmed(line.substr(0, equals));
            value = trimmed(line.substr(equals + 1));
        } else {
            const size_t blank = line.find_first_of(" \t");
            name = line.substr(0, blank);
            value = blank == std::string::npos ? std::string() : trimmed(line.substr(blank));
        }
        // A name holding blanks is refused, so "my size = 1" fails the whole text.
        if (name.empty() || name.find_first_of(" \t") != std::string::npos)
            return false;
        if (name[0] == '$') {
            if (name.size() == 1)
                return false;
            into->_variables[name.substr(1)] = value;
            return true;
        }
        // A repeated name replaces the value in the property's first position. This is also how a
        // namespace overrides what it inherited.
        into->setString(name.c_str(), value.c_str());
        return true;
    }

    // A child namespace of `parent` from "name [id] [: parentId]", with what
    // it inherits copied in first.
    static Properties* space(Properties* parent, const std::string& header, Properties* root)
    {
        std::string head = header, inherits;
        const size_t colon = header.find(':');
        if (colon != std::string::npos) {
            head = trimmed(header.substr(0, colon));
            inherits = trimmed(header.substr(colon + 1));
            if (inherits.empty())
                return nullptr;
        }
        std::vector<std::string> words;
        for (size_t i = 0; i < head.size();) {
            const size_t start = head.find_first_not_of(" \t", i);
            if (start == std::string::npos)
                break;
            const size_t end = head.find_first_of(" \t", start);
            words.push_back(head.substr(start, end == std::string::npos ? std::string::npos : end - start));
            i = end == std::string::npos ? head.size() : end;
        }
        // One word is the name, a second the id; more are refused.
        if (words.empty() || words.size() > 2)
            return nullptr;
        std::unique_ptr<Properties> child;
        if (!inherits.empty()) {
            // Searched among the namespaces read so far, so a base has to stand earlier in the
            // text than what inherits from it.
            const Properties* base = root->getNamespace(inherits.c_str());
            if (!base)
                return nullptr;
            // A deep copy made before the child's own lines are read: they change the copy and
            // leave the base alone, and later changes to the base do not reach it.
            child = std::make_unique<Properties>(*base);
        } else {
            child = std::make_unique<Properties>();
        }
        // Replaces the name, id and parent id that came with the copy of the base.
        child->_namespace = words[0];
        child->_id = words.size() == 2 ? words[1] : std::string();
        child->_parentId = inherits;
        Properties* made = child.get();
        parent->adopt(std::move(child));
        return made;
    }
};

Properties::Properties(const Properties& other)
    : _namespace(other._namespace), _id(other._id), _parentId(other._parentId), _properties(other._properties),
      _variables(other._variables)
{
    // Children are copied recursively and adopted, so their parent pointers lead to the new tree.
    // The parent and the reading positions of `other` are not carried over.
    for (const auto& child : other._namespaces)
        adopt(std::make_unique<Properties>(*child));
}

// The caller owns the result; null when the text is malformed.
Properties* Properties::createFromText(const std::string& text) { return PropertiesReader::read(text).release(); }

// Takes "file" or "file#id/id" and returns a tree the caller owns, or null when the file is
// missing or malformed or an id is not found.
Properties* Properties::createNonRefCounted(const std::string& url)
{
    const size_t hash = url.find('#');
    const std::string file = url.substr(0, hash);
    if (file.empty())
        return nullptr;
    FileUtils* files = FileUtils::getInstance();
    if (!files->isFileExist(file))
        return nullptr;
    std::unique_ptr<Properties> root = PropertiesReader::read(files->getStringFromFile(file));
    if (!root)
        return nullptr;
    if (hash == std::string::npos) {
        // A file that merely wraps one namespace gives that namespace itself; with properties or
        // several namespaces at the top, the root is returned.
        if (root->_namespaces.size() == 1 && root->_properties.empty())
            return root->detach(root->_namespaces.front().get()).release();
        return root.release();
    }
    // Each step of the path is the id of a child of the namespace before it.
    Properties* found = root.get();
    const std::string path = url.substr(hash + 1);
    for (size_t i = 0; i <= path.size();) {
        // The minimum turns "no slash" into the end of the path. For "a/b" the ids are "a" and
        // "b", then i is 4, past the size of 3, and the loop ends.
        const size_t slash = std::min(path.find('/', i), path.size());
        const std::string id = path.substr(i, slash - i);
        i = slash + 1;
        // Empty steps are skipped: "/a//b" means "a/b", and nothing after the '#' means the root.
        if (id.empty())
            continue;
        Properties* next = nullptr;
        // Looks at direct children and takes the first with this id, so each level has to be named
        // in the path.
        for (const auto& child : found->_namespaces)
            if (child->_id == id) {
                next = child.get();
                break;
            }
        if (!next)
            return nullptr;
        found = next;
    }
    if (found == root.get())
        return root.release();
    // Anything but the root was adopted, so its parent is set. The rest of the tree is destroyed
    // with `root` on return.
    return found->_parent->detach(found).release();
}

// Ownership and the parent pointer are set together here; the parent is a plain pointer that
// getVariable follows upwards.
void Properties::adopt(std::unique_ptr<Properties> child)
{
    child->_parent = this;
    _namespaces.push_back(std::move(child));
}

// Takes a direct child out of the tree and hands over its ownership; null when `child` is not one.
std::unique_ptr<Properties> Properties::detach(Properties* child)
{
    for (auto it = _namespaces.begin(); it != _namespaces.end(); ++it) {
        if (it->get() != child)
            continue;
        std::unique_ptr<Properties> taken = std::move(*it);
        _namespaces.erase(it);
        // The detached child loses its parent chain, so the variables it could see are copied into
        // it. The walk goes from the nearest namespace outwards and emplace does not replace, so
        // the nearer definition wins, as in getVariable.
        for (const Properties* above = this; above; above = above->_parent)
            for (const auto& variable : above->_variables)
                taken->_variables.emplace(variable.first, variable.second);
        taken->_parent = nullptr;
        // Keeps the reading position within the list, now one shorter.
        if (_nextNamespace > _namespaces.size())
            _nextNamespace = _namespaces.size();
        return taken;
    }
    return nullptr;
}

const char* Properties::getNextProperty()
{
    if (_nextProperty >= _properties.size()) {
        // Past the end there is no current property, so a null name then finds nothing until
        // rewind and another getNextProperty.
        _current = -1;
        return nullptr;
    }
    _current = static_cast<int>(_nextProperty++);
    return _properties[static_cast<size_t>(_current)].name.c_str();
}

// Walks the direct children; the returned namespace still belongs to this one.
Properties* Properties::getNextNamespace()
{
    if (_nextNamespace >= _namespaces.size())
        return nullptr;
    return _namespaces[_nextNamespace++].get();
}

void Properties::rewind()
{
    _nextProperty = 0;
    _nextNamespace = 0;
    _current = -1;
}

Properties* Properties::getNamespace(const char* id, bool searchNames, bool recurse) const
{
    if (!id)
        return nullptr;
    // Every direct child is tried before any of their children, so a match at this level wins over
    // one deeper inside an earlier child.
    for (const auto& child : _namespaces)
        if (child->_id == id || (searchNames && child->_namespace == id))
            return child.get();
    if (recurse)
        for (const auto& child : _namespaces)
            if (Properties* found = child->getNamespace(id, searchNames, true))
                return found;
    return nullptr;
}

const Properties::Property* Properties::find(const char* name) const
{
    // A null name stands for the property getNextProperty gave last, which lets a caller walk the
    // list and read values without repeating names.
    if (!name)
        return _current >= 0 && static_cast<size_t>(_current) < _properties.size()
                   ? &_properties[static_cast<size_t>(_current)]
                   : nullptr;
    for (const Property& property : _properties)
        if (property.name == name)
            return &property;
    return nullptr;
}

Properties::Property* Properties::find(const char* name)
{
    return const_cast<Property*>(static_cast<const Properties*>(this)->find(name));
}

// Unlike find, does not take a null name as the current property.
bool Properties::exists(const char* name) const { return name && find(name); }

Properties::Type Properties::getType(const char* name) const
{
    const char* value = getString(name);
    if (!value)
        return NONE;
    // Judges the text after variables are filled in: "1, 2" is VECTOR2, while five numbers, a word
    // or an empty value are STRING.
    switch (numberCount(value)) {
    case 1: return NUMBER;
    case 2: return VECTOR2;
    case 3: return VECTOR3;
    case 4: return VECTOR4;
    case 16: return MATRIX;
    default: return STRING;
    }
}

// The result lives in the property's own buffer: it holds until the same property is read again or
// the list of properties changes. Even this const read writes that buffer, so two threads must not
// read one property at the same time.
const char* Properties::getString(const char* name, const char* defaultValue) const
{
    const Property* property = find(name);
    if (!property)
        return defaultValue;
    // ${name} takes the variable's value; an unknown variable stays as written.
    std::string& out = property->resolved;
    out.clear();
    const std::string& value = property->value;
    for (size_t i = 0; i < value.size();) {
        if (value.compare(i, 2, "${") == 0) {
            const size_t close = value.find('}', i + 2);
            if (close != std::string::npos) {
                const std::string variable = value.substr(i + 2, close - i - 2);
                // With w set to 5, "${w}px" gives "5px". The inserted text is not scanned again,
                // so a reference inside a variable's value comes out as written.
                if (const char* replacement = getVariable(variable.c_str())) {
                    out += replacement;
                    i = close + 1;
                    continue;
                }
            }
        }
        out.push_back(value[i++]);
    }
    return out.c_str();
}

// Replaces the value of an existing property or appends a new one; a null name changes the current
// property and fails when there is none.
bool Properties::setString(const char* name, const char* value)
{
    if (!value)
        return false;
    if (Property* property = find(name)) {
        property->value = value;
        return true;
    }
    if (!name)
        return false;
    // Growing the list may move the properties, so name and value pointers handed out earlier must
    // not be used afterwards.
    _properties.push_back(Property{name, value, {}});
    return true;
}

bool Properties::getBool(const char* name, bool defaultValue) const
{
    const char* value = getString(name);
    // Exactly "true" counts; "1" or "True" is false. The default applies when the property is
    // missing, not when its text is something else.
    return value ? std::strcmp(value, "true") == 0 : defaultValue;
}

long Properties::getLong(const char* name) const
{
    const char* value = getString(name);
    if (!value)
        return 0;
    char* end = nullptr;
    errno = 0;
    const long number = std::strtol(value, &end, 10);
    // The number has to reach the end of the text, so "12px" gives 0, as do an empty value and one
    // out of range. A caller cannot tell these from a real 0.
    return end != value && *end == '\0' && errno != ERANGE ? number : 0;
}

int Properties::getInt(const char* name) const
{
    const long number = getLong(name);
    // A long can be wider than an int; 3000000000 gives 0 here instead of a cut-off value.
    return number >= INT32_MIN && number <= INT32_MAX ? static_cast<int>(number) : 0;
}

float Properties::getFloat(const char* name) const
{
    float value = 0.0f;
    return parseFloats(getString(name), &value, 1) ? value : 0.0f;
}

// As in the vector getters, a null `out` just tests the format, and a failed parse leaves `out`
// unchanged.
bool Properties::getMat4(const char* name, Mat4* out) const
{
    float values[16];
    if (!parseFloats(getString(name), values, 16))
        return false;
    if (out)
        *out = Mat4(values);
    return true;
}

bool Properties::getVec2(const char* name, Vec2* out) const { return parseVec2(getString(name), out); }
bool Properties::getVec3(const char* name, Vec3* out) const { return parseVec3(getString(name), out); }
bool Properties::getVec4(const char* name, Vec4* out) const { return parseVec4(getString(name), out); }

bool Properties::getQuaternionFromAxisAngle(const char* name, Quaternion* out) const
{
    return parseAxisAngle(getString(name), out);
}

bool Properties::getColor(const char* name, Vec3* out) const { return parseColor(getString(name), out); }
bool Properties::getColor(const char* name, Vec4* out) const { return parseColor(getString(name), out); }

bool Properties::getPath(const char* name, std::string* path) const
{
    const char* value = getString(name);
    if (!value || !*value)
        return false;
    FileUtils* files = FileUtils::getInstance();
    // A path to a file that does not exist counts as a failure and leaves `path` unchanged.
    if (!files->isFileExist(value))
        return false;
    if (path)
        *path = files->fullPathForFilename(value);
    return true;
}

const char* Properties::getVariable(const char* name, const char* defaultValue) const
{
    if (!name)
        return defaultValue;
    // Starts at this namespace and goes up, so an inner variable hides an outer one of the same
    // name.
    for (const Properties* space = this; space; space = space->_parent) {
        auto it = space->_variables.find(name);
        if (it != space->_variables.end())
            return it->second.c_str();
    }
    return defaultValue;
}

// Sets the variable in this namespace even when a parent defines the same name. Names with
// characters outside letters, digits, '_', '.' and '-' are ignored without notice; a null value is
// stored as empty text.
void Properties::setVariable(const char* name, const char* value)
{
    if (!name || !*name)
        return;
    for (const char* p = name; *p; ++p)
        if (!isNameChar(*p))
            return;
    _variables[name] = value ? value : "";
}

// Parses into a local array first, so `out` changes only after the whole text proved valid; null
// for `out` is allowed.
bool Properties::parseVec2(const char* text, Vec2* out)
{
    float v[2];
    if (!parseFloats(text, v, 2))
        return false;
    if (out)
        out->set(v[0], v[1]);
    return true;
}

bool Properties::parseVec3(const char* text, Vec3* out)
{
    float v[3];
    if (!parseFloats(text, v, 3))
        return false;
    if (out)
        out->set(v[0], v[1], v[2]);
    return true;
}

bool Properties::parseVec4(const char* text, Vec4* out)
{
    float v[4];
    if (!parseFloats(text, v, 4))
        return false;
    if (out)
        *out = Vec4(v[0], v[1], v[2], v[3]);
    return true;
}

// Takes the axis and then the angle in degrees: "0, 0, 2, 90" gives the axis (0, 0, 1) and an
// angle of half pi.
bool Properties::parseAxisAngle(const char* text, Quaternion* out)
{
    float v[4];
    if (!parseFloats(text, v, 4))
        return false;
    Vec3 axis(v[0], v[1], v[2]);
    const float length = std::sqrt(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z);
    // A zero axis has no direction, and scaling it to length 1 would divide by zero.
    if (length == 0.0f)
        return false;
    axis.set(axis.x / length, axis.y / length, axis.z / length);
    if (out)
        Quaternion::createFromAxisAngle(axis, v[3] * 3.14159265358979f / 180.0f, out);
    return true;
}

// Takes exactly "#" and six digits; the overload for Vec4 needs eight, so neither accepts the
// other's form.
bool Properties::parseColor(const char* text, Vec3* out)
{
    float c[3];
    if (!parseHexColor(text, 6, c))
        return false;
    if (out)
        out->set(c[0], c[1], c[2]);
    return true;
}

bool Properties::parseColor(const char* text, Vec4* out)
{
    float c[4];
    if (!parseHexColor(text, 8, c))
        return false;
    // The last pair goes into the fourth component: "#ff000080" gives 1, 0, 0 and about 0.502.
    if (out)
        *out = Vec4(c[0], c[1], c[2], c[3]);
    return true;
}

} // namespace cc
