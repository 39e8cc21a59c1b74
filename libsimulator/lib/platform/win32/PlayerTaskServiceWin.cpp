// The task service of the Windows player (see PlayerTaskServiceWin.h).
#include "platform/win32/PlayerTaskServiceWin.h"

#include "2d/Director.h"
#include "2d/EventDispatcher.h"
#include "base/Scheduler.h"
#include "base/Utf8.h"
#include "platform/SimulatorAssert.h"

#include <algorithm>

namespace player {

namespace {

// Bytes read in one frame; what is left waits for the next frame.
constexpr size_t kFrameReadBudget = 256 * 1024;
// Bytes read after the program has ended: what it left in the pipe.
constexpr size_t kFinalReadBudget = 4 * 1024 * 1024;

// The length of the unfinished UTF-8 character at the end of the bytes
// (0 when the last character is whole).
size_t unfinishedTail(const char* bytes, size_t count)
{
    for (size_t back = 1; back <= std::min<size_t>(3, count); ++back) {
        size_t at = count - back;
        char32_t ignored;
        if (cc::utf8::next(bytes, count, at, ignored) == cc::utf8::Step::CutShort)
            return back;
    }
    return 0;
}

void closeHandle(HANDLE& handle)
{
    if (handle)
        CloseHandle(handle);
    handle = nullptr;
}

} // namespace

// ---- PlayerTaskWin ----

PlayerTaskWin* PlayerTaskWin::create(const std::string& name, const std::string& executePath,
                                     const std::string& commandLineArguments)
{
    auto* task = new PlayerTaskWin(name, executePath, commandLineArguments);
    task->autorelease();
    return task;
}

PlayerTaskWin::PlayerTaskWin(const std::string& name, const std::string& executePath,
                             const std::string& commandLineArguments)
    : PlayerTask(name, executePath, commandLineArguments)
{
}

PlayerTaskWin::~PlayerTaskWin()
{
    stop();
}

bool PlayerTaskWin::run()
{
    if (!isIdle()) {
        cc::log("PlayerTaskWin::run() - task is not idle");
        return false;
    }

    SECURITY_ATTRIBUTES attributes{};
    attributes.nLength = sizeof(SECURITY_ATTRIBUTES);
    attributes.bInheritHandle = TRUE;
    if (!CreatePipe(&_childStdOutRead, &_childStdOutWrite, &attributes, 0) ||
        !SetHandleInformation(_childStdOutRead, HANDLE_FLAG_INHERIT, 0) ||
        !CreatePipe(&_childStdInRead, &_childStdInWrite, &attributes, 0) ||
        !SetHandleInformation(_childStdInWrite, HANDLE_FLAG_INHERIT, 0)) {
        cc::log("PlayerTaskWin::run() - create stdout handle failed, for execute %s", _executePath.c_str());
        finish();
        return false;
    }

    STARTUPINFOW startup{};
    startup.cb = sizeof(STARTUPINFOW);
    startup.dwFlags = STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_HIDE;
    startup.hStdOutput = _childStdOutWrite;
    startup.hStdError = _childStdOutWrite;
    startup.hStdInput = _childStdInRead;

    const std::wstring line = L"\"" + win32::toWide(_executePath) + L"\" " + win32::toWide(_commandLineArguments);
    if (line.size() >= COMMAND_LINE_UNITS) {
        cc::log("PlayerTaskWin::run() - command line longer than %u characters, for execute %s",
                static_cast<unsigned>(COMMAND_LINE_UNITS - 1), _executePath.c_str());
        finish();
        return false;
    }
    std::vector<WCHAR> commandLine(COMMAND_LINE_UNITS, L'\0');
    line.copy(commandLine.data(), line.size());

    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &_pi)) {
        _pi = PROCESS_INFORMATION{};
        cc::log("PlayerTaskWin::run() - create process failed, for execute %s", _executePath.c_str());
        finish();
        return false;
    }

    _readBuffer.assign(READ_CHUNK + 1, '\0');
    _state = STATE_RUNNING;
    cc::Director::getInstance()->getScheduler()->schedulePerFrame([this](float dt) { update(dt); }, this, 0,
                                                                  false);
    return true;
}

void PlayerTaskWin::update(float dt)
{
    if (!isRunning())
        return;
    // A listener of the end event may remove the task: it lives to the end
    // of this call.
    retain();
    _lifetime += dt;
    // Asked before reading, so that what the program wrote before ending is
    // read below; the exit code counts only for a program that has ended
    // (STILL_ACTIVE is an exit code like any other).
    const DWORD wait = WaitForSingleObject(_pi.hProcess, 0);
    const bool ended = wait != WAIT_TIMEOUT;
    readOutput(ended ? kFinalReadBudget : kFrameReadBudget);
    if (ended) {
        DWORD exitCode = 0;
        if (wait == WAIT_OBJECT_0 && GetExitCodeProcess(_pi.hProcess, &exitCode))
            _resultCode = static_cast<int32_t>(exitCode);
        else
            _resultCode = static_cast<int32_t>(GetLastError());
        unscheduleUpdate();
        finish();
    }
    release();
}

