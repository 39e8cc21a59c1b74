/*
 * Reads a JSON manifest into a version, several URLs, a table of assets and a list of search
 * paths, and words an error for the first thing that is wrong. parse reads everything,
 * parseVersion only the members that readCommon handles, and both go through readDocument for the
 * size limit and the JSON parsing. peekVersion works apart from them: it scans events, builds no
 * document and stops at the version. Assets and search paths are gathered in local containers and
 * stored only when the whole text has passed.
 */
#include "extension/Manifest.h"

#include <algorithm>
#include <cctype>

#include <rapidjson/error/en.h>

#include "base/JsonText.h"
#include "base/SafePath.h"

namespace cc::extension {

namespace {

const char* typeName(const rapidjson::Value& value)
{
    // rapidjson has separate types for false and true, so both lead to the same words. The default
    // covers numbers, the one type left.
    switch (value.GetType()) {
    case rapidjson::kNullType: return "null";
    case rapidjson::kFalseType:
    case rapidjson::kTrueType: return "a boolean";
    case rapidjson::kObjectType: return "an object";
    case rapidjson::kArrayType: return "an array";
    case rapidjson::kStringType: return "text";
    default: return "a number";
    }
}

std::string inQuotes(const std::string& name) { return "\"" + name + "\""; }

// "member M: is T, W expected".
std::string wrongType(const std::string& member, const rapidjson::Value& value, const char* wanted)
{
    return "member " + member + " is " + typeName(value) + ", " + wanted + " expected";
}

// The text member `name`, empty when absent; false (and why) when it is
// present and not text.
bool textMember(const rapidjson::Value& object, const char* name, std::string& out, std::string& why)
{
    // Cleared first, so an absent member does not keep the value of an earlier parse.
    out.clear();
    auto it = object.FindMember(name);
    if (it == object.MemberEnd())
        return true;
    if (!it->value.IsString()) {
        why = wrongType(inQuotes(name), it->value, "text");
        return false;
    }
    // The length is passed along because JSON text may contain a zero character, which would cut a
    // plain C string short.
    out.assign(it->value.GetString(), it->value.GetStringLength());
    return true;
}

// "line L, column C: reason" of a parse error at a byte offset.
std::string parseErrorText(const std::string& text, const rapidjson::ParseResult& result)
{
    const JsonParseError error = describeParseError(text, result);
    return "line " + std::to_string(error.line) + ", column " + std::to_string(error.column) + ": " + error.reason;
}

// 32 hexadecimal digits, made lower case in place.
bool lowerHexDigest(std::string& digest)
{
    if (digest.size() != 32)
        return false;
    // Upper case is folded so that equal digests are also equal as strings. On failure the digits
    // before the bad one may already be changed, so the caller must drop the text.
    for (char& c : digest) {
        if (c >= 'A' && c <= 'F')
            c = static_cast<char>(c - 'A' + 'a');
        else if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
}

} // namespace

bool Manifest::readCommon(const void* value)
{
    // The pointer must lead to a rapidjson::Value. readDocument passes its Document, which derives
    // from that type.
    const auto& document = *static_cast<const rapidjson::Value*>(value);
    if (!document.IsObject()) {
        _error = "the text is " + std::string(typeName(document)) + ", an object expected";
        return false;
    }
    auto version = document.FindMember("version");
    // Tested separately because textMember accepts an absent member, while the version is
    // required.
    if (version == document.MemberEnd()) {
        _error = "member \"version\" is missing";
        return false;
    }
    // The chain stops at the first member of the wrong type, whose message stays in _error;
    // members read before it are already stored. The last term appends a slash where one is
    // needed, so "pkg" becomes "pkg/", while an empty URL stays empty. The comma makes that term
    // true.
    return textMember(document, "version", _version, _error) && textMember(document, "packageUrl", _packageUrl, _error) &&
           textMember(document, "manifestUrl", _manifestUrl, _error) &&
           textMember(document, "versionUrl", _versionUrl, _error) &&
           textMember(document, "forceUpdateUrlIos", _forceUpdateUrlIos, _error) &&
           textMember(document, "forceUpdateUrlAndroid", _forceUpdateUrlAndroid, _error) &&
           (_packageUrl.empty() || _packageUrl.back() == '/' || (_packageUrl += '/', true));
}

bool Manifest::readDocument(const std::string& text, void* value)
{
    // The pointer must lead to a rapidjson::Document, which the caller owns and which is filled
    // here, so parse can go on reading it afterwards.
    auto& document = *static_cast<rapidjson::Document*>(value);
    _error.clear();
    // Checked before parsing, so an oversized text costs no parsing work or memory.
    if (text.size() > kMaxFileBytes) {
        _error = "larger than " + std::to_string(kMaxFileBytes) + " bytes";
        return false;
    }
    const rapidjson::ParseResult result = parseJsonText(document, text);
    if (result.IsError()) {
        _error = parseErrorText(text, result);
        return false;
    }
    return readCommon(&document);
}

bool Manifest::parseVersion(const std::string& text)
{
    rapidjson::Document document;
    // Assets and search paths are neither read nor changed here, and _loaded keeps its value.
    if (!readDocument(text, &document))
        return false;
    _versionLoaded = true;
    return true;
}

namespace {

// Reading events up to the top-level "version" member's value; every
// handler returns false (ending the read) once that value is read.
class VersionPeek {
public:
    std::string version;
    // Needed beside the text, because a version may be present and still be empty.
    bool found = false;

