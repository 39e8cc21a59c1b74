// FileUtils::decompressZip: the archive is checked on the calling thread
// (isSafeZipArchive) and extracted into its own folder on the task pool's IO
// thread (extractZipArchive); the callback receives the result on the main
// thread.
#include "platform/FileUtils.h"

#include <filesystem>
#include <string>

#include "base/ZipFile.h"

namespace cc {

bool FileUtils::decompressZip(const std::string& zipFile, std::function<void(bool)> callback)
{
    const std::string archive = fullPathForFilename(zipFile);
    if (archive.empty() || !isSafeZipArchive(archive)) {
        runAsync<bool>([] { return false; }, std::move(callback));
        return false;
    }
    const std::string folder = std::filesystem::path(archive).parent_path().string();
    runAsync<bool>([archive, folder] { return extractZipArchive(archive, folder); }, std::move(callback));
    return true;
}

} // namespace cc
