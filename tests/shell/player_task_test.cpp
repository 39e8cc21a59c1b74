// The player's task service with real programs: output collected and capped
// while the pipe keeps being drained, exit codes, stops, failed starts, one
// end event and one log line per task, and programs opened in a terminal
// from an argument vector.
#include "2d/Director.h"
#include "captured_stdout.h"
#include "2d/EventDispatcher.h"
#include "base/EventCustom.h"
#include "base/EventListenerCustom.h"
#include "base/Scheduler.h"
#include "platform/win32/PlayerTaskServiceWin.h"
#include "temp_folder.h"

#include "file_text.h"
#include "task_frames.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
// Bounds the polling in the terminal test, so a program that writes no record fails the test
// instead of hanging it.
constexpr auto kDeadline = std::chrono::seconds(20);

// Counts the end events of one task name.
class EndEvents {
public:
    // A task sends its end event under its own name, so the counter must exist before the task can
    // end. The listener keeps a pointer to this object, which therefore must not be copied or
    // moved.
    explicit EndEvents(const std::string& name)
    {
        _listener = dispatcher()->addCustomEventListener(name, [this](cc::EventCustom* event) {
            ++count;
            userData = event->getUserData();
        });
    }
    // Without this the dispatcher would call into a dead object. Counters are locals of the test
    // body, so events sent later from the fixture's TearDown are not counted.
    ~EndEvents() { dispatcher()->removeEventListener(_listener); }

    int count = 0;
    // Null before the first event too, so a null here means something only together with the
    // count.
    void* userData = nullptr;

private:
    static cc::EventDispatcher* dispatcher() { return cc::Director::getInstance()->getEventDispatcher(); }
    cc::EventListenerCustom* _listener = nullptr;
};

// The search goes on behind each match, so matches do not overlap: "aa" is found twice in "aaaa",
// at 0 and 2. The part must not be empty, or the position would stop advancing and the loop would
// not end.
size_t occurrences(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

// A task whose process a test can reach, and whose output appends it can feed.
class OpenTask : public player::PlayerTaskWin {
public:
    // Tests make this task with new and not through the service, so they own the reference and
    // must end with release().
    OpenTask(const std::string& name, const std::string& path, const std::string& arguments)
        : PlayerTaskWin(name, path, arguments)
    {
    }
    // Of use only while the task runs; the task closes its handles when it ends.
    HANDLE process() const { return _pi.hProcess; }
    void append(const std::string& bytes) { appendOutput(bytes.data(), bytes.size()); }
};


} // namespace

// Frames do not pass by themselves here: a task notices output and the end of its program as the
// test runs frames or updates the scheduler.
class PlayerTasks : public testing::Test {
protected:
    void TearDown() override
    {
        // The service goes first, so it stops programs still running while the task objects are
        // alive; the pool then drops the last references.
        service.reset();
        cc::PoolManager::getInstance()->getCurrentPool()->clear();
    }

    std::unique_ptr<player::PlayerTaskServiceWin> service = std::make_unique<player::PlayerTaskServiceWin>(nullptr);
};

// Follows one task through idle, running and completed. A task runs once: a second run() is
// refused both while it is running and after it completed, which accounts for the two log lines
// counted at the end.
TEST_F(PlayerTasks, OutputAndExitCodeAreReportedOnce)
{
    EndEvents events("build");
    player::PlayerTask* task = service->createTask("build", "/bin/sh", "-c \"echo hi; exit 3\"");
    ASSERT_NE(task, nullptr);
    EXPECT_TRUE(task->isIdle());
    EXPECT_EQ(task->getOutput(), "");
    EXPECT_EQ(task->getLifetime(), 0.0f);
    EXPECT_EQ(task->getResultCode(), 0);
    EXPECT_EQ(service->getTask("build"), task);
    EXPECT_EQ(service->getTask("other"), nullptr);

    // The capture spans the run, the removal and the service's end, so a log line repeated by any
    // of them would show up in the counts.
    CapturedStdout output;
    ASSERT_TRUE(task->run());
    EXPECT_TRUE(task->isRunning());
    EXPECT_FALSE(task->run());
    ASSERT_TRUE(runUntilCompleted(task));
    EXPECT_EQ(task->getOutput(), "hi\n");
    EXPECT_EQ(task->getResultCode(), 3);
    EXPECT_EQ(task->getState(), player::PlayerTask::STATE_COMPLETED);
    EXPECT_GT(task->getLifetime(), 0.0f);
    EXPECT_EQ(events.count, 1);
    EXPECT_EQ(events.userData, nullptr);
    EXPECT_FALSE(task->run());

    // Neither a stop, a removal nor the service's end sends a second event.
    task->stop();
    // A stop after the end must not replace the program's exit code with the -1 of a stopped task.
    EXPECT_EQ(task->getResultCode(), 3);
    service->removeTask("build");
    EXPECT_EQ(service->getTask("build"), nullptr);
    service.reset();
    cc::PoolManager::getInstance()->getCurrentPool()->clear();
    const std::string log = output.take();
    EXPECT_EQ(occurrences(log, "PlayerTaskWin::run() - task is not idle\n"), 2u) << log;
    EXPECT_EQ(occurrences(log, "CMD: "), 1u) << log;
    EXPECT_NE(log.find("CMD: hi\n"), std::string::npos) << log;
    EXPECT_EQ(events.count, 1);
}

