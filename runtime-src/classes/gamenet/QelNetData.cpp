#include "QelNetData.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <memory>

#include "GameNetSettings.h"
#include "GameNetTexts.h"
#include "base/ZipUtils.h"
#include "data.pb.h"

#include <google/protobuf/stubs/logging.h>

namespace {

// What the protobuf runtime says goes to the program's log, one line each,
// instead of standard error.
void protobufToProgramLog(google::protobuf::LogLevel level, const char* filename, int line,
                          const std::string& message)
{
    if (level == google::protobuf::LOGLEVEL_INFO)
        return;
    cc::log("protobuf (%s:%d): %s", filename ? filename : "?", line, message.c_str());
}

// Reads a varint of at most ten bytes at `at`; false when it is cut short or
// longer.
bool readVarint(const uint8_t* bytes, size_t size, size_t& at, uint64_t& value)
{
    value = 0;
    for (int shift = 0; shift < 70 && at < size; shift += 7) {
        const uint8_t byte = bytes[at++];
        value |= uint64_t(byte & 0x7F) << shift;
        if (!(byte & 0x80))
            return true;
    }
    return false;
}

// The length of the leading run of whole fields: it ends before the first
// field whose tag or contents are cut or malformed, at a zero tag, and at a
// group (start or end).
size_t wholeFieldsLength(const uint8_t* bytes, size_t size)
{
    size_t end = 0;
    while (end < size) {
        size_t at = end;
        uint64_t tag = 0;
        if (!readVarint(bytes, size, at, tag) || tag > UINT32_MAX || (tag >> 3) == 0)
            return end;
        uint64_t skip = 0;  // bytes after the tag and any varint
        switch (tag & 7) {
        case 0:
            if (!readVarint(bytes, size, at, skip))
                return end;
            skip = 0;
            break;
        case 1:
            skip = 8;
            break;
        case 2:
            if (!readVarint(bytes, size, at, skip))
                return end;
            break;
        case 5:
            skip = 4;
            break;
        default:
            return end;
        }
        if (skip > size - at)
            return end;
        end = at + size_t(skip);
    }
    return end;
}

// The fields of KeshResponse, by number, with the wire type each is read
// with (0 a varint, 2 a length-delimited value).
struct ResponseField {
    const char* name;
    int wireType;
    bool required;
};
const ResponseField kResponseFields[] = {
    {nullptr, 0, false}, {"msgId", 0, true}, {"code", 0, true}, {"data", 2, true}, {"isCompress", 0, true},
    {"msg", 2, false},
};
constexpr uint64_t kResponseFieldCount = sizeof kResponseFields / sizeof kResponseFields[0] - 1;

const char* wireTypeName(int wireType)
{
    switch (wireType) {
    case 0: return "a varint";
    case 1: return "an 8-byte value";
    case 2: return "a length-delimited value";
    case 5: return "a 4-byte value";
    default: return "a group";
    }
}

template <typename... Args>
std::string format(const char* text, Args... args)
{
    char line[256];
    std::snprintf(line, sizeof line, text, args...);
    return line;
}

// Why a KeshResponse payload does not parse, as "field 4: ..." or "byte 9:
// ...": the first field that is malformed or cut short, else the first
// required field missing (and, when it came with another wire type, so that
// it was skipped, that).
std::string responseParseFailure(const uint8_t* bytes, size_t size)
{
    bool present[kResponseFieldCount + 1] = {};
    int wrongWireType[kResponseFieldCount + 1] = {};
    size_t at = 0;
    while (at < size) {
        const size_t start = at;
        uint64_t tag = 0;
        if (!readVarint(bytes, size, at, tag))
            return format("byte %zu: the tag is cut short or longer than 10 bytes", start);
        const uint64_t number = tag >> 3;
        const int wireType = int(tag & 7);
        if (tag > UINT32_MAX || number == 0)
            return format("byte %zu: tag %llu names no field (field numbers start at 1)", start,
                          static_cast<unsigned long long>(tag));
        uint64_t skip = 0;
        switch (wireType) {
        case 0:
            if (!readVarint(bytes, size, at, skip))
                return format("field %llu: the varint is cut short or longer than 10 bytes",
                              static_cast<unsigned long long>(number));
            skip = 0;
            break;
        case 1: skip = 8; break;
        case 5: skip = 4; break;
        case 2:
            if (!readVarint(bytes, size, at, skip))
                return format("field %llu: its length is cut short", static_cast<unsigned long long>(number));
            break;
        case 3:
        case 4:
            return format("field %llu: wire type %d (a group), which these messages never hold",
                          static_cast<unsigned long long>(number), wireType);
        default:
            return format("field %llu: wire type %d is no wire type", static_cast<unsigned long long>(number),
                          wireType);
        }
        if (skip > size - at)
            return format("field %llu: %llu bytes announced, %zu left", static_cast<unsigned long long>(number),
                          static_cast<unsigned long long>(skip), size - at);
        at += size_t(skip);
        if (number <= kResponseFieldCount) {
            if (wireType == kResponseFields[number].wireType)
                present[number] = true;
            else
                wrongWireType[number] = wireType;
        }
    }
    for (uint64_t number = 1; number <= kResponseFieldCount; ++number) {
        const ResponseField& field = kResponseFields[number];
        if (!field.required || present[number])
            continue;
        const int number32 = int(number);
        if (wrongWireType[number])
            return format("field %d: wire type %d where %s is expected (required %s, skipped)", number32,
                          wrongWireType[number], wireTypeName(field.wireType), field.name);
        return format("field %d: missing (required %s)", number32, field.name);
    }
    return "rejected by the protobuf runtime";
}

} // namespace

