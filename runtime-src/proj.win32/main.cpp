// The program's entry: the player's process entry, which runs the Windows
// player shell; SIGINT and SIGTERM end the director, which ends the loop: a
// script call that is running is stopped with an error that says where, and
// the process ends when the running frame still does not end soon.
#include "2d/Application.h"
#include "base/HeapPolicy.h"
#include "ProcessEntry.h"
#include "ScriptErrorLog.h"
#include "SimulatorWin.h"

#include <csignal>
#include <cstdio>
#include <cstring>

#include <unistd.h>

namespace {

// Seconds a stop signal gives the loop to reach its next frame.
const unsigned kStopGraceSeconds = 3;
volatile sig_atomic_t s_stopSignal = 0;

// Ends the loop at its next frame, stopping a script call that runs; a
// second signal takes the default action, and so does the first one when the
// frame does not end within the grace (a script that catches the stop and
// goes on, a call that never returns).
void onStopSignal(int number)
{
    s_stopSignal = number;
    cc::Application::requestExit();
    script_interrupt::interruptFromSignal(number);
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

const char kUsage[] =
    "Usage: dorvane [-workdir DIR | DIR] [options]\n"
    "Runs the game project in DIR (default: the current folder): its config.json,\n"
    "then src/sdkMain.lua. A relative DIR is taken from the current folder.\n"
    "\n"
    "Options:\n"
    "  -workdir DIR              the project folder\n"
    "  -resolution WxH           the frame size, e.g. 960x640 (wins over config.json)\n"
    "  -landscape, -portrait     a 1500 x 750 or a 750 x 1500 frame\n"
    "  -scale S                  the zoom factor the window reports\n"
    "  -retina-display           the frame size multiplied by the screen's scale\n"
    "  -position X,Y             the window's position on the screen\n"
    "  -write-debug-log FILE     the log written to FILE too\n"
    "  -console enable|disable, -debugger codeide|studio, -listen ADDRESS,\n"
    "  -first-search-path P;P, -language-data-path FILE, -app-menu, -resize-window\n"
    "                            the simulator's other settings\n"
    "  -entry, -writable-path, -search-path, -port\n"
    "                            accepted and inert: the game always starts with\n"
    "                            src/sdkMain.lua and writes beside the program\n"
    "  -h, --help                this text\n"
    "\n"
    "Ctrl-C ends the game.\n";

bool asksForHelp(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "-h") == 0 || std::strcmp(argv[i], "--help") == 0)
            return true;
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    if (asksForHelp(argc, argv)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    cc::keepFreedHeap();
    installStopSignals();
    SimulatorWin* simulator = SimulatorWin::getInstance();
    PlayerShellEntry shell;
    shell.getExeDirectory = [simulator] { return simulator->getExeDirectory(); };
    shell.runShell = [simulator] { return simulator->runShell(); };
    return runProcessEntry(makeProcessCommandLine(argc, argv), shell);
}
