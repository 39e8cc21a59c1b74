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
#include "extension/AssetsManagerSwitch.h"
#include "extension/StoppableThread.h"
#include "network/MainThreadDelivery.h"
#include "base/ZipFile.h"
#include "network/Downloader.h"
#include "network/TransferFailure.h"
#include "platform/FileUtils.h"

namespace cc::extension {

namespace fs = std::filesystem;

const char* const AssetsManagerEx::kCachedManifestName = "cached.manifest";
const char* const AssetsManagerEx::kStagingFolderName = ".staging";

namespace {

// Working folders of the storage folder besides the staging folder.
const char* const kFetchFolder = ".fetch";
const char* const kBackupFolder = ".backup";
// Caps on an archive asset: entries and unpacked bytes.
constexpr uint64_t kMaxZipEntries = 10000;
constexpr uint64_t kMaxZipBytes = uint64_t(1) << 30;
// The most a download without a declared size (an archive, an asset whose
// manifest gives no size) may bring: what an archive may unpack to.
constexpr int64_t kMaxUndeclaredBytes = int64_t(kMaxZipBytes);

constexpr size_t kMaxNameBytes = 128;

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

std::string percentEncoded(const std::string& text)
{
    static const char* const hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

bool isPlainName(const std::string& name)
{
    if (name.empty() || name.size() > kMaxNameBytes || name == "." || name == "..")
        return false;
    return std::all_of(name.begin(), name.end(),
                       [](unsigned char c) { return std::isalnum(c) || c == '.' || c == '_' || c == '-'; });
}

// The manager's own files and folders, which no asset may replace (a start
// would take them for its leftovers).
bool isInternalName(const std::string& relative)
{
    const std::string first = fs::path(relative).begin()->string();
    return first == AssetsManagerEx::kStagingFolderName || first == kFetchFolder || first == kBackupFolder ||
           isSwitchName(first) || relative == AssetsManagerEx::kCachedManifestName ||
           relative == std::string(AssetsManagerEx::kCachedManifestName) + ".tmp";
}

// Why a downloaded asset is not the manifest's, empty when it is: its size
// when the manifest gives one, then its MD5.
std::string checkAsset(const std::string& path, const ManifestAsset& asset)
{
    std::error_code error;
    const auto size = fs::file_size(path, error);
    if (error || (asset.size != 0 && static_cast<int64_t>(size) != asset.size))
        return "verification failed: expected " + std::to_string(asset.size) + " bytes, received " +
               (error ? std::string("none") : std::to_string(size));
    const std::string received = utils::getFileMD5Hash(path);
    if (received != asset.md5)
        return "verification failed: expected MD5 " + asset.md5 + ", received " + received;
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

// What a cut-off update may leave in the storage folder, removed at the next
// start; the fetched manifests stay between checks.
StorageLeftovers leftovers()
{
    return {{AssetsManagerEx::kStagingFolderName, kBackupFolder,
             std::string(AssetsManagerEx::kCachedManifestName) + ".tmp"},
            {kFetchFolder}};
}

} // namespace

bool isManagerOwnName(const std::string& relative) { return isInternalName(relative); }

// One archive to unpack into the staging folder, and the asset it came as
// (empty for an archive update).
struct StagedArchive {
    std::string path;        // relative to the storage folder
    std::string destination; // folder relative to the staging folder, "" its root
    std::string key;
};

// The end of an update, on a thread of its own: its inputs and outcome.
struct FinishJob {
    std::string storage;
    std::vector<StagedArchive> archives;
    std::string manifestText;
    std::vector<std::string> removals; // assets the new manifest no longer lists
    // Outcome.
    std::string badArchive; // the asset of an archive that does not unpack
    bool unpacked = false;
    bool committed = false;
    bool pending = false; // switched to, the rest left to the next start
    std::string why;
};

namespace {

// Unpacks every archive of the update into the staging folder, all of them
// within one cap (entries and bytes, counted from their directories before
// anything is written), then switches to the staging folder and the new
// manifest in one step. Anything failing before the switch leaves the
// installed version as it was; the staging folder then goes whole.
void finishStaged(FinishJob& job, const std::atomic<bool>& stop)
{
    const std::string staging = job.storage + AssetsManagerEx::kStagingFolderName + "/";
    const std::string work = std::string(kFetchFolder) + "/";
    std::error_code error;
    fs::create_directories(job.storage + work, error);
    fs::create_directories(staging, error);
    // Each archive leaves the staging folder first: an entry may bear its name.
    for (size_t i = 0; i < job.archives.size(); ++i) {
        const std::string moved = work + "archive-" + std::to_string(i) + ".zip";
        fs::rename(job.storage + job.archives[i].path, job.storage + moved, error);
        job.archives[i].path = moved;
    }
    std::vector<ZipListing> listings(job.archives.size());
    uint64_t entries = 0;
    uint64_t bytes = 0;
    for (size_t i = 0; i < job.archives.size() && job.why.empty(); ++i) {
        ZipCaps caps;
        caps.maxEntries = kMaxZipEntries - entries;
        caps.maxTotalBytes = kMaxZipBytes - bytes;
        if (!listZipArchive(job.storage + job.archives[i].path, caps, listings[i])) {
            job.badArchive = job.archives[i].key;
            job.why = "unreadable, an unsafe entry name or a link, or the update's archives unpack to more than " +
                      std::to_string(kMaxZipEntries) + " entries or " + std::to_string(kMaxZipBytes) + " bytes";
            break;
        }
        entries += listings[i].size();
        for (const ZipListedEntry& entry : listings[i])
            bytes += entry.bytes;
    }
    for (size_t i = 0; i < job.archives.size() && job.why.empty(); ++i) {
        const std::string folder = staging + job.archives[i].destination;
        fs::create_directories(folder, error);
        if (!extractListedZipArchive(job.storage + job.archives[i].path, folder, ZipCaps(), listings[i], &stop)) {
            job.badArchive = job.archives[i].key;
            job.why = stop ? "stopped"
                           : "an entry does not inflate to its declared size and checksum, meets a file of the "
                             "update, or cannot be written (no room?)";
        }
    }
    for (const StagedArchive& archive : job.archives)
        fs::remove(job.storage + archive.path, error);
    job.unpacked = job.why.empty();
    if (job.unpacked) {
        const std::string manifest = job.storage + work + AssetsManagerEx::kCachedManifestName;
        std::ofstream out(manifest, std::ios::binary | std::ios::trunc);
        out << job.manifestText;
        out.close();
        if (!out)
            job.why = "the manifest cannot be written (no room?)";
    }
    if (job.unpacked && job.why.empty())
        canMergeStaged(job.storage, AssetsManagerEx::kStagingFolderName, job.why);
    if (job.unpacked && job.why.empty() && stop)
        job.why = "stopped";
    if (job.unpacked && job.why.empty()) {
        SwitchPlan plan;
        plan.stagedFolder = AssetsManagerEx::kStagingFolderName;
        plan.renames.emplace_back(work + AssetsManagerEx::kCachedManifestName, AssetsManagerEx::kCachedManifestName);
        // A path the new version installs (an archive's entry where a listed
        // file was) is never removed.
        for (const std::string& removal : job.removals) {
            std::error_code missing;
            if (!fs::exists(fs::symlink_status(staging + removal, missing)))
                plan.removals.push_back(removal);
        }
        const StorageLeftovers own = leftovers();
        plan.leftovers = own.staged;
        plan.leftovers.insert(plan.leftovers.end(), own.work.begin(), own.work.end());
        const SwitchResult switched = switchStorage(job.storage, plan);
        job.committed = switched.outcome == SwitchOutcome::Finished;
        job.pending = switched.outcome == SwitchOutcome::Pending;
        job.why = switched.why;
    }
    // A pending plan still needs what was staged.
    if (!job.committed && !job.pending) {
        fs::remove_all(staging, error);
        fs::remove_all(job.storage + kFetchFolder, error);
    }
}

} // namespace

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
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    _storagePath = folder;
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
    recoverStorage(_storagePath, leftovers(), kManifestUpdater, RecoveryLock::TakeIfFree);
    loadLocalManifest(manifestUrl);
}

// Stops the unpacking between pieces (a switch under way is finished).
struct AssetsManagerEx::Finishing : StoppableThread {};

AssetsManagerEx::~AssetsManagerEx()
{
    _delivery.detach();
    for (auto& verifying : _verifying)
        verifying.second.join();
    _reading.reset();
    _preparing.reset();
    _finishing.reset();
    _recovery.reset();
    // No callback of the downloader runs after this.
    _downloader.reset();
}

std::string AssetsManagerEx::stagingFolder() const { return _storagePath + kStagingFolderName + "/"; }

void AssetsManagerEx::startRecovery(RecoveryLock lock)
{
    _state = State::RECOVERING;
    const int number = ++_recoveries;
    _recovery = std::make_unique<StorageRecovery>(_storagePath, leftovers(), kManifestUpdater, lock, [this, number] {
        _delivery.post([number](AssetsManagerEx& manager) { manager.onRecovered(number); });
    });
}

void AssetsManagerEx::endRecovery()
{
    if (!_recovery)
        return;
    const SwitchResult result = _recovery->wait();
    _recovery.reset();
    _recoveryLeftPlan = result.outcome == SwitchOutcome::Pending;
    _recoveryWhy = result.why;
    // The folder is as the recovery left it: its cached manifest is the local one.
    _lock = StorageLock();
    _remoteManifest = nullptr;
    _failed.clear();
    _done.clear();
    _localManifest = nullptr;
    loadLocalManifest(_manifestUrl);
    _state = State::UNCHECKED;
}

void AssetsManagerEx::onRecovered(int number)
{
    // A later recovery's end runs what was asked.
    if (number != _recoveries)
        return;
    endRecovery();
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
    endRecovery();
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

} // namespace

void AssetsManagerEx::loadLocalManifest(const std::string& manifestUrl)
{
    // Without a bundled or cached manifest that reads: an empty one, not loaded.
    _localManifest = newManifest();
    auto bundled = newManifest();
    const std::string path =
        manifestUrl.empty() ? std::string() : FileUtils::getInstance()->fullPathForFilename(manifestUrl);
    _bundledManifestPath = path;
    if (readManifestFile(path, *bundled))
        _localManifest = bundled;
    const std::string cachedPath = _storagePath + kCachedManifestName;
    auto cached = newManifest();
    if (!readManifestFile(cachedPath, *cached))
        return;
    // A bundled manifest newer than the cache (the application was updated)
    // makes the cache stale.
    if (_localManifest->isLoaded() && compareVersions(cached->getVersion(), _localManifest->getVersion()) < 0) {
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
        query += percentEncoded(value);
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
            _verifying[key] = std::thread([this, key, asset = it->second, path = task.storagePath,
                                           url = task.requestURL] {
                std::string why = checkAsset(path, asset);
                _delivery.post([key, path, url, why](AssetsManagerEx& manager) {
                    manager.onVerified(key, path, url, why);
                });
            });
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

void AssetsManagerEx::onVerified(const std::string& key, const std::string& path, const std::string& url,
                                 const std::string& why)
{
    auto thread = _verifying.find(key);
    if (thread != _verifying.end()) {
        thread->second.join();
        _verifying.erase(thread);
    }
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

// A remote manifest read on a thread of its own: the file parsed, then
// compared with the local manifest (for 10,000 assets, tens of milliseconds
// that no frame waits for). The manifests are held here, made and let go on
// the main thread; the thread only reads the local one and fills the remote.
struct AssetsManagerEx::Reading {
    std::string path;
    RefPtr<Manifest> remote;
    Changes changes; // its local manifest set before the thread starts
    bool readable = false;
    StoppableThread worker; // last: joined before the rest goes
};

void AssetsManagerEx::onManifest(const std::string& path)
{
    _reading = std::make_unique<Reading>();
    Reading& reading = *_reading;
    reading.path = path;
    reading.remote = newManifest();
    reading.changes.local = _localManifest;
    reading.changes.remote = reading.remote;
    reading.worker.thread = std::thread([this, &reading] {
        std::string text;
        reading.readable =
            readSmallFile(reading.path, Manifest::kMaxFileBytes, text) && reading.remote->parse(text);
        if (reading.readable)
            findChanges(*reading.changes.local, *reading.remote, reading.changes.keys, reading.changes.bytes,
                        &reading.worker.stop);
        _delivery.post([](AssetsManagerEx& manager) { manager.onManifestRead(); });
    });
}

void AssetsManagerEx::onManifestRead()
{
    if (!_reading)
        return;
    _reading->worker.thread.join();
    const std::unique_ptr<Reading> reading = std::move(_reading);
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
    StoppableThread worker; // last: joined before the rest goes
};

void AssetsManagerEx::startUpdate(std::vector<std::string> keys, bool fresh)
{
    _state = State::UPDATING;
    _preparing = std::make_unique<Preparing>();
    Preparing& preparing = *_preparing;
    preparing.staging = stagingFolder();
    preparing.fresh = fresh;
    preparing.keys = std::move(keys);
    _preparingKeys = preparing.keys.size();
    preparing.worker.thread = std::thread([this, &preparing] {
        std::error_code error;
        if (preparing.fresh)
            fs::remove_all(preparing.staging, error);
        for (const std::string& key : preparing.keys) {
            if (preparing.worker.stop.load(std::memory_order_relaxed))
                return;
            const std::string target = preparing.staging + key;
            fs::create_directories(fs::path(target).parent_path(), error);
            fs::remove(target + ".tmp", error);
            preparing.running.insert(key);
        }
        _delivery.post([](AssetsManagerEx& manager) { manager.onStagingReady(); });
    });
}

void AssetsManagerEx::onStagingReady()
{
    if (!_preparing)
        return;
    _preparing->worker.thread.join();
    const std::unique_ptr<Preparing> preparing = std::move(_preparing);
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

// The transfers of a large update are made as earlier ones end, a few a
// frame, not all in the frame that starts it. Each stops once past the size
// its manifest declares.
void AssetsManagerEx::pump()
{
    while (_transferring < _maxConcurrentTask && _nextQueued < _queued.size()) {
        const std::string& key = _queued[_nextQueued++];
        const int64_t size = _remoteManifest->getAssets().at(key).size;
        ++_transferring;
        _downloader->createDownloadFileTask(_remoteManifest->getPackageUrl() + key, stagingFolder() + key,
                                            "asset:" + key, size > 0 ? size : kMaxUndeclaredBytes);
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
    std::error_code error;
    if (_lock.held())
        fs::remove_all(stagingFolder(), error);
    _failed.clear();
    _done.clear();
    _remoteManifest = nullptr;
    _state = State::UNCHECKED;
    update();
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

void AssetsManagerEx::finishUpdate()
{
    if (!_failed.empty()) {
        failUpdate();
        return;
    }
    auto job = std::make_shared<FinishJob>();
    for (const std::string& key : _done) {
        const auto& asset = _remoteManifest->getAssets().at(key);
        if (asset.compressed) {
            const std::string folder = fs::path(key).parent_path().string();
            job->archives.push_back({std::string(kStagingFolderName) + "/" + key, folder.empty() ? "" : folder + "/",
                                     key});
        }
    }
    for (const auto& entry : _localManifest->getAssets())
        if (_remoteManifest->getAssets().count(entry.first) == 0)
            job->removals.push_back(entry.first);
    finishInBackground(std::move(job), true);
}

// The unpacking and the switch run on a thread of its own; the main thread
// hears the outcome in a later frame.
void AssetsManagerEx::finishInBackground(std::shared_ptr<FinishJob> job, bool downloadAgain)
{
    _state = State::UNZIPPING;
    job->storage = _storagePath;
    job->manifestText = _remoteManifest->getText();
    _finishing = std::make_unique<Finishing>();
    _finishing->thread = std::thread([this, job, downloadAgain, stop = &_finishing->stop] {
        finishStaged(*job, *stop);
        _delivery.post([job, downloadAgain](AssetsManagerEx& manager) { manager.onFinished(*job, downloadAgain); });
    });
}

void AssetsManagerEx::onFinished(const FinishJob& job, bool downloadAgain)
{
    _finishing.reset();
    if (job.pending) {
        // The new files are partly in place, the old manifest still recorded:
        // the next start, or a retry here, finishes the switch.
        _recoveryLeftPlan = true;
        _recoveryWhy = job.why;
        log("AssetsManagerEx: the update is switched to but not finished: %s; the next start finishes it",
            job.why.c_str());
        dispatch(EventAssetsManagerEx::EventCode::UPDATE_ERROR, "",
                 "the update is switched to but not finished; the next start finishes it");
        // An update asked for again finishes the switch first.
        _lock = StorageLock();
        _state = State::UNCHECKED;
        dispatch(EventAssetsManagerEx::EventCode::UPDATE_FAILED);
        return;
    }
    if (!job.committed) {
        // The staging folder is gone: a retry downloads the update again.
        if (downloadAgain) {
            _failed.insert(_done.begin(), _done.end());
            _done.clear();
        }
        if (!job.unpacked) {
            log("AssetsManagerEx: %s does not unpack: %s", job.badArchive.empty() ? "the archive" : job.badArchive.c_str(),
                job.why.c_str());
            dispatch(EventAssetsManagerEx::EventCode::DECOMPRESS_ERROR, job.badArchive, job.why);
        } else {
            log("AssetsManagerEx: the update could not be committed: %s", job.why.c_str());
            dispatch(EventAssetsManagerEx::EventCode::UPDATE_ERROR, "", "the update could not be committed");
        }
        failUpdate();
        return;
    }
    _localManifest = _remoteManifest;
    _state = State::UP_TO_DATE;
    _lock = StorageLock();
    putInFrontOfSearchPaths(*_remoteManifest);
    dispatch(EventAssetsManagerEx::EventCode::UPDATE_FINISHED);
}

void AssetsManagerEx::downloadZipVersion(std::string version)
{
    if (waitingForRecovery(true, [this, version] { downloadZipVersion(version); }))
        return;
    if (!hasLocalManifest())
        return;
    if (isBusy())
        return;
    if (!isPlainName(version)) {
        dispatch(EventAssetsManagerEx::EventCode::UPDATE_ERROR, "", "invalid archive version");
        failUpdate();
        return;
    }
    if (!lockStorage() || !switchSettled([this, version] { downloadZipVersion(version); }))
        return;
    const Manifest& source = _remoteManifest ? *_remoteManifest : *_localManifest;
    const std::string url = source.getPackageUrl() + version + ".zip";
    const std::string archive = _storagePath + kFetchFolder + "/" + version + ".zip";
    _state = State::UPDATING;
    _zipBytesExpected = 0;
    ensureDownloader();
    std::error_code error;
    fs::remove_all(stagingFolder(), error);
    fs::create_directories(fs::path(archive).parent_path(), error);
    fs::remove(archive, error);
    fs::remove(archive + ".tmp", error);
    _fetches["zip"] = [this, version](bool ok, int code, const std::string& text) {
        if (!ok) {
            dispatch(EventAssetsManagerEx::EventCode::UPDATE_ERROR, "", text, code);
            failUpdate();
            return;
        }
        // The archive keeps the manifest it was made with.
        if (!_remoteManifest)
            _remoteManifest = _localManifest;
        auto job = std::make_shared<FinishJob>();
        job->archives.push_back({std::string(kFetchFolder) + "/" + version + ".zip", "", ""});
        for (const auto& entry : _localManifest->getAssets())
            if (_remoteManifest->getAssets().count(entry.first) == 0)
                job->removals.push_back(entry.first);
        finishInBackground(std::move(job), false);
    };
    _downloader->createDownloadFileTask(withQuery(url), archive, "zip", kMaxUndeclaredBytes);
}

void AssetsManagerEx::startUpdateZip()
{
    if (waitingForRecovery(true, [this] { startUpdateZip(); }))
        return;
    if (!_remoteManifest || !_remoteManifest->isLoaded()) {
        dispatch(EventAssetsManagerEx::EventCode::UPDATE_ERROR, "", "no remote manifest");
        return;
    }
    downloadZipVersion(_remoteManifest->getVersion());
}

} // namespace cc::extension
