// The upload server of a development start: receives files from a
// development tool over TCP ("RuntimeSend:" frames, each a FileSendProtos
// header and the package's bytes) and writes them below the upload folder
// ("debugruntime/" under the writable path). A receive thread reads and
// inflates packages, a write thread writes them, a response thread answers
// each file with a FileSendComplete. The file-information document (path to
// modification time) is saved every 5 seconds as "fileinfo_debug.json".
//
// One connection is served; it listens on 127.0.0.1 unless the project file
// names a bind address. Paths are confined to the upload folder, sizes are
// capped (see UploadLimits), and stop() wakes and joins every thread.
// Each queue's hand-off is a push under its lock and a wake (base/Wake.h)
// that never waits for the thread it wakes.
#pragma once

#include "FileSend.pb.h"

#include <rapidjson/document.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "base/Wake.h"

// Largest sizes the server accepts from the network. A package over either
// is read and dropped, and its file is answered with RESULT_RECEIVE_FAILED
// and EFBIG.
struct UploadLimits {
    uint64_t maxBodyBytes = 64u << 20; // bytes on the wire after the header
    uint64_t maxRawBytes = 256u << 20; // inflated bytes of a compressed package
};

// The writable path's folder that uploaded files go to; it comes first in
// the search paths.
inline constexpr char kUploadFolder[] = "debugruntime/";

class FileServer {
public:
    static FileServer* getInstance();
    // Stops the server and deletes the instance.
    static void purgeInstance();

    // Opens the listen socket (port 0: any free one) and starts the threads.
    bool listenOnTCP(int port);
    // The port listened on; 0 when not listening.
    int getListenPort() const { return _listenPort; }
    // Stops and joins the threads and closes the sockets; listenOnTCP may
    // run again afterwards.
    void stop();

    // Reads the file-information file and saves it every 5 seconds.
    void loadFileInfo();
    void saveFileInfo(float seconds);
    void recordFileTime(const std::string& path, uint64_t time);
    void removeFileInfo(const std::string& path);
    // Runs the function with the file-information object under its lock.
    void readFileInfo(const std::function<void(const rapidjson::Value&)>& reader);

    // Deletes an uploaded file (a name below the upload folder, confined as
    // uploads are); symbolic links are removed, never followed.
    enum class Removal { Removed, Missing, Failed };
    Removal removeFile(const std::string& name);

    std::string getTransferFileName();
    // The upload folder, ending in "/".
    std::string getWritePath() const { return _writePath; }
    std::string getFileInfoPath() const { return _writePath + "/fileinfo_debug.json"; }

    void addResponse(int socket, const std::string& path, int outcome, int errorCode);

    // Thread-safe; applies from the next package on.
    void setLimits(const UploadLimits& limits);

    // Serves one connection until it closes, fails or sends a header that
    // does not parse (the receive thread runs it for the accepted connection;
    // a test or fuzz target may run it on any stream socket). Packages go to
    // the write thread when the server listens.
    void serveConnection(int socket);

private:
    struct Package {
        runtime::FileSendProtos header;
        std::string bytes;
        int socket = -1;
    };
    struct Answer {
        runtime::FileSendComplete message;
        int socket = -1;
    };

    FileServer();
    ~FileServer();

    // Waits for the queue's next item; false once the server stops.
    template <class Item>
    bool takeNext(std::mutex& mutex, cc::Wake& ready, std::deque<Item>& queue, Item& item);
    void receiveLoop();
    bool receivePackage(int socket, std::string& chunk);
    bool discard(int socket, uint64_t size, std::string& chunk);
    void writeLoop();
    void writePackage(Package& package);
    void responseLoop();
    void closeClient();

    std::string _writePath;
    std::atomic<uint64_t> _maxBodyBytes{UploadLimits().maxBodyBytes};
    std::atomic<uint64_t> _maxRawBytes{UploadLimits().maxRawBytes};
    int _listenSocket = -1;
    int _listenPort = 0;
    std::atomic<int> _clientSocket{-1};
    std::atomic<bool> _stopping{false};
    std::thread _receiveThread, _writeThread, _responseThread;

    std::mutex _packageMutex;
    cc::Wake _packageReady;
    std::deque<Package> _packages;

    std::mutex _answerMutex;
    cc::Wake _answerReady;
    std::deque<Answer> _answers;

    std::mutex _fileInfoMutex;
    rapidjson::Document _fileInfo;

    std::mutex _transferMutex;
    std::string _transferFileName;

    std::string _receiveFailure; // receive thread only
    std::string _writeFailure;   // write thread only
};
