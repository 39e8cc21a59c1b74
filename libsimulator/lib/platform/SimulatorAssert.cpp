// The engine's assertion convention (see SimulatorAssert.h).
#include "platform/SimulatorAssert.h"

#include "base/Ref.h"
#include "base/ScriptSupport.h"

#include <cassert>

namespace player {

// Reports a failed condition to the script engine or the log, and returns the condition so that a
// caller can stop.
bool simulatorAssert(bool condition, const char* conditionText, const char* message)
{
    if (condition)
        return true;
    cc::ScriptEngineProtocol* engine = cc::ScriptEngineManager::getInstance()->getScriptEngine();
    // The short circuit keeps a missing engine from being called.
    if (!engine || !engine->raiseScriptAssert(message))
        cc::log("Assert failed: %s", message);
    assert(false && conditionText);
    (void)conditionText;
    return false;
}

} // namespace player
