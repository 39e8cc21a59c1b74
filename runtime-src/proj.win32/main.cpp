// The program's entry: the player's process entry, which runs the Windows
// player shell; SIGINT and SIGTERM end the director, which ends the loop.
#include "2d/Application.h"
#include "ProcessEntry.h"
#include "SimulatorWin.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <malloc.h>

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

// The GL driver allocates and frees its per-draw vertex storage on every
// flush; with the allocator's default policy each free hands the heap top back
// to the kernel and the next frame faults it in again. Keep freed memory in the
// heap up to a bound instead. GLIBC_TUNABLES naming a malloc setting wins.
void keepFreedHeap()
{
    const char* tunables = std::getenv("GLIBC_TUNABLES");
    if (tunables && std::strstr(tunables, "glibc.malloc."))
        return;
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 128 * 1024 * 1024);
}

} // namespace

int main(int argc, char** argv)
{
    keepFreedHeap();
    installStopSignals();
    SimulatorWin* simulator = SimulatorWin::getInstance();
    PlayerShellEntry shell;
    shell.getExeDirectory = [simulator] { return simulator->getExeDirectory(); };
    shell.runShell = [simulator] { return simulator->runShell(); };
    return runProcessEntry(makeProcessCommandLine(argc, argv), shell);
}
