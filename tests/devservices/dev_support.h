// Helpers of the development-service tests: one upload folder for the
// process, loopback client sockets with time-outs, and frame pumps.
#pragma once

#include <functional>
#include <string>

#include "FileSend.pb.h"

namespace devtest {

// The writable folder every test of this program shares; the upload server
// is created below it on first use.
const std::string& writableFolder();
// The upload server's folder, emptied.
std::string freshUploadFolder();

// A port that was free a moment ago (the project file takes no port 0).
int freePort();

// A blocking client connection to 127.0.0.1:port with 5-second time-outs;
// -1 on failure.
int connectLoopback(int port);
// Everything the peer sends until it closes or `bytes` arrived (0: until it
// closes or the time-out).
std::string readSome(int socket, size_t bytes);

// An upload frame: "RuntimeSend:", two spare bytes, the header's length and
// the header, then the body.
std::string uploadFrame(const runtime::FileSendProtos& header, const std::string& body);
runtime::FileSendProtos header(const std::string& path, int part, int parts, const std::string& body,
                               uint64_t fileTime = 0);
// Reads one answer frame; false when none arrives.
bool readAnswer(int socket, runtime::FileSendComplete& answer);

// Runs engine frames until `done` holds; false after a minute (a guard
// against a wait that never ends: a loaded machine may take seconds).
bool pumpUntil(const std::function<bool()>& done);

std::string readFile(const std::string& path);

} // namespace devtest
