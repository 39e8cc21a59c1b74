// Armature events reach Lua through a wrapper object under which the
// handler is filed (handler kind 35): the engine callback holds the
// wrapper, so replacing the callback or freeing the animation drops the
// wrapper and its handler. An asynchronous load's wrapper is held by the
// data manager until it reports.
#include "lua_ccs_armature_extras.h"
#include "lua_ccs_armature_events.h"

#include <lua.hpp>

#include <string>

#include "LuaBasicConversions.h"
#include "LuaEngine.h"
#include "LuaEventRecords.h"
#include "LuaStack.h"
#include "ScriptHandlerMgr.h"
#include "base/RefPtr.h"
#include "lua_binding_support.h"
#include "lua_class_extras.h"
#include "studio/ArmatureTypes.h"
#include "tolua_refid.h"

namespace {

using Kind = ScriptHandlerMgr::HandlerKind;
// The dispatch takes the kind as a plain int while ScriptHandlerMgr takes the enum; both must name
// the kind that registerArmatureEventKind files, or dispatch looks for another handler.
constexpr int kArmatureKind = static_cast<int>(Kind::ArmatureEventHandler);

// Its address is the key of one handler. Each setter call makes its own wrapper, so the movement
// and the frame handler of one animation, though of the same kind, are filed under different
// objects.
class LuaArmatureWrapper : public cc::Ref {
public:
    // A new autoreleased wrapper with the handler filed under it (none for 0).
    static LuaArmatureWrapper* create(int handler)
    {
        // The reference from new is given up to the autorelease pool, so whoever needs the wrapper
        // beyond the current pool must retain it; the two animation setters do so with a RefPtr.
        auto* wrapper = new LuaArmatureWrapper;
        wrapper->autorelease();
        if (handler)
            ScriptHandlerMgr::getInstance()->registerScriptHandler(wrapper, handler, Kind::ArmatureEventHandler);
        return wrapper;
    }
    // The entry is keyed by this address, so it must go with the object; otherwise a later object
    // at the same address could meet a stale handler.
    ~LuaArmatureWrapper() override { ScriptHandlerMgr::getInstance()->removeObjectAllHandlers(this); }

    void onAsyncLoadProgress(float progress)
    {
        // A wrapper created with handler 0 has nothing filed, so progress reports for it end here
        // without a dispatch.
        if (!ScriptHandlerMgr::getInstance()->findHandler(this, Kind::ArmatureEventHandler))
            return;
        // The payload is the address of this call's own parameter. It is good only until dispatch
        // returns, so the pusher reads the float out at once.
        dispatch(2, &progress);
    }

