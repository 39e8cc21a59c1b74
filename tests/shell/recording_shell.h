// A shell whose new player processes and quits are recorded instead of run,
// for the tests of the development menus.
#pragma once

#include "SimulatorWin.h"

#include <vector>

class RecordingShell : public SimulatorWin {
public:
    bool openPlayerProcess(const ProjectConfig& config) override
    {
        opened.push_back(config);
        return true;
    }
    void quit() override { ++quits; }

    ProjectConfig& project() { return _project; }
    void setWindow(HWND window) { _hwnd = window; }

    std::vector<ProjectConfig> opened;
    int quits = 0;
};
