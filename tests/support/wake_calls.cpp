// The C library's condition-variable wakes and its thread join, taken over
// for WakeWatch: a call on the watched thread is recorded with its return
// addresses, then goes on to the C library. Nothing is recorded while no
// watch lives.
#include "wake_watch.h"

#include <dlfcn.h>
#include <execinfo.h>
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <cstring>
#include <string>
#include <thread>

#include <cxxabi.h>

namespace {

constexpr int kKept = 3;     // wakes kept with their callers
constexpr int kDepth = 12;   // callers kept of each

struct Recorded {
    const char* call = nullptr;
    void* callers[kDepth] = {};
    int depth = 0;
};

std::atomic<bool> watching{false};
std::atomic<std::thread::id> watched;
std::string notFrom; // set while no watch lives
std::atomic<int> recorded{0};
Recorded kept[kKept];
thread_local bool recording = false;

void record(const char* call)
{
    if (!watching.load() || std::this_thread::get_id() != watched || recording)
        return;
    recording = true;
    void* callers[kDepth];
    const int depth = backtrace(callers, kDepth);
    // callers[0] is record(), [1] the taking-over function, [2] its caller:
    // a sanitizer's interceptor of the same call in the instrumented builds,
    // stepped over, so the caller judged is the one that made the call.
    Dl_info info{};
    int caller = 2;
    while (caller < depth && dladdr(static_cast<char*>(callers[caller]) - 1, &info) && info.dli_sname &&
           std::strstr(info.dli_sname, call))
        ++caller;
    const bool skipped = !notFrom.empty() && caller < depth &&
                         dladdr(static_cast<char*>(callers[caller]) - 1, &info) && info.dli_fname &&
                         std::string(info.dli_fname).find(notFrom) != std::string::npos;
    const int index = skipped ? kKept : recorded.fetch_add(1);
    if (index < kKept) {
        kept[index].call = call;
        kept[index].depth = depth;
        std::copy(callers, callers + depth, kept[index].callers);
    }
    recording = false;
}

template <class Function>
Function next(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

// The function an address lies in: its dynamic symbol, else the one the
// file's symbol table names (addr2line), else the file and offset.
std::string functionAt(void* address)
{
    Dl_info info{};
    const auto at = reinterpret_cast<char*>(address) - 1; // within the call
    if (!dladdr(at, &info) || !info.dli_fname)
        return "?";
    if (info.dli_sname) {
        int status = 0;
        std::unique_ptr<char, void (*)(void*)> plain(abi::__cxa_demangle(info.dli_sname, nullptr, nullptr, &status),
                                                   std::free);
        return status == 0 && plain ? plain.get() : info.dli_sname;
    }
    const unsigned long offset = static_cast<unsigned long>(at - static_cast<char*>(info.dli_fbase));
    char command[4200];
    std::snprintf(command, sizeof command, "addr2line -f -C -e '%s' 0x%lx 2>/dev/null", info.dli_fname, offset);
    std::string name;
    if (FILE* lines = popen(command, "r")) {
        char line[1024];
        if (std::fgets(line, sizeof line, lines)) {
            name = line;
            while (!name.empty() && name.back() == '\n')
                name.pop_back();
        }
        pclose(lines);
    }
    if (!name.empty() && name != "??")
        return name;
    std::ostringstream where;
    where << info.dli_fname << "+0x" << std::hex << offset;
    return where.str();
}

} // namespace

WakeWatch::WakeWatch(std::string notFromLibrary)
{
    notFrom = std::move(notFromLibrary);
    recorded = 0;
    watched = std::this_thread::get_id();
    watching = true;
}

WakeWatch::~WakeWatch() { watching = false; }

std::string WakeWatch::wakes() const
{
    const bool was = watching.exchange(false); // formatting calls are not the frame's
    const int count = recorded.load();
    std::ostringstream text;
    if (count > 0)
        text << count << " condition-variable wakes or joins from the watched thread; the first:";
    for (int i = 0; i < count && i < kKept; ++i) {
        text << "\n" << kept[i].call << ", called from:";
        // The first two are record() and the taking-over function.
        for (int level = 2; level < kept[i].depth; ++level)
            text << "\n    " << functionAt(kept[i].callers[level]);
    }
    watching = was;
    return text.str();
}

extern "C" {

int pthread_cond_signal(pthread_cond_t* condition)
{
    static const auto real = next<int (*)(pthread_cond_t*)>("pthread_cond_signal");
    record("pthread_cond_signal");
    return real(condition);
}

int pthread_cond_broadcast(pthread_cond_t* condition)
{
    static const auto real = next<int (*)(pthread_cond_t*)>("pthread_cond_broadcast");
    record("pthread_cond_broadcast");
    return real(condition);
}

int pthread_join(pthread_t thread, void** result)
{
    static const auto real = next<int (*)(pthread_t, void**)>("pthread_join");
    record("pthread_join");
    return real(thread, result);
}

} // extern "C"
