// The single-package updater (contract: docs/asset-manager.md). Real: the
// version file fetched over the engine's HTTP transport (the connection
// time-out, and a bound on the whole transfer a few seconds past it) and
// compared with the version stored in the storage folder, the package zip
// downloaded through the engine's downloader (at most kMaxPackageBytes),
// checked and unpacked on a thread of its own (the archive checks, the caps
// below, a piece at a time) into a staging folder, then switched to with
// the new version in one step (AssetsManagerSwitch.h), and the delegate and
// callbacks told of progress, success and errors.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "2d/Node.h"
#include "base/RefPtr.h"
#include "extension/AssetsManagerSwitch.h"
#include "network/HttpTransport.h"
#include "network/MainThreadDelivery.h"

namespace cc::network {
class Downloader;
}

namespace cc::extension {

class AssetsManagerDelegateProtocol {
public:
    virtual ~AssetsManagerDelegateProtocol() = default;
    virtual void onUpdateError(int /*errorCode*/) {}
    virtual void onUpdateProgress(int /*percent*/) {}
    virtual void onUpdateSuccess() {}
    // The start's look at the storage folder is over (a cut-off update there
    // finished or undone, or nothing to do): its files are one version.
    virtual void onRecoveryEnded() {}
};

class AssetsManager : public Node {
public:
    enum class ErrorCode { CREATE_FILE = 0, NETWORK, NO_NEW_VERSION, UNCOMPRESS };

    using ErrorCallback = std::function<void(int errorCode)>;
    using ProgressCallback = std::function<void(int percent)>;
    using SuccessCallback = std::function<void()>;

    // Name of the file in the storage folder that holds the current version.
    static const char* const kVersionFileName;
    // The largest package: 1 GiB, what an archive may unpack to. Past it the
    // download stops with error 1 and what it wrote is removed.
    static constexpr int64_t kMaxPackageBytes = int64_t(1) << 30;
    // What the package may unpack to, as the manifest updater's archives:
    // 1 GiB of files and 10,000 entries. Past either it is refused whole
    // with error 3 before anything is written.
    static constexpr uint64_t kMaxUnpackedBytes = uint64_t(1) << 30;
    static constexpr uint64_t kMaxUnpackedEntries = 10000;

    static AssetsManager* create(const char* packageUrl, const char* versionFileUrl, const char* storagePath,
                                 ErrorCallback errorCallback, ProgressCallback progressCallback,
                                 SuccessCallback successCallback);
    // Null texts are empty.
    explicit AssetsManager(const char* packageUrl = nullptr, const char* versionFileUrl = nullptr,
                           const char* storagePath = nullptr);
    ~AssetsManager() override;

    // Fetches the version file now, waiting for it (at most the connection
    // time-out plus a few seconds, less when the program is asked to stop);
    // true when its version differs from the stored one (errors go to the
    // delegate: network, or no new version). Never waits for a start's
    // recovery: compares with the version it records.
    virtual bool checkUpdate();
    // Checks, downloads and unpacks the package in the background; during a
    // start's recovery, once it has ended.
    virtual void update();
    // Forgets the stored version; during a start's recovery, once it has
    // ended (getVersion answers "" meanwhile).
    void deleteVersion();
    // The stored version. During a start's recovery, at once, the version it
    // records: the one its plan puts in place, else the one stored.
    std::string getVersion();
    // Whether a start's recovery of the storage folder runs; its end is told
    // to the delegate (onRecoveryEnded) in a later frame, also when there
    // was nothing to recover.
    bool isRecovering() const { return _recovering; }

    const char* getPackageUrl() const { return _packageUrl.c_str(); }
    void setPackageUrl(const char* packageUrl) { _packageUrl = packageUrl ? packageUrl : ""; }
    const char* getStoragePath() const { return _storagePath.c_str(); }
    // A relative folder is taken under the writable path. A cut-off update
    // found there is finished or undone on a thread of its own (the start's
    // recovery, AssetsManagerSwitch.h); this returns at once, and so does a
    // move away from a folder whose recovery runs: it runs on alone.
    void setStoragePath(const char* storagePath);
    const char* getVersionFileUrl() const { return _versionFileUrl.c_str(); }
    void setVersionFileUrl(const char* versionFileUrl) { _versionFileUrl = versionFileUrl ? versionFileUrl : ""; }
    void setConnectionTimeout(unsigned int timeout) { _connectionTimeout = timeout; }
    unsigned int getConnectionTimeout() const { return _connectionTimeout; }

    // A delegate that is a Ref is retained.
    void setDelegate(AssetsManagerDelegateProtocol* delegate);
    AssetsManagerDelegateProtocol* getDelegate() const { return _delegate; }

private:
    void reportError(ErrorCode code);
    void reportProgress(int percent);
    void reportSuccess();
    network::TransferOptions versionRequest() const;
    // Keeps the fetched version; true when it is new.
    bool takeVersion(const network::TransferResult& result);
    void downloadPackage();
    void onPackage(bool ok);
    void onUnpacked(bool ok, bool pending, int code, const std::string& why);
    void onRecovered(int number);

    std::string _packageUrl;
    std::string _versionFileUrl;
    std::string _storagePath;
    std::string _serverVersion;
    unsigned int _connectionTimeout = 0;
    bool _downloading = false;  // from the version check to the package's end
    network::HttpTransport::Handle _versionCheck;
    AssetsManagerDelegateProtocol* _delegate = nullptr;
    RefPtr<Ref> _delegateHolder;
    ErrorCallback _errorCallback;
    ProgressCallback _progressCallback;
    SuccessCallback _successCallback;
    std::unique_ptr<network::Downloader> _downloader;
    std::shared_ptr<UpdateWork> _unpacking; // shared with the unpacking's worker while it runs
    std::shared_ptr<void> _pendingView;     // the view of a switch left pending, until a recovery's end
    bool _recovering = false; // a start's recovery of the storage folder runs
    int _recoveries = 0;      // starts (storage folders given)
    bool _updateAfterRecovery = false;
    bool _deleteAfterRecovery = false;
    StorageLock _lock;  // held from the package download to the update's end
    network::MainThreadDelivery<AssetsManager> _delivery{this};
};

} // namespace cc::extension
