#include "ManagerDownload.h"

#include <cmath>
#include <cstdio>

#include "2d/Director.h"
#include "2d/EventDispatcher.h"
#include "base/Ref.h"
#include "network/Downloader.h"
#include "network/TransferFailure.h"

namespace {

constexpr const char* kEventNamePrefix = "__manager_download_";
constexpr const char* kTaskIdentifier = "Download";

// A byte count as the signed 32 bits the state keeps (its low 32 bits).
int32_t low32(int64_t value) { return int32_t(uint32_t(uint64_t(value))); }

int32_t truncated32(double value)
{
    if (!std::isfinite(value) || std::fabs(value) >= 9.2e18)
        return INT32_MIN;
    return low32(int64_t(value));
}

} // namespace

ManagerDownload* ManagerDownload::getInstance()
{
    static ManagerDownload* instance = new ManagerDownload();
    return instance;
}

ManagerDownload::ManagerDownload()
    : _eventDispatcher(cc::Director::getInstance()->getEventDispatcher())
{
    char name[64];
    std::snprintf(name, sizeof name, "%s%p", kEventNamePrefix, static_cast<void*>(this));
    _eventName = name;
}

int ManagerDownload::addTask(const std::string& requestURL, const std::string& storagePath)
{
    _requestURL = requestURL;
    _storagePath = storagePath;
    _retriesLeft = RETRY_COUNT;
    _totalBytesReceived = 0;
    _totalBytesExpected = -1;

    cc::network::DownloaderHints hints;
    hints.countOfMaxProcessingTasks = _maxProcessingTasks;
    hints.timeoutInSeconds = TIMEOUT_SECONDS;
    hints.tempFileNameSuffix = _tempFileSuffix;
    // The task's attempts resume one another's part; it goes when the task fails.
    hints.keepFailedParts = true;
    // The old downloader goes first: its transfer is cancelled and joined
    // before the new one may touch the same temporary file.
    _downloader.reset();
    _downloader = std::make_shared<cc::network::Downloader>(hints);
    _downloader->onFileTaskSuccess = [this](const cc::network::DownloadTask& task) { taskSuccess(task); };
    _downloader->onTaskProgress = [this](const cc::network::DownloadTask& task, int64_t, int64_t received,
                                         int64_t expected) { taskProgress(task, received, expected); };
    _downloader->onTaskError = [this](const cc::network::DownloadTask& task, int code, int internal,
                                      const std::string& text) { taskError(task, code, internal, text); };
    startTask();
    return 0;
}

void ManagerDownload::startTask()
{
    _downloader->createDownloadFileTask(_requestURL, _storagePath, kTaskIdentifier, MAX_TASK_BYTES);
}

EventListenerDownloadTask* ManagerDownload::createListener(
    const std::function<void(EventManagerDownloadTask*)>& callback)
{
    return EventListenerDownloadTask::create(this, callback);
}

void ManagerDownload::onProgress(double totalBytesExpected, double totalBytesReceived, const std::string&,
                                 const std::string&)
{
    _eventCode = EVENT_CODE_PROGRESS;
    _totalBytesReceived = truncated32(totalBytesReceived);
    _totalBytesExpected = truncated32(totalBytesExpected);
}

void ManagerDownload::onError(const cc::network::DownloadTask*, int errorCode, int, const std::string&)
{
    _eventCode = errorCode;
    _totalBytesReceived = 0;
    _totalBytesExpected = -1;
}

void ManagerDownload::onSuccess(const std::string&, const std::string&, const std::string&)
{
    _eventCode = EVENT_CODE_SUCCESS;
    _totalBytesReceived = 0;
    _totalBytesExpected = -1;
    _requestURL.clear();
    _storagePath.clear();
    _retriesLeft = 0;
}

void ManagerDownload::dispatch(int eventCode, int32_t received, int32_t expected)
{
    EventManagerDownloadTask event(_eventName, this, eventCode, received, expected);
    _eventDispatcher->dispatchEvent(&event);
}

void ManagerDownload::taskProgress(const cc::network::DownloadTask& task, int64_t received, int64_t expected)
{
    onProgress(double(expected), double(received), task.requestURL, task.identifier);
    dispatch(EVENT_CODE_PROGRESS, low32(received), low32(expected));
}

void ManagerDownload::taskSuccess(const cc::network::DownloadTask& task)
{
    onSuccess(task.requestURL, task.storagePath, task.identifier);
    dispatch(EVENT_CODE_SUCCESS, 0, -1);
}

void ManagerDownload::taskError(const cc::network::DownloadTask& task, int errorCode, int errorCodeInternal,
                                const std::string& errorStr)
{
    // A transfer that ran out of time or past the size bound is not tried
    // again: each attempt would take as long, and the task would hold the
    // manager seventeen times over.
    using cc::network::DownloadTask;
    const bool hopeless = errorCode == DownloadTask::ERROR_IMPL_INTERNAL &&
                          (errorCodeInternal == DownloadTask::INTERNAL_TIMED_OUT ||
                           errorCodeInternal == DownloadTask::INTERNAL_TOO_LARGE);
    if (_retriesLeft > 0 && !hopeless) {
        // The next attempt resumes from the temporary file; the storage path
        // is left alone, so a good file there is never touched.
        startTask();
        --_retriesLeft;
        return;
    }
    cc::log("ManagerDownload: %s failed after %d attempt%s: %s (event code %d)",
            cc::network::addressForLog(task.requestURL).c_str(), RETRY_COUNT + 1 - _retriesLeft,
            _retriesLeft == RETRY_COUNT ? "" : "s", task.failure.c_str(), errorCode);
    _downloader->removePart(task.storagePath);
    onError(&task, errorCode, errorCodeInternal, errorStr);
    dispatch(errorCode, 0, -1);
}
