// Processes of the stand-in: CreateProcessW over posix_spawn, with the
// handles, waits and exit codes around it, anonymous pipes, and the current
// directory.
// Real: the command line is split as the C runtime splits it (the first entry
// names the program when no application name is given); a failed start sets
// the last error; both handles of PROCESS_INFORMATION must be closed; a wait
// on the process handle ends when the process ends; STILL_ACTIVE while it
// runs; TerminateProcess ends a running process with the given exit code and
// fails on one that has ended; a pipe is a pair of handles whose read end can
// be asked how many bytes wait (PeekNamedPipe) before a ReadFile; handles are
// checked, so a closed or foreign handle fails with ERROR_INVALID_HANDLE.
// Simplified: the program is looked up on PATH; the environment block is not
// used (the child inherits the environment); of the start-up record only
// STARTF_USESTDHANDLES counts: with inherited handles the three standard
// handles become the child's descriptors 0 to 2 (a handle that is missing or
// not inheritable gives /dev/null); no other handle reaches the child (every
// descriptor is close-on-exec, the inherit flag is bookkeeping); of the
// creation flags only CREATE_NEW_CONSOLE counts: the program runs inside the
// terminal that the environment variable DORVANE_TERMINAL names (a command
// line such as "xterm -hold -e", split like a command line, never by a
// shell), else in this process's terminal. A signal ends a process with exit
// code 128 + the signal's number. A process handle closed before its wait
// reaps the child when it has already ended and otherwise leaves it to the end
// of this process.
#pragma once

#include "win_types.h"

#include <cstddef>

#define INFINITE 0xFFFFFFFF
#define WAIT_OBJECT_0 0x00000000L
#define WAIT_TIMEOUT 0x00000102L
#define WAIT_FAILED 0xFFFFFFFF
#define STILL_ACTIVE 259

#define STARTF_USESHOWWINDOW 0x00000001
#define STARTF_USESTDHANDLES 0x00000100
#define CREATE_NEW_CONSOLE 0x00000010
#define HANDLE_FLAG_INHERIT 0x00000001

typedef HANDLE* PHANDLE;
struct OVERLAPPED;
typedef OVERLAPPED* LPOVERLAPPED;

struct SECURITY_ATTRIBUTES {
    DWORD nLength;
    LPVOID lpSecurityDescriptor;
    BOOL bInheritHandle;
};
typedef SECURITY_ATTRIBUTES* LPSECURITY_ATTRIBUTES;

struct STARTUPINFOW {
    DWORD cb;
    LPWSTR lpReserved;
    LPWSTR lpDesktop;
    LPWSTR lpTitle;
    DWORD dwX, dwY, dwXSize, dwYSize, dwXCountChars, dwYCountChars, dwFillAttribute, dwFlags;
    WORD wShowWindow;
    WORD cbReserved2;
    LPBYTE lpReserved2;
    HANDLE hStdInput;
    HANDLE hStdOutput;
    HANDLE hStdError;
};
typedef STARTUPINFOW* LPSTARTUPINFOW;

struct PROCESS_INFORMATION {
    HANDLE hProcess;
    HANDLE hThread;
    DWORD dwProcessId;
    DWORD dwThreadId;
};
typedef PROCESS_INFORMATION* LPPROCESS_INFORMATION;

BOOL CreateProcessW(LPCWSTR applicationName, LPWSTR commandLine, LPSECURITY_ATTRIBUTES processAttributes,
                    LPSECURITY_ATTRIBUTES threadAttributes, BOOL inheritHandles, DWORD creationFlags,
                    LPVOID environment, LPCWSTR currentDirectory, LPSTARTUPINFOW startupInfo,
                    LPPROCESS_INFORMATION processInformation);
BOOL CloseHandle(HANDLE object);
DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds);
BOOL GetExitCodeProcess(HANDLE process, LPDWORD exitCode);

BOOL TerminateProcess(HANDLE process, UINT exitCode);

BOOL CreatePipe(PHANDLE readPipe, PHANDLE writePipe, LPSECURITY_ATTRIBUTES attributes, DWORD size);
BOOL SetHandleInformation(HANDLE object, DWORD mask, DWORD flags);
// Bytes waiting in the pipe (read end) without reading them; a pipe whose
// write ends are all closed and which is empty fails with ERROR_BROKEN_PIPE.
BOOL PeekNamedPipe(HANDLE pipe, LPVOID buffer, DWORD size, LPDWORD bytesRead, LPDWORD totalBytesAvail,
                   LPDWORD bytesLeftThisMessage);
// Blocks until at least one byte can be read; 0 bytes at the end of a pipe.
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD size, LPDWORD bytesRead, LPOVERLAPPED overlapped);
BOOL WriteFile(HANDLE file, const void* buffer, DWORD size, LPDWORD bytesWritten, LPOVERLAPPED overlapped);

BOOL SetCurrentDirectoryA(LPCSTR path);
// The length without the terminator, or the size needed (terminator
// included) when the buffer is too small; 0 on failure.
DWORD GetCurrentDirectoryW(DWORD size, LPWSTR buffer);

namespace win32 {

extern const char* const kTerminalVariable;
// Handles of any kind not yet closed (processes, threads, pipe ends).
size_t openHandleCount();

} // namespace win32
