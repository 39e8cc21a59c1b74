// Legacy layer input: per-layer touch, keypad and accelerometer switches kept
// in a dictionary that is the layer's user object, the engine listeners they
// create, and the script events those listeners send to the layer's
// handlers (kinds 4, 5, 6). Contract for what the engine leaves open:
// docs/layer-input.md.
#include "lua_cc_manual.h"

#include <tolua++.h>

#include "2d/EventDispatcher.h"
#include "2d/Layer.h"
#include "LuaEngine.h"
#include "LuaNumberRules.h"
#include "ScriptHandlerMgr.h"
#include "base/EventAcceleration.h"
#include "base/EventListenerAcceleration.h"
#include "base/EventListenerKeyboard.h"
#include "base/EventListenerTouch.h"
#include "base/RefPtr.h"
#include "base/ScriptSupport.h"
#include "deprecated/Dictionary.h"
#include "deprecated/Scalars.h"
#include "lua_binding_support.h"
#include "lua_class_extras.h"
#include "platform/Device.h"
#include "tolua_refid.h"

#include <string>
#include <vector>

namespace {

using Kind = ScriptHandlerMgr::HandlerKind;

// Keys of the state dictionary. An absent key reads as 0 or false, so the mode, priority and
// swallow setters write nothing until a value differs from that default, while the enabled
// switches are stored on each call.
const char* const kTouchEnabled = "touchEnabled";
// Zero selects the all-at-once listener and a nonzero value the one-by-one listener;
// set_layer_touch_enabled makes that choice when it builds the listener.
const char* const kTouchMode = "touchMode";
const char* const kSwallowTouches = "swallowTouches";
// Applies to the touch listener alone: zero means scene-graph order and another value a fixed
// priority. The keyboard and accelerometer listeners are added with 0.
const char* const kPriority = "priority";
const char* const kOneByOne = "touchListenerOneByOne";
const char* const kAllAtOnce = "touchListenerAllAtOnce";
const char* const kKeyboardEnabled = "keyboardEnabled";
const char* const kKeyboardListener = "keyboardListener";
const char* const kAccelerometerEnabled = "accelerometerEnabled";
const char* const kAccListener = "accListener";
// Not a state key of the scripts: the guard below.
const char* const kGuard = "inputGuard";

// Kept in the state dictionary: when the layer goes, its dictionary and this
// guard go with it, and the guard takes the layer's listeners out of the
// dispatcher, so no listener (a fixed-priority one above all) outlives the
// layer its callbacks point to.
class ListenerGuard : public cc::Ref {
public:
    // The RefPtr member takes a reference, so the dispatcher is still alive when the destructor
    // calls it, whatever order the layer and its owners are torn down in.
    explicit ListenerGuard(cc::EventDispatcher* dispatcher) { _dispatcher = dispatcher; }
    ~ListenerGuard() override
    {
        // This body runs before the members are destroyed, so the dispatcher and the listeners are
        // all still held during the removals; their references are dropped afterwards.
        if (_dispatcher)
            for (auto& listener : _listeners)
                _dispatcher->removeEventListener(listener);
    }
    // Adds a listener and, on the way, forgets those no longer registered. Without that sweep the
    // list would grow with each rebuild: after ten touch mode changes it would hold ten dead
    // listeners beside the live one.
    void track(cc::EventListener* listener)
    {
        std::vector<cc::RefPtr<cc::EventListener>> live;
        for (auto& held : _listeners)
            if (held->isRegistered())
                live.push_back(held);
        // The new listener is appended without the registration test, which covers just the ones
        // held before.
        live.emplace_back(listener);
        // After the swap the old list sits in the local vector, so dropped listeners are released
        // at the end of the function, when the member already has its new content.
        _listeners.swap(live);
    }

private:
    cc::RefPtr<cc::EventDispatcher> _dispatcher;
    std::vector<cc::RefPtr<cc::EventListener>> _listeners;
};

// The state dictionary; null when the layer has none (and `create` is
// false) or when its user object is something else, which is the script's
// own and is never read or replaced here.
cc::__Dictionary* state_of(cc::Layer* layer, bool create)
{
    // The result is borrowed: the layer owns the dictionary through its user object, and callers
    // must not release it. Setters pass create as true, while getters and unregister calls pass
    // false so that asking leaves the layer unchanged.
    cc::Ref* object = layer->getUserObject();
    if (!object) {
        if (!create)
            return nullptr;
        auto* state = cc::__Dictionary::create();
        layer->setUserObject(state);
        return state;
    }
    // The cast gives null for a user object of another type, which is why callers test the result
    // even after asking for creation.
    return dynamic_cast<cc::__Dictionary*>(object);
}

// Reads a setting whichever box it was stored in: the enabled switches are written as __Bool, the
// mode, priority and swallow settings as __Integer. A missing key or another type gives 0.
int int_of(cc::__Dictionary* state, const char* key)
{
    cc::Ref* value = state->objectForKey(key);
    if (auto* integer = dynamic_cast<cc::__Integer*>(value))
        return integer->getValue();
    if (auto* flag = dynamic_cast<cc::__Bool*>(value))
        return flag->getValue() ? 1 : 0;
    return 0;
}

bool flag_of(cc::__Dictionary* state, const char* key) { return int_of(state, key) != 0; }

// Gives null both for a missing key and for an object that is not a T, so one key can be read as
// its exact class or as the plain cc::EventListener base.
template <class T>
T* listener_of(cc::__Dictionary* state, const char* key)
{
    return dynamic_cast<T*>(state->objectForKey(key));
}

// Registers the listener, stores it under its key and puts it under the guard. The layer must have
// a dispatcher, which the callers check first. The key makes the listener findable for a later
// removal, and the guard covers the case where the layer goes without one.
void add_listener(cc::Layer* layer, cc::__Dictionary* state, cc::EventListener* listener, int fixedPriority,
                  const char* key)
{
    cc::EventDispatcher* dispatcher = layer->getEventDispatcher();
    // Zero cannot be used as a fixed priority in the engine, as it stands for scene-graph order.
    // So -1 or 5 goes to the fixed list, and 0 ties the listener to the layer's place in the
    // scene.
    if (fixedPriority != 0)
        dispatcher->addEventListenerWithFixedPriority(listener, fixedPriority);
    else
        dispatcher->addEventListenerWithSceneGraphPriority(listener, layer);
    state->setObject(listener, key);
    auto* guard = dynamic_cast<ListenerGuard*>(state->objectForKey(kGuard));
    // The guard is made with the layer's first listener and then shared by touch, keyboard and
    // accelerometer, since it stays under its own key when listener keys are removed.
    if (!guard) {
        guard = new ListenerGuard(dispatcher);
        state->setObject(guard, kGuard);
        // Gives up the reference from new. The dictionary has taken its own, so it becomes the
        // sole owner and the guard is destroyed together with it.
        guard->release();
    }
    guard->track(listener);
}

// Touches the dispatcher alone: the dictionary entry stays until a caller removes or replaces it.
// The listener may be null, because callers pass on what listener_of found.
void remove_listener(cc::Layer* layer, cc::EventListener* listener)
{
    if (cc::EventDispatcher* dispatcher = layer->getEventDispatcher())
        dispatcher->removeEventListener(listener);
}

// The data points to an object on the caller's stack, so it is valid just for the length of this
// call. The return value is the script's answer, and 0 when no script engine is set, which a
// touch-began callback reads as a refusal.
int send(cc::ScriptEventKind kind, void* data)
{
    cc::ScriptEngineProtocol* engine = cc::ScriptEngineManager::getInstance()->getScriptEngine();
    if (!engine)
        return 0;
    cc::ScriptEvent event(kind, data);
    return engine->dispatchScriptEvent(&event);
}

// Action is 0 for began, 1 for moved, 2 for ended and 3 for cancelled. The result matters for
// began, where it decides whether the listener claims the touch; the other callbacks drop it.
int send_layer_touch_event(cc::Layer* layer, int action, cc::Touch* touch)
{
    cc::TouchScriptData data(action, layer, touch);
    return send(cc::ScriptEventKind::TouchEvent, &data);
}

// Uses the same action numbers as the single-touch form. The payload takes the address of the
// engine's vector, so the list must not be kept after the event.
void send_layer_touches_event(cc::Layer* layer, int action, const std::vector<cc::Touch*>& touches)
{
    cc::TouchesScriptData data(action, layer, &touches);
    send(cc::ScriptEventKind::TouchesEvent, &data);
}

// Stores the switch, takes down the present touch listener and, when enabling, builds a new one
// from the stored mode, swallow and priority settings. Those settings are read here and not
// watched, so a later change needs recreate_touch_listener to take effect.
void set_layer_touch_enabled(cc::Layer* layer, bool enabled)
{
    if (!layer)
        return;
    cc::__Dictionary* state = state_of(layer, true);
    if (!state)
        return;
    // Stored before the dispatcher is looked at, so isTouchEnabled reports the request even if no
    // listener can be added.
    state->setObject(cc::__Bool::create(enabled), kTouchEnabled);
    auto* allAtOnce = listener_of<cc::EventListenerTouchAllAtOnce>(state, kAllAtOnce);
    auto* oneByOne = listener_of<cc::EventListenerTouchOneByOne>(state, kOneByOne);
    const int mode = int_of(state, kTouchMode);
    const bool swallow = flag_of(state, kSwallowTouches);
    const int priority = int_of(state, kPriority);
    cc::EventDispatcher* dispatcher = layer->getEventDispatcher();
    // Both kinds are cleared, since the mode may have changed after the old listener was built.
    // The dispatcher lets go first and the keys are removed after, because the local pointers hold
    // no references of their own.
    if (dispatcher && (allAtOnce || oneByOne)) {
        dispatcher->removeEventListener(allAtOnce);
        dispatcher->removeEventListener(oneByOne);
        state->removeObjectForKey(kAllAtOnce);
        state->removeObjectForKey(kOneByOne);
    }
    if (!enabled || !dispatcher)
        return;
    // Mode 1, like other nonzero values, gives one callback per touch, and mode 0 hands over the
    // touches of an event together.
    if (mode != 0) {
        auto* listener = cc::EventListenerTouchOneByOne::create();
        // Swallowing exists for one-by-one listeners alone, so the stored setting has no effect in
        // the other branch.
        listener->setSwallowTouches(swallow);
        // The lambdas hold a plain layer pointer. That relies on the guard taking the listener out
        // of the dispatcher when the layer goes. A nonzero script result claims the touch, and the
        // engine then sends that touch's later moves and end here.
        listener->onTouchBegan = [layer](cc::Touch* touch, cc::Event*) {
            return send_layer_touch_event(layer, 0, touch) != 0;
        };
        listener->onTouchMoved = [layer](cc::Touch* touch, cc::Event*) { send_layer_touch_event(layer, 1, touch); };
        listener->onTouchEnded = [layer](cc::Touch* touch, cc::Event*) { send_layer_touch_event(layer, 2, touch); };
        listener->onTouchCancelled = [layer](cc::Touch* touch, cc::Event*) {
            send_layer_touch_event(layer, 3, touch);
        };
        add_listener(layer, state, listener, priority, kOneByOne);
    } else {
        auto* listener = cc::EventListenerTouchAllAtOnce::create();
        using Touches = std::vector<cc::Touch*>;
        listener->onTouchesBegan = [layer](const Touches& t, cc::Event*) { send_layer_touches_event(layer, 0, t); };
        listener->onTouchesMoved = [layer](const Touches& t, cc::Event*) { send_layer_touches_event(layer, 1, t); };
        listener->onTouchesEnded = [layer](const Touches& t, cc::Event*) { send_layer_touches_event(layer, 2, t); };
        listener->onTouchesCancelled = [layer](const Touches& t, cc::Event*) {
            send_layer_touches_event(layer, 3, t);
        };
        add_listener(layer, state, listener, priority, kAllAtOnce);
    }
}

// Call this after storing the changed setting: switching off drops the old listener and switching
// on reads the dictionary afresh. While touch is disabled it does nothing, and the setting is
// picked up at the next enable.
void recreate_touch_listener(cc::Layer* layer, cc::__Dictionary* state)
{
    if (flag_of(state, kTouchEnabled)) {
        set_layer_touch_enabled(layer, false);
        set_layer_touch_enabled(layer, true);
    }
}

// Binding helpers -----------------------------------------------------------

cc::Layer* layer_self(lua_State* L, const std::string& name, int expected, int maxCount = -1)
{
    // Checks self and the argument count for a binding. The count leaves out self, and a negative
    // maxCount means exactly the expected number: (1, 4) accepts one to four arguments, (1)
    // accepts one.
    auto* layer = bindings::checked_self<cc::Layer>(L, "cc.Layer", name.c_str());
    const int argc = lua_gettop(L) - 1;
    if (argc < expected || argc > (maxCount < 0 ? expected : maxCount))
        bindings::wrong_count(L, bindings::kWrongCountLine, name.c_str(), argc, expected);
    return layer;
}

// Files the function at stack index 2, just after self, under the layer and kind. It creates no
// listener; setKeyboardEnabled or setAccelerometerEnabled does that, so the two calls may come in
// either order.
int register_handler(lua_State* L, const char* method, Kind kind)
{
    cc::Layer* layer = layer_self(L, std::string("cc.Layer:") + method, 1);
    ScriptHandlerMgr::getInstance()->registerScriptHandler(layer, refid_ref_function(L, 2), kind);
    return 0;
}

// Stops the listeners under the given keys and then drops the handler. The enabled switch is left
// as stored, so its getter keeps its answer, and a layer without state just loses the handler.
int unregister_handler(lua_State* L, const char* method, Kind kind, std::initializer_list<const char*> keys)
{
    cc::Layer* layer = layer_self(L, std::string("cc.Layer:") + method, 0);
    if (cc::__Dictionary* state = state_of(layer, false))
        for (const char* key : keys)
            remove_listener(layer, listener_of<cc::EventListener>(state, key));
    ScriptHandlerMgr::getInstance()->unregisterScriptHandler(layer, kind);
    return 0;
}

// A flag getter: nothing when the layer has no state.
int get_flag(lua_State* L, const char* method, const char* key)
{
    // On a layer without state the call returns no value at all. Once some setter has created the
    // dictionary, a switch that was not set gives false instead.
    cc::Layer* layer = layer_self(L, std::string("cc.Layer:") + method, 0);
    cc::__Dictionary* state = state_of(layer, false);
    if (!state)
        return 0;
    lua_pushboolean(L, flag_of(state, key));
    return 1;
}

// Bindings -------------------------------------------------------------------

int lua_cc_Layer_registerScriptTouchHandler(lua_State* L)
{
    // Takes the handler and up to three options: multi-touch, priority and swallow. Since self is
    // at index 1, option n of the argument list is found at index n + 1.
    cc::Layer* layer = layer_self(L, "cc.Layer:registerScriptTouchHandler", 1, 4);
    const int argc = lua_gettop(L) - 1;
    const int handler = refid_ref_function(L, 2);
    const bool isMultiTouches = argc >= 2 && tolua_toboolean(L, 3, 0);
    const int priority = argc >= 3 ? lua_number_to_int(tolua_tonumber(L, 4, 0)) : 0;
    // An omitted swallow option means true, unlike an absent key, which reads as false. On a fresh
    // layer a call with just the handler therefore stores mode 1 and swallow 1, and leaves
    // priority unwritten because 0 equals its default.
    const bool swallowTouches = argc >= 4 ? tolua_toboolean(L, 5, 0) != 0 : true;
    if (cc::__Dictionary* state = state_of(layer, true)) {
        const int mode = isMultiTouches ? 0 : 1;
        // Each setting is compared and applied by itself, so with touch enabled a call that
        // changes two of them rebuilds the listener twice; the last rebuild sees the final values.
        if (mode != int_of(state, kTouchMode)) {
            state->setObject(cc::__Integer::create(mode), kTouchMode);
            recreate_touch_listener(layer, state);
        }
        if (priority != int_of(state, kPriority)) {
            state->setObject(cc::__Integer::create(priority), kPriority);
            recreate_touch_listener(layer, state);
        }
        if (swallowTouches != flag_of(state, kSwallowTouches)) {
            state->setObject(cc::__Integer::create(swallowTouches ? 1 : 0), kSwallowTouches);
            recreate_touch_listener(layer, state);
        }
    }
    // Filed even when the layer's user object is the script's own and no state could be kept.
    ScriptHandlerMgr::getInstance()->registerScriptHandler(layer, handler, Kind::LayerTouchHandler);
    return 0;
}

int lua_cc_Layer_unregisterScriptTouchHandler(lua_State* L)
{
    // Both touch keys are named, because the mode decides which of them holds the listener.
    return unregister_handler(L, "unregisterScriptTouchHandler", Kind::LayerTouchHandler, {kOneByOne, kAllAtOnce});
}

int lua_cc_Layer_registerScriptKeypadHandler(lua_State* L)
{
    return register_handler(L, "registerScriptKeypadHandler", Kind::KeypadHandler);
}

int lua_cc_Layer_unregisterScriptKeypadHandler(lua_State* L)
{
    return unregister_handler(L, "unregisterScriptKeypadHandler", Kind::KeypadHandler, {kKeyboardListener});
}

int lua_cc_Layer_registerScriptAccelerateHandler(lua_State* L)
{
    return register_handler(L, "registerScriptAccelerateHandler", Kind::AccelerometerHandler);
}

int lua_cc_Layer_unregisterScriptAccelerateHandler(lua_State* L)
{
    return unregister_handler(L, "unregisterScriptAccelerateHandler", Kind::AccelerometerHandler, {kAccListener});
}

int lua_cc_Layer_setTouchEnabled(lua_State* L)
{
    cc::Layer* layer = layer_self(L, "cc.Layer:setTouchEnabled", 1);
    set_layer_touch_enabled(layer, tolua_toboolean(L, 2, 0) != 0);
    return 0;
}

int lua_cc_Layer_isTouchEnabled(lua_State* L) { return get_flag(L, "isTouchEnabled", kTouchEnabled); }

int lua_cc_Layer_setTouchMode(lua_State* L)
{
    cc::Layer* layer = layer_self(L, "cc.Layer:setTouchMode", 1);
    const int mode = lua_number_to_int(tolua_tonumber(L, 2, 0));
    cc::__Dictionary* state = state_of(layer, true);
    // The numbers are compared, not the listener kind they lead to: going from 1 to 2 stores the
    // value and rebuilds, though both give a one-by-one listener.
    if (!state || int_of(state, kTouchMode) == mode)
        return 0;
    state->setObject(cc::__Integer::create(mode), kTouchMode);
    recreate_touch_listener(layer, state);
    return 0;
}

int lua_cc_Layer_getTouchMode(lua_State* L)
{
    cc::Layer* layer = layer_self(L, "cc.Layer:getTouchMode", 0);
    cc::__Dictionary* state = state_of(layer, false);
    if (!state)
        return 0;
    // Returns the number as it was stored, so a mode of 2 comes back as 2.
    tolua_pushnumber(L, int_of(state, kTouchMode));
    return 1;
}

int lua_cc_Layer_setSwallowsTouches(lua_State* L)
{
    cc::Layer* layer = layer_self(L, "cc.Layer:setSwallowsTouches", 1);
    const bool swallow = tolua_toboolean(L, 2, 0) != 0;
    cc::__Dictionary* state = state_of(layer, true);
    if (!state || flag_of(state, kSwallowTouches) == swallow)
        return 0;
    state->setObject(cc::__Integer::create(swallow ? 1 : 0), kSwallowTouches);
    recreate_touch_listener(layer, state);
    return 0;
}

int lua_cc_Layer_isSwallowsTouches(lua_State* L) { return get_flag(L, "isSwallowsTouches", kSwallowTouches); }

int lua_cc_Layer_setKeyboardEnabled(lua_State* L)
{
    cc::Layer* layer = layer_self(L, "cc.Layer:setKeyboardEnabled", 1);
    const bool enabled = tolua_toboolean(L, 2, 0) != 0;
    cc::__Dictionary* state = state_of(layer, true);
    if (!state)
        return 0;
    state->setObject(cc::__Bool::create(enabled), kKeyboardEnabled);
    // Removed on enabling too, so that calling with true twice leaves one active listener and a
    // key release reaches the script once.
    remove_listener(layer, listener_of<cc::EventListener>(state, kKeyboardListener));
    if (enabled && layer->getEventDispatcher()) {
        auto* listener = cc::EventListenerKeyboard::create();
        // Presses are ignored; the script hears of a key when it is released.
        listener->onKeyPressed = [](cc::EventKeyboard::KeyCode, cc::Event*) {};
        listener->onKeyReleased = [layer](cc::EventKeyboard::KeyCode code, cc::Event*) {
            cc::KeypadScriptData data(static_cast<int>(code), layer);
            send(cc::ScriptEventKind::KeypadEvent, &data);
        };
        // Priority 0 puts the listener in scene-graph order; the stored priority setting is for
        // touch.
        add_listener(layer, state, listener, 0, kKeyboardListener);
    }
    return 0;
}

int lua_cc_Layer_isKeyboardEnabled(lua_State* L) { return get_flag(L, "isKeyboardEnabled", kKeyboardEnabled); }

int lua_cc_Layer_setAccelerometerEnabled(lua_State* L)
{
    cc::Layer* layer = layer_self(L, "cc.Layer:setAccelerometerEnabled", 1);
    const bool enabled = tolua_toboolean(L, 2, 0) != 0;
    cc::__Dictionary* state = state_of(layer, true);
    if (!state)
        return 0;
    state->setObject(cc::__Bool::create(enabled), kAccelerometerEnabled);
    remove_listener(layer, listener_of<cc::EventListener>(state, kAccListener));
    // The sensor switch belongs to the device and not to the layer, so it acts for the whole
    // application. It is reached only when the layer's state could be used.
    cc::Device::setAccelerometerEnabled(enabled);
    if (enabled && layer->getEventDispatcher()) {
        auto* listener = cc::EventListenerAcceleration::create([layer](cc::Acceleration* acc, cc::Event*) {
            cc::AccelerometerScriptData data(layer, acc);
            send(cc::ScriptEventKind::AccelerometerEvent, &data);
        });
        add_listener(layer, state, listener, 0, kAccListener);
    }
    return 0;
}

int lua_cc_Layer_isAccelerometerEnabled(lua_State* L)
{
    return get_flag(L, "isAccelerometerEnabled", kAccelerometerEnabled);
}

int lua_cc_Layer_setAccelerometerInterval(lua_State* L)
{
    // Called for its checks alone: the interval is device-wide and nothing is stored for the
    // layer.
    layer_self(L, "cc.Layer:setAccelerometerInterval", 1);
    cc::Device::setAccelerometerInterval(static_cast<float>(tolua_tonumber(L, 2, 0)));
    return 0;
}

} // namespace

