// Reading JSON text from outside the program (project files, language
// tables, messages) into a document without recursion and with a nesting
// limit: a file of nested arrays fails to parse instead of using up the stack.
#pragma once

#include <rapidjson/document.h>
#include <rapidjson/encodedstream.h>
#include <rapidjson/error/en.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

#include <algorithm>
#include <cstddef>
#include <string>

namespace cc {

// Deepest nesting of arrays and objects that a reader accepts.
constexpr unsigned kJsonMaxDepth = 1000;

namespace detail {

// Passes every event on to the document and stops the parse once arrays and
// objects are nested deeper than the limit.
class JsonDepthLimit {
public:
    JsonDepthLimit(rapidjson::Document& document, unsigned maxDepth) : _document(document), _maxDepth(maxDepth) {}

    bool Null() { return _document.Null(); }
    bool Bool(bool b) { return _document.Bool(b); }
    bool Int(int i) { return _document.Int(i); }
    bool Uint(unsigned u) { return _document.Uint(u); }
    bool Int64(int64_t i) { return _document.Int64(i); }
    bool Uint64(uint64_t u) { return _document.Uint64(u); }
    bool Double(double d) { return _document.Double(d); }
    bool RawNumber(const char* s, rapidjson::SizeType length, bool copy)
    {
        return _document.RawNumber(s, length, copy);
    }
    bool String(const char* s, rapidjson::SizeType length, bool copy) { return _document.String(s, length, copy); }
    bool Key(const char* s, rapidjson::SizeType length, bool copy) { return _document.Key(s, length, copy); }
    bool StartObject() { return enter() && _document.StartObject(); }
    bool EndObject(rapidjson::SizeType count) { return leave() && _document.EndObject(count); }
    bool StartArray() { return enter() && _document.StartArray(); }
    bool EndArray(rapidjson::SizeType count) { return leave() && _document.EndArray(count); }

private:
    bool enter() { return ++_depth <= _maxDepth; }
    bool leave()
    {
        --_depth;
        return true;
    }

    rapidjson::Document& _document;
    unsigned _maxDepth;
    unsigned _depth = 0;
};

} // namespace detail

// Runs the reader over text, handing its events to handler, without
// recursion; the handler limits nesting itself (return false to stop).
template <typename Handler>
rapidjson::ParseResult readJsonEvents(const char* text, size_t length, Handler& handler)
{
    rapidjson::MemoryStream memory(text, length);
    rapidjson::EncodedInputStream<rapidjson::UTF8<>, rapidjson::MemoryStream> input(memory);
    rapidjson::Reader reader;
    return reader.Parse<rapidjson::kParseIterativeFlag>(input, handler);
}

// Parses text into document. On failure the document is left null and the
// result holds the error; nesting beyond maxDepth fails with
// kParseErrorTermination at the offset where the limit was passed.
inline rapidjson::ParseResult parseJsonText(rapidjson::Document& document, const char* text, size_t length,
                                            unsigned maxDepth = kJsonMaxDepth)
{
    rapidjson::ParseResult result;
    auto generate = [&](rapidjson::Document& handler) {
        detail::JsonDepthLimit limited(handler, maxDepth);
        result = readJsonEvents(text, length, limited);
        return !result.IsError();
    };
    document.SetNull();
    document.Populate(generate);
    return result;
}

inline rapidjson::ParseResult parseJsonText(rapidjson::Document& document, const std::string& text,
                                            unsigned maxDepth = kJsonMaxDepth)
{
    return parseJsonText(document, text.data(), text.size(), maxDepth);
}

// Where a parse of TEXT stopped, as an author finds it: the line and column
// (from 1) of the offset, and the reason in words.
struct JsonParseError {
    size_t line = 1;
    size_t column = 1;
    const char* reason = "";
};

inline JsonParseError describeParseError(const std::string& text, const rapidjson::ParseResult& result)
{
    JsonParseError error;
    const size_t offset = std::min(result.Offset(), text.size());
    size_t lineStart = 0;
    for (size_t i = 0; i < offset; ++i)
        if (text[i] == '\n') {
            ++error.line;
            lineStart = i + 1;
        }
    error.column = offset - lineStart + 1;
    // The reader stops only at the depth limit: the library's words for it name a handler.
    error.reason = result.Code() == rapidjson::kParseErrorTermination ? "values nested too deeply"
                                                                     : rapidjson::GetParseError_En(result.Code());
    return error;
}

} // namespace cc
