// A tmpfs of a given size mounted on a folder for the life of the object,
// when the test may mount one (it runs as root): a disk that fills up.
#pragma once

#include <sys/mount.h>
#include <sys/statvfs.h>

#include <cstdint>
#include <filesystem>
#include <string>

class SmallDisk {
public:
    SmallDisk(const std::string& folder, size_t bytes) : _folder(folder)
    {
        std::filesystem::create_directories(folder);
        _mounted = ::mount("tmpfs", folder.c_str(), "tmpfs", 0, ("size=" + std::to_string(bytes)).c_str()) == 0;
    }
    ~SmallDisk()
    {
        if (_mounted)
            ::umount2(_folder.c_str(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return _mounted; }
    // The bytes still free on it.
    int64_t freeBytes() const
    {
        struct statvfs info;
        return ::statvfs(_folder.c_str(), &info) == 0 ? int64_t(info.f_bavail) * int64_t(info.f_frsize) : -1;
    }

private:
    std::string _folder;
    bool _mounted = false;
};
