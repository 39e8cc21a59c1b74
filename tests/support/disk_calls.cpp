// The C library's file calls, taken over for DiskGate: each call on a path
// under a live gate's folder waits as the gate says, then goes on to the C
// library.
#include "disk_call_log.h"
#include "disk_gate.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

// Holds threads inside their own file calls, so that a test can watch the program while the disk
// seems to stand still. The taken-over functions ask before(), or beforeAt() for a path relative
// to a descriptor, and then call the next definition of the same name. before() finds the gate
// through one atomic pointer and sleeps on `changed` until the test opens the gate, the call's own
// time runs out or boundFrames() finds the maker asleep. The mutex guards the flags, the counts
// and `why`; folder, options and maker are set before the pointer is published, so they are read
// without it.
struct DiskGate::State {
    std::string folder;
    Options options;
    std::thread::id maker = std::this_thread::get_id();
    // The kernel's number for the maker's thread, needed beside `maker` because /proc/self/task
    // lists threads by this number and a std::thread::id does not give it portably.
    pid_t makerThread = static_cast<pid_t>(::syscall(SYS_gettid));
    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    bool shut = true;
    bool workersThrough = false;
    bool byWatchdog = false;
    // Only grows, so waitUntilHeld() still answers true after the held call has gone on; `waiting`
    // falls again as calls leave.
    int held = 0;
    int waiting = 0;  // calls waiting at the gate now
    std::string why;  // why the watchdog opened it
};

