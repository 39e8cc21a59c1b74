#include "extension/AssetsManagerEx.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "2d/Director.h"
#include "2d/EventDispatcher.h"
#include "2d/Utils.h"
#include "base/JsonText.h"
#include "base/SafePath.h"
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

ZipCaps archiveCaps()
{
    ZipCaps caps;
    caps.maxEntries = kMaxZipEntries;
    caps.maxTotalBytes = kMaxZipBytes;
    return caps;
}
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

// Whether the file relative below root can be replaced by a move: no
// symbolic link or file on the way, and nothing or a file (not a link or a
// folder) at its own name.
bool canReplaceBelow(const std::string& root, const std::string& relative)
{
    std::string leaf;
    const int folder = SafePath::openConfinedParent(root, relative, false, leaf);
    if (folder < 0)
        return errno == ENOENT; // nothing there yet: made as plain folders
    struct stat info;
    const bool ok = ::fstatat(folder, leaf.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0
                        ? errno == ENOENT
                        : S_ISREG(info.st_mode);
    ::close(folder);
    return ok;
}

// Moves the file relative below `from` to the same place below `to`, making
// the folders on the way; neither walk follows a symbolic link.
bool moveBelow(const std::string& from, const std::string& to, const std::string& relative)
{
    std::string leaf;
    const int source = SafePath::openConfinedParent(from, relative, false, leaf);
    if (source < 0)
        return false;
    const int target = SafePath::openConfinedParent(to, relative, true, leaf);
    const bool moved = target >= 0 && ::renameat(source, leaf.c_str(), target, leaf.c_str()) == 0;
    ::close(source);
    if (target >= 0)
        ::close(target);
    return moved;
}

// Whether a file is at relative below root (a link counts, never followed).
bool existsBelow(const std::string& root, const std::string& relative)
{
    std::string leaf;
    const int folder = SafePath::openConfinedParent(root, relative, false, leaf);
    if (folder < 0)
        return false;
    struct stat info;
    const bool found = ::fstatat(folder, leaf.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
    ::close(folder);
    return found;
}

// The manager's own files and folders, which no asset may replace.
bool isInternalName(const std::string& relative)
{
    const std::string first = fs::path(relative).begin()->string();
    return first == AssetsManagerEx::kStagingFolderName || first == kFetchFolder || first == kBackupFolder ||
           relative == AssetsManagerEx::kCachedManifestName;
}

} // namespace

// Manifest ---------------------------------------------------------------------

namespace {

std::string textMember(const rapidjson::Value& object, const char* name)
{
    auto it = object.FindMember(name);
    return it != object.MemberEnd() && it->value.IsString()
               ? std::string(it->value.GetString(), it->value.GetStringLength())
               : std::string();
}

} // namespace

bool Manifest::readCommon(const void* value)
{
    const auto& document = *static_cast<const rapidjson::Value*>(value);
    if (!document.IsObject())
        return false;
    auto version = document.FindMember("version");
    if (version == document.MemberEnd() || !version->value.IsString())
        return false;
    _version = textMember(document, "version");
    _packageUrl = textMember(document, "packageUrl");
    _manifestUrl = textMember(document, "manifestUrl");
    _versionUrl = textMember(document, "versionUrl");
    _forceUpdateUrlIos = textMember(document, "forceUpdateUrlIos");
    _forceUpdateUrlAndroid = textMember(document, "forceUpdateUrlAndroid");
    if (!_packageUrl.empty() && _packageUrl.back() != '/')
        _packageUrl += '/';
    return true;
}

bool Manifest::parseVersion(const std::string& text)
{
    rapidjson::Document document;
    if (text.size() > kMaxFileBytes || parseJsonText(document, text).IsError() || !readCommon(&document))
        return false;
    _versionLoaded = true;
    return true;
}

bool Manifest::parse(const std::string& text)
{
    _loaded = _versionLoaded = false;
    _assets.clear();
    _searchPaths.clear();
    _text.clear();
    rapidjson::Document document;
    if (text.size() > kMaxFileBytes || parseJsonText(document, text).IsError() || !readCommon(&document))
        return false;
    std::map<std::string, ManifestAsset> assets;
    auto list = document.FindMember("assets");
    if (list != document.MemberEnd()) {
        if (!list->value.IsObject() || list->value.MemberCount() > kMaxAssets)
            return false;
        for (auto& entry : list->value.GetObject()) {
            ManifestAsset asset;
            asset.path.assign(entry.name.GetString(), entry.name.GetStringLength());
            if (!SafePath::isSafe(asset.path) || isInternalName(asset.path) || !entry.value.IsObject())
                return false;
            asset.md5 = textMember(entry.value, "md5");
            std::transform(asset.md5.begin(), asset.md5.end(), asset.md5.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            if (asset.md5.size() != 32 || !std::all_of(asset.md5.begin(), asset.md5.end(), ::isxdigit))
                return false;
            auto compressed = entry.value.FindMember("compressed");
            asset.compressed =
                compressed != entry.value.MemberEnd() && compressed->value.IsBool() && compressed->value.GetBool();
            auto size = entry.value.FindMember("size");
            if (size != entry.value.MemberEnd()) {
                if (!size->value.IsInt64() || size->value.GetInt64() < 0)
                    return false;
                asset.size = size->value.GetInt64();
            }
            assets[asset.path] = asset;
        }
    }
    std::vector<std::string> searchPaths;
    auto paths = document.FindMember("searchPaths");
    if (paths != document.MemberEnd()) {
        if (!paths->value.IsArray() || paths->value.Size() > 64)
            return false;
        for (auto& path : paths->value.GetArray()) {
            if (!path.IsString())
                return false;
            std::string entry(path.GetString(), path.GetStringLength());
            while (!entry.empty() && entry.back() == '/')
                entry.pop_back();
            if (!SafePath::isSafe(entry) || isInternalName(entry))
                return false;
            searchPaths.push_back(entry + "/");
        }
    }
    _assets = std::move(assets);
    _searchPaths = std::move(searchPaths);
    _text = text;
    _loaded = true;
    _versionLoaded = true;
    return true;
}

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
    std::error_code error;
    fs::create_directories(_storagePath, error);
    loadLocalManifest(manifestUrl);
}

AssetsManagerEx::~AssetsManagerEx()
{
    // No callback of the downloader runs after this.
    _downloader.reset();
}

std::string AssetsManagerEx::stagingFolder() const { return _storagePath + kStagingFolderName + "/"; }

void AssetsManagerEx::loadLocalManifest(const std::string& manifestUrl)
{
    std::string text;
    auto bundled = newManifest();
    const std::string path =
        manifestUrl.empty() ? std::string() : FileUtils::getInstance()->fullPathForFilename(manifestUrl);
    _bundledManifestPath = path;
    if (!path.empty() && readSmallFile(path, Manifest::kMaxFileBytes, text) && bundled->parse(text))
        _localManifest = bundled;
    const std::string cachedPath = _storagePath + kCachedManifestName;
    auto cached = newManifest();
    if (!readSmallFile(cachedPath, Manifest::kMaxFileBytes, text) || !cached->parse(text))
        return;
    // A bundled manifest newer than the cache (the application was updated)
    // makes the cache stale.
    if (_localManifest && compareVersions(cached->getVersion(), _localManifest->getVersion()) < 0) {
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
            const std::string key = id.substr(6);
            const auto& assets = _remoteManifest->getAssets();
            auto it = assets.find(key);
            bool ok = it != assets.end();
            if (ok && _verifyCallback) {
                try {
                    ok = _verifyCallback(task.storagePath, it->second);
                } catch (...) {
                    ok = false;
                }
            } else if (ok) {
                std::error_code error;
                const auto size = fs::file_size(task.storagePath, error);
                ok = !error && (it->second.size == 0 || static_cast<int64_t>(size) == it->second.size) &&
                     utils::getFileMD5Hash(task.storagePath) == it->second.md5;
            }
            if (!ok) {
                std::error_code error;
                fs::remove(task.storagePath, error);
            }
            onAssetDone(key, ok, 0, ok ? "" : "verification failed");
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
        if (!ok || !readSmallFile(target, Manifest::kMaxFileBytes, text) || !version->parseVersion(text)) {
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
    std::string text;
    auto remote = newManifest();
    if (!readSmallFile(path, Manifest::kMaxFileBytes, text) || !remote->parse(text)) {
        endCheck(State::UNCHECKED, EventAssetsManagerEx::EventCode::MANIFEST_PARSE_ERROR, "manifest not readable");
        return;
    }
    _remoteManifest = remote;
    if (!remoteIsNewer(remote->getVersion()))
        return;
    _state = State::NEED_UPDATE;
    dispatch(EventAssetsManagerEx::EventCode::NEW_VERSION_FOUND);
    if (_updateAfterCheck && _state == State::NEED_UPDATE)
        update();
}

void AssetsManagerEx::update()
{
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
    std::error_code error;
    fs::remove_all(stagingFolder(), error);
    std::vector<std::string> keys;
    const auto& local = _localManifest->getAssets();
    for (const auto& entry : _remoteManifest->getAssets()) {
        auto it = local.find(entry.first);
        if (it == local.end() || it->second.md5 != entry.second.md5)
            keys.push_back(entry.first);
    }
    _done.clear();
    _failed.clear();
    _totalToDownload = static_cast<int>(keys.size());
    _updateBytes = 0;
    _receivedBytes = 0;
    for (const std::string& key : keys)
        _updateBytes += _remoteManifest->getAssets().at(key).size;
    startUpdate(keys);
}

void AssetsManagerEx::startUpdate(const std::vector<std::string>& keys)
{
    _state = State::UPDATING;
    if (keys.empty()) {
        finishUpdate();
        return;
    }
    ensureDownloader();
    std::error_code error;
    for (const std::string& key : keys) {
        const std::string target = stagingFolder() + key;
        fs::create_directories(fs::path(target).parent_path(), error);
        fs::remove(target + ".tmp", error);
        _running.insert(key);
    }
    // Each transfer stops once past the size its manifest declares.
    for (const std::string& key : keys) {
        const int64_t size = _remoteManifest->getAssets().at(key).size;
        _downloader->createDownloadFileTask(_remoteManifest->getPackageUrl() + key, stagingFolder() + key,
                                            "asset:" + key, size > 0 ? size : kMaxUndeclaredBytes);
    }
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
    if (_state != State::FAIL_TO_UPDATE || _failed.empty() || !_remoteManifest)
        return;
    const std::vector<std::string> keys(_failed.begin(), _failed.end());
    _failed.clear();
    startUpdate(keys);
}

void AssetsManagerEx::restartUpdate()
{
    if (isBusy())
        return;
    std::error_code error;
    fs::remove_all(stagingFolder(), error);
    _failed.clear();
    _done.clear();
    _remoteManifest = nullptr;
    _state = State::UNCHECKED;
    update();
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
    _state = State::UNZIPPING;
    if (!unzipStaged()) {
        dispatch(EventAssetsManagerEx::EventCode::DECOMPRESS_ERROR);
        failUpdate();
        return;
    }
    commitAndReport(true);
}

bool AssetsManagerEx::commitAndReport(bool downloadAgain)
{
    if (!commit()) {
        std::error_code error;
        fs::remove_all(stagingFolder(), error);
        if (downloadAgain) {
            _failed.insert(_done.begin(), _done.end());
            _done.clear();
        }
        dispatch(EventAssetsManagerEx::EventCode::UPDATE_ERROR, "", "the update could not be committed");
        failUpdate();
        return false;
    }
    _localManifest = _remoteManifest;
    _state = State::UP_TO_DATE;
    dispatch(EventAssetsManagerEx::EventCode::UPDATE_FINISHED);
    return true;
}

bool AssetsManagerEx::unzipStaged()
{
    bool ok = true;
    for (const std::string& key : std::set<std::string>(_done)) {
        const auto& asset = _remoteManifest->getAssets().at(key);
        if (!asset.compressed)
            continue;
        const std::string archive = stagingFolder() + key;
        const std::string folder = fs::path(archive).parent_path().string();
        if (!extractZipArchive(archive, folder, archiveCaps())) {
            // Downloaded again by downloadFailedAssets.
            _failed.insert(key);
            _done.erase(key);
            ok = false;
        }
        std::error_code error;
        fs::remove(archive, error);
    }
    return ok;
}

// Moves every staged file over the storage folder (the files it replaces
// kept aside until the end), writes the manifest, then drops what the
// new manifest no longer lists. Any failure puts everything back.
bool AssetsManagerEx::commit()
{
    const std::string staging = stagingFolder();
    const std::string backup = _storagePath + kBackupFolder + "/";
    std::error_code error;
    fs::remove_all(backup, error);
    std::vector<std::string> files;
    if (fs::exists(staging)) {
        for (auto it = fs::recursive_directory_iterator(staging, error);
             !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
            if (it->is_symlink())
                return false;
            if (it->is_regular_file())
                files.push_back(fs::relative(it->path(), staging).string());
        }
        if (error)
            return false;
    }
    for (const std::string& file : files)
        if (!SafePath::isSafe(file) || isInternalName(file) || !canReplaceBelow(_storagePath, file))
            return false;

    struct Move {
        std::string file;
        bool replaced;
    };
    std::vector<Move> moved;
    auto rollback = [&]() {
        std::error_code ignored;
        for (auto it = moved.rbegin(); it != moved.rend(); ++it) {
            moveBelow(_storagePath, staging, it->file);
            if (it->replaced)
                moveBelow(backup, _storagePath, it->file);
        }
        fs::remove_all(backup, ignored);
    };
    fs::create_directories(backup, error);
    for (const std::string& file : files) {
        const bool replaced = existsBelow(_storagePath, file);
        if (replaced && !moveBelow(_storagePath, backup, file)) {
            rollback();
            return false;
        }
        if (!moveBelow(staging, _storagePath, file)) {
            if (replaced)
                moveBelow(backup, _storagePath, file);
            rollback();
            return false;
        }
        moved.push_back({file, replaced});
    }
    const std::string manifest = _storagePath + kCachedManifestName;
    {
        std::ofstream out(manifest + ".tmp", std::ios::binary | std::ios::trunc);
        out << _remoteManifest->getText();
        out.close();
        if (!out) {
            rollback();
            return false;
        }
    }
    fs::rename(manifest + ".tmp", manifest, error);
    if (error) {
        rollback();
        return false;
    }
    for (const auto& entry : _localManifest->getAssets())
        if (_remoteManifest->getAssets().count(entry.first) == 0)
            SafePath::removeConfined(_storagePath, entry.first);
    fs::remove_all(backup, error);
    fs::remove_all(staging, error);
    fs::remove_all(_storagePath + kFetchFolder, error);

    putInFrontOfSearchPaths(*_remoteManifest);
    return true;
}

void AssetsManagerEx::downloadZipVersion(std::string version)
{
    if (!hasLocalManifest())
        return;
    if (isBusy())
        return;
    if (!isPlainName(version)) {
        dispatch(EventAssetsManagerEx::EventCode::UPDATE_ERROR, "", "invalid archive version");
        failUpdate();
        return;
    }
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
    _fetches["zip"] = [this, archive](bool ok, int code, const std::string& text) {
        if (!ok) {
            dispatch(EventAssetsManagerEx::EventCode::UPDATE_ERROR, "", text, code);
            failUpdate();
            return;
        }
        _state = State::UNZIPPING;
        std::error_code ignored;
        fs::create_directories(stagingFolder(), ignored);
        const bool unpacked = extractZipArchive(archive, stagingFolder(), archiveCaps());
        fs::remove(archive, ignored);
        if (!unpacked) {
            fs::remove_all(stagingFolder(), ignored);
            dispatch(EventAssetsManagerEx::EventCode::DECOMPRESS_ERROR);
            failUpdate();
            return;
        }
        // The archive keeps the manifest it was made with.
        if (!_remoteManifest)
            _remoteManifest = _localManifest;
        commitAndReport(false);
    };
    _downloader->createDownloadFileTask(withQuery(url), archive, "zip", kMaxUndeclaredBytes);
}

void AssetsManagerEx::startUpdateZip()
{
    if (!_remoteManifest || !_remoteManifest->isLoaded()) {
        dispatch(EventAssetsManagerEx::EventCode::UPDATE_ERROR, "", "no remote manifest");
        return;
    }
    downloadZipVersion(_remoteManifest->getVersion());
}

} // namespace cc::extension
