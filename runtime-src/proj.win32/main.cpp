// The program's entry: the player's process entry, run with an interim
// start-up of its own until the player shell takes the game over. The interim
// start-up enters the project folder ("-workdir"), reads "config.json",
// creates the application delegate and the headless GL view and runs the
// engine's loop; SIGINT and SIGTERM end the director, which ends the loop.
#include "AppDelegate.h"
#include "ProcessEntry.h"
#include "ProjectConfig/ConfigJsonReader.h"
#include "ProjectConfig/ProjectConfig.h"
#include "base/Director.h"
#include "platform/FileUtils.h"
#include "platform/GLViewImpl.h"
#include "windows_stub.h"

#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace texts {
constexpr const char* kNoProjectDir = "cannot enter the project directory: %s";
} // namespace texts

constexpr float kAnimationInterval = 1.0f / 60.0f;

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

// The executable's folder in UTF-8, "/" separators, no trailing "/".
std::string exeDirectory()
{
    WCHAR buffer[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameW(nullptr, buffer, MAX_PATH);
    std::string path = win32::toUtf8(std::wstring(buffer, length));
    for (char& c : path)
        if (c == '\\')
            c = '/';
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// Interim start-up, in the order of the player shell's.
int runInterimShell(const std::vector<std::string>& args)
{
    ProjectConfig project;
    project.parseCommandLine(args);
    const std::string projectDir = project.getProjectDir();
    if (!projectDir.empty() && ::chdir(projectDir.c_str()) != 0) {
        cc::log(texts::kNoProjectDir, projectDir.c_str());
        return 1;
    }
    // Relative search paths ("src/", "res/") lie in the project folder.
    cc::FileUtils::getInstance()->setDefaultResourceRootPath(std::filesystem::current_path().string());

    ConfigJsonReader* reader = ConfigJsonReader::getInstance(); // reads "config.json"
    project.setFrameSize(reader->getInitViewSize());
    if (reader->isLandscape())
        project.makeFrameLandscape();
    else
        project.makeFramePortrait();
    project.parseCommandLine(args); // frame options win over the project file

    AppDelegate app;
    app.initGLContextAttrs();
    const cc::Size size = project.getFrameSize();
    cc::GLViewImpl* view =
        cc::GLViewImpl::createWithRect(reader->getInitViewName(), cc::Rect(0, 0, size.width, size.height));
    cc::Director* director = cc::Director::getInstance();
    director->setOpenGLView(view);
    director->setAnimationInterval(kAnimationInterval);
    return app.run();
}

} // namespace

int main(int argc, char** argv)
{
    installStopSignals();
    const std::vector<std::string> args(argv, argv + argc);
    PlayerShellEntry shell;
    shell.getExeDirectory = exeDirectory;
    shell.runShell = [&args] { return runInterimShell(args); };
    return runProcessEntry(makeProcessCommandLine(argc, argv), shell);
}
