/*
 * Downloads files on one thread that drives a curl multi handle. add() queues a task and wakes the
 * thread; run() passes queued tasks to start() while slots are free, lets curl hand the bytes to
 * Transfer::onData, and gives each ended transfer to finish(), which renames the temporary file or
 * reports an error. The queue and the stop flag are shared under _mutex, while _running is touched
 * by the worker thread alone. Reports are called on that thread too.
 */
#include "network/DownloaderWorker.h"

#include <curl/curl.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>

#include "network/DownloadTexts.h"

namespace cc::network {

namespace {

using Clock = std::chrono::steady_clock;
// Progress reports of one transfer are at least this far apart (the last
// one before success is always sent).
constexpr auto kProgressInterval = std::chrono::milliseconds(50);

std::string format(const char* form, const std::string& a, const std::string& b = "")
{
    char text[1024];
    std::snprintf(text, sizeof text, form, a.c_str(), b.c_str());
    return text;
}

// A missing path, or anything but a regular file, counts as 0 bytes, which makes start() ask for
// the whole file.
int64_t fileSize(const std::string& path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) ? int64_t(info.st_size) : 0;
}

} // namespace

// State of one download, made by start() and destroyed when run() erases it from _running. curl
// holds its raw address as private and write data, so it must not move while the handle is in use.
struct DownloaderWorker::Transfer {
    DownloaderWorker* worker = nullptr;
    std::shared_ptr<DownloadTask> task;
    std::string tempPath;
    CURL* easy = nullptr;
    FILE* file = nullptr;        // opened on the first bytes
    int64_t offset = 0;          // bytes already in the temporary file (resume)
    int64_t written = 0;         // bytes written by this transfer
    int64_t expected = 0;        // total size; 0 while unknown
    int64_t reported = 0;        // total at the last progress report
    Clock::time_point lastReport{};
    bool started = false;        // the first bytes arrived
    int fileError = 0;           // errno of a failed open or write
    const char* fileErrorText = texts::kCannotWrite;

    ~Transfer()
    {
        if (file)
            std::fclose(file);
        if (easy)
            curl_easy_cleanup(easy);
    }

    // Opens the temporary file for the first bytes, appending to what a
    // previous attempt left.
    bool open()
    {
        curl_off_t length = -1;
        curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        // On a resumed transfer the declared length covers just the remaining bytes: with 1000 on
        // disk and 500 declared, expected becomes 1500. A length of -1 means none was declared and
        // gives 0.
        expected = length >= 0 ? offset + int64_t(length) : 0;
        reported = offset;
        file = std::fopen(tempPath.c_str(), offset > 0 ? "ab" : "wb");
        if (!file) {
            fileError = errno ? errno : EIO;
            fileErrorText = texts::kCannotOpenTemp;
        }
        return file != nullptr;
    }

    // Sends the growth since the last report: with 1000 reported and 1500 reached, the delta is
    // 500. A call that comes too soon leaves reported alone, so its bytes go into the next delta.
    void reportProgress(bool force)
    {
        const int64_t total = offset + written;
        const auto now = Clock::now();
        if (total == reported || (!force && now - lastReport < kProgressInterval))
            return;
        worker->_reports.progress(task, total - reported, total, expected);
        reported = total;
        lastReport = now;
    }

    // curl's write callback: nothing may escape it.
    static size_t onData(char* data, size_t size, size_t count, void* user) noexcept
    {
        auto* self = static_cast<Transfer*>(user);
        const size_t bytes = size * count;
        try {
            if (!self->started) {
                self->started = true;
                // A return value other than bytes makes curl end the transfer with a write error;
                // open() has already stored the cause for finish().
                if (!self->open())
                    return 0;
            }
            if (std::fwrite(data, 1, bytes, self->file) != bytes) {
                self->fileError = errno ? errno : EIO;
                return 0;
            }
            self->written += int64_t(bytes);
            self->reportProgress(false);
            return bytes;
        } catch (...) {
            self->fileError = EIO;
            return 0;
        }
    }
};

DownloaderWorker::DownloaderWorker(const DownloaderHints& hints, Reports reports)
    : _hints(hints), _reports(std::move(reports)), _multi(curl_multi_init())
{
    // With a limit of 0, run() would never take a task from the queue.
    if (_hints.countOfMaxProcessingTasks == 0)
        _hints.countOfMaxProcessingTasks = 1;
}

// The flag is set before the wakeup so that run() sees it when it wakes, and the multi handle is
// freed after the join because run() uses it until it returns.
DownloaderWorker::~DownloaderWorker()
{
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _stopping = true;
    }
    curl_multi_wakeup(static_cast<CURLM*>(_multi));
    if (_thread.joinable())
        _thread.join();
    curl_multi_cleanup(static_cast<CURLM*>(_multi));
}

void DownloaderWorker::add(std::shared_ptr<DownloadTask> task)
{
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _pending.push_back(std::move(task));
    }
    if (!_thread.joinable())
        _thread = std::thread(&DownloaderWorker::run, this);
    curl_multi_wakeup(static_cast<CURLM*>(_multi));
}

