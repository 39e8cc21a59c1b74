// Test harness of the binding runtime (see tolua_fixture.h).
#include "tolua_fixture.h"

#include "base/ScriptSupport.h"

#include <lualib.h>

#include <algorithm>
#include <typeinfo>

namespace tolua_test {

namespace {

// Builds the Lua state the binding tests run in and the small set of C functions bound into it.
// The constructor stores the ToluaState under this registry key before registering types, and the
// bindings get back to it through ToluaState::of. Objects from make() belong to C++ and stay in
// _live until destroy() or the destructor, while Blobs belong to Lua and end in blob_collect.
// Deleting an object reaches TestEngine, which detaches it from Lua and leaves the result in
// lastRemoveResult for destroy() to return.
const char* const kStateKey = "tolua_test.state";

// Detaches destroyed objects as the real script engine does.
class TestEngine : public cc::ScriptEngineProtocol {
public:
    explicit TestEngine(ToluaState* state) : _state(state) {}
    void removeScriptObject(cc::Ref* object) override
    {
        // The result is parked in the state because this callback returns nothing to the code that
        // deletes the object.
        _state->lastRemoveResult = refid_remove_object(_state->L, object->_luaID);
    }

private:
    ToluaState* _state;
};

// The pointer in the userdata is that of the cc::Ref part, so the void* goes back to cc::Ref*
// first and then down to T. The casts check nothing at run time, and the result is null for nil or
// a detached object.
template <class T>
T* self_of(lua_State* L)
{
    return static_cast<T*>(static_cast<cc::Ref*>(tolua_tousertype(L, 1, nullptr)));
}

// Type:create() on a class table.
template <class T>
int create_object(lua_State* L, const char* type, const char* message)
{
    tolua_Error err;
    // Index 1 must be the class table, not an instance, and nothing may follow it. tolua_error
    // raises a Lua error and does not return, so the push below runs for valid calls alone.
    if (!tolua_isusertable(L, 1, type, 0, &err) || !tolua_isnoobj(L, 2, &err))
        tolua_error(L, message, &err);
    // Lua receives a reference; make() has put the object into _live, so collecting the userdata
    // does not delete it.
    refid_push_ref(L, ToluaState::of(L)->make<T>(), type);
    return 1;
}

// The mark at the start of the message selects the wording of tolua_error: "#f" reports a wrong
// argument of a function, "#v" a wrong value in an assignment.
int base_create(lua_State* L) { return create_object<TBase>(L, "t.Base", "#ferror in function 'create'."); }
int node_create(lua_State* L) { return create_object<TNode>(L, "t.Node", "#ferror in function 'create'."); }
int sprite_create(lua_State* L) { return create_object<TSprite>(L, "t.Sprite", "#ferror in function 'create'."); }

// t.Sprite(...) reaches ".call" with the class metatable first.
int sprite_call(lua_State* L)
{
    return create_object<TSprite>(L, "t.Sprite", "#ferror in function '.call'.");
}

int node_setVisible(lua_State* L)
{
    tolua_Error err;
    if (!tolua_isusertype(L, 1, "t.Node", 0, &err) || !tolua_isboolean(L, 2, 0, &err) ||
        !tolua_isnoobj(L, 3, &err))
        tolua_error(L, "#ferror in function 'setVisible'.", &err);
    // The usertype test lets nil through, so `self` can be null here and the call then does
    // nothing. A nil second argument passes the boolean test as well and reads as false.
    if (TNode* self = self_of<TNode>(L))
        self->visible = tolua_toboolean(L, 2, 0);
    return 0;
}

int node_isVisible(lua_State* L)
{
    tolua_Error err;
    if (!tolua_isusertype(L, 1, "t.Node", 0, &err))
        tolua_error(L, "#ferror in function 'isVisible'.", &err);
    TNode* self = self_of<TNode>(L);
    // A null object reads as not visible instead of raising an error.
    tolua_pushboolean(L, self && self->visible);
    return 1;
}

int node_get_tag(lua_State* L)
{
    TNode* self = self_of<TNode>(L);
    // -1 marks an object that is gone; a fresh object has tag 0.
    tolua_pushnumber(L, self ? self->tag : -1);
    return 1;
}

int node_set_tag(lua_State* L)
{
    tolua_Error err;
    // In a setter the assigned value sits at index 2, behind the object.
    if (!tolua_isnumber(L, 2, 0, &err))
        tolua_error(L, "#vinvalid type in variable assignment.", &err);
    if (TNode* self = self_of<TNode>(L))
        self->tag = static_cast<int>(tolua_tonumber(L, 2, 0));
    return 0;
}

// A class-level variable: the number of live test objects.
int node_get_live(lua_State* L)
{
    // Counts what make() created and destroy() has not yet removed; Blobs are not in it.
    lua_pushnumber(L, static_cast<lua_Number>(ToluaState::of(L)->liveCount()));
    return 1;
}

int blob_new(lua_State* L)
{
    // Index 1 is the class table, so the value comes second; without it the Blob gets 0.
    auto* blob = new Blob{static_cast<int>(tolua_tonumber(L, 2, 0))};
    tolua_pushusertype_and_takeownership(L, blob, "t.Blob");
    return 1;
}

int blob_collect(lua_State* L)
{
    // A Blob was pushed under its own address, so the void* is cast straight back with no step
    // through cc::Ref.
    delete static_cast<Blob*>(tolua_tousertype(L, 1, nullptr));
    ++ToluaState::of(L)->blobsCollected;
    return 0;
}

int blob_get_value(lua_State* L)
{
    auto* blob = static_cast<Blob*>(tolua_tousertype(L, 1, nullptr));
    tolua_pushnumber(L, blob ? blob->value : -1);
    return 1;
}

// testing.destroy(object) -> removal result
int testing_destroy(lua_State* L)
{
    auto* object = static_cast<cc::Ref*>(tolua_tousertype(L, 1, nullptr));
    // Null covers nil as well as an object destroyed before, whose userdata has been detached.
    if (!object)
        return luaL_error(L, "destroy: no object");
    lua_pushnumber(L, ToluaState::of(L)->destroy(object));
    return 1;
}

// testing.light(null) -> a light userdata (null address when asked)
int testing_light(lua_State* L)
{
    // Static, so the address stays valid for as long as a script holds the light userdata.
    static int cell;
    lua_pushlightuserdata(L, lua_toboolean(L, 1) ? nullptr : &cell);
    return 1;
}

// testing.pushAs(object, type): the ordinary usertype push of its address
int testing_pushAs(lua_State* L)
{
    // Goes past the refid functions, so this push records no reference id.
    tolua_pushusertype(L, tolua_tousertype(L, 1, nullptr), luaL_checkstring(L, 2));
    return 1;
}

// testing.unmapped(): an object whose class has no Lua type entry, pushed
// with the default "t.Node"
int testing_unmapped(lua_State* L)
{
    refid_push_ref(L, ToluaState::of(L)->make<TUnmapped>(), "t.Node");
    return 1;
}

int testing_blobsCollected(lua_State* L)
{
    lua_pushnumber(L, ToluaState::of(L)->blobsCollected);
    return 1;
}

// testing.argcheck(number, t.Node [, string])
int testing_argcheck(lua_State* L)
{
    tolua_Error err;
    // The chain stops at the first refusal, which leaves `err` describing the leftmost wrong
    // argument. The string is tested with default 1 and may be left out.
    if (!tolua_isnumber(L, 1, 0, &err) || !tolua_isusertype(L, 2, "t.Node", 0, &err) ||
        !tolua_isstring(L, 3, 1, &err) || !tolua_isnoobj(L, 4, &err))
        tolua_error(L, "#ferror in function 'argcheck'.", &err);
    // A missing string gives "default"; an explicit nil reads as null, which lua_pushstring turns
    // into nil.
    lua_pushstring(L, tolua_tostring(L, 3, "default"));
    return 1;
}

// testing.arraycheck(table of 2 numbers)
int testing_arraycheck(lua_State* L)
{
    tolua_Error err;
    if (!tolua_isnumberarray(L, 1, 2, 0, &err))
        tolua_error(L, "#ferror in function 'arraycheck'.", &err);
    // Adds fields 1 and 2, so {3, 4} gives 7.
    lua_pushnumber(L, tolua_tofieldnumber(L, 1, 1, 0) + tolua_tofieldnumber(L, 1, 2, 0));
    return 1;
}

// Type names are registered before the classes that use them, and classes run from base to
// derived. Each tolua_beginmodule pushes a table that its tolua_endmodule pops, so the pairs must
// nest exactly or later entries land in the wrong table and the stack is left unbalanced.
void register_test_types(lua_State* L)
{
    tolua_open(L);
    tolua_usertype(L, "t.Base");
    tolua_usertype(L, "t.Node");
    tolua_usertype(L, "t.Sprite");
    tolua_usertype(L, "t.Blob");
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    tolua_module(L, "t", 0);
    tolua_beginmodule(L, "t");

    tolua_cclass(L, "Base", "t.Base", "", nullptr);
    tolua_beginmodule(L, "Base");
    tolua_function(L, "create", base_create);
    tolua_endmodule(L);

    tolua_cclass(L, "Node", "t.Node", "t.Base", nullptr);
    tolua_beginmodule(L, "Node");
    tolua_function(L, "create", node_create);
    tolua_function(L, "setVisible", node_setVisible);
    tolua_function(L, "isVisible", node_isVisible);
    tolua_variable(L, "tag", node_get_tag, node_set_tag);
    // With a null setter the variable can be read but not assigned.
    tolua_variable(L, "live", node_get_live, nullptr);
    tolua_endmodule(L);

    tolua_cclass(L, "Sprite", "t.Sprite", "t.Node", nullptr);
    tolua_beginmodule(L, "Sprite");
    tolua_function(L, "create", sprite_create);
    tolua_function(L, ".call", sprite_call);
    tolua_endmodule(L);

    // The one class with a collector, as its objects are the ones Lua owns.
    tolua_cclass(L, "Blob", "t.Blob", "", blob_collect);
    tolua_beginmodule(L, "Blob");
    tolua_function(L, "new", blob_new);
    tolua_variable(L, "value", blob_get_value, nullptr);
    tolua_endmodule(L);

    tolua_endmodule(L);

    tolua_module(L, "testing", 0);
    tolua_beginmodule(L, "testing");
    tolua_function(L, "destroy", testing_destroy);
    tolua_function(L, "light", testing_light);
    tolua_function(L, "pushAs", testing_pushAs);
    tolua_function(L, "unmapped", testing_unmapped);
    tolua_function(L, "blobsCollected", testing_blobsCollected);
    tolua_function(L, "argcheck", testing_argcheck);
    tolua_function(L, "arraycheck", testing_arraycheck);
    tolua_endmodule(L);
    tolua_endmodule(L);

    // Keyed by the run-time class name, so an object pushed under a base type still gets its own.
    // TUnmapped is left out on purpose and falls back to the type given in the push.
    lua_type_name_map(L)[typeid(TBase).name()] = "t.Base";
    lua_type_name_map(L)[typeid(TNode).name()] = "t.Node";
    lua_type_name_map(L)[typeid(TSprite).name()] = "t.Sprite";
}

} // namespace

ToluaState::ToluaState() : L(luaL_newstate())
{
    luaL_openlibs(L);
    // Stored before any binding can run, since the bindings find their ToluaState through this
    // entry.
    lua_pushstring(L, kStateKey);
    lua_pushlightuserdata(L, this);
    lua_rawset(L, LUA_REGISTRYINDEX);
    refid_tables_open(L);
    register_test_types(L);
    cc::ScriptEngineManager::getInstance()->setScriptEngine(new TestEngine(this));
}

ToluaState::~ToluaState()
{
    // The order matters. The engine goes first, so the deletions below do not reach into a closed
    // Lua state. The close comes next and runs blob_collect, which still needs this object and its
    // counter. The remaining engine objects are deleted last, when no userdata can refer to them.
    cc::ScriptEngineManager::getInstance()->removeScriptEngine();
    lua_close(L);
    for (cc::Ref* object : _live)
        delete object;
}

ToluaState* ToluaState::of(lua_State* L)
{
    // The registry is shared by the threads of a state, so this also works inside a coroutine; the
    // stack is left as it was.
    lua_pushstring(L, kStateKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    auto* state = static_cast<ToluaState*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    return state;
}

int ToluaState::destroy(cc::Ref* object)
{
    auto it = std::find(_live.begin(), _live.end(), object);
    // An unknown object is left alone and gives 1, the same answer as for an object the engine was
    // not asked about.
    if (it == _live.end())
        return 1;
    // Taken off the list before the deletion, so the destructor of the state cannot delete it
    // again.
    _live.erase(it);
    // Reset first, because the engine may not be called during the deletion and an older result
    // would then be returned.
    lastRemoveResult = 1;
    delete object;
    return lastRemoveResult;
}

} // namespace tolua_test