    // Scalars other than text all go to value(), which lets the reading go on unless the scalar
    // belongs to the top-level version.
    bool Null() { return value(); }
    bool Bool(bool) { return value(); }
    bool Int(int) { return value(); }
    bool Uint(unsigned) { return value(); }
    bool Int64(int64_t) { return value(); }
    bool Uint64(uint64_t) { return value(); }
    bool Double(double) { return value(); }
    bool RawNumber(const char*, rapidjson::SizeType, bool) { return value(); }
    bool String(const char* s, rapidjson::SizeType length, bool)
    {
        // Depth 1 is directly inside the outermost object. In
        // {"a":{"version":"x"},"version":"1.2"} the first version is met at depth 2 and skipped,
        // and 1.2 is taken.
        if (_depth == 1 && _atVersion) {
            version.assign(s, length);
            found = true;
            return false;
        }
        return value();
    }
    bool Key(const char* s, rapidjson::SizeType length, bool)
    {
        // Set anew for each key, so it describes the value that comes next. The length is compared
        // first, which keeps std::equal from reading past a shorter key.
        _atVersion = _depth == 1 && length == 7 && std::equal(s, s + 7, "version");
        return true;
    }
    bool StartObject() { return enter(); }
    bool EndObject(rapidjson::SizeType) { return leave(); }
    // A top-level array is no manifest.
    bool StartArray() { return _depth > 0 && enter(); }
    bool EndArray(rapidjson::SizeType) { return leave(); }

private:
    // A "version" of another type: the manifest is refused.
    bool value() { return !(_depth == 1 && _atVersion); }
    bool enter()
    {
        // A version that is an object or an array ends the reading with found still false.
        if (_depth == 1 && _atVersion)
            return false;
        _atVersion = false;
        // Nesting deeper than the limit ends the reading as well.
        return ++_depth <= kJsonMaxDepth;
    }
    bool leave()
    {
        --_depth;
        // A key seen inside the closed container must not affect what follows it.
        _atVersion = false;
        return true;
    }