void DownloaderWorker::run()
{
    auto* multi = static_cast<CURLM*>(_multi);
    for (;;) {
        std::deque<std::shared_ptr<DownloadTask>> starting;
        {
            std::lock_guard<std::mutex> lock(_mutex);
            if (_stopping)
                break;
            // Tasks picked in this pass are not in _running yet, so starting is counted too: with
            // a limit of 6, 4 running and 5 pending, 2 start and 3 wait.
            while (!_pending.empty() && _running.size() + starting.size() < _hints.countOfMaxProcessingTasks) {
                starting.push_back(std::move(_pending.front()));
                _pending.pop_front();
            }
        }
        // Done without the lock, because start() touches the disk and add() would have to wait.
        for (auto& task : starting)
            start(task);

        int active = 0;
        curl_multi_perform(multi, &active);
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
            if (message->msg != CURLMSG_DONE)
                continue;
            Transfer* transfer = nullptr;
            curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &transfer);
            // Read before the handle is removed, since the removal invalidates the message.
            const CURLcode result = message->data.result;
            curl_multi_remove_handle(multi, message->easy_handle);
            // While started is false no file is open and the part is unchanged. Once the part is
            // removed, the new transfer has offset 0 and cannot enter this branch again.
            if (result == CURLE_RANGE_ERROR && transfer->offset > 0 && !transfer->started) {
                // The server cannot resume: start the same task afresh.
                std::remove(transfer->tempPath.c_str());
                start(transfer->task);
            } else {
                finish(transfer, result);
            }
            // Erasing destroys the Transfer and its curl handle, so it comes after their last use.
            // The search goes by address, as start() may have appended an entry.
            for (auto it = _running.begin(); it != _running.end(); ++it) {
                if (it->get() == transfer) {
                    _running.erase(it);
                    break;
                }
            }
        }
        // Sleeps until a socket is ready, a curl timer is due, a wakeup comes or a second has
        // passed. A wakeup sent before this call still ends it at once, so a task added in between
        // is not held up.
        curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
    // An easy handle has to leave the multi handle before ~Transfer cleans it up. Tasks still
    // running or pending here get no report.
    for (auto& transfer : _running)
        curl_multi_remove_handle(multi, transfer->easy);
    _running.clear();
}

void DownloaderWorker::start(const std::shared_ptr<DownloadTask>& task)
{
    auto transfer = std::make_unique<Transfer>();
    transfer->worker = this;
    transfer->task = task;
    transfer->tempPath = task->storagePath + _hints.tempFileNameSuffix;
    transfer->offset = fileSize(transfer->tempPath);

    std::error_code ignored;
    const auto folder = std::filesystem::path(task->storagePath).parent_path();
    if (!folder.empty())
        std::filesystem::create_directories(folder, ignored);

    CURL* easy = curl_easy_init();
    if (!easy) {
        _reports.error(task, DownloadTask::ERROR_IMPL_INTERNAL, CURLE_FAILED_INIT,
                       curl_easy_strerror(CURLE_FAILED_INIT));
        return;
    }
    transfer->easy = easy;
    const long timeout = long(_hints.timeoutInSeconds);
    curl_easy_setopt(easy, CURLOPT_URL, task->requestURL.c_str());
    curl_easy_setopt(easy, CURLOPT_PRIVATE, transfer.get());
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Transfer::onData);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, transfer.get());
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    // A status of 400 or above ends in CURLE_HTTP_RETURNED_ERROR, so an error page is not written
    // into the temporary file.
    curl_easy_setopt(easy, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    if (timeout > 0) {
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, timeout);
        // Ends a transfer that stays below 1 byte a second for timeout seconds; its total duration
        // has no limit.
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, timeout);
    }
    if (transfer->offset > 0)
        curl_easy_setopt(easy, CURLOPT_RESUME_FROM_LARGE, curl_off_t(transfer->offset));
    if (curl_multi_add_handle(static_cast<CURLM*>(_multi), easy) != CURLM_OK) {
        _reports.error(task, DownloadTask::ERROR_IMPL_INTERNAL, CURLE_FAILED_INIT,
                       curl_easy_strerror(CURLE_FAILED_INIT));
        return;
    }
    _running.push_back(std::move(transfer));
}

void DownloaderWorker::finish(Transfer* transfer, int curlResult)
{
    const auto& task = transfer->task;
    if (transfer->file) {
        // Closing flushes stdio's buffer, so a full disk may show up only here, before the rename.
        if (std::fclose(transfer->file) != 0 && !transfer->fileError)
            transfer->fileError = errno ? errno : EIO;
        transfer->file = nullptr;
    }
    // Checked before curlResult, which would tell of a write error but not of its errno.
    if (transfer->fileError) {
        _reports.error(task, DownloadTask::ERROR_FILE_OP_FAILED, transfer->fileError,
                       format(transfer->fileErrorText, transfer->tempPath));
        return;
    }
    if (curlResult == CURLE_HTTP_RETURNED_ERROR) {
        long status = 0;
        curl_easy_getinfo(transfer->easy, CURLINFO_RESPONSE_CODE, &status);
        if (status == 416) // the range lies past the file: start afresh next time
            std::remove(transfer->tempPath.c_str());
        char text[64];
        std::snprintf(text, sizeof text, texts::kHttpStatus, status);
        _reports.error(task, DownloadTask::ERROR_IMPL_INTERNAL, int(status), text);
        return;
    }
    if (curlResult != CURLE_OK) {
        _reports.error(task, DownloadTask::ERROR_IMPL_INTERNAL, curlResult,
                       curl_easy_strerror(CURLcode(curlResult)));
        return;
    }
    // Without bytes open() never ran, so there may be no file to rename; append mode creates one
    // without cutting an existing part.
    if (!transfer->started) {
        // An empty body: the file is whatever the temporary file holds.
        if (FILE* empty = std::fopen(transfer->tempPath.c_str(), "ab"))
            std::fclose(empty);
    }
    transfer->reportProgress(true);
    if (std::rename(transfer->tempPath.c_str(), task->storagePath.c_str()) != 0) {
        _reports.error(task, DownloadTask::ERROR_FILE_OP_FAILED, errno,
                       format(texts::kCannotRename, transfer->tempPath, task->storagePath));
        return;
    }
    _reports.success(task);
}

} // namespace cc::network
