#include "2d/MenuItem.h"

#include "base/ScriptSupport.h"

namespace cc {

MenuItem* MenuItem::create() { return create(nullptr); }

MenuItem* MenuItem::create(const ccMenuCallback& callback)
{
    auto* item = new MenuItem();
    item->initWithCallback(callback);
    item->autorelease();
    return item;
}

bool MenuItem::initWithCallback(const ccMenuCallback& callback)
{
    setAnchorPoint(Vec2(0.5f, 0.5f));
    _callback = callback;
    _enabled = true;
    _selected = false;
    return true;
}

void MenuItem::activate()
{
    if (!_enabled)
        return;
    // The item outlives its own callbacks.
    retain();
    if (_callback)
        _callback(this);
    if (ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine()) {
        BasicScriptData data(this);
        ScriptEvent event(ScriptEventKind::MenuItemEvent, &data);
        engine->dispatchScriptEvent(&event);
    }
    release();
}

} // namespace cc
