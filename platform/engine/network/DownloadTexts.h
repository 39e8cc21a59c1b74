// Fixed texts of the downloader's error reports.
#pragma once

namespace cc::network::texts {

constexpr const char* kInvalidParams = "Invalid download parameters: empty URL or storage path";
constexpr const char* kCannotOpenTemp = "Cannot open the temporary file %s";
constexpr const char* kCannotWrite = "Cannot write the temporary file %s";
constexpr const char* kCannotRename = "Cannot move %s to %s";
constexpr const char* kHttpStatus = "HTTP status %ld";

} // namespace cc::network::texts
