// The asset manager's manifest reader: the text as a whole manifest, then
// as a version file.
#include "extension/AssetsManagerEx.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    cc::extension::Manifest manifest;
    if (manifest.parse(text)) {
        volatile size_t sink = manifest.getAssets().size() + manifest.getSearchPaths().size();
        (void)sink;
    }
    cc::extension::Manifest version;
    version.parseVersion(text);
    return 0;
}
