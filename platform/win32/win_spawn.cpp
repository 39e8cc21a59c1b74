// Processes and pipes of the stand-in (see win_spawn.h).
#include "win_spawn.h"

#include "win_process.h"
#include "win_text.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <poll.h>
#include <set>
#include <spawn.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// Maps Win32 process, pipe and directory calls onto POSIX ones. A handle is the address of a heap
// object that track() enters in a shared, mutex-guarded table; object() looks the address up there
// before using it, and CloseHandle removes and deletes it. CreateProcessW builds the argument list
// and the descriptor redirections, spawns the child and returns two handles for the same pid. The
// waiting, exit-code and terminate calls all learn the child's state through reap(), which stores
// it in the process object.
extern char** environ;

namespace {

// What a handle of this file points at.
struct KernelObject {
    // The virtual destructor gives the type the run-time information dynamic_cast needs and lets
    // CloseHandle delete any kind through the base pointer.
    virtual ~KernelObject() = default;
};

struct ProcessObject : KernelObject {
    ProcessObject(pid_t id, bool thread) : pid(id), isThread(thread) {}
    pid_t pid = 0;
    bool isThread = false; // the thread handle only has to be closed
    // Once set, reap() leaves the pid alone: the system gives a child's status out once and may
    // then reuse the number.
    bool ended = false;
    DWORD exitCode = STILL_ACTIVE;
};

struct PipeEnd : KernelObject {
    explicit PipeEnd(int descriptor) : fd(descriptor) {}
    // The object owns the descriptor, so closing the handle closes the pipe end, and the reader
    // sees the end of the pipe once the last write end is gone.
    ~PipeEnd() override { close(fd); }
    int fd = -1;
    // Read by redirect() when a child starts; changing it does not touch the descriptor's own
    // flags.
    bool inheritable = false;
};

struct HandleTable {
    std::mutex lock;
    std::set<const KernelObject*> live;
};

HandleTable& handles()
{
    static HandleTable instance;
    return instance;
}

// The parameter is the base pointer on purpose: object() casts the handle back to KernelObject*,
// so the address stored must be that of the base.
HANDLE track(KernelObject* object)
{
    HandleTable& t = handles();
    std::lock_guard<std::mutex> guard(t.lock);
    t.live.insert(object);
    return object;
}

// The live object behind a handle, of the asked kind; null (and
// ERROR_INVALID_HANDLE) otherwise.
template <class T>
T* object(HANDLE handle)
{
    HandleTable& t = handles();
    {
        std::lock_guard<std::mutex> guard(t.lock);
        // Only the address is compared here, so a closed or foreign handle is refused without
        // reading the memory it points to.
        if (t.live.count(static_cast<const KernelObject*>(handle))) {
            // A live handle of the wrong kind, such as a pipe end given to WaitForSingleObject,
            // gives null and falls through to the error below.
            if (T* typed = dynamic_cast<T*>(static_cast<KernelObject*>(handle)))
                return typed;
        }
    }
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
}

ProcessObject* process(HANDLE handle)
{
    ProcessObject* found = object<ProcessObject>(handle);
    // Thread handles carry the same pid, but waiting on one would collect the status and leave the
    // process handle without it.
    if (found && found->isThread) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return found;
}

// Collects the child's status when it has ended; `block` waits for it.
void reap(ProcessObject* process, bool block)
{
    if (process->ended)
        return;
    int status = 0;
    pid_t done;
    do
        done = waitpid(process->pid, &status, block ? 0 : WNOHANG);
    while (done < 0 && errno == EINTR);
    // A non-blocking waitpid gives 0 while the child runs; the object then stays unended with exit
    // code STILL_ACTIVE.
    if (done != process->pid)
        return;
    process->ended = true;
    if (WIFEXITED(status))
        process->exitCode = static_cast<DWORD>(WEXITSTATUS(status));
    else
        process->exitCode = static_cast<DWORD>(128 + WTERMSIG(status));
}

// Takes errno as well as the number posix_spawnp returns. Codes without a case of their own become
// ERROR_INVALID_PARAMETER.
DWORD errnoToError(int error)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return ERROR_FILE_NOT_FOUND;
    case EACCES:
    case EPERM:
        return ERROR_ACCESS_DENIED;
    case ENOMEM:
        return ERROR_NOT_ENOUGH_MEMORY;
    case EPIPE:
        return ERROR_BROKEN_PIPE;
    case EBADF:
        return ERROR_INVALID_HANDLE;
    default:
        return ERROR_INVALID_PARAMETER;
    }
}

