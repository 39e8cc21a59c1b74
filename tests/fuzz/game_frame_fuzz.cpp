// The game protocol's response decoder, with the gzip inflation of
// compressed data, on arbitrary payloads.
#include "gamenet/QelNetData.h"

#include <google/protobuf/stubs/logging.h>

#include <cstddef>
#include <cstdint>

// Broken payloads are the point here: the protocol library's log of each
// parse failure would only flood the run's output.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    google::protobuf::SetLogHandler(nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QelNetDataReceive frame(reinterpret_cast<const char*>(data), size, static_cast<int32_t>(size));
    volatile size_t sink = frame.getData().size() + frame.getMsg().size();
    (void)sink;
    return 0;
}
