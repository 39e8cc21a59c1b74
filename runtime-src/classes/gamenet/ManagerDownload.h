// The game's download manager: one file at a time on the engine's
// downloader, retried 16 times after a failure (not after a time-out or a
// file past MAX_TASK_BYTES), its state kept for polling
// and its progress, success and final failure announced as
// EventManagerDownloadTask custom events under the manager's own event name;
// the final failure is also logged once, with the address (no query) and
// the cause.
// Main thread only. The download goes to "<path>.tmp" and replaces the
// storage path only on success: a file already at the storage path survives
// every failure unchanged.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "DownloadEvents.h"

namespace cc {
class EventDispatcher;
namespace network {
class DownloadTask;
class Downloader;
}
} // namespace cc

class ManagerDownload {
public:
    // Event codes besides the downloader's (negative) error codes.
    static constexpr int EVENT_CODE_PROGRESS = 1;
    static constexpr int EVENT_CODE_SUCCESS = 2;
    static constexpr int RETRY_COUNT = 16;
    static constexpr int MAX_PROCESSING_TASKS = 32;
    static constexpr int TIMEOUT_SECONDS = 45;
    // The largest file a task may fetch: the most bytes the state and the
    // events count (2 GiB less one byte). Past it the task fails at once.
    static constexpr int64_t MAX_TASK_BYTES = INT32_MAX;

    static ManagerDownload* getInstance();

    // Starts downloading the URL into the storage path, replacing (and
    // cancelling) the task before it. Returns 0.
    int addTask(const std::string& requestURL, const std::string& storagePath);
    // A new autoreleased listener of this manager's events, or null.
    EventListenerDownloadTask* createListener(const std::function<void(EventManagerDownloadTask*)>& callback);

    // State updates of the three downloader outcomes (no event).
    virtual void onProgress(double totalBytesExpected, double totalBytesReceived, const std::string& requestURL,
                            const std::string& identifier);
    virtual void onError(const cc::network::DownloadTask* task, int errorCode, int errorCodeInternal,
                         const std::string& errorStr);
    virtual void onSuccess(const std::string& requestURL, const std::string& storagePath,
                           const std::string& identifier);

    int getCurrentTaskEventCode() const { return _eventCode; }
    int getCurrentTaskTotalBytesReceived() const { return _totalBytesReceived; }
    int getCurrentTaskTotalBytesExpected() const { return _totalBytesExpected; }
    // Received over expected, unguarded: 0 / -1 gives -0.
    float getCurrentTaskPercent() const { return float(_totalBytesReceived) / float(_totalBytesExpected); }

    int add(int n) const { return int32_t(uint32_t(n) + 1u); }
    void onCallback(int n, const std::function<void(int)>& callback) const { callback(n); }
    ManagerDownload* getInstancePtr() { return this; }

    const std::string& getEventName() const { return _eventName; }
    const std::string& getRequestURL() const { return _requestURL; }
    const std::string& getStoragePath() const { return _storagePath; }
    int getRetriesLeft() const { return _retriesLeft; }

private:
    ManagerDownload();
    void startTask();
    void dispatch(int eventCode, int32_t received, int32_t expected);
    void taskProgress(const cc::network::DownloadTask& task, int64_t received, int64_t expected);
    void taskSuccess(const cc::network::DownloadTask& task);
    void taskError(const cc::network::DownloadTask& task, int errorCode, int errorCodeInternal,
                   const std::string& errorStr);

    uint32_t _maxProcessingTasks = MAX_PROCESSING_TASKS;
    std::string _eventName;
    cc::EventDispatcher* _eventDispatcher;
    std::shared_ptr<cc::network::Downloader> _downloader;
    std::string _requestURL;
    std::string _storagePath;
    std::string _tempFileSuffix = ".tmp";
    int _retriesLeft = 0;
    int _eventCode = 0;
    int _totalBytesReceived = 0;
    int _totalBytesExpected = -1;
};
