// Process entry of the player.
#include "ProcessEntry.h"

#include "ShellState.h"
#include "base/Ref.h"

#include <cstdio>
#include <vector>

// Rebuilds the argument text from argv, then stores a command line and the executable's folder in
// the shell state before it runs the shell, so that code started there finds both.
std::wstring makeProcessCommandLine(int argc, char** argv)
{
    std::vector<std::wstring> arguments;
    // Index 0 is the program's path and is left out, so an argc of 1 gives an empty list.
    for (int i = 1; i < argc; ++i)
        arguments.push_back(win32::toWide(argv[i]));
    return win32::joinCommandLine(arguments);
}

int runProcessEntry(const std::wstring& commandLine, const PlayerShellEntry& shell)
{
    std::puts("_tWinMain");
    std::string line = wideToOemString(commandLine);
    setCommandLine(line);
    // Plain text: the command line is outside input, never a format.
    std::puts("setCommandLine->>>>>>>>>>>>>>>>>>>>>>>>>>>>>>");
    std::puts(line.c_str());
    cc::log("setCommandLine:>>>>>>>>>>>>>%s", line.c_str());

    std::string directory = shell.getExeDirectory();
    cc::log("main:>>>>>>>>>>>>>%s", directory.c_str());
    setApplicationPath(directory);
    return shell.runShell();
}
