#include "extension/AssetsManager.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>
#include <thread>

#include "2d/Director.h"
#include "base/SafePath.h"
#include "base/ZipFile.h"
#include "extension/AssetsManagerSwitch.h"
#include "network/Downloader.h"
#include "network/HttpTransport.h"
#include "network/TransferFailure.h"
#include "platform/FileUtils.h"
#include "platform/FolderMoves.h"

namespace cc::extension {

namespace fs = std::filesystem;

const char* const AssetsManager::kVersionFileName = "version";

namespace {

const char* const kPackageName = "package.zip";
// Where the package is staged whole: its files, and the new version beside
// them.
const char* const kUnpackFolder = ".unpacking";
const char* const kStagedFiles = "files";
const char* const kPackageUpdater = "AssetsManager";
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

// What the worker thread leaves for the main thread: success, or the error
// and why (pending: switched to, the rest left to the next start).
struct Installed {
    bool ok = false;
    bool pending = false;
    AssetsManager::ErrorCode code = AssetsManager::ErrorCode::UNCOMPRESS;
    std::string why;
    std::shared_ptr<void> shown; // the switch's planned view, held until the end is told
};

// What an update leaves in the storage folder while it runs: the package,
// its partial download and the downloader's resume record beside it, the
// staging folder. A start removes them (after a switch's plan is done).
StorageLeftovers packageLeftovers()
{
    const std::string partial = std::string(kPackageName) + network::DownloaderHints().tempFileNameSuffix;
    return {{kUnpackFolder, kPackageName, partial, partial + ".resume"}, {}};
}

// Names of the updater's own in the storage folder, which no entry may use:
// a start would take the entry for a leftover.
bool isOwnName(const std::string& first)
{
    const std::vector<std::string> own = packageLeftovers().staged;
    return isSwitchName(first) || std::find(own.begin(), own.end(), first) != own.end();
}

// Worker thread: the downloaded package checked (caps, names) and unpacked
// whole into a fresh staging folder beside the new version, then switched
// to in one step (AssetsManagerSwitch.h). Whatever fails before the switch
// leaves the installed files and version as they were; the package and the
// staging folder go whatever the outcome.
Installed installPackage(const std::string& storage, const std::string& version, const std::atomic<bool>& stop,
                         const MainThreadPost& post)
{
    const std::string archive = storage + kPackageName;
    const std::string staging = storage + kUnpackFolder + "/";
    Installed result;
    std::error_code error;
    if (!finishPendingSwitch(storage, kPackageUpdater, result.why)) {
        fs::remove(archive, error);
        result.code = AssetsManager::ErrorCode::CREATE_FILE;
        return result;
    }
    fs::remove_all(staging, error);
    ZipCaps caps;
    caps.maxEntries = AssetsManager::kMaxUnpackedEntries;
    caps.maxTotalBytes = AssetsManager::kMaxUnpackedBytes;
    ZipListing listing;
    if (!listZipArchive(archive, caps, listing)) {
        result.why = "unreadable, an unsafe entry name or a link, or more than " +
                     std::to_string(AssetsManager::kMaxUnpackedEntries) + " entries or " +
                     std::to_string(AssetsManager::kMaxUnpackedBytes) + " bytes";
    }
    for (const ZipListedEntry& entry : listing) {
        if (result.why.empty() && isOwnName(SafePath::components(entry.name).front()))
            result.why = "the entry " + entry.name + " names the updater's own file";
    }
    if (result.why.empty() && (!fs::create_directories(staging + kStagedFiles, error) ||
                               !extractListedZipArchive(archive, staging + kStagedFiles, caps, listing, &stop))) {
        result.why = stop ? "stopped" : "an entry does not inflate to its declared size and checksum, or it "
                                        "cannot be written (no room?)";
    }
    fs::remove(archive, error);
    if (result.why.empty()) {
        std::ofstream out(staging + AssetsManager::kVersionFileName, std::ios::trunc);
        out << version << '\n';
        out.close();
        if (!out) {
            result.code = AssetsManager::ErrorCode::CREATE_FILE;
            result.why = "the version cannot be written (no room?)";
        }
    }
    std::string conflict;
    if (result.why.empty() && !canMergeStaged(storage, std::string(kUnpackFolder) + "/" + kStagedFiles, conflict))
        result.why = conflict;
    if (result.why.empty() && stop)
        result.why = "stopped";
    if (result.why.empty()) {
        SwitchPlan plan;
        plan.stagedFolder = std::string(kUnpackFolder) + "/" + kStagedFiles;
        plan.renames.emplace_back(std::string(kUnpackFolder) + "/" + AssetsManager::kVersionFileName,
                                  AssetsManager::kVersionFileName);
        plan.leftovers.push_back(kUnpackFolder);
        const SwitchResult switched = switchStorage(storage, plan, nullptr, post, &stop);
        result.ok = switched.outcome == SwitchOutcome::Finished;
        result.pending = switched.outcome == SwitchOutcome::Pending;
        result.why = switched.why;
        result.shown = switched.shown;
        if (!result.ok)
            result.code = AssetsManager::ErrorCode::CREATE_FILE;
    }
    // A pending plan still needs what was staged.
    if (!result.pending)
        fs::remove_all(staging, error);
    return result;
}

} // namespace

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
    // Stops the unpacking between pieces without waiting for it: a switch
    // under way is finished on its worker, which keeps the folder locked
    // until its end. A start's recovery runs on alone.
    letUpdateWorkGo(_unpacking, _lock);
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
    // One spelling of the folder, the one the search paths use.
    folder = normalFolder(folder);
    // A recovery of the folder given before runs on alone; its end is no
    // longer this manager's.
    const int number = ++_recoveries;
    _recovering = false;
    _deleteAfterRecovery = false;
    _storagePath = folder;
    // A start after a cut-off update: its switch finished, or the update
    // undone, on a worker of its own; update() runs once it is over.
    if (storagePath && *storagePath && switchUnderWay(_storagePath, packageLeftovers())) {
        _recovering = true;
        // Meanwhile the game reads the files the recovery will leave, until
        // the main thread hears that it is over.
        std::shared_ptr<void> shown = showPlannedFiles(_storagePath, kMaxPlanReadInFrame);
        recoverInBackground(_storagePath, packageLeftovers(), kPackageUpdater, RecoveryLock::Take,
                            [poster = _delivery.poster(), number, shown = std::move(shown)](const SwitchResult&) {
                                poster.post([number, shown](AssetsManager& manager) { manager.onRecovered(number); });
                            });
        return;
    }
    if (storagePath && *storagePath)
        recoverStorage(_storagePath, packageLeftovers(), kPackageUpdater, RecoveryLock::TakeIfFree);
    // Nothing to wait for: the end is told all the same, in a later frame.
    _delivery.post([number](AssetsManager& manager) { manager.onRecovered(number); });
    // An update asked for during the recovery of the folder given before.
    if (_updateAfterRecovery) {
        _updateAfterRecovery = false;
        update();
    }
}

