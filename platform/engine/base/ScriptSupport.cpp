/*
 * Keeps the process's one script engine behind a lazily made manager and hands it node events. The
 * manager owns the engine: setting another, removing it or destroying the manager deletes it.
 * Event records are built on the stack, so an engine must read them during the dispatch.
 */
#include "base/ScriptSupport.h"

#include <cstring>

namespace cc {

static void copyText(char (&field)[64], const char* text)
{
    std::memset(field, 0, sizeof field);
    if (text)
        std::strncpy(field, text, sizeof field - 1);
}

HandlerEventData::HandlerEventData(int handler, const char* name, Ref* source, const char* sourceClassName)
    : handler(handler), eventSource(source)
{
    copyText(eventName, name);
    copyText(eventSourceClassName, sourceClassName);
}

static ScriptEngineManager* s_scriptEngineManager = nullptr;

ScriptEngineManager* ScriptEngineManager::getInstance()
{
    if (!s_scriptEngineManager)
        s_scriptEngineManager = new ScriptEngineManager();
    return s_scriptEngineManager;
}

void ScriptEngineManager::destroyInstance()
{
    delete s_scriptEngineManager;
    s_scriptEngineManager = nullptr;
}

ScriptEngineManager::~ScriptEngineManager() { removeScriptEngine(); }

void ScriptEngineManager::setScriptEngine(ScriptEngineProtocol* engine)
{
    // Setting the current engine again must stop here, or it would be deleted and then stored.
    if (engine == _scriptEngine)
        return;
    removeScriptEngine();
    _scriptEngine = engine;
}

void ScriptEngineManager::removeScriptEngine()
{
    ScriptEngineProtocol* engine = _scriptEngine;
    // Cleared before the delete, so getScriptEngine returns null while the engine's destructor
    // runs.
    _scriptEngine = nullptr;
    delete engine;
}

void ScriptEngineManager::sendNodeEventToLua(Node* node, int action)
{
    ScriptEngineProtocol* engine = getInstance()->getScriptEngine();
    if (!engine)
        return;
    BasicScriptData data(node, &action);
    ScriptEvent event(ScriptEventKind::NodeEvent, &data);
    engine->dispatchScriptEvent(&event);
}

} // namespace cc
