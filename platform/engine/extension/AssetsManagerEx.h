// The manifest-driven resource updater (contract: docs/asset-manager.md).
// Real: manifests parsed from JSON (keys, sizes and counts checked), the
// bundled and the cached manifest, version and manifest downloads and the
// assets through the engine's downloader into a staging folder, MD5 (or a
// script verifier) checks, zip assets unpacked off the main thread within
// one cap for the whole update, the staged update switched to with its
// manifest in one step (AssetsManagerSwitch.h) and the search paths
// prepended, failed assets retried, channel and address query parameters,
// archive updates, and events for every step.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "base/EventCustom.h"
#include "base/EventListenerCustom.h"
#include "base/Ref.h"
#include "base/RefPtr.h"
#include "extension/AssetsManagerSwitch.h"
#include "extension/Manifest.h"
#include "network/MainThreadDelivery.h"

namespace cc::network {
class Downloader;
class DownloadTask;
} // namespace cc::network

namespace cc::extension {

class AssetsManagerEx;
struct FinishJob;

class EventAssetsManagerEx : public EventCustom {
public:
    enum class EventCode {
        NO_LOCAL_MANIFEST = 0,
        MANIFEST_DOWNLOAD_ERROR,
        MANIFEST_PARSE_ERROR,
        NEW_VERSION_FOUND,
        ALREADY_UP_TO_DATE,
        UPDATE_PROGRESSION,
        ASSET_UPDATED,
        UPDATE_ERROR,
        UPDATE_FINISHED,
        UPDATE_FAILED,
        DECOMPRESS_ERROR,
    };

    EventAssetsManagerEx(const std::string& eventName, AssetsManagerEx* manager, int code, float percent = 0,
                         float percentByFile = 0, const std::string& assetId = "", const std::string& message = "",
                         int curleCode = 0, int curlmCode = 0);

    AssetsManagerEx* getAssetsManagerEx() const { return _manager.get(); }
    int getEventCode() const { return _code; }
    float getPercent() const { return _percent; }
    float getPercentByFile() const { return _percentByFile; }
    std::string getAssetId() const { return _assetId; }
    std::string getMessage() const { return _message; }
    int getCURLECode() const { return _curleCode; }
    int getCURLMCode() const { return _curlmCode; }

private:
    // Held: a script may keep the event after the manager's last owner lets go.
    RefPtr<AssetsManagerEx> _manager;
    int _code;
    float _percent;
    float _percentByFile;
    std::string _assetId;
    std::string _message;
    int _curleCode;
    int _curlmCode;
};

class EventListenerAssetsManagerEx : public EventListenerCustom {
public:
    static EventListenerAssetsManagerEx* create(AssetsManagerEx* manager,
                                                const std::function<void(EventAssetsManagerEx*)>& callback);
    // Listens to the manager's events; a null manager hears nothing.
    bool init(const AssetsManagerEx* manager, const std::function<void(EventAssetsManagerEx*)>& callback);
    EventListenerAssetsManagerEx* clone() override;

private:
    // Keeps the manager's event name, not the manager, which may go first.
    bool initNamed(const std::string& eventName, const std::function<void(EventAssetsManagerEx*)>& callback);
    std::function<void(EventAssetsManagerEx*)> _onAssetsManagerExEvent;
};

class AssetsManagerEx : public Ref {
public:
    enum class State {
        UNCHECKED,
        CHECKING_VERSION,
        CHECKING_MANIFEST,
        NEED_UPDATE,
        UPDATING,
        UNZIPPING,
        UP_TO_DATE,
        FAIL_TO_UPDATE,
        // A cut-off update in the storage folder is being finished or undone
        // (after the others: scripts see the states as numbers).
        RECOVERING,
    };

    // Name of the cached manifest and of the staging folder in the storage folder.
    static const char* const kCachedManifestName;
    static const char* const kStagingFolderName;

    // (version a, version b) -> negative, 0 or positive as a is older, the
    // same or newer. May throw: a comparison that fails is an error.
    using VersionCompare = std::function<int(const std::string& versionA, const std::string& versionB)>;
    // (staged file path, asset) -> whether the file is good; replaces the
    // MD5 check when set.
    using VerifyCallback = std::function<bool(const std::string& path, const ManifestAsset& asset)>;

    static AssetsManagerEx* create(const std::string& manifestUrl, const std::string& storagePath);
    // The local manifest file and the storage folder (relative: under the
    // writable path).
    AssetsManagerEx(const std::string& manifestUrl, const std::string& storagePath);
    ~AssetsManagerEx() override;

    // The name of the custom events of this manager.
    const std::string& getEventName() const { return _eventName; }

