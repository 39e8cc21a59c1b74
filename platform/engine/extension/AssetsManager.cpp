#include "extension/AssetsManager.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>
#include <thread>
#include <unordered_set>

#include "base/SafePath.h"
#include "base/ZipFile.h"
#include "network/Downloader.h"
#include "network/HttpTransport.h"
#include "network/TransferFailure.h"
#include "platform/FileUtils.h"

namespace cc::extension {

namespace fs = std::filesystem;

const char* const AssetsManager::kVersionFileName = "version";

namespace {

const char* const kPackageName = "package.zip";
// Where the package is unpacked before its entries move into place; a
// package naming it is refused.
const char* const kUnpackFolder = ".unpacking";
// A version file is one short line of text.
constexpr int64_t kMaxVersionBytes = 256;
// The connection time-out when none is set, and how much longer the whole
// version file transfer may take.
constexpr long kDefaultConnectSeconds = 30;
constexpr long kVersionFileExtraSeconds = 5;

std::string trimmed(const std::string& text)
{
    const size_t start = text.find_first_not_of(" \t\r\n");
    if (start == std::string::npos)
        return std::string();
    const size_t end = text.find_last_not_of(" \t\r\n");
    return text.substr(start, end - start + 1);
}

// Moves the unpacked entries from staging into the storage folder, one
// component at a time without following links. An entry listed twice was
// unpacked once, over itself: it moves once.
bool moveIntoPlace(const std::string& staging, const std::string& storage, const ZipListing& listing)
{
    std::unordered_set<std::string> moved;
    for (const ZipListedEntry& entry : listing) {
        if (entry.folder) {
            const int fd = SafePath::openConfinedFolder(storage, entry.name, true);
            if (fd < 0)
                return false;
            ::close(fd);
            continue;
        }
        if (!moved.insert(entry.name).second)
            continue;
        std::string leaf;
        std::string target;
        const int from = SafePath::openConfinedParent(staging, entry.name, false, leaf);
        const int to = from < 0 ? -1 : SafePath::openConfinedParent(storage, entry.name, true, target);
        const bool ok = to >= 0 && ::renameat(from, leaf.c_str(), to, target.c_str()) == 0;
        if (from >= 0)
            ::close(from);
        if (to >= 0)
            ::close(to);
        if (!ok)
            return false;
    }
    return true;
}

// Worker thread: the downloaded package unpacked into a fresh staging folder
// (caps checked before anything is written), the archive removed, then the
// entries moved into the storage folder. The staging folder goes whatever
// the outcome, so a refused or broken package leaves nothing behind.
bool unpackPackage(const std::string& storage, const std::atomic<bool>& stop)
{
    const std::string archive = storage + kPackageName;
    const std::string staging = storage + kUnpackFolder;
    std::error_code error;
    fs::remove_all(staging, error);
    ZipCaps caps;
    caps.maxEntries = AssetsManager::kMaxUnpackedEntries;
    caps.maxTotalBytes = AssetsManager::kMaxUnpackedBytes;
    ZipListing listing;
    bool ok = fs::create_directory(staging, error) && extractZipArchive(archive, staging, caps, &listing, &stop);
    fs::remove(archive, error);
    for (const ZipListedEntry& entry : listing)
        if (ok && SafePath::components(entry.name).front() == kUnpackFolder)
            ok = false;
    ok = ok && !stop && moveIntoPlace(staging, storage, listing);
    fs::remove_all(staging, error);
    return ok;
}

} // namespace

// The unpacking thread; the manager joins it when it ends or when the
// manager goes (which stops it between pieces).
struct AssetsManager::Unpacking {
    std::thread thread;
    std::atomic<bool> stop{false};

