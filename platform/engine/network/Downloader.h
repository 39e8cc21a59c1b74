// The engine's file downloader, a front end of the HTTP transport. Real:
// HTTP(S) transfers on the transport's worker, resume from the temporary
// file when it is known to be the start of the same file (a record beside
// it, "<temporary file>.resume", names the URL and the answer's strong
// validator: a strong ETag, or, with no ETag at all, a Last-Modified at
// least a second older than the answer's Date; an answer without one leaves
// no record; the validator goes out as If-Range, and the part is joined only
// to a range answer under that same validator), the temporary file
// replacing the storage path only on success and removed when the transfer
// fails, progress, success and error reported on the main thread through
// the scheduler's main-thread queue, a size bound per task, a time-out for
// the answer's first byte and a minimum rate from it on. Every task goes to
// the transport when it is made; the transport's worker runs
// countOfMaxProcessingTasks of them at a time and starts the next as one
// ends, so the pace of an update is the network's, whatever the frame rate
// (a waiting task costs a queue entry on the worker). Every file system
// call (the look at a part, the removals, the rename) runs on the
// transport's worker: a frame never waits for the disk.
// Simplified: file tasks only (no in-memory data tasks), no checksum or
// background-session options.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

#include "network/MainThreadDelivery.h"

namespace cc::network {

struct TransferResult;
struct TransferGroup;

class DownloadTask {
public:
    // Error codes of onTaskError; all negative, so they never meet the
    // positive codes that callers use for their own states.
    static constexpr int ERROR_NO_ERROR = 0;
    static constexpr int ERROR_INVALID_PARAMS = -1;
    static constexpr int ERROR_FILE_OP_FAILED = -2;
    static constexpr int ERROR_IMPL_INTERNAL = -3;
    // The internal code of ERROR_IMPL_INTERNAL for a transfer that ran out
    // of time (connect, first byte or minimum rate), and for a file that
    // grew past its task's bound; of ERROR_FILE_OP_FAILED for every file
    // operation (curl's codes).
    static constexpr int INTERNAL_TIMED_OUT = 28;
    static constexpr int INTERNAL_TOO_LARGE = 63;
    static constexpr int INTERNAL_WRITE_ERROR = 23;

    DownloadTask() = default;
    virtual ~DownloadTask() = default;

    std::string identifier;
    std::string requestURL;
    std::string storagePath;
    // The most bytes the file may hold; 0: no bound.
    int64_t maxBytes = 0;
    // Set before onTaskError: why the transfer failed, in the words of
    // failureCause (TransferFailure.h), for the owner's log line.
    std::string failure;
};

struct DownloaderHints {
    // Transfers running at the same time; the others wait in order, on the
    // transport's worker.
    uint32_t countOfMaxProcessingTasks = 6;
    // Connect time-out; the time-out for the answer body's first byte,
    // counted from the transfer's start; and the window over which a
    // transfer must average limits::kMinimumDownloadRate bytes a second from
    // that byte on, whatever length it declared (a burst buys at most the
    // window).
    uint32_t timeoutInSeconds = 45;
    // The transfer writes "<storagePath><suffix>" and renames it on success;
    // "<storagePath><suffix>.resume" is its resume record while it exists.
    std::string tempFileNameSuffix = ".tmp";
    // A failed transfer's temporary file and record are removed before its
    // error is reported. An owner that tries the same task again sets this
    // to resume from them instead, and calls removePart once it gives up.
    // (A file past its bound and a range the server refuses are removed
    // either way.)
    bool keepFailedParts = false;
};

// Create and destroy on the main thread. Destroying a downloader cancels its
// transfers (their temporary files, cut off, stay for a resume; one that had
// already ended may have put its file in place); no callback of it runs
// afterwards (also when it is destroyed from inside one of its own
// callbacks).
class Downloader final {
public:
    Downloader();
    explicit Downloader(const DownloaderHints& hints);
    ~Downloader();
    Downloader(const Downloader&) = delete;
    Downloader& operator=(const Downloader&) = delete;

    // Main-thread callbacks. Progress: bytes since the last report, total
    // received, total expected (0 while unknown); totals count the bytes
    // already in a resumed temporary file. Error: one of the codes above,
    // the internal code (curl's result code, the HTTP status for an HTTP
    // error, INTERNAL_WRITE_ERROR for a file error) and a text (for a file
    // error, ending with the system's reason).
    std::function<void(const DownloadTask& task)> onFileTaskSuccess;
    std::function<void(const DownloadTask& task, int64_t bytesReceived, int64_t totalBytesReceived,
                       int64_t totalBytesExpected)>
        onTaskProgress;
    std::function<void(const DownloadTask& task, int errorCode, int errorCodeInternal, const std::string& errorStr)>
        onTaskError;

    // Starts (or queues) a transfer of the URL into the storage path. An
    // empty URL or path is reported through onTaskError on the main thread.
    // A file that would pass maxBytes (when not 0; a declared length is
    // checked before the body) fails with INTERNAL_TOO_LARGE and its
    // temporary file is removed.
    std::shared_ptr<const DownloadTask> createDownloadFileTask(const std::string& srcUrl,
                                                               const std::string& storagePath,
                                                               const std::string& identifier = "",
                                                               int64_t maxBytes = 0);

    const DownloaderHints& getHints() const { return _hints; }

    // Removes what a transfer into the storage path left for a resume (with
    // keepFailedParts); not while a task into that path runs. An empty path:
    // nothing.
    void removePart(const std::string& storagePath) const;

private:
    struct FileTransfer;
    void start(std::shared_ptr<DownloadTask> task);
    void finish(FileTransfer* file, TransferResult& result);
    void reportError(const DownloadTask& task, int code, int internal, const std::string& text);

    DownloaderHints _hints;
    std::shared_ptr<const TransferGroup> _group;
    // Every task not yet ended, waiting or running.
    std::unordered_map<const FileTransfer*, std::shared_ptr<FileTransfer>> _running;
    MainThreadDelivery<Downloader> _delivery;
};

} // namespace cc::network
