// An external task of the player's task service: a program started with a
// command line, its collected output (UTF-8), its run time, state and result.
// The platform's task class runs it.
#pragma once

#include "base/Ref.h"

#include <cstdint>
#include <string>

namespace player {

class PlayerTask : public cc::Ref {
public:
    static constexpr int32_t STATE_IDLE = 0;
    static constexpr int32_t STATE_RUNNING = 1;
    static constexpr int32_t STATE_COMPLETED = 2;

    ~PlayerTask() override = default;

    std::string getName() const { return _name; }
    std::string getExecutePath() const { return _executePath; }
    std::string getCommandLineArguments() const { return _commandLineArguments; }
    std::string getOutput() const { return _output; }
    int getState() const { return _state; }
    bool isIdle() const { return _state == STATE_IDLE; }
    bool isRunning() const { return _state == STATE_RUNNING; }
    bool isCompleted() const { return _state == STATE_COMPLETED; }
    float getLifetime() const { return _lifetime; }
    int getResultCode() const { return _resultCode; }

    virtual bool run() = 0;
    virtual void stop() = 0;
    virtual void runInTerminal() = 0;

protected:
    PlayerTask(const std::string& name, const std::string& executePath, const std::string& commandLineArguments)
        : _name(name), _executePath(executePath), _commandLineArguments(commandLineArguments)
    {
    }

    std::string _name;
    std::string _executePath;
    std::string _commandLineArguments;
    std::string _output;
    float _lifetime = 0.0f;
    int32_t _state = STATE_IDLE;
    int32_t _resultCode = 0;
};

} // namespace player
