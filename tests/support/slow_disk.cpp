/*
 * Defines the C library's directory-changing calls in this program, so each first passes its path
 * to one shared check, which may sleep, and then goes on to the real function. SlowDisk's
 * constructor and destructor only switch the atomic pointer that this check reads, so calls on
 * other threads see the change without a lock.
 */
#include "slow_disk.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace {

struct Slowness {
    std::string folder;
    std::chrono::milliseconds delay;
};

std::atomic<const Slowness*> current{nullptr};
// Every one made, never freed: a call that read one may still be waiting.
auto* const made = new std::vector<std::unique_ptr<Slowness>>;

void waitIfUnder(const char* path)
{
    const Slowness* slowness = current.load();
    if (slowness && path && std::strncmp(path, slowness->folder.c_str(), slowness->folder.size()) == 0)
        std::this_thread::sleep_for(slowness->delay);
}

// RTLD_NEXT finds the definition after this program's own; a plain lookup could return the wrapper
// itself and recurse forever.
template <class Function>
Function next(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

} // namespace

SlowDisk::SlowDisk(std::string folder, std::chrono::milliseconds delay)
{
    // Stored before it is published; the unique_ptr keeps its address fixed when the vector grows.
    made->push_back(std::make_unique<Slowness>(Slowness{std::move(folder), delay}));
    current = made->back().get();
}

SlowDisk::~SlowDisk() { current = nullptr; }

extern "C" {

int rename(const char* from, const char* to)
{
    static const auto real = next<int (*)(const char*, const char*)>("rename");
    // Only the source path counts: a move into the folder from outside does not wait.
    waitIfUnder(from);
    return real(from, to);
}

int remove(const char* path)
{
    static const auto real = next<int (*)(const char*)>("remove");
    waitIfUnder(path);
    return real(path);
}

int unlink(const char* path)
{
    static const auto real = next<int (*)(const char*)>("unlink");
    waitIfUnder(path);
    return real(path);
}

int mkdir(const char* path, mode_t mode)
{
    static const auto real = next<int (*)(const char*, mode_t)>("mkdir");
    waitIfUnder(path);
    return real(path, mode);
}

} // extern "C"