    ~Unpacking()
    {
        stop = true;
        if (thread.joinable())
            thread.join();
    }
};

AssetsManager* AssetsManager::create(const char* packageUrl, const char* versionFileUrl, const char* storagePath,
                                     ErrorCallback errorCallback, ProgressCallback progressCallback,
                                     SuccessCallback successCallback)
{
    auto* manager = new AssetsManager(packageUrl, versionFileUrl, storagePath);
    manager->_errorCallback = std::move(errorCallback);
    manager->_progressCallback = std::move(progressCallback);
    manager->_successCallback = std::move(successCallback);
    manager->autorelease();
    return manager;
}

AssetsManager::AssetsManager(const char* packageUrl, const char* versionFileUrl, const char* storagePath)
    : _packageUrl(packageUrl ? packageUrl : ""), _versionFileUrl(versionFileUrl ? versionFileUrl : "")
{
    setStoragePath(storagePath);
}

AssetsManager::~AssetsManager()
{
    _delivery.detach();
    network::HttpTransport::getInstance().cancel(_versionCheck);
    _downloader.reset();
    _unpacking.reset();
}

void AssetsManager::setDelegate(AssetsManagerDelegateProtocol* delegate)
{
    _delegateHolder = dynamic_cast<Ref*>(delegate);
    _delegate = delegate;
}

void AssetsManager::setStoragePath(const char* storagePath)
{
    std::string folder = storagePath ? storagePath : "";
    if (folder.empty() || folder[0] != '/')
        folder = FileUtils::getInstance()->getWritablePath() + folder;
    if (folder.back() != '/')
        folder += '/';
    _storagePath = folder;
}

std::string AssetsManager::getVersion()
{
    std::ifstream in(_storagePath + kVersionFileName);
    std::string version;
    std::getline(in, version);
    return trimmed(version);
}

void AssetsManager::deleteVersion()
{
    std::error_code error;
    fs::remove(_storagePath + kVersionFileName, error);
}

void AssetsManager::reportError(ErrorCode code)
{
    retain();
    if (_errorCallback)
        _errorCallback(static_cast<int>(code));
    if (_delegate)
        _delegate->onUpdateError(static_cast<int>(code));
    autorelease();
}

void AssetsManager::reportProgress(int percent)
{
    retain();
    if (_progressCallback)
        _progressCallback(percent);
    if (_delegate)
        _delegate->onUpdateProgress(percent);
    autorelease();
}

void AssetsManager::reportSuccess()
{
    retain();
    if (_successCallback)
        _successCallback();
    if (_delegate)
        _delegate->onUpdateSuccess();
    autorelease();
}

network::TransferOptions AssetsManager::versionRequest() const
{
    network::TransferOptions options;
    options.url = _versionFileUrl;
    options.connectTimeoutSeconds = _connectionTimeout > 0 ? long(_connectionTimeout) : kDefaultConnectSeconds;
    options.timeoutMilliseconds = (options.connectTimeoutSeconds + kVersionFileExtraSeconds) * 1000;
    options.failOnHttpError = true;
    options.maxBodyBytes = kMaxVersionBytes;
    return options;
}

bool AssetsManager::takeVersion(const network::TransferResult& result)
{
    if (result.code != 0) {
        log("AssetsManager: %s failed: %s", network::addressForLog(_versionFileUrl).c_str(),
            network::failureCause(result).c_str());
        reportError(ErrorCode::NETWORK);
        return false;
    }
    _serverVersion = trimmed(result.body);
    if (_serverVersion.empty() || _serverVersion == getVersion()) {
        reportError(ErrorCode::NO_NEW_VERSION);
        return false;
    }
    return true;
}

bool AssetsManager::checkUpdate()
{
    if (_versionFileUrl.empty())
        return false;
    return takeVersion(network::HttpTransport::getInstance().perform(versionRequest()));
}

void AssetsManager::update()
{
    if (_downloading || _versionFileUrl.empty())
        return;
    _downloading = true;
    auto checked = [this](network::TransferResult& result) {
        _versionCheck.reset();
        _downloading = false;
        if (takeVersion(result))
            downloadPackage();
    };
    _versionCheck = network::HttpTransport::getInstance().submit(versionRequest(), std::move(checked));
}

void AssetsManager::downloadPackage()
{
    std::error_code error;
    fs::create_directories(_storagePath, error);
    if (error) {
        reportError(ErrorCode::CREATE_FILE);
        return;
    }
    const std::string archive = _storagePath + kPackageName;
    fs::remove(archive, error);
    fs::remove(archive + ".tmp", error);
    _downloading = true;
    if (!_downloader) {
        _downloader = std::make_unique<network::Downloader>();
        _downloader->onTaskProgress = [this](const network::DownloadTask&, int64_t, int64_t received,
                                             int64_t expected) {
            if (expected > 0)
                reportProgress(static_cast<int>(received * 100 / expected));
        };
        _downloader->onFileTaskSuccess = [this](const network::DownloadTask&) { onPackage(true); };
        _downloader->onTaskError = [this](const network::DownloadTask& task, int, int, const std::string&) {
            log("AssetsManager: %s failed: %s", network::addressForLog(task.requestURL).c_str(),
                task.failure.c_str());
            onPackage(false);
        };
    }
    _downloader->createDownloadFileTask(_packageUrl, archive, "", kMaxPackageBytes);
}

// Unpacked off the main thread; then the version is stored: a package that
// does not unpack leaves the stored version as it was.
void AssetsManager::onPackage(bool ok)
{
    const std::string archive = _storagePath + kPackageName;
    if (!ok) {
        _downloading = false;
        // No download resumes: nothing of it is kept.
        std::error_code error;
        fs::remove(archive + ".tmp", error);
        reportError(ErrorCode::NETWORK);
        return;
    }
    _unpacking = std::make_unique<Unpacking>();
    _unpacking->thread = std::thread([this, job = _unpacking.get(), storage = _storagePath] {
        const bool unpacked = unpackPackage(storage, job->stop);
        _delivery.post([unpacked](AssetsManager& manager) { manager.onUnpacked(unpacked); });
    });
}

void AssetsManager::onUnpacked(bool ok)
{
    _unpacking.reset();
    _downloading = false;
    if (!ok) {
        log("AssetsManager: the package from %s does not unpack: unreadable, an unsafe entry name, more than %llu "
            "entries or %llu bytes, or no room to write it",
            network::addressForLog(_packageUrl).c_str(), static_cast<unsigned long long>(kMaxUnpackedEntries),
            static_cast<unsigned long long>(kMaxUnpackedBytes));
        reportError(ErrorCode::UNCOMPRESS);
        return;
    }
    std::ofstream out(_storagePath + kVersionFileName, std::ios::trunc);
    out << _serverVersion << '\n';
    out.close();
    if (!out) {
        reportError(ErrorCode::CREATE_FILE);
        return;
    }
    reportProgress(100);
    reportSuccess();
}

} // namespace cc::extension
