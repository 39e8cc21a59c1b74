// The task service of the Windows player: named external programs started
// hidden with their standard output and error captured through a pipe,
// polled once per frame on the engine's scheduler, each announcing its end
// once as an engine custom event named after the task.
#pragma once

#include "base/Map.h"
#include "platform/PlayerServiceProtocol.h"
#include "platform/PlayerTask.h"
#include "windows_stub.h"

#include <string>
#include <vector>

namespace player {

class PlayerTaskWin : public PlayerTask {
public:
    // Bytes of output kept: reading goes on past it (so the program never
    // blocks on a full pipe), but chunks read once the output is longer than
    // this are dropped.
    static constexpr size_t OUTPUT_LIMIT = 16384;
    // Bytes asked of the pipe at a time.
    static constexpr size_t READ_CHUNK = 4095;
    // The longest command line, terminator included.
    static constexpr size_t COMMAND_LINE_UNITS = 4096;

    static PlayerTaskWin* create(const std::string& name, const std::string& executePath,
                                 const std::string& commandLineArguments);
    // A task that has not completed is stopped.
    ~PlayerTaskWin() override;

    // Starts "<execute path>" <arguments> hidden, its output captured; false
    // (and the task completed) when it cannot start; a task runs only once.
    bool run() override;
    // Ends the program (result code -1) and completes the task; nothing once
    // it has completed.
    void stop() override;
    // Starts the program visibly in a terminal of its own, from an argument
    // vector: the execute path, then the arguments split as a command line is
    // split. The task's state does not change.
    void runInTerminal() override;
    // Once per frame while running: collects output and completes the task
    // when the program has ended.
    virtual void update(float dt);

protected:
    PlayerTaskWin(const std::string& name, const std::string& executePath, const std::string& commandLineArguments);

    // Reads what waits in the pipe, at most `budget` bytes.
    void readOutput(size_t budget);
    void appendOutput(const char* bytes, size_t count);
    void unscheduleUpdate();
    // The one end of every task: handles closed, buffers freed, state
    // completed, the "CMD: " log line and the custom event. Later calls do
    // nothing.
    void finish();

    HANDLE _childStdInRead = nullptr;
    HANDLE _childStdInWrite = nullptr;
    HANDLE _childStdOutRead = nullptr;
    HANDLE _childStdOutWrite = nullptr;
    PROCESS_INFORMATION _pi{};
    std::vector<char> _readBuffer;
    // The start of a character split between two reads, kept for the next.
    std::string _partialCharacter;
};

class PlayerTaskServiceWin : public PlayerTaskServiceProtocol {
public:
    explicit PlayerTaskServiceWin(HWND hwnd) : _hwnd(hwnd) {}
    // Stops every task that has not completed, then releases them all.
    ~PlayerTaskServiceWin() override;

    // A name already present is a programming error: nothing is created and
    // the answer is null.
    PlayerTask* createTask(const std::string& name, const std::string& executePath,
                           const std::string& commandLineArguments) override;
    PlayerTask* getTask(const std::string& name) override;
    void removeTask(const std::string& name) override;

protected:
    HWND _hwnd = nullptr;
    cc::Map<std::string, PlayerTaskWin*> _tasks;
};

} // namespace player
