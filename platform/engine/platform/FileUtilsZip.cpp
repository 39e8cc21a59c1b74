// FileUtils::decompressZip: the archive is listed and checked on the calling
// thread (listZipArchive) and its listed entries extracted into its own
// folder on the task pool's IO thread; the callback receives the result on
// the main thread.
#include "platform/FileUtils.h"

#include <filesystem>
#include <string>

#include "base/ZipFile.h"

namespace cc {

bool FileUtils::decompressZip(const std::string& zipFile, std::function<void(bool)> callback)
{
    const std::string archive = fullPathForFilename(zipFile);
    ZipListing listing;
    if (archive.empty() || !listZipArchive(archive, ZipCaps(), listing)) {
        runAsync<bool>([] { return false; }, std::move(callback));
        return false;
    }
    const std::string folder = std::filesystem::path(archive).parent_path().string();
    runAsync<bool>(
        [archive, folder, listing] { return extractListedZipArchive(archive, folder, ZipCaps(), listing); },
        std::move(callback));
    return true;
}

} // namespace cc
