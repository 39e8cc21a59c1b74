// Processes of the stand-in (see win_spawn.h).
#include "win_spawn.h"

#include "win_process.h"
#include "win_text.h"

#include <cerrno>
#include <chrono>
#include <memory>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

// What a process handle or its thread handle points at.
struct ProcessObject {
    pid_t pid = 0;
    bool isThread = false; // the thread handle only has to be closed
    bool ended = false;
    DWORD exitCode = STILL_ACTIVE;
};

ProcessObject* object(HANDLE handle)
{
    return static_cast<ProcessObject*>(handle);
}

// Collects the child's status when it has ended; `block` waits for it.
void reap(ProcessObject* process, bool block)
{
    if (process->ended)
        return;
    int status = 0;
    const pid_t done = waitpid(process->pid, &status, block ? 0 : WNOHANG);
    if (done != process->pid)
        return;
    process->ended = true;
    if (WIFEXITED(status))
        process->exitCode = static_cast<DWORD>(WEXITSTATUS(status));
    else
        process->exitCode = static_cast<DWORD>(128 + WTERMSIG(status));
}

DWORD errnoToError(int error)
{
    switch (error) {
    case ENOENT:
        return ERROR_FILE_NOT_FOUND;
    case EACCES:
        return ERROR_ACCESS_DENIED;
    case ENOMEM:
        return ERROR_NOT_ENOUGH_MEMORY;
    default:
        return ERROR_INVALID_PARAMETER;
    }
}

} // namespace

BOOL CreateProcessW(LPCWSTR applicationName, LPWSTR commandLine, LPSECURITY_ATTRIBUTES /*processAttributes*/,
                    LPSECURITY_ATTRIBUTES /*threadAttributes*/, BOOL /*inheritHandles*/, DWORD /*creationFlags*/,
                    LPVOID /*environment*/, LPCWSTR currentDirectory, LPSTARTUPINFOW /*startupInfo*/,
                    LPPROCESS_INFORMATION processInformation)
{
    if (!processInformation || (!applicationName && !commandLine)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::vector<std::string> arguments;
    if (commandLine && *commandLine) {
        int count = 0;
        LPWSTR* argv = CommandLineToArgvW(commandLine, &count);
        for (int i = 0; argv && i < count; ++i)
            arguments.push_back(win32::toUtf8(argv[i]));
        LocalFree(argv);
    }
    std::string program = applicationName ? win32::toUtf8(applicationName) : std::string();
    if (program.empty() && !arguments.empty())
        program = arguments.front();
    if (arguments.empty())
        arguments.push_back(program);
    if (program.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }

    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    std::string directory = currentDirectory ? win32::toUtf8(currentDirectory) : std::string();
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 29))
    if (!directory.empty())
        posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
#endif
    pid_t pid = 0;
    const int error = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        SetLastError(errnoToError(error));
        return FALSE;
    }
    auto* process = new ProcessObject{pid, false};
    auto* thread = new ProcessObject{pid, true};
    processInformation->hProcess = process;
    processInformation->hThread = thread;
    processInformation->dwProcessId = static_cast<DWORD>(pid);
    processInformation->dwThreadId = static_cast<DWORD>(pid);
    return TRUE;
}

BOOL CloseHandle(HANDLE handle)
{
    ProcessObject* process = object(handle);
    if (!process) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!process->isThread)
        reap(process, false);
    delete process;
    return TRUE;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds)
{
    ProcessObject* process = object(handle);
    if (!process || process->isThread) {
        SetLastError(ERROR_INVALID_HANDLE);
        return WAIT_FAILED;
    }
    if (milliseconds == INFINITE) {
        reap(process, true);
        return WAIT_OBJECT_0;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
        reap(process, false);
        if (process->ended)
            return WAIT_OBJECT_0;
        if (std::chrono::steady_clock::now() >= deadline)
            return WAIT_TIMEOUT;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

BOOL GetExitCodeProcess(HANDLE handle, LPDWORD exitCode)
{
    ProcessObject* process = object(handle);
    if (!process || process->isThread || !exitCode) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    reap(process, false);
    *exitCode = process->exitCode;
    return TRUE;
}

BOOL SetCurrentDirectoryA(LPCSTR path)
{
    if (!path || chdir(path) != 0) {
        SetLastError(path ? errnoToError(errno) : ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return TRUE;
}
