/*
 * Builds the shared fixtures of the tests: a process-wide writable folder, loopback sockets and
 * the byte layout of upload frames and answers. Folder setup runs from writableFolder() to
 * freshUploadFolder(), so that the writable path is set before the server is asked for its own. On
 * the wire side, header() feeds uploadFrame(), and readAnswer() takes the reply apart through
 * readSome(). The sockets block, and the time-outs set in connectLoopback() keep a silent peer
 * from hanging a test.
 */
#include "dev_support.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "2d/Director.h"
#include "base/ListenSocket.h"
#include "platform/FileUtils.h"
#include "runtime/FileServer.h"
#include "temp_folder.h"
#include "test_server.h"

namespace devtest {

const std::string& writableFolder()
{
    static TempFolder folder;
    static const std::string path = [] {
        cc::FileUtils::getInstance()->setWritablePath(folder.path() + "/");
        return folder.path() + "/";
    }();
    return path;
}

std::string freshUploadFolder()
{
    writableFolder();
    const std::string upload = FileServer::getInstance()->getWritePath();
    std::filesystem::remove_all(upload);
    std::filesystem::create_directories(upload);
    return upload;
}

int freePort()
{
    // Port 0 makes the system choose a free port. It is closed again before returning, so another
    // process may take it before the caller binds.
    const cc::network::ListenSocket probe = cc::network::openListenSocket("", 0, 1);
    close(probe.socket);
    return probe.port;
}

int connectLoopback(int port)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    timeval timeout{5, 0};
    // Set before connect(), since on Linux the send time-out bounds the connection attempt too.
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

std::string readSome(int socket, size_t bytes)
{
    std::string data;
    char buffer[4096];
    while (bytes == 0 || data.size() < bytes) {
        // Never asks for more than is still missing, so bytes of a following frame stay in the
        // socket. For 5000 bytes, the second request after a full first one is for 904.
        const size_t want = bytes == 0 ? sizeof buffer : std::min(sizeof buffer, bytes - data.size());
        const ssize_t got = recv(socket, buffer, want, 0);
        if (got <= 0)
            break;
        data.append(buffer, size_t(got));
    }
    return data;
}

std::string uploadFrame(const runtime::FileSendProtos& header, const std::string& body)
{
    // The partial form lets tests frame a header that lacks required fields.
    const std::string encoded = header.SerializePartialAsString();
    std::string frame = "RuntimeSend:";
    frame += '\x7f';
    frame += '\x7f';
    // Low byte first: a 300-byte header gives 0x2C, 0x01. Two bytes hold at most 65535.
    frame += char(encoded.size() & 0xFF);
    frame += char(encoded.size() >> 8);
    return frame + encoded + body;
}

runtime::FileSendProtos header(const std::string& path, int part, int parts, const std::string& body,
                               uint64_t fileTime)
{
    runtime::FileSendProtos h;
    h.set_file_path(path);
    h.set_part_index(part);
    h.set_part_count(parts);
    h.set_body_size(body.size());
    h.set_compression(runtime::FileSendProtos::COMPRESS_NONE);
    if (fileTime)
        h.set_file_time(fileTime);
    return h;
}

bool readAnswer(int socket, runtime::FileSendComplete& answer)
{
    // 12 marker bytes, 4 fixed bytes, then the message length in 2 bytes, low byte first.
    const std::string head = readSome(socket, 18);
    if (head.size() != 18 || std::memcmp(head.data(), "RuntimeSend:\0\0\x02\0", 16) != 0)
        return false;
    const size_t length = size_t(uint8_t(head[16])) | size_t(uint8_t(head[17])) << 8;
    const std::string message = readSome(socket, length);
    return message.size() == length && answer.ParseFromString(message);
}

bool pumpUntil(const std::function<bool()>& done)
{
    return gamenet_test::pumpUntil(done, std::chrono::seconds(60));
}

std::string readFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

} // namespace devtest
