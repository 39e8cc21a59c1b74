#include "network/Downloader.h"

#include <curl/curl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "network/DownloadTexts.h"
#include "network/HttpLimits.h"
#include "network/HttpTransport.h"
#include "network/TransferFailure.h"

namespace cc::network {

namespace {

static_assert(DownloadTask::INTERNAL_TIMED_OUT == CURLE_OPERATION_TIMEDOUT);
static_assert(DownloadTask::INTERNAL_TOO_LARGE == CURLE_FILESIZE_EXCEEDED);
static_assert(DownloadTask::INTERNAL_WRITE_ERROR == CURLE_WRITE_ERROR);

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

int64_t fileSize(const std::string& path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) ? int64_t(info.st_size) : 0;
}

// The record beside a temporary file that lets a later task resume it: the
// URL's hash, then the value for If-Range (the answer's strong validator),
// one a line. Without a record the file is not resumed.
std::string resumeRecordPath(const std::string& tempPath) { return tempPath + ".resume"; }

// FNV-1a: the record names the URL without holding what it may carry.
std::string urlHash(const std::string& url)
{
    uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : url) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

// A strong entity tag is quoted; a weak one starts with "W/".
bool isStrongTag(const std::string& tag) { return tag.size() >= 2 && tag.front() == '"' && tag.back() == '"'; }

// The strong validator of a transfer's answer, for If-Range; empty when it
// gave none. An entity tag, when the answer has one, is the only candidate:
// a weak one gives none. Without one, a Last-Modified is strong only when it
// is at least a second older than the answer's Date (the file may have
// changed again within the second it names).
std::string validatorOf(const BodyStart& start)
{
    const std::string tag = start.header("ETag");
    if (!tag.empty())
        return isStrongTag(tag) ? tag : std::string();
    const std::string modified = start.header("Last-Modified");
    const std::string date = start.header("Date");
    if (modified.empty() || date.empty())
        return {};
    const time_t modifiedAt = curl_getdate(modified.c_str(), nullptr);
    const time_t answeredAt = curl_getdate(date.c_str(), nullptr);
    if (modifiedAt < 0 || answeredAt < 0 || answeredAt - modifiedAt < 1)
        return {};
    return modified;
}

// True when a range answer carries the part's own validator: the same
// strong entity tag, or, for a part known by its date, no entity tag and the
// same Last-Modified.
bool carriesValidator(const BodyStart& start, const std::string& validator)
{
    const std::string tag = start.header("ETag");
    if (isStrongTag(validator))
        return tag == validator;
    return tag.empty() && start.header("Last-Modified") == validator;
}

// The If-Range value to resume the temporary file for this URL; empty when
// it may not be resumed.
std::string readResumeRecord(const std::string& tempPath, const std::string& url)
{
    FILE* file = std::fopen(resumeRecordPath(tempPath).c_str(), "rb");
    if (!file)
        return {};
    char text[512];
    const size_t size = std::fread(text, 1, sizeof text - 1, file);
    std::fclose(file);
    const std::string record(text, size);
    const size_t lineEnd = record.find('\n');
    const size_t valueEnd = record.find('\n', lineEnd + 1);
    if (lineEnd == std::string::npos || valueEnd == std::string::npos || record.substr(0, lineEnd) != urlHash(url))
        return {};
    return record.substr(lineEnd + 1, valueEnd - lineEnd - 1);
}

// Written before the file's first bytes; a value that cannot go in a header
// leaves no record.
void writeResumeRecord(const std::string& tempPath, const std::string& url, const std::string& validator)
{
    const std::string path = resumeRecordPath(tempPath);
    if (validator.empty() || validator.size() > 400 || validator.find_first_of("\r\n") != std::string::npos) {
        std::remove(path.c_str());
        return;
    }
    if (FILE* file = std::fopen(path.c_str(), "wb")) {
        const std::string record = urlHash(url) + "\n" + validator + "\n";
        const bool written = std::fwrite(record.data(), 1, record.size(), file) == record.size();
        if (std::fclose(file) != 0 || !written)
            std::remove(path.c_str());
    }
}

void removeTemporaryFile(const std::string& tempPath)
{
    std::remove(tempPath.c_str());
    std::remove(resumeRecordPath(tempPath).c_str());
}

// "bytes FIRST-": a range answer that starts where the file ends.
bool rangeStartsAt(const std::string& contentRange, int64_t offset)
{
    const std::string expected = "bytes " + std::to_string(offset) + "-";
    return contentRange.compare(0, expected.size(), expected) == 0;
}

} // namespace

