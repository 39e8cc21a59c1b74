// The C library's file calls, taken over for DiskGate: each call on a path
// under a live gate's folder waits as the gate says, then goes on to the C
// library.
#include "disk_call_log.h"
#include "disk_gate.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

struct DiskGate::State {
    std::string folder;
    Options options;
    std::thread::id maker = std::this_thread::get_id();
    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    bool shut = true;
    bool workersThrough = false;
    bool byWatchdog = false;
    int held = 0;
};

namespace {

std::atomic<DiskGate::State*> gate{nullptr};
// Every gate's state, never freed (a call that read one may still be
// waiting), and reachable from here.
auto* const states = new std::vector<std::unique_ptr<DiskGate::State>>;

bool under(const char* path, const std::string& folder)
{
    return path && std::strncmp(path, folder.c_str(), folder.size()) == 0 &&
           (path[folder.size()] == '\0' || path[folder.size()] == '/');
}

enum class Call { DirectoryChange, Open };

void before(const char* path, Call call)
{
    DiskGate::State* g = gate.load();
    if (!g || !under(path, g->folder) || (call == Call::Open && !g->options.opens))
        return;
    const bool maker = std::this_thread::get_id() == g->maker;
    if (maker && g->options.holds == DiskGate::Holds::Workers)
        return;
    std::unique_lock<std::mutex> lock(g->mutex);
    const auto through = [g, maker] { return !g->shut || (g->workersThrough && !maker); };
    if (through())
        return;
    ++g->held;
    g->changed.notify_all();
    // The watchdog: a call held this long opens the gate for every call.
    if (!g->changed.wait_for(lock, g->options.watchdog, through)) {
        g->byWatchdog = true;
        g->shut = false;
        g->changed.notify_all();
    }
}

// The path a call names relative to a folder's descriptor, as an absolute one.
std::string atPath(int folder, const char* path)
{
    if (!path || path[0] == '/' || folder == AT_FDCWD)
        return path ? path : "";
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", folder);
    char target[4096];
    const ssize_t n = readlink(link, target, sizeof target - 1);
    if (n <= 0)
        return path;
    return std::string(target, static_cast<std::size_t>(n)) + "/" + path;
}

// before() for a path relative to a folder's descriptor; the folder's name is
// read only while a gate is live.
void beforeAt(int folder, const char* path, Call call)
{
    if (gate.load())
        before(atPath(folder, path).c_str(), call);
}

template <class Function>
Function next(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

mode_t modeOf(int flags, va_list& rest)
{
    return (flags & (O_CREAT | O_TMPFILE)) ? static_cast<mode_t>(va_arg(rest, int)) : 0;
}

} // namespace

DiskGate::DiskGate(std::string folder, Options options)
{
    states->push_back(std::make_unique<State>());
    state_ = states->back().get();
    state_->folder = std::move(folder);
    state_->options = options;
    gate = state_;
}

DiskGate::~DiskGate()
{
    gate = nullptr;
    open();
}

bool DiskGate::waitUntilHeld(std::chrono::milliseconds limit) const
{
    std::unique_lock<std::mutex> lock(state_->mutex);
    return state_->changed.wait_for(lock, limit, [this] { return state_->held > 0; });
}

int DiskGate::held() const
{
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->held;
}

void DiskGate::open()
{
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->shut = false;
    state_->changed.notify_all();
}

void DiskGate::openToWorkers()
{
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->workersThrough = true;
    state_->changed.notify_all();
}

bool DiskGate::openedByWatchdog() const
{
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->byWatchdog;
}

std::chrono::seconds DiskGate::watchdog() const { return state_->options.watchdog; }

extern "C" {

int rename(const char* from, const char* to)
{
    static const auto real = next<int (*)(const char*, const char*)>("rename");
    before(from, Call::DirectoryChange);
    if (diskCallLogLive())
        recordDiskCall("rename", from, to);
    return real(from, to);
}

int renameat(int fromFolder, const char* from, int toFolder, const char* to)
{
    static const auto real = next<int (*)(int, const char*, int, const char*)>("renameat");
    beforeAt(fromFolder, from, Call::DirectoryChange);
    if (diskCallLogLive())
        recordDiskCall("rename", atPath(fromFolder, from), atPath(toFolder, to));
    return real(fromFolder, from, toFolder, to);
}

int remove(const char* path)
{
    static const auto real = next<int (*)(const char*)>("remove");
    before(path, Call::DirectoryChange);
    return real(path);
}

int unlink(const char* path)
{
    static const auto real = next<int (*)(const char*)>("unlink");
    before(path, Call::DirectoryChange);
    return real(path);
}

int unlinkat(int folder, const char* path, int flags)
{
    static const auto real = next<int (*)(int, const char*, int)>("unlinkat");
    beforeAt(folder, path, Call::DirectoryChange);
    return real(folder, path, flags);
}

int rmdir(const char* path)
{
    static const auto real = next<int (*)(const char*)>("rmdir");
    before(path, Call::DirectoryChange);
    return real(path);
}

int mkdir(const char* path, mode_t mode)
{
    static const auto real = next<int (*)(const char*, mode_t)>("mkdir");
    before(path, Call::DirectoryChange);
    return real(path, mode);
}

int open(const char* path, int flags, ...)
{
    static const auto real = next<int (*)(const char*, int, ...)>("open");
    va_list rest;
    va_start(rest, flags);
    const mode_t mode = modeOf(flags, rest);
    va_end(rest);
    before(path, Call::Open);
    return real(path, flags, mode);
}

int open64(const char* path, int flags, ...)
{
    static const auto real = next<int (*)(const char*, int, ...)>("open64");
    va_list rest;
    va_start(rest, flags);
    const mode_t mode = modeOf(flags, rest);
    va_end(rest);
    before(path, Call::Open);
    return real(path, flags, mode);
}

int openat(int folder, const char* path, int flags, ...)
{
    static const auto real = next<int (*)(int, const char*, int, ...)>("openat");
    va_list rest;
    va_start(rest, flags);
    const mode_t mode = modeOf(flags, rest);
    va_end(rest);
    beforeAt(folder, path, Call::Open);
    return real(folder, path, flags, mode);
}

FILE* fopen(const char* path, const char* mode)
{
    static const auto real = next<FILE* (*)(const char*, const char*)>("fopen");
    before(path, Call::Open);
    return real(path, mode);
}

FILE* fopen64(const char* path, const char* mode)
{
    static const auto real = next<FILE* (*)(const char*, const char*)>("fopen64");
    before(path, Call::Open);
    return real(path, mode);
}

} // extern "C"
