// A script engine for engine tests: records the node and schedule events the
// engine dispatches, installed for the lifetime of a guard object.
#pragma once

#include <string>
#include <vector>

#include "base/ScriptSupport.h"

namespace cc_test {

struct RecordedEvent {
    cc::ScriptEventKind kind;
    const void* object; // node for node events
    int value;          // action code, or handler id
    float elapsed;      // schedule events
};

class RecordingScriptEngine : public cc::ScriptEngineProtocol {
public:
    int dispatchScriptEvent(cc::ScriptEvent* event) override
    {
        if (event->type == cc::ScriptEventKind::NodeEvent) {
            auto* data = static_cast<cc::BasicScriptData*>(event->data);
            events.push_back({event->type, data->nativeObject, *static_cast<int*>(data->value), 0.0f});
        } else if (event->type == cc::ScriptEventKind::ScheduleEvent) {
            auto* data = static_cast<cc::SchedulerScriptData*>(event->data);
            events.push_back({event->type, nullptr, data->handler, data->elapse});
        }
        return 0;
    }
    void releaseHandler(int handler) override { released.push_back(handler); }

    std::vector<RecordedEvent> events;
    std::vector<int> released;
};

// Installs a recording engine into the script-engine manager, removes it after.
class ScriptEngineGuard {
public:
    ScriptEngineGuard() : engine(new RecordingScriptEngine())
    {
        cc::ScriptEngineManager::getInstance()->setScriptEngine(engine);
    }
    ~ScriptEngineGuard() { cc::ScriptEngineManager::getInstance()->removeScriptEngine(); }
    ScriptEngineGuard(const ScriptEngineGuard&) = delete;
    ScriptEngineGuard& operator=(const ScriptEngineGuard&) = delete;

    RecordingScriptEngine* engine; // owned by the manager
};

} // namespace cc_test
