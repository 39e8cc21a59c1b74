// The upload server (see FileServer.h).
#include "runtime/FileServer.h"

#include "2d/Director.h"
#include "ProjectConfig/ConfigJsonReader.h"
#include "base/JsonText.h"
#include "base/ListenSocket.h"
#include "base/Ref.h"
#include "base/SafePath.h"
#include "base/Scheduler.h"
#include "platform/FileUtils.h"
#include "runtime/RuntimeEngine.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

using cc::network::receiveAll;
using cc::network::sendAll;

namespace {

const char kMagic[] = "RuntimeSend:";
constexpr size_t kMagicLength = 12;
constexpr size_t kChunkBytes = 1u << 20;
const char kSaveKey[] = "fileinfo";
constexpr float kSaveInterval = 5.0f;

FileServer*& serverSlot()
{
    static FileServer* instance = nullptr;
    return instance;
}

bool writeAll(int fd, const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0) {
            if (wrote == 0)
                errno = EIO;
            return false;
        }
        done += size_t(wrote);
    }
    return true;
}

} // namespace

FileServer* FileServer::getInstance()
{
    if (!serverSlot())
        serverSlot() = new FileServer();
    return serverSlot();
}

void FileServer::purgeInstance()
{
    FileServer*& slot = serverSlot();
    if (!slot)
        return;
    slot->stop();
    cc::Director::getInstance()->getScheduler()->unscheduleAllForTarget(slot);
    delete slot;
    slot = nullptr;
}

FileServer::FileServer()
{
    _writePath = cc::FileUtils::getInstance()->getWritablePath() + kUploadFolder;
    replaceAll(_writePath, "\\", "/");
    if (_writePath.back() != '/')
        _writePath += '/';
    _fileInfo.SetObject();
}

FileServer::~FileServer()
{
    stop();
}

bool FileServer::listenOnTCP(int port)
{
    if (_listenSocket >= 0)
        return true;
    std::error_code ignored;
    std::filesystem::create_directories(_writePath, ignored);
    const cc::network::ListenSocket listener =
        cc::network::openListenSocket(ConfigJsonReader::getInstance()->getBindAddress(), port, 1);
    if (listener.socket < 0)
        return false;
    cc::log("Console: listening on  %s : %d", listener.address.c_str(), listener.port);
    _listenSocket = listener.socket;
    _listenPort = listener.port;
    _stopping = false;
    _receiveThread = std::thread(&FileServer::receiveLoop, this);
    _writeThread = std::thread(&FileServer::writeLoop, this);
    _responseThread = std::thread(&FileServer::responseLoop, this);
    return true;
}

void FileServer::stop()
{
    _stopping = true;
    if (_listenSocket >= 0)
        shutdown(_listenSocket, SHUT_RDWR);
    const int client = _clientSocket;
    if (client >= 0)
        shutdown(client, SHUT_RDWR);
    _packageReady.wakeAll();
    _answerReady.wakeAll();
    for (std::thread* thread : {&_receiveThread, &_writeThread, &_responseThread})
        if (thread->joinable())
            thread->join();
    closeClient();
    if (_listenSocket >= 0)
        ::close(_listenSocket);
    _listenSocket = -1;
    _listenPort = 0;
    std::lock_guard<std::mutex> packages(_packageMutex);
    _packages.clear();
    std::lock_guard<std::mutex> answers(_answerMutex);
    _answers.clear();
    _stopping = false;
}

void FileServer::closeClient()
{
    const int client = _clientSocket.exchange(-1);
    if (client >= 0)
        ::close(client);
}

void FileServer::receiveLoop()
{
    const int client = accept4(_listenSocket, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0)
        return;
    _clientSocket = client;
    if (_stopping) {
        shutdown(client, SHUT_RDWR);
        return;
    }
    serveConnection(client);
}

void FileServer::serveConnection(int socket)
{
    std::string chunk(kChunkBytes, '\0');
    while (!_stopping && receivePackage(socket, chunk)) {
    }
}

void FileServer::setLimits(const UploadLimits& limits)
{
    _maxBodyBytes = limits.maxBodyBytes;
    _maxRawBytes = limits.maxRawBytes;
}

bool FileServer::discard(int socket, uint64_t size, std::string& chunk)
{
    while (size > 0) {
        const size_t part = size_t(std::min<uint64_t>(size, chunk.size()));
        if (!receiveAll(socket, &chunk[0], part))
            return false;
        size -= part;
    }
    return true;
}

