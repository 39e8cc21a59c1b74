// The console's "sendrequest" text: parsed, its command looked up and run,
// and the reply built, for a connection that is not on loopback (so the
// folder and shutdown commands are refused). Files the "remove" command may
// reach lie in a folder of the fuzz run's own.
#include "2d/Director.h"
#include "platform/FileUtils.h"
#include "runtime/ConsoleCommand.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        char folder[] = "/tmp/dorvane-fuzz-console-XXXXXX";
        if (!mkdtemp(folder))
            std::abort();
        cc::FileUtils::getInstance()->setWritablePath(std::string(folder) + "/");
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(cc::FileUtils::getInstance()->getWritablePath(), ignored);
        });
        return true;
    }();
    (void)ready;
    ConsoleCommand::getInstance()->handleRequest(-1, std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}