// One running task. The transport's worker writes it until the transfer
// ends; the main thread reads it afterwards. Every file system call is the
// worker's: a lookup, a rename or a removal can wait for the disk, and a
// frame must not. The worker's callbacks hold it: a cancel does not wait for
// them, and the file is closed when the worker lets go of it.
struct Downloader::FileTransfer {
    std::shared_ptr<DownloadTask> task;
    std::shared_ptr<Downloader* const> owner;  // null once the downloader is gone
    std::string tempPath;
    bool keepFailedParts = false;
    std::string validator;       // the part's, sent as If-Range
    HttpTransport::Handle transfer;
    FILE* file = nullptr;        // opened on the first bytes
    int64_t offset = 0;          // bytes already in the temporary file (resume)
    int64_t written = 0;         // bytes written by this transfer
    int64_t expected = 0;        // total size; 0 while unknown
    int64_t reported = 0;        // total at the last progress report
    Clock::time_point lastReport{};
    bool started = false;        // the first bytes arrived
    bool restart = false;        // the answer does not continue the file: start afresh
    bool again = false;          // the part is gone: the task starts again
    int fileError = 0;           // errno of a failed open or write
    const char* fileErrorText = texts::kCannotWrite;
    int renameError = 0;         // errno of the rename into the storage path

    ~FileTransfer()
    {
        if (file)
            std::fclose(file);
    }

    // Before the request: what the temporary file holds is resumed only when
    // it is known to be the start of this URL's file (the same URL, with a
    // validator the server can check).
    void begin(TransferOptions& options)
    {
        const int64_t maxBytes = task->maxBytes;
        offset = fileSize(tempPath);
        validator = offset > 0 ? readResumeRecord(tempPath, task->requestURL) : "";
        if (validator.empty() || (maxBytes > 0 && offset >= maxBytes)) {
            removeTemporaryFile(tempPath);
            offset = 0;
        }
        std::error_code ignored;
        const auto folder = std::filesystem::path(task->storagePath).parent_path();
        if (!folder.empty())
            std::filesystem::create_directories(folder, ignored);
        if (maxBytes > 0)
            options.maxBodyBytes = maxBytes - offset;
        options.resumeFrom = offset;
        if (offset > 0)
            options.headers.push_back("If-Range: " + validator);
    }

    // After the transfer: the file goes into the storage path on success; a
    // failed transfer's part goes (unless its owner resumes it: a file past
    // its bound and a range the server refuses go anyway), before the error
    // is reported, since the report may start the task again.
    void end(const TransferResult& result)
    {
        // A resumed file the answer does not continue: the server cannot
        // resume (curl's range error), the file changed (200 to If-Range,
        // even one no longer than the part, which curl takes as the end), or
        // the range is not where the file ends. The task starts afresh.
        if (offset > 0 && !started &&
            (result.code == CURLE_RANGE_ERROR || restart || (result.code == CURLE_OK && result.status == 200))) {
            removeTemporaryFile(tempPath);
            again = true;
            return;
        }
        if (file) {
            if (std::fclose(file) != 0 && !fileError)
                fileError = errno ? errno : EIO;
            file = nullptr;
        }
        const bool failed = fileError || result.code != CURLE_OK;
        if (failed) {
            if (!keepFailedParts || (!fileError && (result.code == CURLE_FILESIZE_EXCEEDED ||
                                                    (result.code == CURLE_HTTP_RETURNED_ERROR && result.status == 416))))
                removeTemporaryFile(tempPath);
            return;
        }
        // An empty body: the file is whatever the temporary file holds.
        if (!started)
            if (FILE* empty = std::fopen(tempPath.c_str(), "ab"))
                std::fclose(empty);
        std::remove(resumeRecordPath(tempPath).c_str());
        if (std::rename(tempPath.c_str(), task->storagePath.c_str()) != 0) {
            renameError = errno ? errno : EIO;
            if (!keepFailedParts)
                removeTemporaryFile(tempPath);
        }
    }