// One frame; false when the connection ends (closed, failed, or a header
// that does not parse into a complete message, which closes it).
bool FileServer::receivePackage(int socket, std::string& chunk)
{
    char magic[kMagicLength];
    do {
        if (!receiveAll(socket, magic, sizeof magic))
            return false;
    } while (std::memcmp(magic, kMagic, kMagicLength) != 0);

    unsigned char lengths[4];
    if (!receiveAll(socket, lengths, sizeof lengths))
        return false;
    const size_t headerLength = size_t(lengths[2]) | size_t(lengths[3]) << 8;
    std::string headerBytes(headerLength, '\0');
    if (!receiveAll(socket, &headerBytes[0], headerLength))
        return false;
    Package package;
    package.socket = socket;
    runtime::FileSendProtos& header = package.header;
    if (!header.ParseFromString(headerBytes)) {
        cc::log("FileServer: closing the upload connection after a header that does not parse");
        shutdown(socket, SHUT_RDWR);
        return false;
    }

    const std::string& path = header.file_path();
    if (header.part_index() == 1)
        _receiveFailure.clear();
    else if (path == _receiveFailure)
        return discard(socket, header.body_size(), chunk);

    const bool compressed = header.compression() == runtime::FileSendProtos::COMPRESS_ZLIB;
    if (header.body_size() > _maxBodyBytes || (compressed && header.raw_size() > _maxRawBytes)) {
        if (!discard(socket, header.body_size(), chunk))
            return false;
        addResponse(socket, path, runtime::FileSendComplete::RESULT_RECEIVE_FAILED, EFBIG);
        return true;
    }

    std::string body;
    body.reserve(size_t(header.body_size()));
    for (uint64_t left = header.body_size(); left > 0;) {
        const size_t part = size_t(std::min<uint64_t>(left, chunk.size()));
        if (!receiveAll(socket, &chunk[0], part))
            return false;
        body.append(chunk, 0, part);
        left -= part;
    }

    if (compressed) {
        std::string raw(size_t(header.raw_size()), '\0');
        uLongf rawLength = uLongf(raw.size());
        const int result = uncompress(reinterpret_cast<Bytef*>(&raw[0]), &rawLength,
                                      reinterpret_cast<const Bytef*>(body.data()), uLong(body.size()));
        if (result != Z_OK) {
            addResponse(socket, path, runtime::FileSendComplete::RESULT_INFLATE_FAILED, result);
            return true;
        }
        raw.resize(rawLength);
        package.bytes = std::move(raw);
    } else {
        package.bytes = std::move(body);
    }
    {
        std::lock_guard<std::mutex> lock(_packageMutex);
        _packages.push_back(std::move(package));
    }
    _packageReady.wakeOne();
    return true;
}

template <class Item>
bool FileServer::takeNext(std::mutex& mutex, cc::Wake& ready, std::deque<Item>& queue, Item& item)
{
    std::unique_lock<std::mutex> lock(mutex);
    ready.sleepUntil(lock, [&] { return _stopping || !queue.empty(); });
    if (_stopping)
        return false;
    item = std::move(queue.front());
    queue.pop_front();
    return true;
}

void FileServer::writeLoop()
{
    Package package;
    while (takeNext(_packageMutex, _packageReady, _packages, package))
        writePackage(package);
}

void FileServer::writePackage(Package& package)
{
    const runtime::FileSendProtos& header = package.header;
    const std::string& path = header.file_path();
    {
        std::lock_guard<std::mutex> lock(_transferMutex);
        _transferFileName = path;
    }
    const bool first = header.part_index() == 1;
    if (first)
        _writeFailure.clear();
    else if (path == _writeFailure)
        return;

    const int fd =
        cc::SafePath::openConfined(_writePath, path, O_WRONLY | O_CREAT | (first ? O_TRUNC : O_APPEND));
    if (fd < 0) {
        addResponse(package.socket, path, runtime::FileSendComplete::RESULT_OPEN_FAILED, errno);
        return;
    }
    if (!package.bytes.empty() && !writeAll(fd, package.bytes)) {
        addResponse(package.socket, path, runtime::FileSendComplete::RESULT_WRITE_FAILED, errno);
        ::close(fd);
        return;
    }
    if (::close(fd) != 0) {
        addResponse(package.socket, path, runtime::FileSendComplete::RESULT_WRITE_FAILED, errno);
        return;
    }
    if (first) {
        recordFileTime(path, header.file_time());
        addResponse(package.socket, path, runtime::FileSendComplete::RESULT_DONE, 0);
    }
}

