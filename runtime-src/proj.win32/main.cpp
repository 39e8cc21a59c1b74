// The program's entry: the player's process entry, which runs the Windows
// player shell; SIGINT and SIGTERM end the director, which ends the loop: a
// script call that runs on is stopped with an error that says where, and the
// process ends when the running frame still does not end soon.
#include "2d/Application.h"
#include "base/HeapPolicy.h"
#include "ProcessEntry.h"
#include "ScriptErrorLog.h"
#include "ScriptInterrupt.h"
#include "SimulatorWin.h"

#include <pthread.h>

#include <csignal>
#include <cstdio>
#include <cstring>

#include <unistd.h>

namespace {

// Seconds a stop signal gives the loop to reach its next frame.
const unsigned kStopGraceSeconds = 3;
volatile sig_atomic_t s_stopSignal = 0;
pthread_t s_mainThread;

// Says where the script was and what is still counted, then ends the
// process by the signal's own action.
void endAtOnce(int number)
{
    ScriptErrorLog::sayCountsFromSignal();
    script_interrupt::sayWhereStopped();
    signal(number, SIG_DFL);
    raise(number);
}

// The first stop signal ends the loop at its next frame and stops a script
// call that runs on; one more within a second is the same request (GNU
// timeout signals the program, then its process group); a later one, or the
// end of the grace when the frame has not ended (an error handler that
// loops, a call that never returns), ends the process at once.
void onStopSignal(int number)
{
    // Handled on the scripts' thread, whose Lua state then stands still.
    if (!pthread_equal(pthread_self(), s_mainThread)) {
        pthread_kill(s_mainThread, number);
        return;
    }
    switch (script_interrupt::takeStopSignal(number)) {
    case script_interrupt::StopRequest::Stop:
        s_stopSignal = number;
        cc::Application::requestExit();
        alarm(kStopGraceSeconds);
        break;
    case script_interrupt::StopRequest::Same: break;
    case script_interrupt::StopRequest::EndNow: endAtOnce(number); break;
    }
}

void onStopGraceOver(int)
{
    if (!pthread_equal(pthread_self(), s_mainThread)) {
        pthread_kill(s_mainThread, SIGALRM);
        return;
    }
    if (s_stopSignal != 0)
        endAtOnce(s_stopSignal);
}

void installStopSignals()
{
    s_mainThread = pthread_self();
    struct sigaction action = {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    sigaddset(&action.sa_mask, SIGINT);
    sigaddset(&action.sa_mask, SIGTERM);
    sigaddset(&action.sa_mask, SIGALRM);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    struct sigaction grace = action;
    grace.sa_handler = onStopGraceOver;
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
