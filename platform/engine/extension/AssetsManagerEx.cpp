#include "extension/AssetsManagerEx.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>
#include <thread>

#include "2d/Director.h"
#include "2d/EventDispatcher.h"
#include "2d/Utils.h"
#include "extension/AssetsManagerExParts.h"
#include "extension/AssetsManagerSwitch.h"
#include "extension/UpdaterPool.h"
#include "network/MainThreadDelivery.h"
#include "base/Scheduler.h"
#include "base/WorkerThreads.h"
#include "base/ZipFile.h"
#include "network/Downloader.h"
#include "network/PathEncoding.h"
#include "network/TransferFailure.h"
#include "platform/FileUtils.h"
#include "platform/FolderMoves.h"

namespace cc::extension {

namespace fs = std::filesystem;

const char* const AssetsManagerEx::kCachedManifestName = "cached.manifest";
const char* const AssetsManagerEx::kStagingFolderName = ".staging";

namespace {


// A manifest held by the manager (scripts that retain one keep it longer).
RefPtr<Manifest> newManifest()
{
    RefPtr<Manifest> manifest(new Manifest());
    manifest->release();
    return manifest;
}

int nextManagerNumber()
{
    static int counter = 0;
    return ++counter;
}

bool readSmallFile(const std::string& path, size_t limit, std::string& out)
{
    std::error_code error;
    const auto size = fs::file_size(path, error);
    if (error || size > limit)
        return false;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream text;
    text << in.rdbuf();
    out = text.str();
    return true;
}

// The manager's own files and folders, which no asset may replace (a start
// would take them for its leftovers).
bool isInternalName(const std::string& relative)
{
    const std::string first = relative.substr(0, relative.find('/'));
    return first == AssetsManagerEx::kStagingFolderName || first == kFetchFolder || first == kBackupFolder ||
           first == kDiscardFolder || isSwitchName(first) || relative == AssetsManagerEx::kCachedManifestName ||
           relative == std::string(AssetsManagerEx::kCachedManifestName) + ".tmp";
}

// Why a downloaded asset is not the manifest's, empty when it is: its size
// when the manifest gives one, then its MD5 (read in pieces, given up once
// `stopped` turns true).
std::string checkAsset(const std::string& path, const ManifestAsset& asset, const std::function<bool()>& stopped)
{
    std::error_code error;
    const auto size = fs::file_size(path, error);
    if (error || (asset.size != 0 && static_cast<int64_t>(size) != asset.size))
        return "verification failed: expected " + std::to_string(asset.size) + " bytes, received " +
               (error ? std::string("none") : std::to_string(size));
    const std::string received = fileMd5(path, stopped);
    if (received != asset.md5)
        return "verification failed: expected MD5 " + asset.md5 + ", received " +
               (received.empty() ? std::string("none") : received);
    return std::string();
}

// Adds to `keys` the remote manifest's assets that the local one lacks or
// holds with another MD5 (in the remote's order), and their bytes to
// `bytes`; false when stopped first.
bool findChanges(const Manifest& local, const Manifest& remote, std::vector<std::string>& keys, int64_t& bytes,
                 const std::atomic<bool>* stop)
{
    const auto& installed = local.getAssets();
    for (const auto& entry : remote.getAssets()) {
        if (stop && stop->load(std::memory_order_relaxed))
            return false;
        auto it = installed.find(entry.first);
        if (it == installed.end() || it->second.md5 != entry.second.md5) {
            keys.push_back(entry.first);
            bytes += entry.second.size;
        }
    }
    return true;
}

const char* const kManifestUpdater = "AssetsManagerEx";

} // namespace

bool isManagerOwnName(const std::string& relative) { return isInternalName(relative); }

// Events and listener ----------------------------------------------------------

EventAssetsManagerEx::EventAssetsManagerEx(const std::string& eventName, AssetsManagerEx* manager, int code,
                                           float percent, float percentByFile, const std::string& assetId,
                                           const std::string& message, int curleCode, int curlmCode)
    : EventCustom(eventName), _manager(manager), _code(code), _percent(percent), _percentByFile(percentByFile),
      _assetId(assetId), _message(message), _curleCode(curleCode), _curlmCode(curlmCode)
{
}

EventListenerAssetsManagerEx*
EventListenerAssetsManagerEx::create(AssetsManagerEx* manager,
                                     const std::function<void(EventAssetsManagerEx*)>& callback)
{
    auto* listener = new EventListenerAssetsManagerEx();
    if (!listener->init(manager, callback)) {
        listener->release();
        return nullptr;
    }
    listener->autorelease();
    return listener;
}

bool EventListenerAssetsManagerEx::init(const AssetsManagerEx* manager,
                                        const std::function<void(EventAssetsManagerEx*)>& callback)
{
    return initNamed(manager ? manager->getEventName() : std::string("asset manager event none"), callback);
}

bool EventListenerAssetsManagerEx::initNamed(const std::string& eventName,
                                             const std::function<void(EventAssetsManagerEx*)>& callback)
{
    _onAssetsManagerExEvent = callback;
    return EventListenerCustom::init(eventName, [this](EventCustom* event) {
        if (_onAssetsManagerExEvent)
            _onAssetsManagerExEvent(static_cast<EventAssetsManagerEx*>(event));
    });
}

EventListenerAssetsManagerEx* EventListenerAssetsManagerEx::clone()
{
    auto* listener = new EventListenerAssetsManagerEx();
    if (!listener->initNamed(getListenerID(), _onAssetsManagerExEvent)) {
        listener->release();
        return nullptr;
    }
    listener->autorelease();
    return listener;
}

// Manager ------------------------------------------------------------------------

AssetsManagerEx* AssetsManagerEx::create(const std::string& manifestUrl, const std::string& storagePath)
{
    auto* manager = new AssetsManagerEx(manifestUrl, storagePath);
    manager->autorelease();
    return manager;
}

AssetsManagerEx::AssetsManagerEx(const std::string& manifestUrl, const std::string& storagePath)
    : _eventName("asset manager event " + std::to_string(nextManagerNumber()))
{
    std::string folder = storagePath;
    if (folder.empty() || folder[0] != '/')
        folder = FileUtils::getInstance()->getWritablePath() + folder;
    // One spelling of the folder, the one the search paths use.
    _storagePath = normalFolder(folder);
    _manifestUrl = manifestUrl;
    std::error_code error;
    fs::create_directories(_storagePath, error);
    // A start after a cut-off update: its switch finished, or the update
    // undone, on a thread of its own (state RECOVERING); the local manifest
    // is read once it is over.
    if (switchUnderWay(_storagePath, leftovers())) {
        startRecovery(RecoveryLock::Take);
        return;
    }
    // What a program that ended while the pool removed it left aside: the
    // pool removes it, not this frame.
    StorageLeftovers plain = leftovers();
    plain.work.erase(std::remove(plain.work.begin(), plain.work.end(), kDiscardFolder), plain.work.end());
    recoverStorage(_storagePath, plain, kManifestUpdater, RecoveryLock::TakeIfFree);
    struct stat info;
    if (::lstat((_storagePath + kDiscardFolder).c_str(), &info) == 0)
        removeOffTheMainThread(_storagePath + kDiscardFolder, _storagePath + kDiscardFolder);
    loadLocalManifest(manifestUrl);
}

// What a manager's checksums share with it. Made on the main thread and let
// go there last (each job hands its share back with its outcome, through the
// scheduler it holds), so the scheduler is retained and released on the main
// thread only; a job never touches the manager, which may be gone.
struct AssetsManagerEx::Checksums {
    RefPtr<Scheduler> scheduler;
    std::shared_ptr<AssetsManagerEx* const> owner; // null once the manager is gone
    std::atomic<bool> abandoned{false};            // the manager is gone: skip the work
};

// A remote manifest read on a thread of its own: the file parsed, then
// compared with the local manifest (for 10,000 assets, tens of milliseconds
// that no frame waits for). The manifests are held here, made and let go on
// the main thread; the thread only reads the local one and fills the remote.
// A manager let go meanwhile sets `stop` and does not wait for the thread,
// which hands the reading back to the main thread's queue either way, so its
// manifests are let go there.
struct AssetsManagerEx::Reading {
    std::string path;
    RefPtr<Manifest> remote;
    Changes changes; // its local manifest set before the thread starts
    bool readable = false;
    std::shared_ptr<std::atomic<bool>> stop = std::make_shared<std::atomic<bool>>(false);
};

AssetsManagerEx::~AssetsManagerEx()
{
    _delivery.detach();
    // Its checksums are not waited for: those still queued are skipped.
    if (_checksums)
        _checksums->abandoned = true;
    // Nor is the manifest's reading: it stops between pieces.
    if (_reading)
        _reading->stop->store(true);
    _reading.reset();
    // Neither is waited for: each stops between pieces (a switch under way
    // is finished) and keeps the folder locked until its end.
    letUpdateWorkGo(_finishing, _lock);
    letUpdateWorkGo(_preparingWork, _lock);
    // A recovery runs on alone; its worker holds what it uses.
    _recovered.reset();
    // No callback of the downloader runs after this.
    _downloader.reset();
}

std::string AssetsManagerEx::stagingFolder() const { return _storagePath + kStagingFolderName + "/"; }

namespace {

bool readManifestFile(const std::string& path, Manifest& manifest);

} // namespace

// What a recovery's worker reads for the main thread: the bundled manifest,
// the one the plan records (read before the plan is carried out: the answer
// meanwhile) and, when the plan's is not the one in place at the end, the
// cached one. For 10,000 assets each read is tens of milliseconds that no
// frame waits for. The manifests are made and let go on the main thread
// (the state goes back to it in the main thread's queue); the worker only
// fills them.
struct AssetsManagerEx::Recovered {
    std::string storage;
    std::string bundledPath;
    RefPtr<Manifest> bundled = newManifest();
    RefPtr<Manifest> planned = newManifest();
    RefPtr<Manifest> cached = newManifest();
    bool bundledRead = false;
    bool plannedRead = false;
    bool cachedRead = false;
    bool cachedIsPlanned = false; // the plan's manifest is the one in place
    std::atomic<bool> answered{false}; // bundled and planned read
    SwitchResult result;
    std::shared_ptr<void> shown; // the folder's files read as the plan leaves them, meanwhile
};

void AssetsManagerEx::startRecovery(RecoveryLock lock)
{
    _state = State::RECOVERING;
    const int number = ++_recoveries;
    if (!_localManifest)
        _localManifest = newManifest();
    auto state = std::make_shared<Recovered>();
    state->storage = _storagePath;
    state->shown = showPlannedFiles(_storagePath, kMaxPlanReadInFrame);
    state->bundledPath =
        _manifestUrl.empty() ? std::string() : FileUtils::getInstance()->fullPathForFilename(_manifestUrl);
    _bundledManifestPath = state->bundledPath;
    _recovered = state;
    // From this frame on the game finds the planned version's files through
    // its search paths, as after a start without a recovery; manifests too
    // large to read in a frame give theirs once the worker has read them.
    const bool fronted = frontPlannedSearchPaths(state->bundledPath);
    startLastingWorker([state, lock, poster = _delivery.poster(), number, fronted](const std::atomic<bool>&) mutable {
        Recovered& r = *state;
        const std::string cachedPath = r.storage + kCachedManifestName;
        std::string source = plannedSource(r.storage, kCachedManifestName, size_t(-1));
        // Once renamed into place, the plan's manifest is the cached one.
        std::error_code error;
        if (!source.empty() && !fs::exists(fs::symlink_status(r.storage + source, error)))
            source.clear();
        r.bundledRead = readManifestFile(r.bundledPath, *r.bundled);
        r.plannedRead = readManifestFile(source.empty() ? cachedPath : r.storage + source, *r.planned);
        r.answered.store(true, std::memory_order_release);
        if (!fronted)
            poster.post([number, state](AssetsManagerEx& manager) {
                if (number != manager._recoveries || !manager._recovered)
                    return;
                bool plannedWins = false;
                chooseLocal(state->bundled, state->bundledRead, state->planned, state->plannedRead, plannedWins);
                if (plannedWins)
                    manager.putInFrontOfSearchPaths(*state->planned);
            });
        r.result = recoverStorage(r.storage, leftovers(), kManifestUpdater, lock);
        r.cachedIsPlanned = source.empty() || r.result.outcome == SwitchOutcome::Finished;
        if (!r.cachedIsPlanned)
            r.cachedRead = readManifestFile(cachedPath, *r.cached);
        const Manifest& cached = r.cachedIsPlanned ? *r.planned : *r.cached;
        const bool read = r.cachedIsPlanned ? r.plannedRead : r.cachedRead;
        // A bundled manifest newer than the cache (the application was
        // updated) makes the cache stale.
        if (read && r.bundledRead && compareVersions(cached.getVersion(), r.bundled->getVersion()) < 0) {
            std::error_code error;
            fs::remove(cachedPath, error);
        }
        poster.post([number, state = std::move(state)](AssetsManagerEx& manager) { manager.onRecovered(number, *state); });
    });
}

bool AssetsManagerEx::frontPlannedSearchPaths(const std::string& bundledPath)
{
    std::string source = plannedSource(_storagePath, kCachedManifestName, kMaxPlanReadInFrame);
    std::error_code error;
    if (source.empty() || !fs::exists(fs::symlink_status(_storagePath + source, error)))
        source = kCachedManifestName; // renamed into place already
    std::string text;
    auto planned = newManifest();
    if (!fs::exists(_storagePath + source, error))
        return true; // no manifest of the storage folder: nothing to put in front
    if (!readSmallFile(_storagePath + source, kMaxPlanReadInFrame, text))
        return false;
    const bool plannedRead = planned->parse(text);
    auto bundled = newManifest();
    bool bundledRead = false;
    if (!bundledPath.empty() && fs::exists(bundledPath, error)) {
        if (!readSmallFile(bundledPath, kMaxPlanReadInFrame, text))
            return false;
        bundledRead = bundled->parse(text);
    }
    bool plannedWins = false;
    chooseLocal(bundled, bundledRead, planned, plannedRead, plannedWins);
    if (plannedWins)
        putInFrontOfSearchPaths(*planned);
    return true;
}

RefPtr<Manifest> AssetsManagerEx::chooseLocal(const RefPtr<Manifest>& bundled, bool bundledRead,
                                              const RefPtr<Manifest>& cached, bool cachedRead, bool& cachedWins)
{
    cachedWins = cachedRead && !(bundledRead && compareVersions(cached->getVersion(), bundled->getVersion()) < 0);
    if (cachedWins)
        return cached;
    return bundledRead ? bundled : newManifest();
}

void AssetsManagerEx::onRecovered(int number, const Recovered& recovered)
{
    // A later recovery's end runs what was asked.
    if (number != _recoveries)
        return;
    _recovered.reset();
    _pendingView.reset();
    _recoveryLeftPlan = recovered.result.outcome == SwitchOutcome::Pending;
    _recoveryWhy = recovered.result.why;
    // The folder is as the recovery left it: its cached manifest is the local one.
    _lock = StorageLock();
    _remoteManifest = nullptr;
    _failed.clear();
    _done.clear();
    bool cachedWins = false;
    _localManifest = chooseLocal(recovered.bundled, recovered.bundledRead,
                                 recovered.cachedIsPlanned ? recovered.planned : recovered.cached,
                                 recovered.cachedIsPlanned ? recovered.plannedRead : recovered.cachedRead,
                                 cachedWins);
    if (cachedWins)
        putInFrontOfSearchPaths(*_localManifest);
    _state = State::UNCHECKED;
    // What was asked meanwhile, in order; updates fail while the plan of an
    // earlier update is still pending (the next ask tries it again).
    std::vector<std::pair<bool, std::function<void()>>> asked;
    asked.swap(_afterRecovery);
    bool refused = false;
    for (auto& ask : asked) {
        if (!ask.first || !_recoveryLeftPlan) {
            ask.second();
            continue;
        }
        if (refused)
            continue;
        refused = true;
        log("AssetsManagerEx: the update cut off earlier in %s could not be finished: %s", _storagePath.c_str(),
            _recoveryWhy.c_str());
        dispatch(EventAssetsManagerEx::EventCode::UPDATE_ERROR, "", "an update cut off earlier could not be finished");
        dispatch(EventAssetsManagerEx::EventCode::UPDATE_FAILED);
    }
}

bool AssetsManagerEx::waitingForRecovery(bool updates, std::function<void()> ask)
{
    if (_state != State::RECOVERING)
        return false;
    _afterRecovery.emplace_back(updates, std::move(ask));
    return true;
}

bool AssetsManagerEx::switchSettled(std::function<void()> ask)
{
    std::error_code error;
    if (!_recoveryLeftPlan && !fs::exists(fs::symlink_status(_storagePath + kSwitchPlanName, error)))
        return true;
    // Tried again first; the update asked for runs after it.
    startRecovery(_lock.held() ? RecoveryLock::Held : RecoveryLock::Take);
    _afterRecovery.emplace_back(true, std::move(ask));
    return false;
}

Manifest* AssetsManagerEx::getLocalManifest()
{
    // While RECOVERING, once its worker has read them: the manifest the
    // recovery puts in place.
    if (_recovered && _recovered->answered.load(std::memory_order_acquire)) {
        bool cachedWins = false;
        _localManifest = chooseLocal(_recovered->bundled, _recovered->bundledRead, _recovered->planned,
                                     _recovered->plannedRead, cachedWins);
    }
    // Once an update's plan is renamed into place its files are what is
    // read: its manifest is told too.
    if (_switching && _remoteManifest && _switching->switched.load(std::memory_order_acquire))
        return _remoteManifest;
    return _localManifest;
}

namespace {

// A manifest file that is there but is refused is said in one line: its
// path and why.
bool readManifestFile(const std::string& path, Manifest& manifest)
{
    std::error_code error;
    if (path.empty() || !fs::exists(path, error))
        return false;
    std::string text;
    if (!readSmallFile(path, Manifest::kMaxFileBytes, text)) {
        log("AssetsManagerEx: the manifest %s is refused: it cannot be read or is larger than %zu bytes", path.c_str(),
            Manifest::kMaxFileBytes);
        return false;
    }
    if (manifest.parse(text))
        return true;
    log("AssetsManagerEx: the manifest %s is refused: %s", path.c_str(), manifest.getError().c_str());
    return false;
}

// The version of the manifest file, read no further than that member.
bool peekManifestVersion(const std::string& path, std::string& version)
{
    std::error_code error;
    std::string text;
    return !path.empty() && fs::exists(path, error) && readSmallFile(path, Manifest::kMaxFileBytes, text) &&
           Manifest::peekVersion(text, version);
}

} // namespace

// The frame of create reads one manifest whole: beside a cached manifest
// that reads, the bundled one is read up to its version, and whole only when
// that is newer.
void AssetsManagerEx::loadLocalManifest(const std::string& manifestUrl)
{
    // Without a bundled or cached manifest that reads: an empty one, not loaded.
    _localManifest = newManifest();
    const std::string path =
        manifestUrl.empty() ? std::string() : FileUtils::getInstance()->fullPathForFilename(manifestUrl);
    _bundledManifestPath = path;
    const std::string cachedPath = _storagePath + kCachedManifestName;
    auto cached = newManifest();
    const bool cachedRead = readManifestFile(cachedPath, *cached);
    std::string bundledVersion;
    if (!cachedRead || (peekManifestVersion(path, bundledVersion) &&
                        compareVersions(cached->getVersion(), bundledVersion) < 0)) {
        auto bundled = newManifest();
        if (readManifestFile(path, *bundled))
            _localManifest = bundled;
    }
    if (!cachedRead)
        return;
    // A bundled manifest newer than the cache (the application was updated)
    // makes the cache stale.
    if (_localManifest->isLoaded()) {
        std::error_code error;
        fs::remove(cachedPath, error);
        return;
    }
    _localManifest = cached;
    putInFrontOfSearchPaths(*cached);
}

void AssetsManagerEx::putInFrontOfSearchPaths(const Manifest& manifest) const
{
    FileUtils* files = FileUtils::getInstance();
    std::vector<std::string> front;
    for (const std::string& relative : manifest.getSearchPaths())
        front.push_back(_storagePath + relative);
    front.push_back(_storagePath);
    // The list as given, not as resolved: a relative entry is also looked
    // for under the current directory (the project), which a resolved copy
    // would lose.
    std::vector<std::string> paths = front;
    for (const std::string& path : files->getOriginalSearchPaths()) {
        const std::string folder = path.empty() || path.back() == '/' ? path : path + "/";
        if (std::find(front.begin(), front.end(), folder) == front.end())
            paths.push_back(path);
    }
    files->setSearchPaths(paths);
}

int AssetsManagerEx::compareVersions(const std::string& versionA, const std::string& versionB)
{
    auto split = [](const std::string& text) {
        std::vector<std::string> parts;
        std::string part;
        std::istringstream in(text);
        while (std::getline(in, part, '.'))
            parts.push_back(part);
        return parts;
    };
    auto numeric = [](const std::string& s) {
        return !s.empty() && std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c); });
    };
    const auto a = split(versionA), b = split(versionB);
    for (size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
        std::string x = i < a.size() ? a[i] : "0", y = i < b.size() ? b[i] : "0";
        if (numeric(x) && numeric(y)) {
            x.erase(0, std::min(x.find_first_not_of('0'), x.size() - 1));
            y.erase(0, std::min(y.find_first_not_of('0'), y.size() - 1));
            if (x.size() != y.size())
                return x.size() < y.size() ? -1 : 1;
        }
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

bool AssetsManagerEx::compare(const std::string& a, const std::string& b, int& result)
{
    if (!_versionCompare) {
        result = compareVersions(a, b);
        return true;
    }
    try {
        result = _versionCompare(a, b);
        return true;
    } catch (...) {
        return false;
    }
}

void AssetsManagerEx::dispatch(EventAssetsManagerEx::EventCode code, const std::string& assetId,
                               const std::string& message, int curleCode, float percentByFile)
{
    const float percent =
        _totalToDownload > 0 ? 100.0f * static_cast<float>(_done.size()) / static_cast<float>(_totalToDownload) : 0.0f;
    EventAssetsManagerEx event(_eventName, this, static_cast<int>(code), percent, percentByFile, assetId, message,
                               curleCode, 0);
    // A listener may release the manager: it stays until the frame ends, as
    // the code after the dispatch still uses it.
    retain();
    if (auto* dispatcher = Director::getInstance()->getEventDispatcher())
        dispatcher->dispatchEvent(&event);
    autorelease();
}

std::string AssetsManagerEx::withQuery(const std::string& url) const
{
    std::string query;
    auto add = [&query](const char* key, const std::string& value) {
        if (value.empty())
            return;
        query += query.empty() ? "" : "&";
        query += key;
        query += '=';
        query += network::encodeComponent(value);
    };
    add("channel", _channelId);
    add("channelVersion", _channelVersion);
    add("ip", _selfIP);
    if (query.empty())
        return url;
    return url + (url.find('?') == std::string::npos ? "?" : "&") + query;
}

// A downloader with the current task limit; the one in use is kept while
// transfers are outstanding.
void AssetsManagerEx::ensureDownloader()
{
    const auto limit = static_cast<uint32_t>(_maxConcurrentTask);
    if (_downloader &&
        (_downloader->getHints().countOfMaxProcessingTasks == limit || !_running.empty() || !_fetches.empty()))
        return;
    network::DownloaderHints hints;
    hints.countOfMaxProcessingTasks = limit;
    _downloader = std::make_unique<network::Downloader>(hints);
    _downloader->onFileTaskSuccess = [this](const network::DownloadTask& task) {
        const std::string& id = task.identifier;
        if (id.compare(0, 6, "asset:") == 0) {
            onAssetTransferEnded();
            const std::string key = id.substr(6);
            const auto& assets = _remoteManifest->getAssets();
            auto it = assets.find(key);
            if (it == assets.end()) {
                onVerified(key, task.storagePath, task.requestURL, "verification failed");
                return;
            }
            if (_verifyCallback) {
                bool ok = false;
                try {
                    ok = _verifyCallback(task.storagePath, it->second);
                } catch (...) {
                    ok = false;
                }
                onVerified(key, task.storagePath, task.requestURL,
                           ok ? "" : "verification failed: refused by the verifier");
                return;
            }
            // The checksum of a large file takes long: read off the main thread.
            verifyInPool(key, it->second, task.storagePath, task.requestURL);
            return;
        }
        auto it = _fetches.find(id);
        if (it == _fetches.end())
            return;
        auto done = std::move(it->second);
        _fetches.erase(it);
        done(true, 0, "");
    };
    _downloader->onTaskError = [this](const network::DownloadTask& task, int, int internal, const std::string& text) {
        log("AssetsManagerEx: %s failed: %s", network::addressForLog(task.requestURL).c_str(), task.failure.c_str());
        const std::string& id = task.identifier;
        if (id.compare(0, 6, "asset:") == 0) {
            onAssetTransferEnded();
            onAssetDone(id.substr(6), false, internal, text);
            return;
        }
        auto it = _fetches.find(id);
        if (it == _fetches.end())
            return;
        auto done = std::move(it->second);
        _fetches.erase(it);
        done(false, internal, text);
    };
    _downloader->onTaskProgress = [this](const network::DownloadTask& task, int64_t, int64_t received,
                                         int64_t expected) {
        const float byFile = expected > 0 ? 100.0f * static_cast<float>(received) / static_cast<float>(expected) : 0;
        if (task.identifier == "zip") {
            _zipBytesExpected = expected;
            dispatch(EventAssetsManagerEx::EventCode::UPDATE_PROGRESSION, "", "", 0, byFile);
        } else if (task.identifier.compare(0, 6, "asset:") == 0 && _running.count(task.identifier.substr(6))) {
            // An asset on its way: its own share in the percent by file.
            dispatch(EventAssetsManagerEx::EventCode::UPDATE_PROGRESSION, task.identifier.substr(6), "", 0, byFile);
        }
    };
}

void AssetsManagerEx::verifyInPool(const std::string& key, const ManifestAsset& asset, const std::string& path,
                                   const std::string& url)
{
    if (!_checksums) {
        _checksums = std::make_shared<Checksums>();
        _checksums->scheduler = Director::getInstance()->getScheduler();
        _checksums->owner = _delivery.watch();
    }
    UpdaterPool::shared().submit(
        [checksums = _checksums, key, asset, path, url](const std::atomic<bool>& stop) mutable {
            const auto stopped = [&stop, &checksums] {
                return stop.load(std::memory_order_relaxed) || checksums->abandoned.load(std::memory_order_relaxed);
            };
            std::string why = stopped() ? std::string("stopped") : checkAsset(path, asset, stopped);
            Scheduler* scheduler = checksums->scheduler.get();
            scheduler->performFunctionInMainThread(
                [checksums = std::move(checksums), key = std::move(key), path = std::move(path),
                 url = std::move(url), why = std::move(why)] {
                    if (AssetsManagerEx* manager = *checksums->owner)
                        manager->onVerified(key, path, url, why);
                });
        });
}

void AssetsManagerEx::onVerified(const std::string& key, const std::string& path, const std::string& url,
                                 const std::string& why)
{
    if (!why.empty()) {
        log("AssetsManagerEx: %s from %s: %s", key.c_str(), network::addressForLog(url).c_str(), why.c_str());
        std::error_code error;
        fs::remove(path, error);
    }
    onAssetDone(key, why.empty(), 0, why);
}

// Version files and manifests: at most a manifest's size.
void AssetsManagerEx::fetch(const std::string& url, const std::string& target,
                            std::function<void(bool ok, int code)> done)
{
    static int counter = 0;
    ensureDownloader();
    std::error_code error;
    fs::create_directories(fs::path(target).parent_path(), error);
    fs::remove(target, error);
    fs::remove(target + ".tmp", error);
    const std::string id = "fetch:" + std::to_string(++counter);
    _fetches[id] = [done](bool ok, int code, const std::string&) { done(ok, code); };
    _downloader->createDownloadFileTask(url, target, id, int64_t(Manifest::kMaxFileBytes));
}

bool AssetsManagerEx::hasLocalManifest()
{
    if (_localManifest && _localManifest->isLoaded())
        return true;
    dispatch(EventAssetsManagerEx::EventCode::NO_LOCAL_MANIFEST);
    return false;
}

bool AssetsManagerEx::isBusy() const
{
    return _state == State::CHECKING_VERSION || _state == State::CHECKING_MANIFEST || _state == State::UPDATING ||
           _state == State::UNZIPPING;
}

void AssetsManagerEx::checkUpdate()
{
    if (waitingForRecovery(false, [this] { checkUpdate(); }))
        return;
    if (!hasLocalManifest())
        return;
    if (isBusy())
        return;
    if (!_localManifest->getVersionFileUrl().empty())
        checkVersion();
    else
        checkManifest();
}

void AssetsManagerEx::endCheck(State state, EventAssetsManagerEx::EventCode code, const std::string& message,
                               int curleCode)
{
    _state = state;
    _updateAfterCheck = false;
    dispatch(code, "", message, curleCode);
}

bool AssetsManagerEx::remoteIsNewer(const std::string& remoteVersion)
{
    int order = 0;
    if (!compare(_localManifest->getVersion(), remoteVersion, order)) {
        endCheck(State::UNCHECKED, EventAssetsManagerEx::EventCode::UPDATE_ERROR, "version comparison failed");
        return false;
    }
    if (order >= 0) {
        endCheck(State::UP_TO_DATE, EventAssetsManagerEx::EventCode::ALREADY_UP_TO_DATE);
        return false;
    }
    return true;
}

void AssetsManagerEx::checkVersion()
{
    _state = State::CHECKING_VERSION;
    const std::string target = _storagePath + kFetchFolder + "/version.manifest";
    fetch(withQuery(_localManifest->getVersionFileUrl()), target, [this, target](bool ok, int) {
        std::string text;
        auto version = newManifest();
        if (ok && readSmallFile(target, Manifest::kMaxFileBytes, text) && !version->parseVersion(text))
            log("AssetsManagerEx: the version file from %s is refused: %s",
                network::addressForLog(_localManifest->getVersionFileUrl()).c_str(), version->getError().c_str());
        if (!ok || !version->isVersionLoaded()) {
            // Without a version file the whole manifest decides.
            checkManifest();
            return;
        }
        if (remoteIsNewer(version->getVersion()))
            checkManifest();
    });
}

void AssetsManagerEx::checkManifest()
{
    const std::string url = _localManifest->getManifestFileUrl();
    if (url.empty()) {
        endCheck(State::UNCHECKED, EventAssetsManagerEx::EventCode::MANIFEST_DOWNLOAD_ERROR, "no manifest address");
        return;
    }
    _state = State::CHECKING_MANIFEST;
    const std::string target = _storagePath + kFetchFolder + "/remote.manifest";
    fetch(withQuery(url), target, [this, target](bool ok, int code) {
        if (!ok) {
            endCheck(State::UNCHECKED, EventAssetsManagerEx::EventCode::MANIFEST_DOWNLOAD_ERROR,
                     "manifest download failed", code);
            return;
        }
        onManifest(target);
    });
}

void AssetsManagerEx::onManifest(const std::string& path)
{
    if (_reading)
        _reading->stop->store(true);
    _reading = std::make_shared<Reading>();
    Reading& reading = *_reading;
    reading.path = path;
    reading.remote = newManifest();
    reading.changes.local = _localManifest;
    reading.changes.remote = reading.remote;
    startLastingWorker(
        [reading = _reading, poster = _delivery.poster()](const std::atomic<bool>& stop) mutable {
            std::string text;
            reading->readable =
                readSmallFile(reading->path, Manifest::kMaxFileBytes, text) && reading->remote->parse(text);
            if (reading->readable)
                findChanges(*reading->changes.local, *reading->remote, reading->changes.keys,
                            reading->changes.bytes, &stop);
            poster.post([reading = std::move(reading)](AssetsManagerEx& manager) { manager.onManifestRead(reading); });
        },
        reading.stop);
}

void AssetsManagerEx::onManifestRead(const std::shared_ptr<Reading>& reading)
{
    if (!_reading || _reading != reading)
        return;
    _reading.reset();
    if (!reading->readable) {
        log("AssetsManagerEx: the manifest from %s is refused: %s",
            network::addressForLog(_localManifest->getManifestFileUrl()).c_str(),
            reading->remote->getError().empty() ? "it cannot be read" : reading->remote->getError().c_str());
        endCheck(State::UNCHECKED, EventAssetsManagerEx::EventCode::MANIFEST_PARSE_ERROR, "manifest not readable");
        return;
    }
    _remoteManifest = reading->remote;
    _changes = std::move(reading->changes);
    if (!remoteIsNewer(_remoteManifest->getVersion()))
        return;
    _state = State::NEED_UPDATE;
    dispatch(EventAssetsManagerEx::EventCode::NEW_VERSION_FOUND);
    if (_updateAfterCheck && _state == State::NEED_UPDATE)
        update();
}

void AssetsManagerEx::update()
{
    if (waitingForRecovery(true, [this] { update(); }))
        return;
    if (!hasLocalManifest())
        return;
    switch (_state) {
    case State::UNCHECKED:
        _updateAfterCheck = true;
        checkUpdate();
        return;
    case State::UP_TO_DATE: dispatch(EventAssetsManagerEx::EventCode::ALREADY_UP_TO_DATE); return;
    case State::FAIL_TO_UPDATE: downloadFailedAssets(); return;
    case State::NEED_UPDATE: break;
    default: return;
    }
    _updateAfterCheck = false;
    if (!lockStorage() || !switchSettled([this] { update(); }))
        return;
    // Found when the manifest was read; only a manifest changed since asks
    // for it again here.
    if (_changes.local != _localManifest || _changes.remote != _remoteManifest) {
        _changes = Changes{_localManifest, _remoteManifest, {}, 0};
        findChanges(*_localManifest, *_remoteManifest, _changes.keys, _changes.bytes, nullptr);
    }
    std::vector<std::string> keys = std::move(_changes.keys);
    _done.clear();
    _failed.clear();
    _totalToDownload = static_cast<int>(keys.size());
    _updateBytes = _changes.bytes;
    _receivedBytes = 0;
    _changes = Changes();
    startUpdate(std::move(keys), true);
}

// The staging folder readied on a thread of its own: a folder per asset
// and no partial file of an earlier try, for 10,000 assets tens of
// thousands of calls to the file system.
struct AssetsManagerEx::Preparing {
    std::string staging;
    bool fresh = false;
    std::vector<std::string> keys;
    std::set<std::string> running; // the keys, as the manager keeps them
};

void AssetsManagerEx::startUpdate(std::vector<std::string> keys, bool fresh)
{
    _state = State::UPDATING;
    // One still under way stops between its keys.
    if (_preparingWork)
        _preparingWork->stop = true;
    auto preparing = std::make_shared<Preparing>();
    preparing->staging = stagingFolder();
    preparing->fresh = fresh;
    preparing->keys = std::move(keys);
    _preparingKeys = preparing->keys.size();
    _preparing = preparing;
    _preparingWork = startUpdateWork([preparing, poster = _delivery.poster()](const std::atomic<bool>& stop) {
        const auto stopped = [&stop] { return stop.load(std::memory_order_relaxed); };
        std::error_code error;
        if (preparing->fresh)
            removeTreeUnless(preparing->staging, stopped);
        for (const std::string& key : preparing->keys) {
            if (stopped())
                return;
            const std::string target = preparing->staging + key;
            fs::create_directories(fs::path(target).parent_path(), error);
            fs::remove(target + ".tmp", error);
            preparing->running.insert(key);
        }
        poster.post([preparing](AssetsManagerEx& manager) { manager.onStagingReady(preparing); });
    });
}

void AssetsManagerEx::onStagingReady(const std::shared_ptr<Preparing>& preparing)
{
    // One begun since replaced it.
    if (preparing != _preparing)
        return;
    _preparing.reset();
    _preparingWork.reset();
    _preparingKeys = 0;
    if (preparing->keys.empty()) {
        finishUpdate();
        return;
    }
    ensureDownloader();
    _running = std::move(preparing->running);
    _queued = std::move(preparing->keys);
    _nextQueued = 0;
    pump();
}

// The transfers of a large update are made as earlier ones end, not all in
// the frame that starts it; the downloader holds kTransfersAhead more than
// it runs at once and starts each as a place frees on its worker, so the
// update keeps the network's pace between frames. Each stops once past the
// size its manifest declares. The asset's name goes into its address
// percent-encoded; the package address is taken as written.
void AssetsManagerEx::pump()
{
    while (_transferring < _maxConcurrentTask + kTransfersAhead && _nextQueued < _queued.size()) {
        const std::string& key = _queued[_nextQueued++];
        const int64_t size = _remoteManifest->getAssets().at(key).size;
        ++_transferring;
        _downloader->createDownloadFileTask(_remoteManifest->getPackageUrl() + network::encodePath(key),
                                            stagingFolder() + key, "asset:" + key,
                                            size > 0 ? size : kMaxUndeclaredBytes);
    }
    if (_nextQueued == _queued.size()) {
        _queued.clear();
        _nextQueued = 0;
    }
}

void AssetsManagerEx::onAssetTransferEnded()
{
    if (_transferring > 0)
        --_transferring;
    pump();
}

void AssetsManagerEx::onAssetDone(const std::string& key, bool ok, int code, const std::string& message)
{
    if (_running.erase(key) == 0)
        return;
    if (ok) {
        _done.insert(key);
        _receivedBytes += _remoteManifest->getAssets().at(key).size;
        dispatch(EventAssetsManagerEx::EventCode::ASSET_UPDATED, key);
        dispatch(EventAssetsManagerEx::EventCode::UPDATE_PROGRESSION, key, "", 0, 100.0f);
    } else {
        _failed.insert(key);
        dispatch(EventAssetsManagerEx::EventCode::UPDATE_ERROR, key, message, code);
    }
    if (_running.empty() && _state == State::UPDATING)
        finishUpdate();
}

float AssetsManagerEx::getNeedDownloadSize() const
{
    return static_cast<float>(std::max<int64_t>(0, _updateBytes - _receivedBytes));
}

void AssetsManagerEx::downloadFailedAssets()
{
    if (waitingForRecovery(true, [this] { downloadFailedAssets(); }))
        return;
    if (_state != State::FAIL_TO_UPDATE || _failed.empty() || !_remoteManifest)
        return;
    // A switch left pending in the folder is finished first; the update then starts again.
    if (!switchSettled([this] { update(); }))
        return;
    std::vector<std::string> keys(_failed.begin(), _failed.end());
    _failed.clear();
    startUpdate(std::move(keys), false);
}

void AssetsManagerEx::restartUpdate()
{
    if (waitingForRecovery(true, [this] { restartUpdate(); }))
        return;
    if (isBusy())
        return;
    if (_lock.held())
        discardStaging();
    _failed.clear();
    _done.clear();
    _remoteManifest = nullptr;
    _state = State::UNCHECKED;
    update();
}

void AssetsManagerEx::discardStaging()
{
    static unsigned long discarded = 0;
    const std::string staging = _storagePath + kStagingFolderName;
    struct stat info;
    if (::lstat(staging.c_str(), &info) != 0)
        return;
    const std::string folder = _storagePath + kDiscardFolder;
    const std::string aside = folder + "/" + std::to_string(::getpid()) + "-" + std::to_string(++discarded);
    ::mkdir(folder.c_str(), 0755);
    // Where it cannot be set aside, the next update's start empties it off the main thread.
    if (::rename(staging.c_str(), aside.c_str()) == 0)
        removeOffTheMainThread(aside, folder);
}

bool AssetsManagerEx::lockStorage()
{
    if (_lock.held())
        return true;
    _lock = StorageLock(_storagePath);
    if (_lock.held())
        return true;
    log("AssetsManagerEx: %s is being updated by another manager", _storagePath.c_str());
    dispatch(EventAssetsManagerEx::EventCode::UPDATE_ERROR, "", "the storage folder is being updated by another manager");
    dispatch(EventAssetsManagerEx::EventCode::UPDATE_FAILED);
    return false;
}

void AssetsManagerEx::failUpdate()
{
    _state = State::FAIL_TO_UPDATE;
    dispatch(EventAssetsManagerEx::EventCode::UPDATE_FAILED);
}

} // namespace cc::extension