std::vector<std::string> splitCommandLine(const std::wstring& line)
{
    std::vector<std::string> arguments;
    // CreateProcessW relies on the empty result to tell that there is no command line or no
    // terminal prefix.
    if (line.empty())
        return arguments;
    int count = 0;
    LPWSTR* argv = CommandLineToArgvW(line.c_str(), &count);
    for (int i = 0; argv && i < count; ++i)
        arguments.push_back(win32::toUtf8(argv[i]));
    // The entries have been copied as UTF-8 by now, so the whole block can go.
    LocalFree(argv);
    return arguments;
}

// The child's descriptor `target` from a standard handle of the start-up record.
void redirect(posix_spawn_file_actions_t* actions, HANDLE handle, int target, bool inherit)
{
    PipeEnd* end = handle ? object<PipeEnd>(handle) : nullptr;
    // dup2 leaves the copy at `target` without close-on-exec, so it survives into the program
    // while the pipe's original descriptors close there.
    if (inherit && end && end->inheritable)
        posix_spawn_file_actions_adddup2(actions, end->fd, target);
    else
        posix_spawn_file_actions_addopen(actions, target, "/dev/null", target == 0 ? O_RDONLY : O_WRONLY, 0);
}

} // namespace

BOOL CreateProcessW(LPCWSTR applicationName, LPWSTR commandLine, LPSECURITY_ATTRIBUTES /*processAttributes*/,
                    LPSECURITY_ATTRIBUTES /*threadAttributes*/, BOOL inheritHandles, DWORD creationFlags,
                    LPVOID /*environment*/, LPCWSTR currentDirectory, LPSTARTUPINFOW startupInfo,
                    LPPROCESS_INFORMATION processInformation)
{
    if (!processInformation || (!applicationName && !commandLine)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::vector<std::string> arguments = splitCommandLine(commandLine ? commandLine : L"");
    std::string program = applicationName ? win32::toUtf8(applicationName) : std::string();
    // An application name takes precedence; the first entry of the command line then serves merely
    // as the child's argv[0].
    if (program.empty() && !arguments.empty())
        program = arguments.front();
    // The child needs an argv[0] even when just an application name was given.
    if (arguments.empty())
        arguments.push_back(program);
    if (program.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    if (creationFlags & CREATE_NEW_CONSOLE) {
        const char* terminal = std::getenv(win32::kTerminalVariable);
        std::vector<std::string> prefix = splitCommandLine(win32::toWide(terminal ? terminal : ""));
        if (!prefix.empty()) {
            // The terminal runs the program: its path goes first, as given.
            arguments.front() = program;
            // With the prefix `xterm -hold -e` and the command line `prog a`, the list becomes
            // `xterm -hold -e prog a`, and the program to start is now `xterm`.
            prefix.insert(prefix.end(), arguments.begin(), arguments.end());
            arguments.swap(prefix);
            program = arguments.front();
        }
    }

    // These pointers lead into the strings of `arguments`, which must not change until the spawn
    // call has returned.
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Without this flag no redirection is added and the child shares this process's standard
    // descriptors.
    if (startupInfo && (startupInfo->dwFlags & STARTF_USESTDHANDLES)) {
        redirect(&actions, startupInfo->hStdInput, 0, inheritHandles != FALSE);
        redirect(&actions, startupInfo->hStdOutput, 1, inheritHandles != FALSE);
        redirect(&actions, startupInfo->hStdError, 2, inheritHandles != FALSE);
    }
    std::string directory = currentDirectory ? win32::toUtf8(currentDirectory) : std::string();
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 29))
    if (!directory.empty())
        posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
#endif
    pid_t pid = 0;
    // The error comes back as the return value, not through errno. A program name without a slash
    // is searched on PATH.
    const int error = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        SetLastError(errnoToError(error));
        return FALSE;
    }
    // Two separate objects share the pid, so each handle can be closed on its own and in either
    // order.
    processInformation->hProcess = track(new ProcessObject(pid, false));
    processInformation->hThread = track(new ProcessObject(pid, true));
    processInformation->dwProcessId = static_cast<DWORD>(pid);
    processInformation->dwThreadId = static_cast<DWORD>(pid);
    return TRUE;
}

