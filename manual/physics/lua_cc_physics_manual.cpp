// Hand-written physics bindings. Unreadable arguments return nothing (no
// error); point arrays that yield no array also write two log lines.
#include "lua_cc_physics_manual.h"

#include <tolua++.h>

#include <memory>

#include "LuaNumberRules.h"
#include "LuaBasicConversions.h"
#include "LuaEngine.h"
#include "LuaStack.h"
#include "ScriptHandlerMgr.h"
#include "2d/Scene.h"
#include "lua_binding_support.h"
#include "physics/PhysicsBody.h"
#include "physics/PhysicsContact.h"
#include "physics/PhysicsJoint.h"
#include "physics/PhysicsShape.h"
#include "physics/PhysicsWorld.h"
#include "tolua_refid.h"

namespace {

using bindings::kWrongCountInstance;
using bindings::kWrongCountStatic;
using bindings::wrong_count;

// A point array read from Lua, freed on every path.
struct Points {
    // The array form of unique_ptr releases with delete[], which suits the array that
    // read_lua_vec2_array hands over in readPoints.
    std::unique_ptr<cc::Vec2[]> array;
    // Stays 0 while array is null, so a loop over count never touches a missing array.
    int count = 0;
    const cc::Vec2* data() const { return array.get(); }
};

// Reads the table at index into out and takes ownership of the array. The result is that of the
// conversion alone; a missing array is logged but does not by itself turn the result false. The
// line number comes from the caller, so that the log points at the binding and not at this helper.
bool readPoints(lua_State* L, int index, const char* binding, int line, Points& out)
{
    cc::Vec2* array = nullptr;
    int count = 0;
    const bool ok = read_lua_vec2_array(L, index, &array, &count, binding);
    // Ownership moves here, before the checks below, so a partly read array of a failed conversion
    // is also freed when the caller's Points goes out of scope.
    out.array.reset(array);
    // The count is trusted only together with an array: if the reader reported 5 points but left
    // array null, out.count becomes 0.
    out.count = array ? count : 0;
    if (!array) {
        cc::log("lua: ERROR: File %s: Line: %d, Function: %s", "..\\manual\\cc\\lua_cc_physics_manual", line, binding);
        cc::log("Invalid Native Object");
    }
    // Callers have to test this result before they use out.
    return ok;
}

// The two readExtra overloads let createFromPoints read its last argument by type: a Vec2 is an
// offset, a float is a border width.
bool readExtra(lua_State* L, int index, cc::Vec2* out) { return read_lua_vec2(L, index, out); }

// Reads through a double, as Lua numbers are doubles here, and narrows to float. On failure *out
// keeps its old value, so a default set by the caller survives.
bool readExtra(lua_State* L, int index, float* out)
{
    double value = 0;
    const bool ok = read_lua_number(L, index, &value);
    if (ok)
        *out = static_cast<float>(value);
    return ok;
}

// (points, [material], [offset or border]) -> object, for the body and shape creators.
template <class Result, class Extra, class Create>
int createFromPoints(lua_State* L, const char* binding, int line, const char* message, const char* type,
                     const cc::PhysicsMaterial& material, Extra extra, Create create)
{
    // Slot 1 holds the class table of the colon call, so it is not counted. With three arguments
    // the top is 4 and argc is 3: points in slot 2, material in 3, offset or border in 4.
    const int argc = lua_gettop(L) - 1;
    if (argc < 1 || argc > 3)
        return wrong_count(L, kWrongCountStatic, message, argc, 2);
    Points points;
    // The later reads stand on the left of && ok, so they still run after an earlier one has
    // failed. Swapping the operands would skip them, along with anything they report.
    bool ok = readPoints(L, 2, binding, line, points);
    // A copy, because the reader writes into it while the default passed in is a shared constant.
    cc::PhysicsMaterial chosen = material;
    if (argc >= 2)
        ok = read_lua_physics_material(L, 3, &chosen, binding) && ok;
    // The type of extra, deduced from the default that the caller passes, picks the readExtra
    // overload: Vec2::ZERO selects the point reader, 1.0f the number reader. A default written as
    // 1 would deduce int and match neither overload.
    if (argc >= 3)
        ok = readExtra(L, 4, &extra) && ok;
    if (!ok)
        return 0;
    // The factory is C++ code that may throw; the exception is caught here and passed to
    // raise_current_exception, so it does not leave through the template itself.
    try {
        push_lua_object<Result>(L, type, create(points.data(), points.count, chosen, extra));
    } catch (...) {
        return bindings::raise_current_exception(L);
    }
    return 1;
}

// Default for shapes created directly. The body creators use PHYSICSBODY_MATERIAL_DEFAULT instead,
// so the same points without a material give different results through a body and through a shape.
const cc::PhysicsMaterial kShapeMaterial(0.0f, 0.0f, 0.0f);

// Returns a new array table of the body's joints. It is a snapshot: changing the table does not
// change the body.
int body_getJoints(lua_State* L)
{
    auto* body = bindings::checked_self<cc::PhysicsBody>(L, "cc.PhysicsBody", "cc.PhysicsBody:getJoints");
    const int argc = lua_gettop(L) - 1;
    if (argc != 0)
        return wrong_count(L, kWrongCountInstance, "getJoints", argc, 0);
    lua_newtable(L);
    // Advances only for joints that are pushed, so null entries leave no hole: joint, null, joint
    // becomes keys 1 and 2.
    int key = 1;
    for (cc::PhysicsJoint* joint : body->getJoints()) {
        if (!joint)
            continue;
        lua_pushnumber(L, key++);
        // The type name is looked up for the individual joint, with cc.PhysicsJoint given as the
        // base name.
        tolua_pushusertype(L, joint, lua_type_name_of(L, joint, "cc.PhysicsJoint"));
        lua_rawset(L, -3);
    }
    return 1;
}

// createPolygon(points, [material], [offset]); the offset defaults to zero.
int body_createPolygon(lua_State* L)
{
    return createFromPoints<cc::PhysicsBody>(L, "lua_cc_physics_PhysicsBody_createPolygon", __LINE__, "createPolygon",
                                             "cc.PhysicsBody", cc::PHYSICSBODY_MATERIAL_DEFAULT, cc::Vec2::ZERO,
                                             [](const cc::Vec2* p, int n, const cc::PhysicsMaterial& m, cc::Vec2 o) {
                                                 return cc::PhysicsBody::createPolygon(p, n, m, o);
                                             });
}

// createEdgeChain(points, [material], [border]); the border defaults to 1.
int body_createEdgeChain(lua_State* L)
{
    return createFromPoints<cc::PhysicsBody>(L, "lua_cc_physics_PhysicsBody_createEdgeChain", __LINE__,
                                             "createEdgeChain", "cc.PhysicsBody", cc::PHYSICSBODY_MATERIAL_DEFAULT,
                                             1.0f, [](const cc::Vec2* p, int n, const cc::PhysicsMaterial& m, float b) {
                                                 return cc::PhysicsBody::createEdgeChain(p, n, m, b);
                                             });
}

// Takes the same arguments and defaults as body_createEdgeChain; only the factory called differs.
int body_createEdgePolygon(lua_State* L)
{
    return createFromPoints<cc::PhysicsBody>(L, "lua_cc_physics_PhysicsBody_createEdgePolygon", __LINE__,
                                             "createEdgePolygon", "cc.PhysicsBody", cc::PHYSICSBODY_MATERIAL_DEFAULT,
                                             1.0f, [](const cc::Vec2* p, int n, const cc::PhysicsMaterial& m, float b) {
                                                 return cc::PhysicsBody::createEdgePolygon(p, n, m, b);
                                             });
}

// recenterPoints(points, [center]) -> points. The C++ call changes the local array in place and
// that array is pushed as the result, so a script has to use the returned table.
int shape_recenterPoints(lua_State* L)
{
    const int argc = lua_gettop(L) - 1;
    if (argc < 1 || argc > 2)
        return wrong_count(L, kWrongCountStatic, "recenterPoints", argc, 2);
    Points points;
    bool ok = readPoints(L, 2, "lua_cc_physics_PhysicsShape_recenterPoints", __LINE__, points);
    cc::Vec2 center = cc::Vec2::ZERO;
    // The center is read even after the points have failed, as in createFromPoints; without the
    // argument it stays at zero.
    if (argc == 2)
        ok = read_lua_vec2(L, 3, &center) && ok;
    if (!ok)
        return 0;
    // Takes the raw pointer from array, since data() only gives const access and this call writes
    // to the points.
    cc::PhysicsShape::recenterPoints(points.array.get(), points.count, center);
    push_lua_vec2_points(L, points.data(), points.count);
    return 1;
}

// getPolygonCenter(points) -> point. It is registered under two names, see the registration below.
int shape_getPolygonCenter(lua_State* L)
{
    const int argc = lua_gettop(L) - 1;
    if (argc != 1)
        return wrong_count(L, kWrongCountStatic, "getPolygonCenter", argc, 1);
    Points points;
    if (!readPoints(L, 2, "lua_cc_physics_PhysicsShape_getPolygonCenter", __LINE__, points))
        return 0;
    push_lua_vec2(L, cc::PhysicsShape::getPolygonCenter(points.data(), points.count));
    return 1;
}

// Pushes the n points that fill(array) writes.
template <class Fill>
void pushFilledPoints(lua_State* L, int count, Fill fill)
{
    // At least one element is allocated, so fill gets a usable pointer even for an empty shape. A
    // count of 0 or -1 allocates one point and pushes none.
    std::unique_ptr<cc::Vec2[]> array(new cc::Vec2[count > 0 ? count : 1]);
    fill(array.get());
    push_lua_vec2_points(L, array.get(), count > 0 ? count : 0);
}

// Shared by the shape classes whose point count varies. It asks the shape for its count first,
// then lets it fill an array of that size; both calls happen without Lua running in between, so
// the count still fits.
template <class Shape>
int getPoints(lua_State* L, const char* type, const char* message)
{
    auto* shape = bindings::checked_self<Shape>(L, type, message);
    const int argc = lua_gettop(L) - 1;
    if (argc != 0)
        return wrong_count(L, kWrongCountInstance, "getPoints", argc, 0);
    pushFilledPoints(L, shape->getPointsCount(), [shape](cc::Vec2* out) { shape->getPoints(out); });
    return 1;
}

// Goes through getPoint for indices 0 to 3 instead of the template above, so no heap array is
// needed.
int box_getPoints(lua_State* L)
{
    // The receiver is checked to be a box, so its polygon has its four corners.
    auto* box = bindings::checked_self<cc::PhysicsShapeBox>(L, "cc.PhysicsShapeBox", "cc.PhysicsShapeBox:getPoints");
    const int argc = lua_gettop(L) - 1;
    if (argc != 0)
        return wrong_count(L, kWrongCountInstance, "getPoints", argc, 0);
    cc::Vec2 corners[4];
    for (int i = 0; i < 4; ++i)
        corners[i] = box->getPoint(i);
    push_lua_vec2_points(L, corners, 4);
    return 1;
}

int edgeBox_getPoints(lua_State* L) { return getPoints<cc::PhysicsShapeEdgeBox>(L, "cc.PhysicsShapeEdgeBox", "cc.PhysicsShapeEdgeBox:getPoints"); }
int polygon_getPoints(lua_State* L) { return getPoints<cc::PhysicsShapePolygon>(L, "cc.PhysicsShapePolygon", "cc.PhysicsShapePolygon:getPoints"); }
int edgePolygon_getPoints(lua_State* L) { return getPoints<cc::PhysicsShapeEdgePolygon>(L, "cc.PhysicsShapeEdgePolygon", "cc.PhysicsShapeEdgePolygon:getPoints"); }
int edgeChain_getPoints(lua_State* L) { return getPoints<cc::PhysicsShapeEdgeChain>(L, "cc.PhysicsShapeEdgeChain", "cc.PhysicsShapeEdgeChain:getPoints"); }

// create(points, [material], [offset]). The last factory argument is fixed at 0 and cannot be set
// from Lua.
int polygon_create(lua_State* L)
{
    return createFromPoints<cc::PhysicsShapePolygon>(
        L, "lua_cc_physics_PhysicsShapePolygon_create", __LINE__, "create", "cc.PhysicsShapePolygon", kShapeMaterial,
        cc::Vec2::ZERO, [](const cc::Vec2* p, int n, const cc::PhysicsMaterial& m, cc::Vec2 o) {
            return cc::PhysicsShapePolygon::create(p, n, m, o, 0);
        });
}

int polygon_calculateArea(lua_State* L)
{
    const int argc = lua_gettop(L) - 1;
    if (argc != 1)
        return wrong_count(L, kWrongCountStatic, "calculateArea", argc, 1);
    Points points;
    if (!readPoints(L, 2, "lua_cc_physics_PhysicsShapePolygon_calculateArea", __LINE__, points))
        return 0;
    lua_pushnumber(L, cc::PhysicsShapePolygon::calculateArea(points.data(), points.count));
    return 1;
}

// calculateMoment(mass, points) -> number. The mass comes first, so the points are in slot 3 here
// and not in slot 2 as in the other point functions. The offset and the last argument are fixed at
// zero.
int polygon_calculateMoment(lua_State* L)
{
    const int argc = lua_gettop(L) - 1;
    if (argc != 2)
        return wrong_count(L, kWrongCountStatic, "calculateMoment", argc, 2);
    float mass = 0;
    // Uses the float overload of readExtra, chosen by the type of mass. The points are read even
    // if this fails, so a missing point array is still logged.
    bool ok = readExtra(L, 2, &mass);
    Points points;
    ok = readPoints(L, 3, "lua_cc_physics_PhysicsShapePolygon_calculateMoment", __LINE__, points) && ok;
    if (!ok)
        return 0;
    lua_pushnumber(L, cc::PhysicsShapePolygon::calculateMoment(mass, points.data(), points.count, cc::Vec2::ZERO, 0));
    return 1;
}

int edgePolygon_create(lua_State* L)
{
    return createFromPoints<cc::PhysicsShapeEdgePolygon>(
        L, "lua_cc_physics_PhysicsShapeEdgePolygon_create", __LINE__, "create", "cc.PhysicsShapeEdgePolygon",
        kShapeMaterial, 1.0f, [](const cc::Vec2* p, int n, const cc::PhysicsMaterial& m, float b) {
            return cc::PhysicsShapeEdgePolygon::create(p, n, m, b);
        });
}

int edgeChain_create(lua_State* L)
{
    return createFromPoints<cc::PhysicsShapeEdgeChain>(
        L, "lua_cc_physics_PhysicsShapeEdgeChain_create", __LINE__, "create", "cc.PhysicsShapeEdgeChain",
        kShapeMaterial, 1.0f, [](const cc::Vec2* p, int n, const cc::PhysicsMaterial& m, float b) {
            return cc::PhysicsShapeEdgeChain::create(p, n, m, b);
        });
}

// World -----------------------------------------------------------------------

cc::PhysicsWorld* checkedWorld(lua_State* L, const char* message)
{
    return bindings::checked_self<cc::PhysicsWorld>(L, "cc.PhysicsWorld", message);
}

void pushWorld(lua_State* L, cc::PhysicsWorld* world)
{
    tolua_pushusertype(L, world, lua_type_name_of(L, world, "cc.PhysicsWorld"));
}

int world_getScene(lua_State* L)
{
    cc::PhysicsWorld* world = checkedWorld(L, "cc.PhysicsWorld:getScene");
    const int argc = lua_gettop(L) - 1;
    if (argc != 0)
        return wrong_count(L, kWrongCountInstance, "getScene", argc, 0);
    // getScene returns a reference, so its address is pushed; the Lua value stands for the world's
    // own scene, not a copy.
    push_lua_object<cc::Scene>(L, "cc.Scene", &world->getScene());
    return 1;
}

// Calls the handler with the pushed arguments; true when it answered non-zero.
bool callQueryHandler(int handler, int args)
{
    // Expects args values already pushed, in the order the Lua function receives them. Unlike
    // callContactHandler it does not clear the stack, because a query runs inside a Lua call whose
    // slots are still there.
    return LuaEngine::getInstance()->getLuaStack()->callHandler(handler, args) != 0;
}

// Files the handler, runs the query and unfiles it; the call yields the world.
template <class Query>
int runQuery(lua_State* L, cc::PhysicsWorld* world, Query query)
{
    // The function is in slot 2 for all three queries; their points or rectangle start at slot 3.
    const int handler = refid_ref_function(L, 2);
    const bool ran = query(handler);
    // Done whether or not the query could run, so unreadable arguments leave no reference behind.
    // From here on the handler number must not be called, which is why the callbacks may only use
    // it during the query.
    refid_remove_function(L, handler);
    if (!ran)
        return 0;
    // Drops the arguments and whatever the callbacks left, so the world is the only value on the
    // stack.
    lua_settop(L, 0);
    pushWorld(L, world);
    return 1;
}

// queryPoint(function, point) -> world. The function is called with the world and a shape for what
// the query reports, and its answer goes back to the query as a boolean.
int world_queryPoint(lua_State* L)
{
    cc::PhysicsWorld* world = checkedWorld(L, "cc.PhysicsWorld:queryPoint");
    const int argc = lua_gettop(L) - 1;
    if (argc != 2)
        return wrong_count(L, kWrongCountInstance, "queryPoint", argc, 2);
    return runQuery(L, world, [L, world](int handler) {
        cc::Vec2 point;
        // Returning false here makes runQuery give up without results, but only after it has
        // released the handler.
        if (!read_lua_vec2(L, 3, &point))
            return false;
        world->queryPoint(
            [L, handler](cc::PhysicsWorld& w, cc::PhysicsShape& shape, void*) {
                pushWorld(L, &w);
                push_lua_object<cc::PhysicsShape>(L, "cc.PhysicsShape", &shape);
                return callQueryHandler(handler, 2);
            },
            point, nullptr);
        return true;
    });
}

// Works like world_queryPoint, with a rectangle in slot 3.
int world_queryRect(lua_State* L)
{
    cc::PhysicsWorld* world = checkedWorld(L, "cc.PhysicsWorld:queryRect");
    const int argc = lua_gettop(L) - 1;
    if (argc != 2)
        return wrong_count(L, kWrongCountInstance, "queryRect", argc, 2);
    return runQuery(L, world, [L, world](int handler) {
        cc::Rect rect;
        if (!read_lua_rect(L, 3, &rect))
            return false;
        world->queryRect(
            [L, handler](cc::PhysicsWorld& w, cc::PhysicsShape& shape, void*) {
                pushWorld(L, &w);
                push_lua_object<cc::PhysicsShape>(L, "cc.PhysicsShape", &shape);
                return callQueryHandler(handler, 2);
            },
            rect, nullptr);
        return true;
    });
}

// rayCast(function, start, end) -> world. The function gets the world and a table describing the
// hit, where the other queries pass a shape.
int world_rayCast(lua_State* L)
{
    cc::PhysicsWorld* world = checkedWorld(L, "cc.PhysicsWorld:rayCast");
    const int argc = lua_gettop(L) - 1;
    if (argc != 3)
        return wrong_count(L, kWrongCountInstance, "rayCast", argc, 3);
    return runQuery(L, world, [L, world](int handler) {
        cc::Vec2 start, end;
        const bool startRead = read_lua_vec2(L, 3, &start);
        // The end point is read first in this test, so both points go through the reader even if
        // start has already failed.
        if (!(read_lua_vec2(L, 4, &end) && startRead))
            return false;
        world->rayCast(
            [L, handler](cc::PhysicsWorld& w, const cc::PhysicsRayCastInfo& info, void*) {
                pushWorld(L, &w);
                push_lua_physics_raycast_info(L, info);
                return callQueryHandler(handler, 2);
            },
            start, end, nullptr);
        return true;
    });
}

// Contact handlers --------------------------------------------------------------

int callContactHandler(int handler, int args)
{
    LuaStack* stack = LuaEngine::getInstance()->getLuaStack();
    // The result has to be taken before clearStack. Clearing keeps values from piling up, since
    // contacts arrive from the engine and no returning Lua call tidies the stack after them.
    const int result = stack->callHandler(handler, args);
    stack->clearStack();
    return result;
}

// Pushes onto the engine's own Lua stack, as a contact callback has no lua_State of its own. It
// wraps the address of the engine's contact.
void pushContact(cc::PhysicsContact& contact)
{
    LuaEngine::getInstance()->getLuaStack()->pushObject(&contact, "cc.PhysicsContact");
}

// Second arguments must go to the same state that pushContact uses, otherwise callHandler would
// not find them next to the contact.
lua_State* engineState() { return LuaEngine::getInstance()->getLuaStack()->getLuaState(); }

// registerScriptHandler(function, kind). The kind selects which listener callback is replaced, so
// registering the same kind again on one listener replaces the earlier callback.
int listener_registerScriptHandler(lua_State* L)
{
    if (!L)
        return 0;
    auto* listener = bindings::checked_self<cc::EventListenerPhysicsContact>(
        L, "cc.EventListenerPhysicsContact", "cc.EventListenerPhysicsContact:registerScriptHandler");
    const int argc = lua_gettop(L) - 1;
    if (argc != 2)
        return wrong_count(L, bindings::kWrongCountQuoted, "registerScriptHandler", argc, 2);
    // A value that is no number reads as 0, which the range test below refuses.
    const int kind = lua_number_to_int(tolua_tonumber(L, 3, 0));
    // Tested before the function is referenced, so a refused kind such as 52 or 57 leaves neither
    // a reference nor an entry in ScriptHandlerMgr.
    if (kind < 53 || kind > 56)
        return 0;
    const int handler = refid_ref_function(L, 2);
    ScriptHandlerMgr::getInstance()->registerScriptHandler(listener, handler,
                                                           static_cast<ScriptHandlerMgr::HandlerKind>(kind));
    switch (kind) {
    case 53:
        // The callbacks capture only the handler number, not L, because they run long after this
        // call has returned. Here the Lua answer decides the boolean given back to the engine: 0
        // gives false, any other number true.
        listener->onContactBegin = [handler](cc::PhysicsContact& contact) {
            pushContact(contact);
            return callContactHandler(handler, 1) != 0;
        };
        break;
    case 54:
        listener->onContactPreSolve = [handler](cc::PhysicsContact& contact, cc::PhysicsContactPreSolve& solve) {
            // The contact is pushed before the solve object, which fixes the order of the Lua
            // function's parameters.
            pushContact(contact);
            // Wraps the engine's own object by address, so changes the handler makes through it
            // reach the running solve.
            tolua_pushusertype(engineState(), &solve, "cc.PhysicsContactPreSolve");
            return callContactHandler(handler, 2) != 0;
        };
        break;
    case 55:
        listener->onContactPostSolve = [handler](cc::PhysicsContact& contact,
                                                 const cc::PhysicsContactPostSolve& solve) {
            pushContact(contact);
            // tolua takes a non-const pointer, hence the cast; the object still belongs to the
            // engine.
            tolua_pushusertype(engineState(), const_cast<cc::PhysicsContactPostSolve*>(&solve),
                               "cc.PhysicsContactPostSolve");
            // This callback and the separate one return nothing, so the Lua answer is dropped.
            callContactHandler(handler, 2);
        };
        break;
    // Only 56 gets here, because the range test has removed all values outside 53 to 56. Widening
    // that range needs a new case, or the new kind would replace onContactSeparate.
    default:
        listener->onContactSeparate = [handler](cc::PhysicsContact& contact) {
            pushContact(contact);
            callContactHandler(handler, 1);
        };
        break;
    }
    return 0;
}

// Registration ------------------------------------------------------------------

struct Entry {
    const char* name;
    lua_CFunction function;
};

// Adds functions to the class table that the registry holds under type. If there is no such table,
// nothing is added and no error is raised, so the classes have to be registered before this runs.
void addToClass(lua_State* L, const char* type, std::initializer_list<Entry> entries, bool worldFields = false)
{
    lua_pushstring(L, type);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1)) {
        for (const Entry& entry : entries) {
            lua_pushstring(L, entry.name);
            // Functions go in through push_guarded and not as bare C functions; a new entry gets
            // the same wrapping by being listed.
            bindings::push_guarded(L, entry.function);
            // A raw set bypasses any __newindex of the class table and replaces an entry that
            // already has this name.
            lua_rawset(L, -3);
        }
        if (worldFields) {
            const std::pair<const char*, int> fields[] = {
                {"DEBUGDRAW_NONE", cc::PhysicsWorld::DEBUGDRAW_NONE},
                {"DEBUGDRAW_SHAPE", cc::PhysicsWorld::DEBUGDRAW_SHAPE},
                {"DEBUGDRAW_JOINT", cc::PhysicsWorld::DEBUGDRAW_JOINT},
                {"DEBUGDRAW_CONTACT", cc::PhysicsWorld::DEBUGDRAW_CONTACT},
                {"DEBUGDRAW_ALL", cc::PhysicsWorld::DEBUGDRAW_ALL},
            };
            for (const auto& field : fields) {
                lua_pushstring(L, field.first);
                lua_pushnumber(L, field.second);
                lua_rawset(L, -3);
            }
        }
    }
    // Removes the class table, or the nil found in its place, so the stack is balanced either way.
    lua_pop(L, 1);
}

} // namespace