    // Nests two local records: the event tags the untyped payload, and the outer record pairs it
    // with this wrapper as the key. pushArmatureEvent gets the event back and casts the payload by
    // eventType alone, so the number and the payload type must agree.
    void dispatch(int eventType, void* eventData)
    {
        ArmatureEventData event{eventType, eventData};
        HandlerKindEventRecord record{this, &event};
        LuaEngine::getInstance()->dispatchHandlerKindEvent(kArmatureKind, &record);
    }
};

template <class T>
T* objectAt(lua_State* L, const char* type)
{
    T* self = nullptr;
    return read_lua_object<T>(L, 1, type, &self) ? self : nullptr;
}

ccs::ArmatureAnimation* animationAt(lua_State* L, const char* method)
{
    // Index 1 holds the receiver and is not counted: animation:setMovementEventCallFunc(f) has a
    // top of 2, which gives argc 1.
    const int argc = lua_gettop(L) - 1;
    if (argc != 1)
        bindings::wrong_count_of(L, method, "ArmatureAnimation", argc, 1);
    return objectAt<ccs::ArmatureAnimation>(L, "ccs.ArmatureAnimation");
}

int ArmatureAnimation_setMovementEventCallFunc(lua_State* L)
{
    ccs::ArmatureAnimation* self = animationAt(L, "setMovementEventCallFunc");
    if (!self)
        return 0;
    const int handler = refid_ref_function(L, 2);
    // This local reference ends with the function; the copy captured by the callback is what keeps
    // the wrapper, and so the handler's entry, alive.
    cc::RefPtr<LuaArmatureWrapper> wrapper(LuaArmatureWrapper::create(handler));
    self->setMovementEventCallFunc(
        [wrapper, handler](ccs::Armature* armature, ccs::MovementEventType type, const std::string& id) {
            // With handler 0 the callback is still installed and takes the place of the previous
            // one, but it reports nothing to Lua.
            if (!handler)
                return;
            // The payload lives on this callback's stack, with its own copy of the id text, and is
            // pushed to Lua before the callback returns. Type 0 in the dispatch selects this
            // struct in the pusher.
            ArmatureMovementEventData data{armature, static_cast<int>(type), id};
            wrapper->dispatch(0, &data);
        });
    return 0;
}

int ArmatureAnimation_setFrameEventCallFunc(lua_State* L)
{
    ccs::ArmatureAnimation* self = animationAt(L, "setFrameEventCallFunc");
    if (!self)
        return 0;
    const int handler = refid_ref_function(L, 2);
    cc::RefPtr<LuaArmatureWrapper> wrapper(LuaArmatureWrapper::create(handler));
    self->setFrameEventCallFunc(
        [wrapper, handler](ccs::Bone* bone, const std::string& name, int origin, int current) {
            if (!handler)
                return;
            // The field order here is also the order of the last three Lua arguments: name, origin
            // index, current index. It must go out with type 1, since the pusher would read it as
            // another struct under type 0.
            ArmatureFrameEventData data{bone, name, origin, current};
            wrapper->dispatch(1, &data);
        });
    return 0;
}

// A value that is not a string reads as the empty text.
std::string textAt(lua_State* L, int index)
{
    size_t length = 0;
    // The exact type test matters because lua_tolstring also accepts numbers and converts them in
    // place on the stack: a 12 given here reads as the empty text. The length keeps zero bytes
    // inside the string.
    const char* text = lua_type(L, index) == LUA_TSTRING ? lua_tolstring(L, index, &length) : nullptr;
    return text ? std::string(text, length) : std::string();
}

// Accepts 2 or 4 arguments; the wrong-count text names the shorter form.
int ArmatureDataManager_addArmatureFileInfoAsync(lua_State* L)
{
    const int argc = lua_gettop(L) - 1;
    if (argc != 2 && argc != 4)
        return bindings::wrong_count_of(L, "addArmatureFileInfoAsync", "ArmatureDataManager", argc, 2);
    auto* self = objectAt<ccs::ArmatureDataManager>(L, "ccs.ArmatureDataManager");
    if (!self)
        return 0;
    // The function is the last argument in both forms: at index 3 for argc 2 and at index 5 for
    // argc 4, since the receiver takes index 1.
    auto* wrapper = LuaArmatureWrapper::create(refid_ref_function(L, argc + 1));
    // Casts a member of the wrapper class to the manager's general selector type. The call through
    // it is valid only because the target handed over with it is a LuaArmatureWrapper.
    const auto selector = static_cast<ccs::ArmatureDataManager::ProgressSelector>(
        &LuaArmatureWrapper::onAsyncLoadProgress);
    if (argc == 2)
        self->addArmatureFileInfoAsync(textAt(L, 2), wrapper, selector);
    else
        self->addArmatureFileInfoAsync(textAt(L, 2), textAt(L, 3), textAt(L, 4), wrapper, selector);
    return 0;
}

// The class name carries a blank: the texts have two before "has".
int Bone_setIgnoreMovementBoneData(lua_State* L)
{
    const int argc = lua_gettop(L) - 1;
    if (argc != 1)
        return bindings::wrong_count_of(L, "setIgnoreMovementBoneData", "Bone ", argc, 1);
    // Lua truth applies to the flag: only nil and false clear it, so the number 0 sets it.
    if (auto* self = objectAt<ccs::Bone>(L, "ccs.Bone"))
        self->setIgnoreMovementBoneData(lua_toboolean(L, 2) != 0);
    return 0;
}

int Bone_getIgnoreMovementBoneData(lua_State* L)
{
    const int argc = lua_gettop(L) - 1;
    if (argc != 0)
        return bindings::wrong_count_of(L, "getIgnoreMovementBoneData", "Bone ", argc, 0);
    auto* self = objectAt<ccs::Bone>(L, "ccs.Bone");
    if (!self)
        return 0;
    lua_pushboolean(L, self->getIgnoreMovementBoneData());
    return 1;
}

// Armature and bone derive from the engine's node first: their Ref part sits
// at their own address. The handler's answer is not the dispatch's (0).
int pushArmatureEvent(LuaStack& stack, int, cc::Ref*, void* data)
{
    // This is the event that dispatch built. The result is the number of values pushed, and each
    // -1 is returned before anything is pushed, so a refused event leaves the stack as it was.
    auto* event = static_cast<ArmatureEventData*>(data);
    switch (event->eventType) {
    case 0: {
        auto* movement = static_cast<ArmatureMovementEventData*>(event->eventData);
        if (!movement)
            return -1;
        // Going through void* keeps the compiler from adjusting the address, so a changed base
        // order would give a wrong pointer without any compile error.
        stack.pushObject(static_cast<cc::Ref*>(static_cast<void*>(movement->armature)), "ccs.Armature");
        stack.pushInteger(movement->movementType);
        stack.pushString(movement->movementID.c_str());
        return 3;
    }
    case 1: {
        auto* frame = static_cast<ArmatureFrameEventData*>(event->eventData);
        if (!frame)
            return -1;
        stack.pushObject(static_cast<cc::Ref*>(static_cast<void*>(frame->bone)), "ccs.Bone");
        stack.pushString(frame->frameEventName.c_str());
        stack.pushInteger(frame->originFrameIndex);
        stack.pushInteger(frame->currentFrameIndex);
        return 4;
    }
    case 2:
        if (!event->eventData)
            return -1;
        stack.pushFloat(*static_cast<float*>(event->eventData));
        return 1;
    default: return -1;
    }
}

} // namespace

void registerArmatureEventKind()
{
    registerHandlerKinds(Kind::ArmatureEventHandler, Kind::ArmatureEventHandler, pushArmatureEvent,
                         HandlerKindAnswer::Zero);
}

int bind_armature_extras(lua_State* L)
{
    if (!L)
        return 0;
    // Filed before the setters are installed, so that an event caused by any of them finds its
    // pusher.
    registerArmatureEventKind();
    static const luaL_Reg animation[] = {{"setMovementEventCallFunc", ArmatureAnimation_setMovementEventCallFunc},
                                         {"setFrameEventCallFunc", ArmatureAnimation_setFrameEventCallFunc},
                                         {nullptr, nullptr}};
    static const luaL_Reg manager[] = {{"addArmatureFileInfoAsync", ArmatureDataManager_addArmatureFileInfoAsync},
                                       {nullptr, nullptr}};
    static const luaL_Reg bone[] = {{"setIgnoreMovementBoneData", Bone_setIgnoreMovementBoneData},
                                    {"getIgnoreMovementBoneData", Bone_getIgnoreMovementBoneData},
                                    {nullptr, nullptr}};
    bind_class_extras(L, "ccs.ArmatureAnimation", animation);
    bind_class_extras(L, "ccs.ArmatureDataManager", manager);
    bind_class_extras(L, "ccs.Bone", bone);
    return 0;
}
