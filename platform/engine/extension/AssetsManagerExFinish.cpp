// The end of an update: the archives unpacked into the staging folder and
// the switch to it, on a thread of its own, and what the main thread does
// with the outcome.
#include <fstream>
#include <memory>
#include <system_error>
#include <thread>

#include "base/ZipFile.h"
#include "extension/AssetsManagerExParts.h"
#include "network/Downloader.h"
#include "platform/FileUtils.h"

namespace cc::extension {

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
        const SwitchResult switched = switchStorage(job.storage, plan, &job.switched, job.post, &stop);
        job.committed = switched.outcome == SwitchOutcome::Finished;
        job.pending = switched.outcome == SwitchOutcome::Pending;
        job.why = switched.why;
        job.shown = switched.shown;
    }
    // A pending plan still needs what was staged.
    if (!job.committed && !job.pending) {
        fs::remove_all(staging, error);
        fs::remove_all(job.storage + kFetchFolder, error);
    }
}

} // namespace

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
    _switching = job;
    job->post = [poster = _delivery.poster()](std::function<void()> task) {
        poster.post([task = std::move(task)](AssetsManagerEx&) { task(); });
    };
    _finishing = startUpdateWork([job, downloadAgain, poster = _delivery.poster()](const std::atomic<bool>& stop) {
        finishStaged(*job, stop);
        poster.post([job, downloadAgain](AssetsManagerEx& manager) { manager.onFinished(*job, downloadAgain); });
    });
}

void AssetsManagerEx::onFinished(const FinishJob& job, bool downloadAgain)
{
    _finishing.reset();
    _switching.reset();
    // A pending switch is read as its plan leaves the folder until a recovery finishes it.
    _pendingView = job.pending ? job.shown : nullptr;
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
    discardStaging();
    std::error_code error;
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