BOOL CloseHandle(HANDLE handle)
{
    KernelObject* found = object<KernelObject>(handle);
    if (!found)
        return FALSE;
    // Collects a child that has already ended, which would otherwise remain a zombie; the call
    // does not wait for a running one.
    if (auto* p = dynamic_cast<ProcessObject*>(found); p && !p->isThread)
        reap(p, false);
    {
        HandleTable& t = handles();
        std::lock_guard<std::mutex> guard(t.lock);
        // The address leaves the table before the object is deleted, so later lookups no longer
        // find it.
        t.live.erase(found);
    }
    delete found;
    return TRUE;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds)
{
    ProcessObject* p = process(handle);
    if (!p)
        return WAIT_FAILED;
    if (milliseconds == INFINITE) {
        reap(p, true);
        return WAIT_OBJECT_0;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
        // The state is checked before the deadline, so a wait of 0 milliseconds still reports a
        // process that has ended.
        reap(p, false);
        if (p->ended)
            return WAIT_OBJECT_0;
        if (std::chrono::steady_clock::now() >= deadline)
            return WAIT_TIMEOUT;
        // waitpid has no time limit, so a timed wait polls, about every 2 milliseconds.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

BOOL GetExitCodeProcess(HANDLE handle, LPDWORD exitCode)
{
    ProcessObject* p = process(handle);
    if (!p || !exitCode) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Refreshes the state without waiting. A normal exit gives at most 255, so it cannot be
    // mistaken for STILL_ACTIVE, 259.
    reap(p, false);
    *exitCode = p->exitCode;
    return TRUE;
}

BOOL TerminateProcess(HANDLE handle, UINT exitCode)
{
    ProcessObject* p = process(handle);
    if (!p)
        return FALSE;
    // Needed first because kill also succeeds on a child that has ended but is not yet collected,
    // and such a process must keep its own exit code.
    reap(p, false);
    if (p->ended || kill(p->pid, SIGKILL) != 0) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // Waits for the kill to take effect; reap() records 137, which the caller's exit code then
    // replaces.
    reap(p, true);
    p->exitCode = exitCode;
    return TRUE;
}

BOOL CreatePipe(PHANDLE readPipe, PHANDLE writePipe, LPSECURITY_ATTRIBUTES attributes, DWORD /*size*/)
{
    int fds[2];
    if (!readPipe || !writePipe) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Close-on-exec keeps both ends out of spawned programs unless redirect() duplicates one. A
    // stray write end in a child would keep the reader from seeing the end of the pipe.
    if (pipe2(fds, O_CLOEXEC) != 0) {
        SetLastError(errnoToError(errno));
        return FALSE;
    }
    const bool inheritable = attributes && attributes->bInheritHandle;
    auto* readEnd = new PipeEnd(fds[0]);
    auto* writeEnd = new PipeEnd(fds[1]);
    readEnd->inheritable = writeEnd->inheritable = inheritable;
    *readPipe = track(readEnd);
    *writePipe = track(writeEnd);
    return TRUE;
}

BOOL SetHandleInformation(HANDLE handle, DWORD mask, DWORD flags)
{
    PipeEnd* end = object<PipeEnd>(handle);
    if (!end)
        return FALSE;
    // `mask` selects the flag and `flags` gives its new value; without the bit in `mask` nothing
    // changes and the call succeeds.
    if (mask & HANDLE_FLAG_INHERIT)
        end->inheritable = (flags & HANDLE_FLAG_INHERIT) != 0;
    return TRUE;
}

BOOL PeekNamedPipe(HANDLE pipe, LPVOID /*buffer*/, DWORD /*size*/, LPDWORD bytesRead, LPDWORD totalBytesAvail,
                   LPDWORD bytesLeftThisMessage)
{
    PipeEnd* end = object<PipeEnd>(pipe);
    if (!end)
        return FALSE;
    int waiting = 0;
    if (ioctl(end->fd, FIONREAD, &waiting) != 0) {
        SetLastError(errnoToError(errno));
        return FALSE;
    }
    // Bytes left behind by a closed writer are still reported; the hang-up counts only when none
    // remain. The zero timeout keeps poll from blocking.
    if (waiting == 0) {
        // An empty pipe without writers is broken.
        pollfd probe{end->fd, POLLIN, 0};
        if (poll(&probe, 1, 0) > 0 && (probe.revents & POLLHUP)) {
            SetLastError(ERROR_BROKEN_PIPE);
            return FALSE;
        }
    }
    if (bytesRead)
        *bytesRead = 0;
    if (totalBytesAvail)
        *totalBytesAvail = static_cast<DWORD>(waiting);
    if (bytesLeftThisMessage)
        *bytesLeftThisMessage = 0;
    return TRUE;
}

BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD size, LPDWORD bytesRead, LPOVERLAPPED /*overlapped*/)
{
    PipeEnd* end = object<PipeEnd>(file);
    if (!end)
        return FALSE;
    if (!buffer && size) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // May deliver fewer bytes than asked. At the end of the pipe `got` is 0 and the call still
    // succeeds, so callers must look at `bytesRead`.
    ssize_t got;
    do
        got = read(end->fd, buffer, size);
    while (got < 0 && errno == EINTR);
    if (got < 0) {
        SetLastError(errnoToError(errno));
        return FALSE;
    }
    if (bytesRead)
        *bytesRead = static_cast<DWORD>(got);
    return TRUE;
}

BOOL WriteFile(HANDLE file, const void* buffer, DWORD size, LPDWORD bytesWritten, LPOVERLAPPED /*overlapped*/)
{
    PipeEnd* end = object<PipeEnd>(file);
    if (!end)
        return FALSE;
    ssize_t put;
    do
        put = write(end->fd, buffer, size);
    while (put < 0 && errno == EINTR);
    if (put < 0) {
        SetLastError(errnoToError(errno));
        return FALSE;
    }
    if (bytesWritten)
        *bytesWritten = static_cast<DWORD>(put);
    return TRUE;
}

BOOL SetCurrentDirectoryA(LPCSTR path)
{
    // The directory belongs to the whole process, and children started without a directory of
    // their own begin there too.
    if (!path || chdir(path) != 0) {
        // With a null path chdir was not called, so errno would hold an unrelated value.
        SetLastError(path ? errnoToError(errno) : ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return TRUE;
}

DWORD GetCurrentDirectoryW(DWORD size, LPWSTR buffer)
{
    std::vector<char> path(4096);
    while (!getcwd(path.data(), path.size())) {
        // ERANGE means the buffer is too small, so it doubles from 4096 bytes and the last attempt
        // is made with 2 MiB. Other errors end the loop at once.
        if (errno != ERANGE || path.size() > (1u << 20)) {
            SetLastError(errnoToError(errno));
            return 0;
        }
        path.resize(path.size() * 2);
    }
    const std::wstring wide = win32::toWide(path.data());
    // For `/tmp` a size of 4 returns 5, the size needed, and a size of 5 returns 4, the length
    // written. A result below `size` thus means success, unless it is 0.
    if (!buffer || wide.size() + 1 > size)
        return static_cast<DWORD>(wide.size() + 1);
    wide.copy(buffer, wide.size());
    buffer[wide.size()] = L'\0';
    return static_cast<DWORD>(wide.size());
}

namespace win32 {

const char* const kTerminalVariable = "DORVANE_TERMINAL";

// A successful CreateProcessW or CreatePipe raises this by two, and each successful CloseHandle
// lowers it by one.
size_t openHandleCount()
{
    HandleTable& t = handles();
    std::lock_guard<std::mutex> guard(t.lock);
    return t.live.size();
}

} // namespace win32
