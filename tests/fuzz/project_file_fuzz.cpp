// The project-file reader: arbitrary text as "config.json", read through the
// engine's file functions like the program does.
#include "ProjectConfig/ConfigJsonReader.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

// The path of the temporary file, which is created on the first call and kept for the later ones,
// so each input overwrites the same file.
const std::string& projectFile()
{
    static const std::string path = [] {
        // An array and not a pointer to the literal, since mkstemp writes the chosen name over the
        // X's.
        char name[] = "/tmp/dorvane-fuzz-config-XXXXXX";
        const int fd = mkstemp(name);
        if (fd >= 0)
            close(fd);
        std::atexit([] { std::remove(projectFile().c_str()); });
        return std::string(name);
    }();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& path = projectFile();
    if (FILE* file = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, file);
        // Closing flushes the buffered bytes, so it has to come before readConfig opens the path.
        std::fclose(file);
    }
    ConfigJsonReader* reader = ConfigJsonReader::getInstance();
    reader->readConfig(path);
    volatile int sink = reader->getScreenSizeCount() + reader->getConsolePort();
    (void)sink;
    ConfigJsonReader::destroyInstance();
    return 0;
}
