// The program's entry: the player's process entry, which runs the Windows
// player shell; SIGINT and SIGTERM end the director, which ends the loop.
#include "2d/Application.h"
#include "base/HeapPolicy.h"
#include "ProcessEntry.h"
#include "SimulatorWin.h"

#include <csignal>

namespace {

// Ends the loop at its next frame; a second signal takes the default action,
// so a script stuck in a loop can still be stopped.
void onStopSignal(int) { cc::Application::requestExit(); }

void installStopSignals()
{
    struct sigaction action = {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

} // namespace

int main(int argc, char** argv)
{
    cc::keepFreedHeap();
    installStopSignals();
    SimulatorWin* simulator = SimulatorWin::getInstance();
    PlayerShellEntry shell;
    shell.getExeDirectory = [simulator] { return simulator->getExeDirectory(); };
    shell.runShell = [simulator] { return simulator->runShell(); };
    return runProcessEntry(makeProcessCommandLine(argc, argv), shell);
}
