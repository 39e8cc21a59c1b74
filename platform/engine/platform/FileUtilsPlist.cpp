// Property lists read into engine values with tinyxml2. Real: the XML form
// with dict, array, key, string, integer, real, true, false, date and data
// elements. Simplified: integers are kept as int (values outside its range
// give its lowest value, as Value's conversions do), real as double, date and
// data as their text; the binary form is not read. Hostile input: documents
// nesting deeper than kPlistMaxDepth containers are refused whole.
#include "platform/FileUtils.h"

#include <tinyxml2.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace cc {

namespace {

using tinyxml2::XMLElement;

bool readValue(const XMLElement* element, int depth, Value* out);

const char* textOf(const XMLElement* element)
{
    const char* text = element->GetText();
    return text ? text : "";
}

int parseInteger(const char* text)
{
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(text, &end, 10);
    if (end == text)
        return 0;
    if (errno == ERANGE || value < INT_MIN || value > INT_MAX)
        return INT_MIN;
    return static_cast<int>(value);
}

// A dict's children come in pairs: a key, then its value; a key without a
// value, or a value without a key, is skipped. A later key wins.
bool readDict(const XMLElement* element, int depth, ValueMap* out)
{
    for (const XMLElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement()) {
        if (std::strcmp(child->Name(), "key") != 0)
            continue;
        const XMLElement* valueElement = child->NextSiblingElement();
        if (!valueElement)
            break;
        if (std::strcmp(valueElement->Name(), "key") == 0)
            continue;
        Value value;
        if (!readValue(valueElement, depth + 1, &value))
            return false;
        (*out)[textOf(child)] = std::move(value);
        child = valueElement;
    }
    return true;
}

bool readArray(const XMLElement* element, int depth, ValueVector* out)
{
    for (const XMLElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement()) {
        Value value;
        if (!readValue(child, depth + 1, &value))
            return false;
        out->push_back(std::move(value));
    }
    return true;
}

// False only when the nesting is too deep; unknown elements give a null value.
bool readValue(const XMLElement* element, int depth, Value* out)
{
    const char* name = element->Name();
    if (std::strcmp(name, "dict") == 0 || std::strcmp(name, "array") == 0) {
        if (depth >= FileUtils::kPlistMaxDepth)
            return false;
        if (name[0] == 'd') {
            ValueMap map;
            if (!readDict(element, depth, &map))
                return false;
            *out = Value(std::move(map));
        } else {
            ValueVector vector;
            if (!readArray(element, depth, &vector))
                return false;
            *out = Value(std::move(vector));
        }
    } else if (std::strcmp(name, "string") == 0 || std::strcmp(name, "date") == 0 ||
               std::strcmp(name, "data") == 0) {
        *out = Value(textOf(element));
    } else if (std::strcmp(name, "integer") == 0) {
        *out = Value(parseInteger(textOf(element)));
    } else if (std::strcmp(name, "real") == 0) {
        *out = Value(std::strtod(textOf(element), nullptr));
    } else if (std::strcmp(name, "true") == 0) {
        *out = Value(true);
    } else if (std::strcmp(name, "false") == 0) {
        *out = Value(false);
    }
    return true;
}

// The root container: the first element under <plist>, or the document's
// first element when there is no <plist> wrapper.
Value readDocument(const char* data, size_t size)
{
    if (!data || size == 0)
        return Value();
    tinyxml2::XMLDocument document;
    if (document.Parse(data, size) != tinyxml2::XML_SUCCESS)
        return Value();
    const XMLElement* root = document.RootElement();
    if (root && std::strcmp(root->Name(), "plist") == 0)
        root = root->FirstChildElement();
    Value value;
    if (!root || !readValue(root, 0, &value))
        return Value();
    return value;
}

Value readFile(const FileUtils& files, const std::string& filename)
{
    const std::string text = files.getStringFromFile(filename);
    return readDocument(text.data(), text.size());
}

} // namespace

ValueMap FileUtils::getValueMapFromFile(const std::string& filename) const
{
    Value value = readFile(*this, filename);
    return value.getType() == Value::Type::MAP ? std::move(value.asValueMap()) : ValueMap();
}

ValueMap FileUtils::getValueMapFromData(const char* filedata, int filesize) const
{
    Value value = readDocument(filedata, filesize > 0 ? static_cast<size_t>(filesize) : 0);
    return value.getType() == Value::Type::MAP ? std::move(value.asValueMap()) : ValueMap();
}

ValueVector FileUtils::getValueVectorFromFile(const std::string& filename) const
{
    Value value = readFile(*this, filename);
    return value.getType() == Value::Type::VECTOR ? std::move(value.asValueVector()) : ValueVector();
}

} // namespace cc