// Adds the bindings above to the script class cc.Layer. The pair of nulls ends the table, so new
// entries go before it.
void lua_cc_Layer_extend(lua_State* L)
{
    const luaL_Reg functions[] = {
        {"registerScriptTouchHandler", lua_cc_Layer_registerScriptTouchHandler},
        {"unregisterScriptTouchHandler", lua_cc_Layer_unregisterScriptTouchHandler},
        {"registerScriptKeypadHandler", lua_cc_Layer_registerScriptKeypadHandler},
        {"unregisterScriptKeypadHandler", lua_cc_Layer_unregisterScriptKeypadHandler},
        {"registerScriptAccelerateHandler", lua_cc_Layer_registerScriptAccelerateHandler},
        {"unregisterScriptAccelerateHandler", lua_cc_Layer_unregisterScriptAccelerateHandler},
        {"setTouchEnabled", lua_cc_Layer_setTouchEnabled},
        {"isTouchEnabled", lua_cc_Layer_isTouchEnabled},
        {"setTouchMode", lua_cc_Layer_setTouchMode},
        {"getTouchMode", lua_cc_Layer_getTouchMode},
        {"setSwallowsTouches", lua_cc_Layer_setSwallowsTouches},
        {"isSwallowsTouches", lua_cc_Layer_isSwallowsTouches},
        {"setKeyboardEnabled", lua_cc_Layer_setKeyboardEnabled},
        {"isKeyboardEnabled", lua_cc_Layer_isKeyboardEnabled},
        {"setAccelerometerEnabled", lua_cc_Layer_setAccelerometerEnabled},
        {"isAccelerometerEnabled", lua_cc_Layer_isAccelerometerEnabled},
        {"setAccelerometerInterval", lua_cc_Layer_setAccelerometerInterval},
        {nullptr, nullptr},
    };
    bind_class_extras(L, "cc.Layer", functions);
}