    // Opens the temporary file for the first bytes: appending to what a
    // previous attempt left when the answer continues it (a range from the
    // part's end, under the part's validator: a server that ignores If-Range
    // may send the range of a changed file), else from the start with a
    // record of the answer's validator.
    bool open(const BodyStart& start)
    {
        if (offset > 0 && (start.status != 206 || !rangeStartsAt(start.header("Content-Range"), offset) ||
                           !carriesValidator(start, validator))) {
            restart = true;
            return false;
        }
        started = true;
        expected = start.contentLength >= 0 ? offset + start.contentLength : 0;
        reported = offset;
        if (offset == 0)
            writeResumeRecord(tempPath, task->requestURL, validatorOf(start));
        file = std::fopen(tempPath.c_str(), offset > 0 ? "ab" : "wb");
        if (!file) {
            fileError = errno ? errno : EIO;
            fileErrorText = texts::kCannotOpenTemp;
        }
        return file != nullptr;
    }

    bool write(const char* data, size_t bytes)
    {
        if (std::fwrite(data, 1, bytes, file) != bytes) {
            fileError = errno ? errno : EIO;
            return false;
        }
        written += int64_t(bytes);
        return true;
    }

    // True when a progress report is due; the report's numbers are then
    // counted as reported.
    bool progressDue(bool force, int64_t& delta)
    {
        const int64_t total = offset + written;
        const auto now = Clock::now();
        if (total == reported || (!force && now - lastReport < kProgressInterval))
            return false;
        delta = total - reported;
        reported = total;
        lastReport = now;
        return true;
    }
};

Downloader::Downloader() : Downloader(DownloaderHints{}) {}

Downloader::Downloader(const DownloaderHints& hints) : _hints(hints), _delivery(this)
{
    if (_hints.countOfMaxProcessingTasks == 0)
        _hints.countOfMaxProcessingTasks = 1;
    _group = std::make_shared<const TransferGroup>(_hints.countOfMaxProcessingTasks);
}

Downloader::~Downloader()
{
    _delivery.detach();
    for (auto& file : _running)
        HttpTransport::getInstance().cancel(file.second->transfer);
}

std::shared_ptr<const DownloadTask> Downloader::createDownloadFileTask(const std::string& srcUrl,
                                                                      const std::string& storagePath,
                                                                      const std::string& identifier,
                                                                      int64_t maxBytes)
{
    auto task = std::make_shared<DownloadTask>();
    task->requestURL = srcUrl;
    task->storagePath = storagePath;
    task->identifier = identifier;
    task->maxBytes = maxBytes > 0 ? maxBytes : 0;
    if (srcUrl.empty() || storagePath.empty()) {
        task->failure = texts::kInvalidParams;
        _delivery.post([task](Downloader& d) {
            d.reportError(*task, DownloadTask::ERROR_INVALID_PARAMS, 0, texts::kInvalidParams);
        });
    } else {
        start(std::move(task));
    }
    return task;
}

