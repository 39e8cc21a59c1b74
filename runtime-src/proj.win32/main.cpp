// The program's entry: the player's process entry, which runs the Windows
// player shell; SIGINT and SIGTERM end the director, which ends the loop, or
// end the process when the running frame does not end soon.
#include "2d/Application.h"
#include "base/HeapPolicy.h"
#include "ProcessEntry.h"
#include "SimulatorWin.h"

#include <csignal>

#include <unistd.h>

namespace {

// Seconds a stop signal gives the loop to reach its next frame.
const unsigned kStopGraceSeconds = 3;
volatile sig_atomic_t s_stopSignal = 0;

// Ends the loop at its next frame; a second signal takes the default action,
// and so does the first one when the frame does not end within the grace (a
// script stuck in a loop, a call that never returns).
void onStopSignal(int number)
{
    s_stopSignal = number;
    cc::Application::requestExit();
    alarm(kStopGraceSeconds);
}

void onStopGraceOver(int)
{
    if (s_stopSignal != 0)
        raise(s_stopSignal);
}

void installStopSignals()
{
    struct sigaction action = {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    struct sigaction grace = {};
    grace.sa_handler = onStopGraceOver;
    sigemptyset(&grace.sa_mask);
    sigaction(SIGALRM, &grace, nullptr);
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