QelNetDataSend::QelNetDataSend(int32_t msgId, std::string data) : _msgId(msgId), _data(std::move(data)) {}

std::string QelNetDataSend::convert2chars() const
{
    KeshRequest request;
    request.set_msgid(_msgId);
    request.set_data(_data);
    const size_t size = request.ByteSizeLong();
    std::string frame(size + 4, '\0');
    frame[0] = char((size >> 24) & 0xFF);
    frame[1] = char((size >> 16) & 0xFF);
    frame[2] = char((size >> 8) & 0xFF);
    frame[3] = char(size & 0xFF);
    // Both required fields are set: serialising cannot fail.
    request.SerializeWithCachedSizesToArray(reinterpret_cast<uint8_t*>(&frame[4]));
    return frame;
}

QelNetDataReceive::QelNetDataReceive(const char* payload, size_t payloadSize, int32_t length)
{
    const size_t count = length <= 0 ? 0 : std::min(size_t(length), payload ? payloadSize : 0);
    static const bool routed = (google::protobuf::SetLogHandler(protobufToProgramLog), true);
    (void)routed;
    KeshResponse response;
    // Parsed in part and checked here: the failure is logged once, below,
    // with what is wrong.
    if (!response.ParsePartialFromArray(payload, int(count)) || !response.IsInitialized()) {
        const std::string reason = responseParseFailure(reinterpret_cast<const uint8_t*>(payload), count);
        cc::log(gamenet::texts::kResponseParseFailed, int(count), reason.c_str());
        // The runtime may leave a field that was cut short half read (a cut
        // varint reads as a number): only the fields before the first cut
        // one are taken.
        response.Clear();
        const size_t whole = wholeFieldsLength(reinterpret_cast<const uint8_t*>(payload), count);
        if (!response.ParsePartialFromArray(payload, int(whole)))
            response.Clear();
    }
    _msgId = response.msgid();
    _code = response.code();
    _isCompress = response.iscompress();
    _msg = response.msg();
    _data = response.data();
    if (!_isCompress)
        return;

    const auto* bytes = reinterpret_cast<const unsigned char*>(_data.data());
    const size_t size = _data.size();
    if (!cc::ZipUtils::isGZipBuffer(bytes, ssize_t(size))) {
        cc::log(gamenet::texts::kResponseNotGzip, size);
        _data.clear();
        return;
    }
    unsigned char* inflated = nullptr;
    const size_t limit = gamenet::maxInflatedBytes();
    const ssize_t inflatedSize = cc::ZipUtils::inflateMemory(bytes, ssize_t(size), &inflated, limit);
    std::unique_ptr<unsigned char, decltype(&std::free)> owner(inflated, &std::free);
    if (!inflated) {
        cc::log(gamenet::texts::kResponseInflateFailed, limit, size);
        _data.clear();
        return;
    }
    _data.assign(reinterpret_cast<const char*>(inflated), size_t(std::max<ssize_t>(inflatedSize, 0)));
}
