// Lua bindings of the download manager and its event classes. Allowed
// dependencies: the manager, the Lua engine and stack, the conversions, the
// shared binding helpers. Lua handlers run through LuaStack::callHandler, a
// protected call: no Lua error leaves a downloader callback.
#include "lua_ManagerDownload.h"

#include <string>
#include <typeinfo>

#include "LuaBasicConversions.h"
#include "LuaEngine.h"
#include "LuaStack.h"
#include "gamenet/ManagerDownload.h"
#include "lua_binding_support.h"
#include "network/Downloader.h"

namespace {

// Gives scripts the download manager together with its event and listener classes. A method on the
// manager takes its receiver from slot 1, checks the argument count, reads the arguments into C++
// locals and only then calls the class. Script functions do not travel as Lua values:
// refid_ref_function turns one into an integer id, a C++ lambda captures that id, and the lambda
// later calls the function through the engine's Lua stack. The tables at the end tie script names
// to these functions, and the register function installs them in the global table.
constexpr const char* kEvent = "EventManagerDownloadTask";
constexpr const char* kListener = "EventListenerDownloadTask";
constexpr const char* kManager = "ManagerDownload";
// Default names of pushes whose run-time class is registered under kEvent
// and kListener.
constexpr const char* kEventDefault = "cxx.EventManagerDownloadTask";
constexpr const char* kListenerDefault = "cxx.EventListenerDownloadTask";

// Counts the arguments after slot 1, which holds the receiver or the class table:
// manager:addTask(url, path) has top 3, so argc 2. The bindings here go on without looking at the
// returned count, so stopping a call with a wrong count rests wholly on wrong_count not returning.
// The form picks the message's wording, for an instance method unless the caller passes the static
// one.
int checkCount(lua_State* L, const char* message, int expected, const char* form = bindings::kWrongCountInstance)
{
    const int argc = lua_gettop(L) - 1;
    if (argc != expected)
        bindings::wrong_count(L, form, message, argc, expected);
    return argc;
}

// Methods return their object: the stack is cut to argument 1.
int returnSelf(lua_State* L)
{
    lua_settop(L, 1);
    return 1;
}

// EventManagerDownloadTask -------------------------------------------------

int lua_ManagerDownload_EventManagerDownloadTask_constructor(lua_State* L)
{
    checkCount(L, "EventManagerDownloadTask:EventManagerDownloadTask", 5);
    const char* name = "lua_ManagerDownload_EventManagerDownloadTask_constructor";
    std::string eventName;
    ManagerDownload* manager = nullptr;
    int code = 0;
    int received = 0;
    int expected = 0;
    // The reads run from left to right and stop at the first that fails, so later locals keep
    // their initial values. Slots start at 2 because slot 1 is the class table: new(name, manager,
    // code, received, expected) fills slots 2 to 6.
    if (!read_lua_string(L, 2, &eventName, name) || !read_lua_object(L, 3, kManager, &manager, name) ||
        !read_lua_int32(L, 4, &code, name) || !read_lua_int32(L, 5, &received, name) ||
        !read_lua_int32(L, 6, &expected, name))
        return bindings::invalid_arguments(L, name);
    // The event is allocated only after the five reads have succeeded, so the refusal above has no
    // object to free.
    return bindings::push_new(L, new EventManagerDownloadTask(eventName, manager, code, received, expected), kEvent);
}

// Shared body of the event's number getters: the caller passes a const member function without
// parameters, and Value is deduced from its return type. The explicit cast to lua_Number lets the
// same template take integer, floating-point and enum results. The message names the script-side
// method for both the receiver check and the count check.
template <class Value>
int eventGetter(lua_State* L, const char* message, Value (EventManagerDownloadTask::*getter)() const)
{
    auto* self = bindings::checked_self<EventManagerDownloadTask>(L, kEvent, message);
    checkCount(L, message, 0);
    tolua_pushnumber(L, lua_Number((self->*getter)()));
    return 1;
}

int lua_ManagerDownload_EventManagerDownloadTask_getTotalBytesReceived(lua_State* L)
{
    return eventGetter(L, "EventManagerDownloadTask:getTotalBytesReceived",
                       &EventManagerDownloadTask::getTotalBytesReceived);
}

int lua_ManagerDownload_EventManagerDownloadTask_getEventCode(lua_State* L)
{
    return eventGetter(L, "EventManagerDownloadTask:getEventCode", &EventManagerDownloadTask::getEventCode);
}

int lua_ManagerDownload_EventManagerDownloadTask_getPercent(lua_State* L)
{
    return eventGetter(L, "EventManagerDownloadTask:getPercent", &EventManagerDownloadTask::getPercent);
}

int lua_ManagerDownload_EventManagerDownloadTask_getTotalBytesExpected(lua_State* L)
{
    return eventGetter(L, "EventManagerDownloadTask:getTotalBytesExpected",
                       &EventManagerDownloadTask::getTotalBytesExpected);
}

// EventListenerDownloadTask ------------------------------------------------
// A callback cannot be made from a Lua value here: both functions refuse
// after the count check. Scripts make listeners with createListener.

int lua_ManagerDownload_EventListenerDownloadTask_init(lua_State* L)
{
    // Called for its receiver check alone; the returned pointer is not needed because the function
    // ends in a refusal.
    bindings::checked_self<EventListenerDownloadTask>(L, kListener, "EventListenerDownloadTask:init");
    checkCount(L, "EventListenerDownloadTask:init", 2);
    return bindings::invalid_arguments(L, "lua_ManagerDownload_EventListenerDownloadTask_init");
}

// Called on the class table, so there is no receiver to check and a wrong count is reported in the
// static form.
int lua_ManagerDownload_EventListenerDownloadTask_create(lua_State* L)
{
    checkCount(L, "EventListenerDownloadTask:create", 2, bindings::kWrongCountStatic);
    return bindings::invalid_arguments(L, "lua_ManagerDownload_EventListenerDownloadTask_create");
}

// ManagerDownload -----------------------------------------------------------

ManagerDownload* managerSelf(lua_State* L, const char* message)
{
    return bindings::checked_self<ManagerDownload>(L, kManager, message);
}

// Pushes the manager under the same type name that managerSelf checks, so a pushed manager can
// serve as the receiver of a later call. Keep the two on kManager together.
void pushManager(lua_State* L, ManagerDownload* manager)
{
    push_lua_object<ManagerDownload>(L, kManager, manager);
}

// Counterpart of eventGetter for the manager: the same cast and the same order of checks, with the
// receiver taken through managerSelf. The four getCurrentTask getters go through it.
template <class Value>
int managerGetter(lua_State* L, const char* message, Value (ManagerDownload::*getter)() const)
{
    auto* self = managerSelf(L, message);
    checkCount(L, message, 0);
    tolua_pushnumber(L, lua_Number((self->*getter)()));
    return 1;
}

int lua_ManagerDownload_ManagerDownload_getCurrentTaskEventCode(lua_State* L)
{
    return managerGetter(L, "ManagerDownload:getCurrentTaskEventCode", &ManagerDownload::getCurrentTaskEventCode);
}

int lua_ManagerDownload_ManagerDownload_addTask(lua_State* L)
{
    auto* self = managerSelf(L, "ManagerDownload:addTask");
    checkCount(L, "ManagerDownload:addTask", 2);
    const char* name = "lua_ManagerDownload_ManagerDownload_addTask";
    std::string url;
    std::string path;
    // Both strings must be readable before the manager is touched; a failed read adds no task.
    if (!read_lua_string(L, 2, &url, name) || !read_lua_string(L, 3, &path, name))
        return bindings::invalid_arguments(L, name);
    tolua_pushnumber(L, self->addTask(url, path));
    return 1;
}

int lua_ManagerDownload_ManagerDownload_createListener(lua_State* L)
{
    auto* self = managerSelf(L, "ManagerDownload:createListener");
    checkCount(L, "ManagerDownload:createListener", 1);
    // Filed for the rest of the process; 0 (nothing to call) for a non-function.
    const int handler = refid_ref_function(L, 2);
    // The lambda outlives this call, so it captures the integer id by value and nothing that
    // belongs to this Lua frame. It asks for the engine and its stack when the event arrives. It
    // does not release the handler, since a listener can fire more than once; releasing it here
    // would leave later events with a dead id.
    auto* listener = self->createListener([handler](EventManagerDownloadTask* event) {
        LuaStack* stack = LuaEngine::getInstance()->getLuaStack();
        // The argument is pushed before the call, and the 1 passed to callHandler must match the
        // number of values pushed.
        stack->pushObject(event, kEventDefault);
        stack->callHandler(handler, 1);
    });
    push_lua_object<EventListenerDownloadTask>(L, kListenerDefault, listener);
    return 1;
}

int lua_ManagerDownload_ManagerDownload_onCallback(lua_State* L)
{
    auto* self = managerSelf(L, "ManagerDownload:onCallback");
    checkCount(L, "ManagerDownload:onCallback", 2);
    int n = 0;
    // The number is read before the handler is filed, so a refusal here leaves no filed function
    // behind that would have to be released.
    if (!read_lua_int32(L, 2, &n, "lua_ManagerDownload_ManagerDownload_onCallback"))
        return bindings::invalid_arguments(L, "lua_ManagerDownload_ManagerDownload_onCallback");
    const int handler = refid_ref_function(L, 3);
    // Unlike the listener's handler, this one serves a single call: the lambda passes the integer
    // on and then releases the id. The release has to come last, because callHandler still needs
    // the id. A callback run a second time would use an id that is already released.
    self->onCallback(n, [handler](int value) {
        LuaEngine* engine = LuaEngine::getInstance();
        engine->getLuaStack()->pushInteger(value);
        engine->getLuaStack()->callHandler(handler, 1);
        engine->releaseHandler(handler);
    });
    // callHandler emptied this frame's stack: push the object again (the
    // same userdata).
    lua_settop(L, 0);
    // returnSelf would not do here: on an emptied stack lua_settop(L, 1) fills slot 1 with nil,
    // and the script would get nil instead of the manager. The pointer in self was taken before
    // the callback, so it does not depend on the stack.
    pushManager(L, self);
    return 1;
}

int lua_ManagerDownload_ManagerDownload_onError(lua_State* L)
{
    auto* self = managerSelf(L, "ManagerDownload:onError");
    checkCount(L, "ManagerDownload:onError", 4);
    const char* name = "lua_ManagerDownload_ManagerDownload_onError";
    cc::network::DownloadTask* task = nullptr;
    int code = 0;
    int internal = 0;
    std::string text;
    // The task must be a cc.DownloadTask object, so a script can call this only with a task it was
    // given. The two codes are read as 32-bit integers, in the order code, internal.
    if (!read_lua_object(L, 2, "cc.DownloadTask", &task, name) || !read_lua_int32(L, 3, &code, name) ||
        !read_lua_int32(L, 4, &internal, name) || !read_lua_string(L, 5, &text, name))
        return bindings::invalid_arguments(L, name);
    self->onError(task, code, internal, text);
    return returnSelf(L);
}

int lua_ManagerDownload_ManagerDownload_onProgress(lua_State* L)
{
    auto* self = managerSelf(L, "ManagerDownload:onProgress");
    checkCount(L, "ManagerDownload:onProgress", 4);
    const char* name = "lua_ManagerDownload_ManagerDownload_onProgress";
    // Byte counts are read as doubles, not with read_lua_int32, so a count above 2147483647 can
    // still be read. The expected total comes first: onProgress(200, 50, url, identifier) means 50
    // of 200.
    double expected = 0;
    double received = 0;
    std::string url;
    std::string identifier;
    if (!read_lua_number(L, 2, &expected, name) || !read_lua_number(L, 3, &received, name) ||
        !read_lua_string(L, 4, &url, name) || !read_lua_string(L, 5, &identifier, name))
        return bindings::invalid_arguments(L, name);
    self->onProgress(expected, received, url, identifier);
    return returnSelf(L);
}

int lua_ManagerDownload_ManagerDownload_getCurrentTaskTotalBytesReceived(lua_State* L)
{
    return managerGetter(L, "ManagerDownload:getCurrentTaskTotalBytesReceived",
                         &ManagerDownload::getCurrentTaskTotalBytesReceived);
}

int lua_ManagerDownload_ManagerDownload_getCurrentTaskTotalBytesExpected(lua_State* L)
{
    return managerGetter(L, "ManagerDownload:getCurrentTaskTotalBytesExpected",
                         &ManagerDownload::getCurrentTaskTotalBytesExpected);
}

int lua_ManagerDownload_ManagerDownload_add(lua_State* L)
{
    auto* self = managerSelf(L, "ManagerDownload:add");
    checkCount(L, "ManagerDownload:add", 1);
    int n = 0;
    // With an unreadable argument the manager's add is not called.
    if (!read_lua_int32(L, 2, &n, "lua_ManagerDownload_ManagerDownload_add"))
        return bindings::invalid_arguments(L, "lua_ManagerDownload_ManagerDownload_add");
    tolua_pushnumber(L, self->add(n));
    return 1;
}

int lua_ManagerDownload_ManagerDownload_getCurrentTaskPercent(lua_State* L)
{
    return managerGetter(L, "ManagerDownload:getCurrentTaskPercent", &ManagerDownload::getCurrentTaskPercent);
}

int lua_ManagerDownload_ManagerDownload_onSuccess(lua_State* L)
{
    auto* self = managerSelf(L, "ManagerDownload:onSuccess");
    checkCount(L, "ManagerDownload:onSuccess", 3);
    const char* name = "lua_ManagerDownload_ManagerDownload_onSuccess";
    std::string url;
    std::string path;
    std::string identifier;
    // The strings are told apart by position alone: url in slot 2, path in slot 3, identifier in
    // slot 4. Swapped arguments would still be read without complaint.
    if (!read_lua_string(L, 2, &url, name) || !read_lua_string(L, 3, &path, name) ||
        !read_lua_string(L, 4, &identifier, name))
        return bindings::invalid_arguments(L, name);
    self->onSuccess(url, path, identifier);
    return returnSelf(L);
}

// Needs a manager as receiver, unlike getInstance, and pushes the pointer the method returns
// rather than the receiver itself.
int lua_ManagerDownload_ManagerDownload_getInstancePtr(lua_State* L)
{
    auto* self = managerSelf(L, "ManagerDownload:getInstancePtr");
    checkCount(L, "ManagerDownload:getInstancePtr", 0);
    pushManager(L, self->getInstancePtr());
    return 1;
}

// The static way in: it needs no manager in hand, only the class table in slot 1.
int lua_ManagerDownload_ManagerDownload_getInstance(lua_State* L)
{
    checkCount(L, "ManagerDownload:getInstance", 0, bindings::kWrongCountStatic);
    pushManager(L, ManagerDownload::getInstance());
    return 1;
}

// The strings are the names scripts use, so renaming one breaks its callers. The null row ends the
// list and must stay last.
const luaL_Reg kEventFunctions[] = {
    {"new", lua_ManagerDownload_EventManagerDownloadTask_constructor},
    {"getTotalBytesReceived", lua_ManagerDownload_EventManagerDownloadTask_getTotalBytesReceived},
    {"getEventCode", lua_ManagerDownload_EventManagerDownloadTask_getEventCode},
    {"getPercent", lua_ManagerDownload_EventManagerDownloadTask_getPercent},
    {"getTotalBytesExpected", lua_ManagerDownload_EventManagerDownloadTask_getTotalBytesExpected},
    {nullptr, nullptr},
};

const luaL_Reg kListenerFunctions[] = {
    {"init", lua_ManagerDownload_EventListenerDownloadTask_init},
    {"create", lua_ManagerDownload_EventListenerDownloadTask_create},
    {nullptr, nullptr},
};

// This table has no row for new, unlike the event's: a script gets its first manager from
// getInstance and calls the other rows on it.
const luaL_Reg kManagerFunctions[] = {
    {"getCurrentTaskEventCode", lua_ManagerDownload_ManagerDownload_getCurrentTaskEventCode},
    {"addTask", lua_ManagerDownload_ManagerDownload_addTask},
    {"createListener", lua_ManagerDownload_ManagerDownload_createListener},
    {"onCallback", lua_ManagerDownload_ManagerDownload_onCallback},
    {"onError", lua_ManagerDownload_ManagerDownload_onError},
    {"onProgress", lua_ManagerDownload_ManagerDownload_onProgress},
    {"getCurrentTaskTotalBytesReceived", lua_ManagerDownload_ManagerDownload_getCurrentTaskTotalBytesReceived},
    {"getCurrentTaskTotalBytesExpected", lua_ManagerDownload_ManagerDownload_getCurrentTaskTotalBytesExpected},
    {"add", lua_ManagerDownload_ManagerDownload_add},
    {"getCurrentTaskPercent", lua_ManagerDownload_ManagerDownload_getCurrentTaskPercent},
    {"onSuccess", lua_ManagerDownload_ManagerDownload_onSuccess},
    {"getInstancePtr", lua_ManagerDownload_ManagerDownload_getInstancePtr},
    {"getInstance", lua_ManagerDownload_ManagerDownload_getInstance},
    {nullptr, nullptr},
};

} // namespace

// Installs the three classes between one tolua_beginmodule and its tolua_endmodule; the null
// module name selects the global table. New classes belong between the two calls.
int lua_ManagerDownload_register_module(lua_State* L)
{
    tolua_open(L);
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    // The typeid name ties the C++ run-time class to the Lua name. The pushes that pass a cxx.
    // default name count on it to come out as kEvent or kListener, whose methods the scripts then
    // find.
    bindings::register_guarded_class(L, kEvent, kEvent, "cc.EventCustom", typeid(EventManagerDownloadTask).name(),
                                     kEventFunctions, nullptr);
    bindings::register_guarded_class(L, kListener, kListener, "cc.EventListenerCustom",
                                     typeid(EventListenerDownloadTask).name(), kListenerFunctions, nullptr);
    bindings::register_guarded_class(L, kManager, kManager, "", typeid(ManagerDownload).name(), kManagerFunctions,
                                     nullptr);
    tolua_endmodule(L);
    return 1;
}