void PlayerTaskWin::readOutput(size_t budget)
{
    if (!_childStdOutRead || _readBuffer.empty())
        return;
    size_t taken = 0;
    while (taken < budget) {
        DWORD waiting = 0;
        if (!PeekNamedPipe(_childStdOutRead, nullptr, 0, nullptr, &waiting, nullptr) || waiting == 0)
            break;
        DWORD got = 0;
        const DWORD ask = static_cast<DWORD>(std::min<size_t>(waiting, READ_CHUNK));
        if (!ReadFile(_childStdOutRead, _readBuffer.data(), ask, &got, nullptr) || got == 0)
            break;
        taken += got;
        if (_output.size() <= OUTPUT_LIMIT)
            appendOutput(_readBuffer.data(), got);
    }
}

void PlayerTaskWin::appendOutput(const char* bytes, size_t count)
{
    // The OEM code page is UTF-8 on this system: a character cut by the
    // chunk is completed by the next read instead of being replaced.
    std::string chunk = _partialCharacter;
    chunk.append(bytes, count);
    const size_t tail = unfinishedTail(chunk.data(), chunk.size());
    _partialCharacter = chunk.substr(chunk.size() - tail);
    chunk.resize(chunk.size() - tail);
    _output += win32::fromWide(win32::toWide(chunk, CP_OEMCP), CP_UTF8);
}

void PlayerTaskWin::stop()
{
    if (isCompleted())
        return;
    if (_pi.hProcess) {
        TerminateProcess(_pi.hProcess, 0);
        _resultCode = -1;
        readOutput(kFinalReadBudget);
    }
    unscheduleUpdate();
    finish();
}

void PlayerTaskWin::unscheduleUpdate()
{
    cc::Director::getInstance()->getScheduler()->unscheduleUpdate(this);
}

void PlayerTaskWin::finish()
{
    if (isCompleted())
        return;
    closeHandle(_pi.hProcess);
    closeHandle(_pi.hThread);
    _pi = PROCESS_INFORMATION{};
    if (!_partialCharacter.empty() && _output.size() <= OUTPUT_LIMIT)
        _output += win32::fromWide(win32::toWide(_partialCharacter, CP_OEMCP), CP_UTF8);
    _partialCharacter.clear();
    std::vector<char>().swap(_readBuffer);
    closeHandle(_childStdInRead);
    closeHandle(_childStdInWrite);
    closeHandle(_childStdOutRead);
    closeHandle(_childStdOutWrite);
    _state = STATE_COMPLETED;
    cc::log("CMD: %s", _output.c_str());
    // Last: a listener may remove (and so destroy) the task.
    cc::Director::getInstance()->getEventDispatcher()->dispatchCustomEvent(_name);
}

void PlayerTaskWin::runInTerminal()
{
    std::wstring line = win32::quoteArgument(win32::toWide(_executePath));
    if (!_commandLineArguments.empty())
        line += L" " + win32::toWide(_commandLineArguments);
    const std::wstring program = win32::toWide(_executePath);
    STARTUPINFOW startup{};
    startup.cb = sizeof(STARTUPINFOW);
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOWNORMAL;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, CREATE_NEW_CONSOLE, nullptr, nullptr,
                        &startup, &process)) {
        cc::log("PlayerTaskWin::runInTerminal() - start failed, for execute %s. error code = %u",
                _executePath.c_str(), GetLastError());
        return;
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
}

// ---- PlayerTaskServiceWin ----

PlayerTaskServiceWin::~PlayerTaskServiceWin()
{
    // A copy: a listener of an end event may change the map.
    const cc::Map<std::string, PlayerTaskWin*> tasks = _tasks;
    for (const auto& entry : tasks)
        entry.second->stop();
    _tasks.clear();
}

PlayerTask* PlayerTaskServiceWin::createTask(const std::string& name, const std::string& executePath,
                                             const std::string& commandLineArguments)
{
    if (!SIMULATOR_ASSERT(_tasks.find(name) == _tasks.end(), "Task already exists."))
        return nullptr;
    PlayerTaskWin* task = PlayerTaskWin::create(name, executePath, commandLineArguments);
    _tasks.insert(name, task);
    return task;
}

PlayerTask* PlayerTaskServiceWin::getTask(const std::string& name)
{
    return _tasks.at(name);
}

void PlayerTaskServiceWin::removeTask(const std::string& name)
{
    PlayerTaskWin* task = _tasks.at(name);
    if (!task)
        return;
    task->retain();
    if (!task->isCompleted())
        task->stop();
    // The end event's listeners may have removed it (or put another task
    // under the name) already.
    if (_tasks.at(name) == task)
        _tasks.erase(name);
    task->release();
}

} // namespace player