int lua_cc_physics_manual_register_module(lua_State* L)
{
    if (!L)
        return 0;
    addToClass(L, "cc.PhysicsBody",
               {{"getJoints", body_getJoints},
                {"createPolygon", body_createPolygon},
                {"createEdgeChain", body_createEdgeChain},
                {"createEdgePolygon", body_createEdgePolygon}});
    // Both spellings lead to the same function, so scripts that use either one work; dropping one
    // would break its callers.
    addToClass(L, "cc.PhysicsShape",
               {{"recenterPoints", shape_recenterPoints},
                {"getPolygonCenter", shape_getPolygonCenter},
                {"getPolyonCenter", shape_getPolygonCenter}});
    addToClass(L, "cc.PhysicsShapeBox", {{"getPoints", box_getPoints}});
    addToClass(L, "cc.PhysicsShapeEdgeBox", {{"getPoints", edgeBox_getPoints}});
    addToClass(L, "cc.PhysicsShapePolygon",
               {{"getPoints", polygon_getPoints},
                {"create", polygon_create},
                {"calculateArea", polygon_calculateArea},
                {"calculateMoment", polygon_calculateMoment}});
    addToClass(L, "cc.PhysicsShapeEdgePolygon", {{"getPoints", edgePolygon_getPoints}, {"create", edgePolygon_create}});
    addToClass(L, "cc.PhysicsShapeEdgeChain", {{"getPoints", edgeChain_getPoints}, {"create", edgeChain_create}});
    addToClass(L, "cc.PhysicsWorld",
               {{"getScene", world_getScene},
                {"queryPoint", world_queryPoint},
                {"queryRect", world_queryRect},
                {"rayCast", world_rayCast}},
               true);
    lua_pushstring(L, "cc.EventListenerPhysicsContact");
    lua_rawget(L, LUA_REGISTRYINDEX);
    // guarded_function works on the table at the top of the stack, so it may only run when the
    // lookup found the class.
    if (lua_istable(L, -1))
        bindings::guarded_function(L, "registerScriptHandler", listener_registerScriptHandler);
    // Has to come before the constant below: tolua_constant writes into the table at the top,
    // which must again be the one the caller left there.
    lua_pop(L, 1);
    tolua_constant(L, "PHYSICS_INFINITY", cc::PHYSICS_INFINITY);
    return 0;
}