namespace {

// One pointer for the whole process, so one gate is meant to live at a time: a second gate would
// take the first one's place here.
std::atomic<DiskGate::State*> gate{nullptr};
// Every gate's state, never freed (a call that read one may still be
// waiting), and reachable from here.
auto* const states = new std::vector<std::unique_ptr<DiskGate::State>>;

bool under(const char* path, const std::string& folder)
{
    // The character after the prefix must end the path or start a new part: with folder "/tmp/a",
    // "/tmp/a" and "/tmp/a/x" match and "/tmp/ab" does not. Reading it is within bounds, since an
    // equal prefix means the path is at least that long. The match is on text alone, so links and
    // ".." are not resolved and the folder must come without a closing slash.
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
    // With Holds::Workers the maker's calls pass without being counted, so held() then speaks of
    // other threads only.
    if (maker && g->options.holds == DiskGate::Holds::Workers)
        return;
    std::unique_lock<std::mutex> lock(g->mutex);
    // openToWorkers() leaves `shut` true, so the maker's calls still fail this test while the
    // other threads' calls pass it.
    const auto through = [g, maker] { return !g->shut || (g->workersThrough && !maker); };
    if (through())
        return;
    ++g->held;
    ++g->waiting;
    // Wakes waitUntilHeld(), which sleeps on the same condition; calls already at the gate wake
    // too, test `through` again and go back to sleep.
    g->changed.notify_all();
    // The watchdog: a call held this long opens the gate for every call.
    if (!g->changed.wait_for(lock, g->options.watchdog, through)) {
        g->byWatchdog = true;
        if (g->why.empty())
            g->why = "a call waited at the gate " + std::to_string(g->options.watchdog.count()) + " s";
        g->shut = false;
        g->changed.notify_all();
    }
    --g->waiting;
}

// Where a thread is: asleep on a futex, and the processor time it has run.
struct ThreadPlace {
    bool onFutex = false;
    unsigned long long ran = 0;
};

// Fills `place` from three files of the thread's /proc folder; false when the stat line or the run
// time cannot be read, as when the thread has ended.
bool placeOf(pid_t thread, ThreadPlace& place)
{
    const std::string task = "/proc/self/task/" + std::to_string(thread);
    std::ifstream stat(task + "/stat"), schedstat(task + "/schedstat"), call(task + "/syscall");
    std::string line;
    if (!std::getline(stat, line) || !(schedstat >> place.ran))
        return false;
    // The thread's name stands in parentheses and may itself hold spaces or a ')', so the last one
    // is searched for: in "42 (a) b) S 1" the state 'S' is two characters after it.
    const size_t close = line.rfind(')');
    const char state = close != std::string::npos && close + 2 < line.size() ? line[close + 2] : '?';
    std::string number;
    call >> number;
    // The syscall file starts with the number of the call the thread is blocked in, or with a word
    // while it runs, so a sleep in nanosleep or a read does not count as a futex wait.
    place.onFutex = state == 'S' && number == std::to_string(SYS_futex);
    return true;
}

// The frame bound: every 10 ms, while a call waits at the live gate, the
// maker's thread is looked at; asleep on a futex without running for the
// gate's frameBound, it waits for a thread, and the gate opens.
void boundFrames()
{
    using Clock = std::chrono::steady_clock;
    const DiskGate::State* seen = nullptr;
    bool asleep = false;
    unsigned long long ran = 0;
    Clock::time_point since;
    for (;;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // The pointer stays good even if the gate is destroyed during this pass, because the
        // states are never freed.
        DiskGate::State* g = gate.load();
        bool waiting = false;
        if (g) {
            std::lock_guard<std::mutex> lock(g->mutex);
            waiting = g->shut && g->waiting > 0;
        }
        ThreadPlace place;
        if (!waiting || !placeOf(g->makerThread, place) || !place.onFutex) {
            asleep = false;
            continue;
        }
        // A sleep counts as one only while the gate and the run time stay the same between looks.
        // A thread that woke briefly and slept again has a larger run time, so its clock starts
        // over here.
        if (!asleep || g != seen || place.ran != ran) {
            asleep = true;
            seen = g;
            ran = place.ran;
            since = Clock::now();
            continue;
        }
        const double slept = std::chrono::duration<double>(Clock::now() - since).count();
        if (slept < std::chrono::duration<double>(g->options.frameBound).count())
            continue;
        // The lock was let go while /proc was read, so the gate may have been opened since;
        // without the second look at `shut` an ordinary opening would be reported as the
        // watchdog's.
        std::lock_guard<std::mutex> lock(g->mutex);
        if (!g->shut)
            continue;
        std::ostringstream why;
        why << "the gate's maker slept on a lock, a condition or a join " << slept
            << " s without running while a call waited at the gate (the bound is "
            << g->options.frameBound.count() / 1000.0 << " s)";
        g->why = why.str();
        g->byWatchdog = true;
        g->shut = false;
        g->changed.notify_all();
        asleep = false;
    }
}

// The path a call names relative to a folder's descriptor, as an absolute one.
std::string atPath(int folder, const char* path)
{
    // An absolute path makes the descriptor irrelevant, and a path relative to the working
    // directory is returned as it stands, still relative, so it does not match an absolute folder.
    if (!path || path[0] == '/' || folder == AT_FDCWD)
        return path ? path : "";
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", folder);
    char target[4096];
    const ssize_t n = readlink(link, target, sizeof target - 1);
    if (n <= 0)
        return path;
    // readlink writes no closing zero, hence the explicit length. With descriptor 7 open on
    // /tmp/a, "x" becomes "/tmp/a/x".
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
    // Published last, so a call that sees the pointer also sees the folder and options filled in.
    gate = state_;
    static std::once_flag watching;
    // One detached thread serves every later gate as well; it looks up the current gate on each
    // pass and never ends by itself.
    std::call_once(watching, [] { std::thread(boundFrames).detach(); });
}

DiskGate::~DiskGate()
{
    // Cleared before open(), so new calls no longer find the gate while those already waiting are
    // released through the state they hold.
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

std::string DiskGate::whyOpened() const
{
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->why;
}

extern "C" {

int rename(const char* from, const char* to)
{
    static const auto real = next<int (*)(const char*, const char*)>("rename");
    // Only the source path decides whether the call waits: a move into the folder from outside is
    // not held.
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
    // The mode is handed on even when it is 0; the C library reads it only for flags that can
    // create a file.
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