// The worker's callbacks hold the transfer by address: it stays in _running
// until the transfer has ended or been cancelled. It waits for a place in
// the downloader's group on the worker.
void Downloader::start(std::shared_ptr<DownloadTask> task)
{
    auto f = std::make_shared<FileTransfer>();
    f->task = std::move(task);
    f->owner = _delivery.watch();
    f->tempPath = f->task->storagePath + _hints.tempFileNameSuffix;
    f->keepFailedParts = _hints.keepFailedParts;

    TransferOptions options;
    options.url = f->task->requestURL;
    options.failOnHttpError = true;
    options.connectTimeoutSeconds = long(_hints.timeoutInSeconds);
    options.firstByteTimeoutSeconds = long(_hints.timeoutInSeconds);
    options.minimumAverageBytes = limits::kMinimumDownloadRate;
    options.averageWindowSeconds = long(_hints.timeoutInSeconds);
    options.group = _group;
    options.onBegin = [f](TransferOptions& begun) { f->begin(begun); };
    options.onBodyStart = [f](const BodyStart& start) { return f->open(start); };
    options.onBody = [f](const char* data, size_t bytes) {
        if (!f->write(data, bytes))
            return false;
        int64_t delta = 0;
        if (f->progressDue(false, delta))
            HttpTransport::getInstance().postToMainThread(
                [owner = f->owner, task = f->task, delta, total = f->reported, expected = f->expected] {
                    // A copy: the callback may destroy the downloader.
                    if (Downloader* d = *owner)
                        if (auto callback = d->onTaskProgress)
                            callback(*task, delta, total, expected);
                });
        return true;
    };
    options.onEnd = [f](const TransferResult& result) { f->end(result); };
    f->transfer = HttpTransport::getInstance().submit(
        std::move(options), [this, running = f.get()](TransferResult& result) { finish(running, result); });
    _running.emplace(f.get(), f);
}

void Downloader::removePart(const std::string& storagePath) const
{
    if (!storagePath.empty())
        removeTemporaryFile(storagePath + _hints.tempFileNameSuffix);
}

void Downloader::reportError(const DownloadTask& task, int code, int internal, const std::string& text)
{
    if (auto callback = onTaskError)
        callback(task, code, internal, text);
}

// The worker has put the file in place or removed the part (FileTransfer::end).
void Downloader::finish(FileTransfer* f, TransferResult& result)
{
    auto it = _running.find(f);
    std::shared_ptr<FileTransfer> file = std::move(it->second);
    _running.erase(it);
    DownloadTask& task = *file->task;
    // Starts afresh behind the tasks that wait.
    if (file->again) {
        start(file->task);
        return;
    }
    // Every callback may destroy this downloader.
    auto alive = _delivery.watch();
    if (file->fileError) {
        task.failure = format(file->fileErrorText, file->tempPath) + ": " + std::strerror(file->fileError);
        reportError(task, DownloadTask::ERROR_FILE_OP_FAILED, DownloadTask::INTERNAL_WRITE_ERROR, task.failure);
    } else if (result.code == CURLE_HTTP_RETURNED_ERROR) {
        char text[64];
        std::snprintf(text, sizeof text, texts::kHttpStatus, result.status);
        task.failure = failureCause(result);
        reportError(task, DownloadTask::ERROR_IMPL_INTERNAL, int(result.status), text);
    } else if (result.code != CURLE_OK) {
        task.failure = failureCause(result);
        reportError(task, DownloadTask::ERROR_IMPL_INTERNAL, result.code, result.error);
    } else {
        int64_t delta = 0;
        if (file->progressDue(true, delta))
            if (auto callback = onTaskProgress)
                callback(task, delta, file->reported, file->expected);
        if (!*alive)
            return;
        if (file->renameError) {
            task.failure = format(texts::kCannotRename, file->tempPath, task.storagePath) + ": " +
                           std::strerror(file->renameError);
            reportError(task, DownloadTask::ERROR_FILE_OP_FAILED, DownloadTask::INTERNAL_WRITE_ERROR, task.failure);
        } else if (auto callback = onFileTaskSuccess) {
            callback(task);
        }
    }
}

} // namespace cc::network