    unsigned _depth = 0;
    bool _atVersion = false;
};

} // namespace

bool Manifest::peekVersion(const std::string& text, std::string& version)
{
    if (text.size() > kMaxFileBytes)
        return false;
    VersionPeek peek;
    readJsonEvents(text.data(), text.size(), peek);
    // The handler ends the reading on purpose, so found decides and not the outcome of the read.
    // Text after the version is not examined: a true result does not mean that parse would accept
    // the manifest. On false the caller's string is untouched.
    if (!peek.found)
        return false;
    version = std::move(peek.version);
    return true;
}

bool Manifest::parse(const std::string& text)
{
    // Reset up front, so after a failure the manifest counts as not loaded and holds no assets,
    // search paths or text from an earlier parse.
    _loaded = _versionLoaded = false;
    _assets.clear();
    _searchPaths.clear();
    _text.clear();
    rapidjson::Document document;
    if (!readDocument(text, &document))
        return false;
    std::map<std::string, ManifestAsset> assets;
    auto list = document.FindMember("assets");
    // The member is optional; without it the manifest has no assets.
    if (list != document.MemberEnd()) {
        if (!list->value.IsObject()) {
            _error = wrongType("\"assets\"", list->value, "an object");
            return false;
        }
        if (list->value.MemberCount() > kMaxAssets) {
            _error = "member \"assets\" holds more than " + std::to_string(kMaxAssets) + " assets";
            return false;
        }
        // Each entry costs the same whatever the count: the member's name
        // for an error is made only for the error.
        for (auto& entry : list->value.GetObject()) {
            ManifestAsset asset;
            asset.path.assign(entry.name.GetString(), entry.name.GetStringLength());
            // Captures the asset by reference and builds its text when called, so the path must
            // already be assigned.
            const auto member = [&asset] { return "\"assets\"." + inQuotes(asset.path); };
            // One refused name fails the whole manifest; entries are not skipped one by one.
            if (!SafePath::isSafe(asset.path) || isManagerOwnName(asset.path)) {
                _error = "member " + member() + " is not a safe relative path in the storage folder";
                return false;
            }
            if (!entry.value.IsObject()) {
                _error = wrongType(member(), entry.value, "an object");
                return false;
            }
            auto md5 = entry.value.FindMember("md5");
            if (md5 == entry.value.MemberEnd()) {
                _error = "member " + member() + ".\"md5\" is missing";
                return false;
            }
            if (!md5->value.IsString()) {
                _error = wrongType(member() + ".\"md5\"", md5->value, "text");
                return false;
            }
            asset.md5.assign(md5->value.GetString(), md5->value.GetStringLength());
            if (!lowerHexDigest(asset.md5)) {
                _error = "member " + member() + ".\"md5\" is not 32 hexadecimal digits";
                return false;
            }
            // Unlike the digest, the compressed flag and the size may be absent, and then the
            // defaults of ManifestAsset stay.
            auto compressed = entry.value.FindMember("compressed");
            if (compressed != entry.value.MemberEnd()) {
                if (!compressed->value.IsBool()) {
                    _error = wrongType(member() + ".\"compressed\"", compressed->value, "a boolean");
                    return false;
                }
                asset.compressed = compressed->value.GetBool();
            }
            auto size = entry.value.FindMember("size");
            if (size != entry.value.MemberEnd()) {
                // IsInt64 turns away fractions and numbers too large for the type. So 12.5 and -1
                // are reported as not a whole number of bytes, while the text "12" is reported as
                // the wrong type.
                if (!size->value.IsInt64() || size->value.GetInt64() < 0) {
                    _error = size->value.IsNumber() ? "member " + member() + ".\"size\" is not a whole number of bytes"
                                                    : wrongType(member() + ".\"size\"", size->value, "a number");
                    return false;
                }
                asset.size = size->value.GetInt64();
            }
            // A name given twice: the last entry holds.
            auto placed = assets.try_emplace(assets.end(), asset.path);
            // The map key is a copy of the path, so moving the asset does not disturb it.
            placed->second = std::move(asset);
        }
    }
    std::vector<std::string> searchPaths;
    auto paths = document.FindMember("searchPaths");
    if (paths != document.MemberEnd()) {
        if (!paths->value.IsArray()) {
            _error = wrongType("\"searchPaths\"", paths->value, "an array");
            return false;
        }
        if (paths->value.Size() > 64) {
            _error = "member \"searchPaths\" holds more than 64 paths";
            return false;
        }
        for (auto& path : paths->value.GetArray()) {
            if (!path.IsString()) {
                _error = wrongType("\"searchPaths\" item", path, "text");
                return false;
            }
            std::string entry(path.GetString(), path.GetStringLength());
            // Slashes at the end are removed before the check and a single one is added
            // afterwards, so "res", "res/" and "res//" are all stored as "res/".
            while (!entry.empty() && entry.back() == '/')
                entry.pop_back();
            if (!SafePath::isSafe(entry) || isManagerOwnName(entry)) {
                _error = "member \"searchPaths\" item " + inQuotes(entry) +
                         " is not a safe relative path in the storage folder";
                return false;
            }
            searchPaths.push_back(entry + "/");
        }
    }
    // From here on nothing is refused, so the gathered results replace the emptied members
    // together.
    _assets = std::move(assets);
    _searchPaths = std::move(searchPaths);
    _text = text;
    _loaded = true;
    // A full parse includes the members that parseVersion reads, so both flags are set.
    _versionLoaded = true;
    return true;
}

} // namespace cc::extension
