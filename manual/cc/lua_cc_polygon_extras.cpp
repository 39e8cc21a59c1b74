// Sprites from polygon data and the polygon classes: cc.Sprite's create,
// initWithPolygon and setPolygonInfo, cc.SpriteBatchNode:getDescendants,
// cc.AutoPolygon:generatePolygon, the rect and filename variables of
// cc.PolygonInfo, and the collectors of the polygon objects Lua owns.
#include "lua_cc_manual.h"
#include "tolua_refid.h"

#include <tolua++.h>

#include <string>

#include "2d/AutoPolygon.h"
#include "2d/Sprite.h"
#include "2d/SpriteBatchNode.h"
#include "LuaObjectConversions.h"
#include "LuaScalarConversions.h"
#include "LuaStructConversions.h"
#include "lua_binding_support.h"
#include "lua_class_extras.h"
#include "tolua_collector.h"

namespace {

// The type name is the key shared by polygonAt, the push in generatePolygon, the accessors and the
// collector. A different spelling in one place would make that place work on another type, or on
// none.
const char* const kPolygonInfo = "cc.PolygonInfo";

// The polygon data at index: a cc.PolygonInfo object (nil is none).
cc::PolygonInfo* polygonAt(lua_State* L, int index)
{
    // A failed read and a nil both end as a null pointer, so callers need one test before they
    // dereference.
    cc::PolygonInfo* info = nullptr;
    return read_lua_object(L, index, kPolygonInfo, &info) ? info : nullptr;
}

// cc.Sprite:create() | (file) | (polygon) | (file, rect) -> sprite
int lua_cc_Sprite_create(lua_State* L)
{
    // The class table sits at index 1 and is not counted: cc.Sprite:create("a.png") has a top of
    // 2, so argc is 1. A dot call without arguments gives -1 and falls through to the refusal.
    const int argc = lua_gettop(L) - 1;
    cc::Sprite* sprite = nullptr;
    // Tells whether the arguments fitted a form, apart from whether a sprite was made. A null
    // sprite from a matching form is still handed to push_lua_object and not reported as a wrong
    // count.
    bool formRead = true;
    std::string file;
    // A lone argument is tried as text first, and as a polygon when that read fails. The
    // conditions themselves do the reading, so their order decides which form wins.
    if (argc == 0) {
        sprite = cc::Sprite::create();
    } else if (argc == 1 && read_lua_string(L, 2, &file, "cc.Sprite:create")) {
        sprite = cc::Sprite::create(file);
    } else if (argc == 1 && polygonAt(L, 2)) {
        // The second lookup finds the same object as the condition did, as the stack has not
        // changed in between.
        sprite = cc::Sprite::create(*polygonAt(L, 2));
    } else if (argc == 2) {
        cc::Rect rect;
        // The rectangle is not looked at when the file name fails to read.
        formRead = read_lua_string(L, 2, &file, "cc.Sprite:create") && read_lua_rect(L, 3, &rect, "cc.Sprite:create");
        if (formRead)
            sprite = cc::Sprite::create(file, rect);
    } else {
        // Reached by a lone argument that is neither text nor polygon, and by any count other than
        // 0, 1 or 2.
        formRead = false;
    }
    // A wrong type ends in the same count message as a wrong number of arguments, with 2, the
    // longest form, as the expected count.
    if (!formRead)
        return bindings::wrong_count(L, bindings::kWrongCountBare, "cc.Sprite:create", argc, 2);
    push_lua_object<cc::Sprite>(L, "cc.Sprite", sprite);
    return 1;
}

// sprite:initWithPolygon(polygon) -> boolean; nil is no polygon (refused).
int lua_cc_Sprite_initWithPolygon(lua_State* L)
{
    auto* self = bindings::checked_self<cc::Sprite>(L, "cc.Sprite", "cc.Sprite:initWithPolygon");
    const int argc = lua_gettop(L) - 1;
    if (argc != 1)
        return bindings::wrong_count(L, bindings::kWrongCountInstance, "cc.Sprite:initWithPolygon", argc, 1);
    cc::PolygonInfo* info = polygonAt(L, 2);
    // Both forms dereference the pointer, so the test has to come before the engine call.
    if (!info)
        return bindings::invalid_arguments(L, "lua_cc_Sprite_initWithPolygon");
    lua_pushboolean(L, self->initWithPolygon(*info));
    return 1;
}

// sprite:setPolygonInfo(polygon) -> sprite; nil is no polygon (refused).
int lua_cc_Sprite_setPolygonInfo(lua_State* L)
{
    auto* self = bindings::checked_self<cc::Sprite>(L, "cc.Sprite", "cc.Sprite:setPolygonInfo");
    const int argc = lua_gettop(L) - 1;
    if (argc != 1)
        return bindings::wrong_count(L, bindings::kWrongCountInstance, "cc.Sprite:setPolygonInfo", argc, 1);
    cc::PolygonInfo* info = polygonAt(L, 2);
    if (!info)
        return bindings::invalid_arguments(L, "lua_cc_Sprite_setPolygonInfo");
    self->setPolygonInfo(*info);
    // Cutting the stack to index 1 leaves the sprite's own userdata as the result, so calls can be
    // chained without pushing the object again.
    lua_settop(L, 1);
    return 1;
}

// batch:getDescendants() -> array of sprites. Pushing adds no reference:
// the batch node keeps its sprites, Lua's reference ids keep what it holds.
int lua_cc_SpriteBatchNode_getDescendants(lua_State* L)
{
    auto* self = bindings::checked_self<cc::SpriteBatchNode>(L, "cc.SpriteBatchNode", "cc.SpriteBatchNode:getDescendants");
    const int argc = lua_gettop(L) - 1;
    if (argc != 0)
        return bindings::wrong_count(L, bindings::kWrongCountInstance, "cc.SpriteBatchNode:getDescendants", argc, 0);
    // A local vector is walked, so the loop does not depend on the batch's own container while
    // sprites are being pushed.
    const std::vector<cc::Sprite*> descendants = self->getDescendants();
    lua_newtable(L);
    // The key moves on when a sprite is stored, not for each element. A list of a, null, b becomes
    // {a, b} with keys 1 and 2, without a hole that would make the table's length unreliable.
    int key = 1;
    for (cc::Sprite* sprite : descendants) {
        if (!sprite)
            continue;
        push_lua_object<cc::Sprite>(L, "cc.Sprite", sprite);
        lua_rawseti(L, -2, key++);
    }
    return 1;
}

// cc.AutoPolygon:generatePolygon(file [, rect [, epsilon [, threshold]]]) ->
// a new cc.PolygonInfo that Lua owns.
int lua_cc_AutoPolygon_generatePolygon(lua_State* L)
{
    const int argc = lua_gettop(L) - 1;
    // The message names 1, the smallest count accepted; 2 to 4 arguments pass as well.
    if (argc < 1 || argc > 4)
        return bindings::wrong_count(L, bindings::kWrongCountStatic, "cc.AutoPolygon:generatePolygon", argc, 1);
    std::string file;
    // These values stand for arguments left out: the zero rectangle, 2.0 and 0.05. With two
    // arguments, for example, the file and rectangle come from Lua and both numbers stay as set
    // here.
    cc::Rect rect = cc::Rect::ZERO;
    double epsilon = 2.0;
    double threshold = 0.05;
    bool ok = read_lua_string(L, 2, &file, "cc.AutoPolygon:generatePolygon");
    // The read stands left of && so that it still runs after an earlier failure. All given
    // arguments are thus read before the one refusal below.
    if (argc >= 2)
        ok = read_lua_rect(L, 3, &rect, "cc.AutoPolygon:generatePolygon") && ok;
    if (argc >= 3)
        ok = read_lua_number(L, 4, &epsilon, "cc.AutoPolygon:generatePolygon") && ok;
    if (argc >= 4)
        ok = read_lua_number(L, 5, &threshold, "cc.AutoPolygon:generatePolygon") && ok;
    if (!ok)
        return bindings::invalid_arguments(L, "lua_cc_AutoPolygon_generatePolygon");
    // The result is moved to the heap because it has to outlive this call. Nothing in C++ keeps
    // the pointer, so the Lua userdata becomes its one owner.
    auto* info = new cc::PolygonInfo(
        cc::AutoPolygon::generatePolygon(file, rect, static_cast<float>(epsilon), static_cast<float>(threshold)));
    tolua_pushusertype(L, info, kPolygonInfo);
    // Marks the userdata just pushed, at the top of the stack, as owned by Lua. Without it the
    // collector set in lua_cc_PolygonInfo_extend would not be run for this object, and it would
    // leak.
    tolua_register_gc(L, lua_gettop(L));
    return 1;
}

// The object an accessor works on, from index 1. The static_cast tests no type, so index 1 must
// already hold a cc.PolygonInfo; the callers below test for null.
cc::PolygonInfo* polygonSelf(lua_State* L) { return static_cast<cc::PolygonInfo*>(refid_live_usertype(L, 1)); }

// There is no count test because tolua++ calls a getter with the object and the key, so the top is
// 2 on a plain read of info.rect.
int lua_cc_PolygonInfo_getRect(lua_State* L)
{
    cc::PolygonInfo* info = polygonSelf(L);
    if (!info)
        return 0;
    push_lua_rect(L, info->getRect());
    return 1;
}

// Only as an assignment (object and value): a value that is no rectangle
// sets the zero rectangle.
int lua_cc_PolygonInfo_setRect(lua_State* L)
{
    cc::PolygonInfo* info = polygonSelf(L);
    // tolua++ passes a setter the object and the new value, hence a top of exactly 2. Any other
    // count leaves the polygon as it was.
    if (!info || lua_gettop(L) != 2)
        return 0;
    cc::Rect rect;
    // The zero rectangle is set explicitly, so the outcome does not depend on what a failed read
    // left in rect.
    if (!read_lua_rect(L, 2, &rect, "cc.PolygonInfo.rect"))
        rect = cc::Rect::ZERO;
    info->setRect(rect);
    return 0;
}

// Follows the pattern of the rect getter: with no live object it returns no value, which the
// script sees as nil.
int lua_cc_PolygonInfo_getFilename(lua_State* L)
{
    cc::PolygonInfo* info = polygonSelf(L);
    if (!info)
        return 0;
    bindings::push_string(L, info->getFilename());
    return 1;
}

// Only as an assignment; a value that is no text sets the empty name.
int lua_cc_PolygonInfo_setFilename(lua_State* L)
{
    cc::PolygonInfo* info = polygonSelf(L);
    if (!info || lua_gettop(L) != 2)
        return 0;
    std::string name;
    // Clearing the name makes a failed read give the same result whatever it had written before
    // failing.
    if (!read_lua_string(L, 2, &name, "cc.PolygonInfo.filename"))
        name.clear();
    info->setFilename(name);
    return 0;
}

// Stores `function` under `key` in the sub-table `field` (".get", ".set")
// of the class table of `type`, making the sub-table when missing.
void setAccessor(lua_State* L, const char* type, const char* field, const char* key, lua_CFunction function)
{
    // Looks the class table up in the registry by type name. For a type that is not registered
    // this pushes nil, the block is skipped and the last pop restores the stack, so the class must
    // be registered first.
    luaL_getmetatable(L, type);
    if (lua_istable(L, -1)) {
        lua_pushstring(L, field);
        // Raw access skips metamethods. A sub-table inherited from a base class is therefore not
        // taken for this type's own, and the accessor cannot end up in the base class.
        lua_rawget(L, -2);
        if (!lua_istable(L, -1)) {
            // Replaces the value found with a new table. A second reference to that table is
            // stored in the class table, at -4 below the sub-table, key and value, so the
            // sub-table itself stays on top for the code below.
            lua_pop(L, 1);
            lua_newtable(L);
            lua_pushstring(L, field);
            lua_pushvalue(L, -2);
            lua_rawset(L, -4);
        }
        // Both branches arrive here with the sub-table on top. After key and function are pushed
        // it lies at -3, and an existing accessor under the same key is replaced.
        lua_pushstring(L, key);
        bindings::push_guarded(L, function);
        lua_rawset(L, -3);
        // Drops the sub-table; the pop after the block drops the class table, so the stack is as
        // high as before the call.
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
}

void setCollector(lua_State* L, const char* type, lua_CFunction collector)
{
    tolua_set_collector(L, type, collector);
}

// The list is passed without a length, so the null pair marks its end and new entries belong above
// it.
const luaL_Reg kSprite[] = {
    {"initWithPolygon", lua_cc_Sprite_initWithPolygon},
    {"setPolygonInfo", lua_cc_Sprite_setPolygonInfo},
    {"create", lua_cc_Sprite_create},
    {nullptr, nullptr},
};

const luaL_Reg kSpriteBatchNode[] = {
    {"getDescendants", lua_cc_SpriteBatchNode_getDescendants},
    {nullptr, nullptr},
};

const luaL_Reg kAutoPolygon[] = {
    {"generatePolygon", lua_cc_AutoPolygon_generatePolygon},
    {nullptr, nullptr},
};

} // namespace

// Runs right after lua_cc_Sprite_extend in the module's list, so for a name that both bind, this
// later one would stay.
void lua_cc_Sprite_polygon_extend(lua_State* L)
{
    bind_class_extras(L, "cc.Sprite", kSprite);
}

// Runs before lua_cc_SpriteBatchNode_extend, the reverse of the order used for cc.Sprite.
void lua_cc_SpriteBatchNode_descendants_extend(lua_State* L)
{
    bind_class_extras(L, "cc.SpriteBatchNode", kSpriteBatchNode);
}

void lua_cc_AutoPolygon_extend(lua_State* L)
{
    bind_class_extras(L, "cc.AutoPolygon", kAutoPolygon);
    setCollector(L, "cc.AutoPolygon", bindings::collect<cc::AutoPolygon>);
}

// Installs rect and filename as variables, not methods: a script writes info.rect = r, and tolua++
// finds the functions in the .get and .set sub-tables. The collector set last is what frees the
// objects generatePolygon makes.
void lua_cc_PolygonInfo_extend(lua_State* L)
{
    setAccessor(L, kPolygonInfo, ".get", "rect", lua_cc_PolygonInfo_getRect);
    setAccessor(L, kPolygonInfo, ".set", "rect", lua_cc_PolygonInfo_setRect);
    setAccessor(L, kPolygonInfo, ".get", "filename", lua_cc_PolygonInfo_getFilename);
    setAccessor(L, kPolygonInfo, ".set", "filename", lua_cc_PolygonInfo_setFilename);
    setCollector(L, kPolygonInfo, bindings::collect<cc::PolygonInfo>);
}
