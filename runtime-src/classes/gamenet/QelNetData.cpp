#include "QelNetData.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "GameNetSettings.h"
#include "GameNetTexts.h"
#include "base/ZipUtils.h"
#include "data.pb.h"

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
    KeshResponse response;
    // What a failed parse leaves in the message is half a response (a varint
    // cut short reads as a number): nothing of it is taken.
    if (!response.ParseFromArray(payload, int(count))) {
        cc::log(gamenet::texts::kResponseParseFailed, int(count));
        return;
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