    void checkUpdate();
    // Checks first when needed, then downloads and commits.
    void update();
    // Retries only the assets that failed in the last update.
    void downloadFailedAssets();
    // Forgets the last check and failures and updates again.
    void restartUpdate();

    State getState() const { return _state; }
    const std::string& getStoragePath() const { return _storagePath; }
    // Never null: an empty manifest, not loaded, when no bundled or cached
    // manifest reads. While RECOVERING, at once: the manifest the recovery
    // puts in place (the one its plan records, read off the main thread),
    // or, until that is read, the one held before (at a start an empty one,
    // not loaded: not known yet).
    Manifest* getLocalManifest();
    // Null until a remote manifest has been read.
    Manifest* getRemoteManifest() const { return _remoteManifest; }

    void setVersionCompareHandle(const VersionCompare& handle) { _versionCompare = handle; }
    void setVerifyCallback(const VerifyCallback& callback) { _verifyCallback = callback; }
    // The default comparison: dot-separated parts, numbers as numbers.
    static int compareVersions(const std::string& versionA, const std::string& versionB);

    int getMaxConcurrentTask() const { return _maxConcurrentTask; }
    void setMaxConcurrentTask(int max) { _maxConcurrentTask = max < 1 ? 1 : max; }

    // Sent with the version and manifest requests.
    void setChannelId(std::string channelId) { _channelId = std::move(channelId); }
    void setChannelVersion(std::string channelVersion) { _channelVersion = std::move(channelVersion); }
    std::string getChannelVersion() const { return _channelVersion; }
    void setSelfIP(std::string ip) { _selfIP = std::move(ip); }

    // Archive updates: "<package url><version>.zip" unpacked into the
    // storage folder; the version must be a plain name.
    void downloadZipVersion(std::string version);
    // The archive of the remote manifest's version.
    void startUpdateZip();
    int getTotalZipSize() const { return static_cast<int>(_zipBytesExpected); }

    // Bytes of the assets of the current update; the part not yet received.
    int getUpdateSize() const { return static_cast<int>(_updateBytes); }
    float getNeedDownloadSize() const;
    // Assets of the current update not yet downloaded, and all of them.
    int getTotalUndownload() const { return static_cast<int>(_running.size() + _failed.size() + _preparingKeys); }
    int getTotalToDownload() const { return _totalToDownload; }

private:
    void loadLocalManifest(const std::string& manifestUrl);
    // Puts the manifest's search paths, then the storage folder, in front of
    // the search paths; every other entry stays as it was given, so a
    // relative one ("src/") keeps meaning a folder of the project.
    void putInFrontOfSearchPaths(const Manifest& manifest) const;
    // During a recovery, in the frame that starts it: the search paths of the
    // manifest the recovery puts in place, when it and the bundled one are
    // small enough to read in a frame (false: not read).
    bool frontPlannedSearchPaths(const std::string& bundledPath);
    // False (and the no-local-manifest event) without a local manifest.
    bool hasLocalManifest();
    // Checking, downloading or unpacking.
    bool isBusy() const;
    void dispatch(EventAssetsManagerEx::EventCode code, const std::string& assetId = "",
                  const std::string& message = "", int curleCode = 0, float percentByFile = 0);
    std::string withQuery(const std::string& url) const;
    // Negative, zero, positive; false when the comparison failed.
    bool compare(const std::string& a, const std::string& b, int& result);
    void fetch(const std::string& url, const std::string& target, std::function<void(bool ok, int code)> done);
    // Ends a check in the state with the event.
    void endCheck(State state, EventAssetsManagerEx::EventCode code, const std::string& message = "",
                  int curleCode = 0);
    // Whether the remote version is newer; when not, the check has ended.
    bool remoteIsNewer(const std::string& remoteVersion);
    void checkVersion();
    void checkManifest();
    // Reads the downloaded manifest and compares it with the local one off
    // the main thread; onManifestRead goes on with the check.
    struct Reading;
    void onManifest(const std::string& path);
    void onManifestRead(const std::shared_ptr<Reading>& reading);
    // Readies the staging folder for the keys off the main thread (emptied
    // first when `fresh`); onStagingReady starts their downloads.
    void startUpdate(std::vector<std::string> keys, bool fresh);
    struct Preparing;
    void onStagingReady(const std::shared_ptr<Preparing>& preparing);
    // Hands the downloader queued assets while fewer than the task limit and
    // kTransfersAhead are in its hands; called again as each transfer ends.
    void pump();
    void onAssetTransferEnded();
    void onAssetDone(const std::string& key, bool ok, int code, const std::string& message);
    // Hands the asset's size and MD5 check to the updaters' pool; the
    // outcome comes back through onVerified, unless the manager is gone.
    void verifyInPool(const std::string& key, const ManifestAsset& asset, const std::string& path,
                      const std::string& url);
    // An asset checked (why empty when it is good).
    void onVerified(const std::string& key, const std::string& path, const std::string& url, const std::string& why);
    // Moves the staging folder aside in one rename (what is staged next goes
    // into a new one) and removes it on the updaters' pool.
    void discardStaging();
    void finishUpdate();
    // Unpacks the job's archives and switches to the staged update off the
    // main thread; on failure the assets of the update are downloaded again
    // by the next retry when asked.
    void finishInBackground(std::shared_ptr<FinishJob> job, bool downloadAgain);
    void onFinished(const FinishJob& job, bool downloadAgain);
    // Takes the storage folder's lock for this manager's update; false (and
    // events 7 and 9) when another manager holds it.
    bool lockStorage();
    void failUpdate();
    void ensureDownloader();
    std::string stagingFolder() const;
    // The recovery of the storage folder, off the main thread (state
    // RECOVERING); at its end the local manifest is read again and what was
    // asked meanwhile runs.
    void startRecovery(RecoveryLock lock);
    struct Recovered;
    // Takes the folder as the recovery left it, and its manifests as its
    // worker read them.
    void onRecovered(int number, const Recovered& recovered);
    // The local manifest from the bundled and a cached one (the cached one
    // unless the bundled one is newer); cachedWins tells which.
    static RefPtr<Manifest> chooseLocal(const RefPtr<Manifest>& bundled, bool bundledRead,
                                        const RefPtr<Manifest>& cached, bool cachedRead, bool& cachedWins);
    // While RECOVERING, keeps the ask for the recovery's end (updates: whether
    // it writes to the folder); true then.
    bool waitingForRecovery(bool updates, std::function<void()> ask);
    // With the lock held: whether no switch is left pending in the folder;
    // when one is, it is tried again first and the ask kept for its end.
    bool switchSettled(std::function<void()> ask);

