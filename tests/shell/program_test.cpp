// The program (a copy of it) run end to end in the fixture project: the first script sets a
// close callback, reads the command line with its registry suffix and leaves
// through Dorvane.exitGame, which ends the loop and the process.
#include "program_copy.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct ProgramRun {
    std::string output;
    // Stays -1 when popen gives no pipe, so a program that could not be started does not pass for
    // one that left with 0.
    int exitCode = -1;
};

// Runs the program through the shell and gathers what it prints. The assignments in `environment`
// stand before the path, so the shell sets them for this one command, and 2>&1 folds stderr into
// the pipe. Nothing is quoted: paths and values must hold no spaces or shell characters.
ProgramRun runProgram(const ProgramCopy& program, const std::string& arguments, const std::string& environment)
{
    const std::string command = environment + " " + program.path() + " " + arguments + " 2>&1";
    ProgramRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return run;
    std::array<char, 4096> buffer;
    size_t count = 0;
    // Reads up to the end of the pipe before pclose, so the program can write all its output. The
    // buffer has no terminating null, hence the append with a count.
    while ((count = fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        run.output.append(buffer.data(), count);
    const int status = pclose(pipe);
    // pclose returns a wait status, not the exit code; any end other than a normal exit gives -1.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

} // namespace

TEST(ShellProgram, FirstScriptReadsTheCommandLineAndExitsThroughDorvane)
{
    TempFolder folder;
    const std::string name = folder.file("registry");
    // The unnamed stream is destroyed at the end of this statement, so the file is written and
    // closed before the program starts.
    std::ofstream(name) << "[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\plomvar]\n"
                           "\"fileparam\"=\"pkg_77.zip\"\n";

    const std::string project = DORVANE_SOURCE_DIR "/tests/shell/project";
    const ProgramCopy program;
    const ProgramRun run = runProgram(program, "-workdir " + project, std::string("DORVANE_REGISTRY=") + name + " DORVANE_SCREEN_DPI=96");

    EXPECT_EQ(run.exitCode, 0) << run.output;
    // Of the registry value "pkg_77.zip" just the 77 arrives behind --fileparam=.
    EXPECT_NE(run.output.find("[LUA-print] commandLine:-workdir " + project + " --fileparam=77\n"), std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("[LUA-print] applicationPath:" + program.folder() + "\n"), std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("windStr:0\n"), std::string::npos) << run.output;
    // exitGame ends the director; the loop stops at its next frame.
    EXPECT_NE(run.output.find("[LUA-print] exitGame returned"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("script error"), std::string::npos) << run.output;
}

TEST(ShellProgram, ALoneArgumentIsTheProjectForCodeIde)
{
    const std::string project = DORVANE_SOURCE_DIR "/tests/shell/project";
    // The unnamed copy lives until the end of this full statement, so it outlasts the run.
    // DORVANE_REGISTRY= also overrides a value inherited from the tester's environment.
    const ProgramRun run = runProgram(ProgramCopy(), project, "DORVANE_REGISTRY= DORVANE_SCREEN_DPI=96");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("    project dir: " + project + "/\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("    debugger: Code IDE\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("[LUA-print] commandLine:" + project + " --fileparam=\n"), std::string::npos)
        << run.output;
}
