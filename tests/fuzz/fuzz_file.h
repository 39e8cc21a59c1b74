// A file of the fuzz input for the targets whose readers take file names:
// one temporary file for the process, rewritten for each input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

// The temporary file's path (ending in `suffix`) after writing the input.
inline const std::string& writeFuzzFile(const uint8_t* data, size_t size, const char* suffix)
{
    static const std::string path = [suffix] {
        std::string name = std::string("/tmp/dorvane-fuzz-XXXXXX") + suffix;
        const int fd = mkstemps(&name[0], static_cast<int>(std::string(suffix).size()));
        if (fd >= 0)
            close(fd);
        return name;
    }();
    static const bool cleanup = [] {
        std::atexit([] { std::remove(path.c_str()); });
        return true;
    }();
    (void)cleanup;
    if (FILE* file = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, file);
        std::fclose(file);
    }
    return path;
}
