// The shell state shared by the process entry, the window procedure and the
// script functions of the shell, with the routines that fill it at start.
// Main thread only, no locks.
#pragma once

#include "windows_stub.h"

#include <functional>
#include <string>
#include <vector>

struct ShellState {
    std::string shellCommandLine;
    std::string shellApplicationPath;
    std::string launcherWindowText;
    std::function<bool()> closeWindowCallback;
    std::function<void(int, const std::string&)> loginResultCallback;
    bool canCloseFlag = true;
    HWND mainWindow = nullptr;
};

// The one state of the process.
ShellState& shellState();

// Stores the command line followed by " --fileparam=" and the suffix taken
// from the uninstall registry value "fileparam".
void setCommandLine(const std::string& commandLine);
// The suffix of a "fileparam" value: in its first "."-separated piece, the text
// after the first "_" when that "_" is not the first character; else empty.
std::string fileParamSuffix(const std::string& value);
// A REG_SZ value of the program's uninstall key, or empty.
std::string readUninstallValue(const std::string& valueName);
void setApplicationPath(const std::string& path);
void setMainWindow(HWND window);

// Wide text through the OEM code page; empty when the conversion fails.
std::string wideToOemString(const std::wstring& text);
// Appends the non-empty pieces of text between any of the delimiters.
void splitString(const std::string& text, const std::string& delimiters, std::vector<std::string>& pieces);