void FileServer::addResponse(int socket, const std::string& path, int outcome, int errorCode)
{
    using runtime::FileSendComplete;
    if (outcome == FileSendComplete::RESULT_RECEIVE_FAILED || outcome == FileSendComplete::RESULT_INFLATE_FAILED)
        _receiveFailure = path;
    else if (outcome == FileSendComplete::RESULT_OPEN_FAILED || outcome == FileSendComplete::RESULT_WRITE_FAILED)
        _writeFailure = path;
    Answer answer;
    answer.socket = socket;
    answer.message.set_file_path(path);
    answer.message.set_outcome(static_cast<FileSendComplete::RESULTTYPE>(outcome));
    answer.message.set_error_code(errorCode);
    {
        std::lock_guard<std::mutex> lock(_answerMutex);
        _answers.push_back(std::move(answer));
    }
    _answerReady.wakeOne();
}

void FileServer::responseLoop()
{
    Answer answer;
    while (takeNext(_answerMutex, _answerReady, _answers, answer)) {
        const std::string message = answer.message.SerializeAsString();
        if (message.size() > 0xFFFF) {
            cc::log("FileServer: answer for a path too long to frame dropped");
            continue;
        }
        std::string frame(kMagic, kMagicLength + 1); // with its zero byte
        frame += '\0';
        frame += char(2);
        frame += char(0);
        frame += char(message.size() & 0xFF);
        frame += char(message.size() >> 8);
        frame += message;
        if (!sendAll(answer.socket, frame.data(), frame.size()))
            cc::log("FileServer: the answer could not be sent");
        cc::log("responseFile:%s,result:%d", answer.message.file_path().c_str(), int(answer.message.outcome()));
    }
}

void FileServer::loadFileInfo()
{
    {
        std::lock_guard<std::mutex> lock(_fileInfoMutex);
        std::ifstream file(getFileInfoPath(), std::ios::binary);
        if (file) {
            std::ostringstream text;
            text << file.rdbuf();
            cc::parseJsonText(_fileInfo, text.str()); // null when malformed
        }
        if (!_fileInfo.IsObject())
            _fileInfo.SetObject();
    }
    cc::Director::getInstance()->getScheduler()->schedule([this](float dt) { saveFileInfo(dt); }, this,
                                                           kSaveInterval, false, kSaveKey);
}

void FileServer::saveFileInfo(float /*seconds*/)
{
    rapidjson::StringBuffer buffer;
    {
        std::lock_guard<std::mutex> lock(_fileInfoMutex);
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        _fileInfo.Accept(writer);
    }
    std::error_code ignored;
    std::filesystem::create_directories(_writePath, ignored);
    const std::string target = getFileInfoPath();
    const std::string temporary = target + ".tmp";
    FILE* file = std::fopen(temporary.c_str(), "w");
    if (!file)
        return;
    const size_t length = buffer.GetSize();
    const bool written = std::fwrite(buffer.GetString(), 1, length, file) == length;
    if (std::fclose(file) == 0 && written)
        std::rename(temporary.c_str(), target.c_str());
    else
        std::remove(temporary.c_str());
}

void FileServer::recordFileTime(const std::string& path, uint64_t time)
{
    char text[32];
    std::snprintf(text, sizeof text, "%llu", static_cast<unsigned long long>(time));
    std::lock_guard<std::mutex> lock(_fileInfoMutex);
    auto& allocator = _fileInfo.GetAllocator();
    _fileInfo.RemoveMember(rapidjson::StringRef(path.data(), path.size()));
    _fileInfo.AddMember(rapidjson::Value(path.data(), rapidjson::SizeType(path.size()), allocator),
                        rapidjson::Value(text, allocator), allocator);
}

void FileServer::removeFileInfo(const std::string& path)
{
    std::lock_guard<std::mutex> lock(_fileInfoMutex);
    _fileInfo.RemoveMember(rapidjson::StringRef(path.data(), path.size()));
}

void FileServer::readFileInfo(const std::function<void(const rapidjson::Value&)>& reader)
{
    std::lock_guard<std::mutex> lock(_fileInfoMutex);
    reader(_fileInfo);
}

FileServer::Removal FileServer::removeFile(const std::string& name)
{
    if (!cc::SafePath::isSafe(name))
        return Removal::Failed;
    switch (cc::SafePath::removeConfined(_writePath, name)) {
    case 0:
        return Removal::Removed;
    case ENOENT:
    case EISDIR:
        return Removal::Missing;
    default:
        return Removal::Failed;
    }
}

std::string FileServer::getTransferFileName()
{
    std::lock_guard<std::mutex> lock(_transferMutex);
    return _transferFileName;
}
