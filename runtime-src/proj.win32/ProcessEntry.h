// The process entry: builds the script-visible command line, records the
// program's folder and runs the player shell, whose result is the exit code.
#pragma once

#include <functional>
#include <string>

// The two calls the entry makes into the player shell.
struct PlayerShellEntry {
    // The executable's folder, "/" separators, no trailing "/".
    std::function<std::string()> getExeDirectory;
    std::function<int()> runShell;
};

// The command line as Windows hands it to the entry: the arguments after the
// program's path, joined by blanks, each quoted when it needs to be.
std::wstring makeProcessCommandLine(int argc, char** argv);

// The entry itself, from the wide command line to the shell's result.
int runProcessEntry(const std::wstring& commandLine, const PlayerShellEntry& shell);
