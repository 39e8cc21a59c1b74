// What the manifest updater's sources share: its working folders, the caps
// on archives, and the end of an update (unpacking and the switch, on a
// thread of its own; AssetsManagerExFinish.cpp).
#pragma once

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "extension/AssetsManagerEx.h"
#include "extension/AssetsManagerSwitch.h"

namespace cc::extension {

namespace fs = std::filesystem;

// Working folders of the storage folder besides the staging folder.
const char* const kFetchFolder = ".fetch";
const char* const kBackupFolder = ".backup";
// Staging folders set aside by a restart, each removed off the main thread.
const char* const kDiscardFolder = ".discard";
// Caps on an archive asset: entries and unpacked bytes.
constexpr uint64_t kMaxZipEntries = 10000;
constexpr uint64_t kMaxZipBytes = uint64_t(1) << 30;
// The most a download without a declared size (an archive, an asset whose
// manifest gives no size) may bring: what an archive may unpack to.
constexpr int64_t kMaxUndeclaredBytes = int64_t(kMaxZipBytes);
constexpr size_t kMaxNameBytes = 128;
// Asset transfers an update hands the downloader beyond those it runs at
// once: what the downloader's worker starts on its own between two frames,
// about half a second of a loopback server's pace, a queue entry each.
constexpr int kTransfersAhead = 512;

inline bool isPlainName(const std::string& name)
{
    if (name.empty() || name.size() > kMaxNameBytes || name == "." || name == "..")
        return false;
    return std::all_of(name.begin(), name.end(),
                       [](unsigned char c) { return std::isalnum(c) || c == '.' || c == '_' || c == '-'; });
}

// What a cut-off update may leave in the storage folder, removed at the next
// start; the fetched manifests stay between checks.
inline StorageLeftovers leftovers()
{
    return {{AssetsManagerEx::kStagingFolderName, kBackupFolder,
             std::string(AssetsManagerEx::kCachedManifestName) + ".tmp"},
            {kFetchFolder, kDiscardFolder}};
}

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
    std::atomic<bool> switched{false}; // the plan is renamed into place: the new version is read
    std::shared_ptr<void> shown;       // the planned view, held until the end is told
    MainThreadPost post;               // hands the view's beginning to the main thread
};

} // namespace cc::extension