    std::string _eventName;
    std::string _manifestUrl;
    std::string _storagePath;
    std::string _bundledManifestPath;
    RefPtr<Manifest> _localManifest;
    RefPtr<Manifest> _remoteManifest;
    State _state = State::UNCHECKED;
    bool _updateAfterCheck = false;
    VersionCompare _versionCompare;
    VerifyCallback _verifyCallback;
    int _maxConcurrentTask = 32;
    std::string _channelId;
    std::string _channelVersion;
    std::string _selfIP;
    std::unique_ptr<network::Downloader> _downloader;
    std::map<std::string, std::function<void(bool, int, const std::string&)>> _fetches;
    std::set<std::string> _running;
    std::set<std::string> _failed;
    std::set<std::string> _done;
    int _totalToDownload = 0;
    int64_t _updateBytes = 0;
    int64_t _receivedBytes = 0;
    int64_t _zipBytesExpected = 0;
    // The remote manifest's assets that the local one lacks or holds with
    // another MD5, and their bytes, found against these two manifests.
    struct Changes {
        RefPtr<Manifest> local;
        RefPtr<Manifest> remote;
        std::vector<std::string> keys;
        int64_t bytes = 0;
    };
    Changes _changes;
    std::shared_ptr<Reading> _reading; // shared with its worker while it runs
    std::shared_ptr<Preparing> _preparing; // shared with its worker while it runs
    std::shared_ptr<UpdateWork> _preparingWork;
    size_t _preparingKeys = 0;       // assets whose staging folder is being readied
    std::vector<std::string> _queued; // assets not yet handed to the downloader, from _nextQueued
    size_t _nextQueued = 0;
    int _transferring = 0; // asset transfers handed to the downloader and not ended
    struct Checksums;
    std::shared_ptr<Checksums> _checksums; // shared with the checksums in the pool
    std::shared_ptr<UpdateWork> _finishing; // shared with the finishing's worker while it runs
    std::shared_ptr<FinishJob> _switching;  // the same job, read for its switch while it runs
    std::shared_ptr<void> _pendingView;     // the view of a switch left pending, until a recovery's end
    StorageLock _lock; // held from an update's start to its end
    std::shared_ptr<Recovered> _recovered; // shared with the recovery's worker while it runs
    int _recoveries = 0; // recoveries started
    std::vector<std::pair<bool, std::function<void()>>> _afterRecovery;
    bool _recoveryLeftPlan = false; // a switch is still pending in the folder
    std::string _recoveryWhy;
    network::MainThreadDelivery<AssetsManagerEx> _delivery{this};
};

} // namespace cc::extension
