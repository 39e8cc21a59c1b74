// The in-memory ZIP reader: opens the archive, then walks and reads every
// entry it lists.
#include "base/ZipFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::unique_ptr<cc::ZipFile> zip(cc::ZipFile::createWithBuffer(data, static_cast<long>(size)));
    if (!zip)
        return 0;
    for (std::string name = zip->getFirstFilename(); !name.empty(); name = zip->getNextFilename()) {
        long length = -1;
        std::free(zip->getFileData(name, &length));
    }
    long length = -1;
    std::free(zip->getFileData("", &length));
    return 0;
}
