#include "network/Downloader.h"

#include "2d/Director.h"
#include "base/Scheduler.h"
#include "network/CurlSupport.h"
#include "network/DownloadTexts.h"
#include "network/DownloaderWorker.h"

namespace cc::network {

// Main-thread side of the queued calls: null once the downloader is gone.
struct Downloader::Delivery {
    Downloader* owner;
};

Downloader::Downloader() : Downloader(DownloaderHints{}) {}

Downloader::Downloader(const DownloaderHints& hints)
    : _hints(hints), _scheduler(Director::getInstance()->getScheduler()),
      _delivery(std::make_shared<Delivery>(Delivery{this}))
{
    startCurl();

    // Each report copies the callback before calling it: the callback may
    // destroy this downloader.
    DownloaderWorker::Reports reports;
    reports.progress = [this](std::shared_ptr<DownloadTask> task, int64_t delta, int64_t received,
                              int64_t expected) {
        post([task, delta, received, expected](Downloader& d) {
            if (auto callback = d.onTaskProgress)
                callback(*task, delta, received, expected);
        });
    };
    reports.success = [this](std::shared_ptr<DownloadTask> task) {
        post([task](Downloader& d) {
            if (auto callback = d.onFileTaskSuccess)
                callback(*task);
        });
    };
    reports.error = [this](std::shared_ptr<DownloadTask> task, int code, int internal, std::string text) {
        post([task, code, internal, text = std::move(text)](Downloader& d) {
            if (auto callback = d.onTaskError)
                callback(*task, code, internal, text);
        });
    };
    _worker = std::make_unique<DownloaderWorker>(_hints, std::move(reports));
}

Downloader::~Downloader()
{
    _delivery->owner = nullptr;
    _worker.reset();
}

void Downloader::post(std::function<void(Downloader&)> event)
{
    _scheduler->performFunctionInMainThread([delivery = _delivery, event = std::move(event)] {
        if (delivery->owner)
            event(*delivery->owner);
    });
}

std::shared_ptr<const DownloadTask> Downloader::createDownloadFileTask(const std::string& srcUrl,
                                                                      const std::string& storagePath,
                                                                      const std::string& identifier)
{
    auto task = std::make_shared<DownloadTask>();
    task->requestURL = srcUrl;
    task->storagePath = storagePath;
    task->identifier = identifier;
    if (srcUrl.empty() || storagePath.empty()) {
        post([task](Downloader& d) {
            if (auto callback = d.onTaskError)
                callback(*task, DownloadTask::ERROR_INVALID_PARAMS, 0, texts::kInvalidParams);
        });
    } else {
        _worker->add(task);
    }
    return task;
}

} // namespace cc::network
