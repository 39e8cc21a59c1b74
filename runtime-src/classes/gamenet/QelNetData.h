// The game protocol's packet classes: QelNetDataSend builds a request frame
// (4-byte big-endian length, then a KeshRequest); QelNetDataReceive decodes
// a KeshResponse payload, inflating gzip data when the response says so.
#pragma once

#include <cstdint>
#include <string>

#include "base/Ref.h"

class QelNetDataSend : public cc::Ref {
public:
    QelNetDataSend(int32_t msgId, std::string data);
    ~QelNetDataSend() override = default;

    // The request frame: length N big-endian, then the N message bytes.
    std::string convert2chars() const;

    int32_t getMsgId() const { return _msgId; }
    const std::string& getData() const { return _data; }

private:
    int32_t _msgId;
    std::string _data;
};

class QelNetDataReceive : public cc::Ref {
public:
    // Decodes the first `length` bytes of the payload (clamped to the bytes
    // given; a negative length decodes nothing). A payload that does not
    // parse still makes an object: the fields decoded whole before the
    // first field that is cut or malformed keep their values, that field
    // and all after it their defaults (id and code 0, empty data and text,
    // flag false). One whose data does not inflate keeps its other fields
    // and has empty data. Either failure is written to the engine log.
    QelNetDataReceive(const char* payload, size_t payloadSize, int32_t length);
    ~QelNetDataReceive() override = default;

    int32_t getMsgId() const { return _msgId; }
    int32_t getCode() const { return _code; }
    std::string getData() const { return _data; }
    bool getIsCompress() const { return _isCompress; }
    std::string getMsg() const { return _msg; }

private:
    int32_t _msgId = 0;
    int32_t _code = 0;
    std::string _data;
    bool _isCompress = false;
    std::string _msg;
};
