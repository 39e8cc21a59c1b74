// Fixed log lines of the game protocol codec.
#pragma once

namespace gamenet::texts {

constexpr const char* kResponseParseFailed = "QelNetDataReceive: response does not parse (%d bytes): %s";
constexpr const char* kResponseNotGzip = "QelNetDataReceive: compressed data is no gzip stream (%zu bytes)";
constexpr const char* kResponseInflateFailed =
    "QelNetDataReceive: compressed data does not inflate within %zu bytes (%zu bytes)";

} // namespace gamenet::texts
