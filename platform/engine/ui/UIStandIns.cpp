/*
 * Keeps the edit box's script handler: a new one replaces the old, which is released to the script
 * engine if there is one, and zero means none.
 */
#include "ui/UIStandIns.h"

#include "base/ScriptSupport.h"

namespace cc {
namespace ui {

void EditBox::registerScriptEditBoxHandler(int handler)
{
    // Registering the handler already held must not release it.
    if (handler == _scriptEditBoxHandler)
        return;
    unregisterScriptEditBoxHandler();
    _scriptEditBoxHandler = handler;
}

void EditBox::unregisterScriptEditBoxHandler()
{
    if (_scriptEditBoxHandler == 0)
        return;
    if (ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine())
        engine->releaseHandler(_scriptEditBoxHandler);
    _scriptEditBoxHandler = 0;
}

} // namespace ui
} // namespace cc
