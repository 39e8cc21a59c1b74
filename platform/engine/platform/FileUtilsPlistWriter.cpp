// FileUtils: the property-list writer. Maps become <dict> with their keys
// sorted (so equal maps give equal files), vectors <array>, integers
// <integer>, floating values <real> (17 significant digits, read back
// exactly), booleans <true/>/<false/>, texts <string> with XML escapes; map
// entries holding no value are left out. Files are written to a temporary
// name beside the target and renamed over it, so a reader sees the old file
// or the whole new one.
#include "platform/FileUtils.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "base/Ref.h"

namespace cc {

namespace {

// The text between these two is a single root container: the reader steps past the plist element
// to its first child and ignores what follows.
const char* const kHeader = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n";
const char* const kFooter = "</plist>\n";

// Escapes in one pass over the input, so the ampersand of an entity just written is not escaped
// again: "a&b" becomes "a&amp;b". Bytes of multi-byte UTF-8 characters match no case and pass
// through unchanged.
void appendEscaped(std::string& out, const std::string& text)
{
    for (char ch : text) {
        switch (ch) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default: out += ch;
        }
    }
}

void appendIndent(std::string& out, int depth) { out.append(static_cast<size_t>(depth) * 4, ' '); }

// Declared ahead because containers and their elements call each other in turn.
void appendValue(std::string& out, const Value& value, int depth);

void appendKey(std::string& out, const std::string& key, int depth)
{
    appendIndent(out, depth);
    out += "<key>";
    appendEscaped(out, key);
    out += "</key>\n";
}

// Sorts pointers to the entries, so no value is copied; they stay valid because the map is not
// changed while it is written.
void appendMap(std::string& out, const ValueMap& map, int depth)
{
    std::vector<const ValueMap::value_type*> entries;
    for (const auto& entry : map)
        if (entry.second.getType() != Value::Type::NONE)
            entries.push_back(&entry);
    // Keys compare as text, so "10" comes before "9".
    std::sort(entries.begin(), entries.end(), [](auto* a, auto* b) { return a->first < b->first; });
    appendIndent(out, depth);
    out += "<dict>\n";
    for (const auto* entry : entries) {
        appendKey(out, entry->first, depth + 1);
        appendValue(out, entry->second, depth + 1);
    }
    appendIndent(out, depth);
    out += "</dict>\n";
}

// Follows appendMap, but the keys sort as numbers, 9 before 10, and are written as decimal text.
// Read back, such a map is a ValueMap with keys like "7", since the reader makes no integer-keyed
// maps.
void appendIntKeyMap(std::string& out, const ValueMapIntKey& map, int depth)
{
    std::vector<const ValueMapIntKey::value_type*> entries;
    for (const auto& entry : map)
        if (entry.second.getType() != Value::Type::NONE)
            entries.push_back(&entry);
    std::sort(entries.begin(), entries.end(), [](auto* a, auto* b) { return a->first < b->first; });
    appendIndent(out, depth);
    out += "<dict>\n";
    for (const auto* entry : entries) {
        appendKey(out, std::to_string(entry->first), depth + 1);
        appendValue(out, entry->second, depth + 1);
    }
    appendIndent(out, depth);
    out += "</dict>\n";
}

// Unlike a map, a vector keeps its elements without a value, as empty strings, so that those after
// them keep their index: 1, none, 3 still gives three elements.
void appendVector(std::string& out, const ValueVector& vector, int depth)
{
    appendIndent(out, depth);
    out += "<array>\n";
    for (const Value& element : vector)
        appendValue(out, element, depth + 1);
    appendIndent(out, depth);
    out += "</array>\n";
}

// Starts after the indent its caller wrote. The longest number in this format takes 24 characters,
// such as -1.7976931348623157e+308, so the buffer has room to spare.
void appendReal(std::string& out, double number)
{
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", number);
    out += "<real>";
    out += text;
    out += "</real>\n";
}

// Containers return from the first switch because they indent their own opening and closing lines;
// the one-line values share the indent between the switches.
void appendValue(std::string& out, const Value& value, int depth)
{
    switch (value.getType()) {
    case Value::Type::MAP: appendMap(out, value.asValueMap(), depth); return;
    case Value::Type::INT_KEY_MAP: appendIntKeyMap(out, value.asIntKeyMap(), depth); return;
    case Value::Type::VECTOR: appendVector(out, value.asValueVector(), depth); return;
    default: break;
    }
    appendIndent(out, depth);
    switch (value.getType()) {
    case Value::Type::BYTE:
    case Value::Type::INTEGER: out += "<integer>" + std::to_string(value.asInt()) + "</integer>\n"; break;
    // Written in full even above INT_MAX, but the reader then gives INT_MIN: 3000000000 does not
    // come back as itself.
    case Value::Type::UNSIGNED:
        out += "<integer>" + std::to_string(value.asUnsignedInt()) + "</integer>\n";
        break;
    // Widening to double is exact, so a float 0.1 is written as 0.10000000149011612 and read back
    // as that double.
    case Value::Type::FLOAT: appendReal(out, static_cast<double>(value.asFloat())); break;
    case Value::Type::DOUBLE: appendReal(out, value.asDouble()); break;
    case Value::Type::BOOLEAN: out += value.asBool() ? "<true/>\n" : "<false/>\n"; break;
    case Value::Type::STRING:
        out += "<string>";
        appendEscaped(out, value.asString());
        out += "</string>\n";
        break;
    default: out += "<string></string>\n"; break; // an empty element of a vector
    }
}

// The temporary name lies in the target's folder, so the rename stays within one file system, and
// holds the process id, so two processes writing the same target do not share it.
bool writeAtomically(const std::string& fullPath, const std::string& text)
{
    if (fullPath.empty())
        return false;
    const std::string temporary = fullPath + ".tmp" + std::to_string(::getpid());
    FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file)
        return false;
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    // The close comes first so that the file is closed even after a short write, and its result
    // counts because buffered bytes may reach the disk only then. The rename runs when both
    // succeeded; after any failure the temporary file is removed and the target stays as it was.
    if (std::fclose(file) != 0 || !written || std::rename(temporary.c_str(), fullPath.c_str()) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

// Whether a container (the root included) and those inside it nest at most
// `levels` deep; the walk stops below the limit.
bool nestsWithin(const Value& value, int levels)
{
    // One walk for the three container types: `element` picks the value out of an entry, the
    // mapped half for maps and the entry itself for vectors.
    auto within = [levels](const auto& container, auto element) {
        // Tested before the entries, so an empty container uses up a level too. With one level
        // left, a vector of numbers passes and a vector holding an empty vector fails.
        if (levels <= 0)
            return false;
        for (const auto& entry : container)
            if (!nestsWithin(element(entry), levels - 1))
                return false;
        return true;
    };
    switch (value.getType()) {
    case Value::Type::MAP: return within(value.asValueMap(), [](const auto& e) -> const Value& { return e.second; });
    case Value::Type::INT_KEY_MAP:
        return within(value.asIntKeyMap(), [](const auto& e) -> const Value& { return e.second; });
    case Value::Type::VECTOR: return within(value.asValueVector(), [](const Value& e) -> const Value& { return e; });
    default: return true;
    }
}

// The reader refuses files whose containers, the root included, nest deeper
// than kPlistMaxDepth: such values are not written either (a log line).
template <class Container, class Element>
bool readableNesting(const Container& root, Element element, const std::string& fullPath)
{
    // The root takes the first level, which leaves its entries one fewer. This matches readValue,
    // which counts the root as depth 0 and refuses a container at depth kPlistMaxDepth.
    for (const auto& entry : root)
        if (!nestsWithin(element(entry), FileUtils::kPlistMaxDepth - 1)) {
            log("FileUtils: %s not written: the values nest deeper than %d containers", fullPath.c_str(),
                FileUtils::kPlistMaxDepth);
            return false;
        }
    return true;
}

} // namespace

// Does not check the nesting itself; writeValueMapToFile does so before calling it.
std::string FileUtils::plistTextOfMap(const ValueMap& dict)
{
    std::string out = kHeader;
    appendMap(out, dict, 0);
    return out + kFooter;
}

std::string FileUtils::plistTextOfVector(const ValueVector& vecData)
{
    std::string out = kHeader;
    appendVector(out, vecData, 0);
    return out + kFooter;
}

// The nesting is checked before any text is built, so a refused map leaves an existing file
// untouched.
bool FileUtils::writeValueMapToFile(const ValueMap& dict, const std::string& fullPath) const
{
    if (!readableNesting(dict, [](const auto& e) -> const Value& { return e.second; }, fullPath))
        return false;
    return writeAtomically(fullPath, plistTextOfMap(dict));
}

bool FileUtils::writeValueVectorToFile(const ValueVector& vecData, const std::string& fullPath) const
{
    if (!readableNesting(vecData, [](const Value& e) -> const Value& { return e; }, fullPath))
        return false;
    return writeAtomically(fullPath, plistTextOfVector(vecData));
}

} // namespace cc