TEST_F(PlayerTasks, OutputPastTheLimitIsDrainedAndDropped)
{
    EndEvents events("flood");
    // A megabyte: far more than a pipe holds, so the program ends only if
    // the pipe keeps being read.
    player::PlayerTask* task = service->createTask("flood", "/bin/sh", "-c \"yes 0123456789 | head -c 1048576\"");
    ASSERT_TRUE(task->run());
    ASSERT_TRUE(runUntilCompleted(task)) << "the program was left blocked on a full pipe";
    EXPECT_EQ(task->getResultCode(), 0);
    const std::string& output = task->getOutput();
    // The limit is a threshold and not an exact size: the read that crosses it is kept whole, so
    // the output can exceed it by at most one chunk. Later reads empty the pipe without being
    // stored.
    EXPECT_GT(output.size(), player::PlayerTaskWin::OUTPUT_LIMIT);
    EXPECT_LE(output.size(), player::PlayerTaskWin::OUTPUT_LIMIT + player::PlayerTaskWin::READ_CHUNK);
    // The pattern is 11 bytes long and the output may stop in the middle of one, so whole lines
    // are built up to at least its size and then cut to it.
    std::string expected;
    while (expected.size() < output.size())
        expected += "0123456789\n";
    EXPECT_EQ(output, expected.substr(0, output.size())) << "the first bytes, in order";
    EXPECT_EQ(events.count, 1);
}

TEST_F(PlayerTasks, StopEndsTheProgramOnce)
{
    EndEvents events("server");
    // The exec replaces the shell with sleep, so the process the task started is the one that
    // sleeps. Without it, a stop could end the shell and leave sleep running.
    player::PlayerTask* task = service->createTask("server", "/bin/sh", "-c \"echo started; exec sleep 30\"");
    ASSERT_TRUE(task->run());
    // Waiting for the first output makes sure the program is really up before the stop is timed.
    runFramesUntil([task] { return !task->getOutput().empty(); });
    ASSERT_EQ(task->getOutput(), "started\n");
    // Taken while the task runs, when its process, thread and pipe handles are open; the six fewer
    // after the stop are exactly those.
    const size_t handles = win32::openHandleCount();
    const auto before = Clock::now();
    task->stop();
    // A stop that waited for the program would take its 30 s.
    const double stopping = std::chrono::duration<double>(Clock::now() - before).count();
    EXPECT_LT(stopping, 5.0) << "the stop took " << stopping << " s; the program sleeps 30 s";
    EXPECT_TRUE(task->isCompleted());
    EXPECT_EQ(task->getResultCode(), -1);
    EXPECT_EQ(events.count, 1);
    EXPECT_EQ(win32::openHandleCount(), handles - 6) << "process, thread and the four pipe ends are closed";
    task->stop();
    // One more frame shows that the stopped task no longer reports its end from the scheduler.
    cc::Director::getInstance()->getScheduler()->update(1.0f / 60);
    EXPECT_EQ(events.count, 1);
}

TEST_F(PlayerTasks, RemovingARunningTaskStopsItFirst)
{
    EndEvents events("long");
    player::PlayerTask* task = service->createTask("long", "/bin/sleep", "30");
    // Keeps the task readable after the service has let go of it; the release below balances this.
    task->retain();
    ASSERT_TRUE(task->run());
    service->removeTask("long");
    EXPECT_EQ(service->getTask("long"), nullptr);
    EXPECT_TRUE(task->isCompleted());
    EXPECT_EQ(task->getResultCode(), -1);
    EXPECT_EQ(events.count, 1);
    // Removing a name a second time, or one that was never created, does nothing and sends no
    // event.
    service->removeTask("long");
    service->removeTask("never made");
    task->release();
    EXPECT_EQ(events.count, 1);
}

// The idle task was never run, yet it gets its end event as well: a listener hears of each created
// task once, whichever way it ends.
TEST_F(PlayerTasks, ServiceEndStopsItsTasks)
{
    EndEvents running("running");
    EndEvents idle("idle");
    player::PlayerTask* task = service->createTask("running", "/bin/sleep", "30");
    service->createTask("idle", "/bin/true", "");
    ASSERT_TRUE(task->run());
    service.reset();
    cc::PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(running.count, 1);
    EXPECT_EQ(idle.count, 1);
}

