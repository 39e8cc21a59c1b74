// The worker thread of one Downloader: runs its file transfers on a curl
// multi handle and hands every outcome to a poster, which moves it to the
// main thread. Internal to the downloader.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "network/Downloader.h"

namespace cc::network {

class DownloaderWorker {
public:
    // What the worker reports; every call happens on the worker thread.
    struct Reports {
        std::function<void(std::shared_ptr<DownloadTask>, int64_t delta, int64_t received, int64_t expected)> progress;
        std::function<void(std::shared_ptr<DownloadTask>)> success;
        std::function<void(std::shared_ptr<DownloadTask>, int code, int internal, std::string text)> error;
    };

    DownloaderWorker(const DownloaderHints& hints, Reports reports);
    // Cancels running transfers (their temporary files stay for a resume)
    // and joins the thread.
    ~DownloaderWorker();

    // Thread-safe: queues the task and wakes the thread (started on first use).
    void add(std::shared_ptr<DownloadTask> task);

private:
    struct Transfer;
    void run();
    void start(const std::shared_ptr<DownloadTask>& task);
    void finish(Transfer* transfer, int curlResult);

    DownloaderHints _hints;
    Reports _reports;
    void* _multi;  // CURLM*
    std::mutex _mutex;
    std::deque<std::shared_ptr<DownloadTask>> _pending;  // guarded by _mutex
    bool _stopping = false;                               // guarded by _mutex
    std::deque<std::unique_ptr<Transfer>> _running;       // worker thread only
    std::thread _thread;
};

} // namespace cc::network
