// DiskCallLog, and the C library's sync calls taken over to feed it.
#include "disk_call_log.h"

#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>

namespace {

struct Log {
    std::string folder;
    std::mutex mutex;
    std::vector<std::string> calls;
};

std::atomic<Log*> live{nullptr};
// Every log, never freed (a call that read one may still be recording), and
// reachable from here, so the leak checker does not take them for leaks.
auto* const logs = new std::vector<std::unique_ptr<Log>>;

// The path the kernel gives an open descriptor.
std::string pathOf(int fd)
{
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char target[4096];
    const ssize_t n = readlink(link, target, sizeof target - 1);
    return n > 0 ? std::string(target, static_cast<std::size_t>(n)) : std::string();
}

template <class Function>
Function realCall(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

} // namespace

DiskCallLog::DiskCallLog(std::string folder)
{
    logs->push_back(std::make_unique<Log>());
    Log* log = logs->back().get();
    log->folder = std::move(folder);
    while (!log->folder.empty() && log->folder.back() == '/')
        log->folder.pop_back();
    live = log;
}

// The log is kept: a call that read it may still be recording.
DiskCallLog::~DiskCallLog() { live = nullptr; }

std::vector<std::string> DiskCallLog::calls() const
{
    Log* log = live.load();
    if (!log)
        return {};
    std::lock_guard<std::mutex> lock(log->mutex);
    return log->calls;
}

bool diskCallLogLive() { return live.load() != nullptr; }

void recordDiskCall(const char* what, const std::string& path, const std::string& to)
{
    Log* log = live.load();
    if (!log || path.compare(0, log->folder.size(), log->folder) != 0 ||
        (path.size() > log->folder.size() && path[log->folder.size()] != '/'))
        return;
    std::lock_guard<std::mutex> lock(log->mutex);
    log->calls.push_back(std::string(what) + " " + path + (to.empty() ? "" : " -> " + to));
}

extern "C" {

int fsync(int fd)
{
    static const auto real = realCall<int (*)(int)>("fsync");
    if (live.load())
        recordDiskCall("fsync", pathOf(fd));
    return real(fd);
}

int fdatasync(int fd)
{
    static const auto real = realCall<int (*)(int)>("fdatasync");
    if (live.load())
        recordDiskCall("fdatasync", pathOf(fd));
    return real(fd);
}

int syncfs(int fd)
{
    static const auto real = realCall<int (*)(int)>("syncfs");
    if (live.load())
        recordDiskCall("syncfs", pathOf(fd));
    return real(fd);
}

} // extern "C"