// A failed start completes the task and sends the event within run() itself, with no frame needed.
// The result code stays 0, the same as for a program that succeeded, so callers must look at what
// run() returned.
TEST_F(PlayerTasks, AProgramThatCannotStartCompletesTheTask)
{
    EndEvents events("missing");
    player::PlayerTask* task = service->createTask("missing", "/no/such/program", "--flag");
    testing::internal::CaptureStdout();
    EXPECT_FALSE(task->run());
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("PlayerTaskWin::run() - create process failed, for execute /no/such/program\n"),
              std::string::npos)
        << log;
    EXPECT_TRUE(task->isCompleted());
    EXPECT_EQ(task->getResultCode(), 0);
    EXPECT_EQ(events.count, 1);

    // A command line longer than its buffer starts nothing.
    EndEvents longEvents("long line");
    // The 4100 characters of arguments alone exceed the 4095 allowed, whatever the length of the
    // path.
    player::PlayerTask* longLine = service->createTask("long line", "/bin/echo", std::string(4100, 'a'));
    testing::internal::CaptureStdout();
    EXPECT_FALSE(longLine->run());
    EXPECT_EQ(occurrences(testing::internal::GetCapturedStdout(),
                          "PlayerTaskWin::run() - command line longer than 4095 characters, for execute /bin/echo"),
              1u);
    EXPECT_TRUE(longLine->isCompleted());
    EXPECT_EQ(longEvents.count, 1);
}

// GetExitCodeProcess reports 259 both for a running process and for one that exited with 259. The
// task must therefore learn of the end in another way than by comparing the code, or it would wait
// forever here.
TEST_F(PlayerTasks, ExitCode259IsAnExitCode)
{
    EndEvents events("still");
    auto* task = new OpenTask("still", "/bin/sleep", "30");
    ASSERT_TRUE(task->run());
    // Ended from outside with the value that also means "still active".
    ASSERT_TRUE(TerminateProcess(task->process(), STILL_ACTIVE));
    ASSERT_TRUE(runUntilCompleted(task));
    EXPECT_EQ(task->getResultCode(), 259);
    EXPECT_EQ(events.count, 1);
    task->release();
    EXPECT_EQ(events.count, 1);
}

// Reads can cut UTF-8 anywhere. The first piece ends after C3, whose second byte A9 opens the next
// piece; that piece ends after E2 82, and the last one brings AC. Joined as bytes they form whole
// characters, so a piece must not be converted or dropped on its own.
TEST_F(PlayerTasks, CharactersSplitBetweenReadsStayWhole)
{
    auto* task = new OpenTask("text", "/bin/true", "");
    task->append("a\xC3");
    task->append("\xA9\xE2\x82");
    task->append("\xAC!");
    EXPECT_EQ(task->getOutput(), "a\xC3\xA9\xE2\x82\xAC!");
    task->release();
}

TEST_F(PlayerTasks, ADuplicateNameIsRefused)
{
    player::PlayerTask* first = service->createTask("same", "/bin/true", "");
    player::PlayerTask* again = nullptr;
    // In a debug build the statement runs in a child process that must die, so again keeps its
    // null here. In a release build it runs in this process, and the null must come from
    // createTask.
    EXPECT_DEBUG_DEATH(again = service->createTask("same", "/bin/false", ""), "");
    EXPECT_EQ(again, nullptr);
    EXPECT_EQ(service->getTask("same"), first);
    EXPECT_EQ(first->getExecutePath(), "/bin/true");
}

// The script records its own path and each argument on a line of its own, which shows how the
// command line was split. Both the folder and the script name contain blanks, so a path that is
// not passed as one argument would fail.
TEST_F(PlayerTasks, TerminalRunsTakeAnArgumentVector)
{
    TempFolder folder;
    const std::string script = folder.write("dir with blank/run me.sh",
                                            "#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" > \"$(dirname \"$0\")/args.txt\"\n");
    ASSERT_EQ(chmod(script.c_str(), 0755), 0);
    const std::string record = folder.file("dir with blank/args.txt");
    const std::string injected = folder.file("injected");

    // The first round has no terminal configured. In the second, env stands in for the terminal
    // and simply runs the program and arguments it is given, so both rounds must leave the same
    // record.
    for (const char* terminal : {static_cast<const char*>(nullptr), "/usr/bin/env"}) {
        if (terminal)
            setenv(win32::kTerminalVariable, terminal, 1);
        else
            unsetenv(win32::kTerminalVariable);
        // Removes the previous round's record, which would otherwise end the wait below at once
        // and pass for this round's result.
        std::remove(record.c_str());
        player::PlayerTask* task = service->createTask(terminal ? "terminal" : "own",  script,
                                                       "one \"two words\" ; touch " + injected + " $(id)");
        task->runInTerminal();
        EXPECT_TRUE(task->isIdle()) << "the task itself does not run";
        const auto deadline = Clock::now() + kDeadline;
        // The task stays idle and sends no end event for a terminal run, so the record file is the
        // sign to wait for.
        while (fileText(record).empty() && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // The quotes join two words into one argument and are themselves dropped. The semicolon
        // and $(id) arrive as plain text, which a shell would have acted on.
        EXPECT_EQ(fileText(record),
                  script + "\none\ntwo words\n;\ntouch\n" + injected + "\n$(id)\n")
            << (terminal ? terminal : "own terminal");
        EXPECT_FALSE(std::ifstream(injected).good()) << "no shell saw the arguments";
    }
    // The variable belongs to the whole process and would otherwise carry over into later tests.
    unsetenv(win32::kTerminalVariable);
}
