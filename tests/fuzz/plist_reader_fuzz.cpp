// The plist reader: the bytes as a property list read into a value map.
#include "platform/FileUtils.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const cc::ValueMap map =
        cc::FileUtils::getInstance()->getValueMapFromData(reinterpret_cast<const char*>(data), static_cast<int>(size));
    volatile size_t sink = map.size();
    (void)sink;
    return 0;
}