void AssetsManager::onRecovered(int number)
{
    // The end of a recovery of a folder given before.
    if (number != _recoveries)
        return;
    _pendingView.reset();
    _recovering = false;
    if (_deleteAfterRecovery) {
        _deleteAfterRecovery = false;
        deleteVersion();
    }
    retain();
    if (_delegate)
        _delegate->onRecoveryEnded();
    autorelease();
    if (_updateAfterRecovery) {
        _updateAfterRecovery = false;
        update();
    }
}

namespace {

// The first line of a version file, trimmed; false when it cannot be opened.
bool readVersion(const std::string& path, std::string& version)
{
    std::ifstream in(path);
    if (!in)
        return false;
    std::string line;
    std::getline(in, line);
    version = trimmed(line);
    return true;
}

} // namespace

std::string AssetsManager::getVersion()
{
    if (_deleteAfterRecovery)
        return std::string();
    std::string version;
    // During a start's recovery, the staged version its plan records (the
    // plan shown in setStoragePath); one gone meanwhile was recorded.
    const std::string path = _storagePath + kVersionFileName;
    std::string staged;
    if (plannedPlace(path, staged) == PlannedPlace::Elsewhere && readVersion(staged, version))
        return version;
    readVersion(path, version);
    return version;
}

void AssetsManager::deleteVersion()
{
    if (_recovering) {
        _deleteAfterRecovery = true;
        return;
    }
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
    if (_recovering) {
        _updateAfterRecovery = true;
        return;
    }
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
    // One update at a time in a folder: the lock is held until it ends.
    _lock = StorageLock(_storagePath);
    if (!_lock.held()) {
        log("AssetsManager: %s is being updated by another manager", _storagePath.c_str());
        reportError(ErrorCode::CREATE_FILE);
        return;
    }
    const std::string archive = _storagePath + kPackageName;
    fs::remove(archive, error);
    fs::remove(archive + ".tmp", error);
    fs::remove(archive + ".tmp.resume", error);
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

// Unpacked and switched to off the main thread, the version stored in the
// same step: a package that does not unpack leaves everything as it was.
void AssetsManager::onPackage(bool ok)
{
    const std::string archive = _storagePath + kPackageName;
    if (!ok) {
        _downloading = false;
        // No download resumes: nothing of it is kept.
        std::error_code error;
        fs::remove(archive + ".tmp", error);
        fs::remove(archive + ".tmp.resume", error);
        _lock = StorageLock();
        reportError(ErrorCode::NETWORK);
        return;
    }
    _unpacking = startUpdateWork([storage = _storagePath, version = _serverVersion,
                                  poster = _delivery.poster()](const std::atomic<bool>& stop) {
        const MainThreadPost post = [poster](std::function<void()> task) {
            poster.post([task = std::move(task)](AssetsManager&) { task(); });
        };
        Installed installed = installPackage(storage, version, stop, post);
        // The planned view of its switch lasts until the end is told.
        poster.post([installed = std::move(installed)](AssetsManager& manager) {
            manager._pendingView = installed.pending ? installed.shown : nullptr;
            manager.onUnpacked(installed.ok, installed.pending, static_cast<int>(installed.code), installed.why);
        });
    });
}

void AssetsManager::onUnpacked(bool ok, bool pending, int code, const std::string& why)
{
    _unpacking.reset();
    _lock = StorageLock();
    _downloading = false;
    if (!ok) {
        if (pending)
            log("AssetsManager: the package from %s is switched to but not finished: %s; the next start finishes it",
                network::addressForLog(_packageUrl).c_str(), why.c_str());
        else if (code == int(ErrorCode::UNCOMPRESS))
            log("AssetsManager: the package from %s does not unpack: %s", network::addressForLog(_packageUrl).c_str(),
                why.c_str());
        else
            log("AssetsManager: the package from %s is not installed: %s", network::addressForLog(_packageUrl).c_str(),
                why.c_str());
        reportError(static_cast<ErrorCode>(code));
        return;
    }
    reportProgress(100);
    reportSuccess();
}

} // namespace cc::extension
