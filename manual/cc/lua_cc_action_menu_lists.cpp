// Constructors with lists of arguments: sequences and spawns from any number
// of actions or one table of them, menus and toggle items from any number of
// items, menu layouts from numbers, the multiplexing layer from layers, and
// the curve actions from tables of points. Arguments of another class than
// the one expected are skipped, never used as one.
#include "lua_cc_manual.h"

#include <tolua++.h>

#include "2d/Layer.h"
#include "2d/Menu.h"
#include "2d/MenuItem.h"
#include "LuaArrayConversions.h"
#include "LuaObjectConversions.h"
#include "LuaScalarConversions.h"
#include "LuaValueConversions.h"
#include "actions/ActionCatmullRom.h"
#include "actions/ActionInterval.h"
#include "lua_binding_support.h"
#include "lua_class_extras.h"

#include <memory>

namespace {

using bindings::kWrongCountLine;
using bindings::wrong_count;

// Builds engine objects and menu layouts from argument lists given by scripts: a binding counts
// its arguments, gathers them into an engine list or an array of points, and returns the pushed
// object, or nothing for a layout. Slot 1 holds the class or the receiver of a colon call, so the
// arguments begin at slot 2 and their count is the stack height less one. Object arguments are
// checked by class before use, and curve points pass through a temporary array. The extend
// functions at the end install the bindings under their class names; the bindings share no state
// between calls.
int argumentCount(lua_State* L) { return lua_gettop(L) - 1; }

// The object at an index when it is one of `type`, else null; an object
// that was freed raises.
template <class T>
T* objectOf(lua_State* L, int index, const char* type)
{
    // tolua's class test accepts nil, so the userdata test has to come first; without it a nil
    // would get as far as the address lookup below.
    tolua_Error error;
    if (!lua_isuserdata(L, index) || !tolua_isusertype(L, index, type, 0, &error))
        return nullptr;
    // The class test looks only at the metatable, so the wrapper of an object that is gone still
    // passes it. The null address is what tells such a wrapper from a usable one.
    void* address = tolua_tousertype(L, index, nullptr);
    if (!address)
        refid_check_freed_argument(L, index);
    return conversions::object_from_userdata<T>(address);
}

// The objects of `type` among the arguments 2 to argc + 1, in order; nil,
// other values and objects of other classes are skipped, freed ones raise.
template <class T>
cc::Vector<T*> collectArguments(lua_State* L, int argc, const char* type)
{
    cc::Vector<T*> objects;
    // Three arguments sit in slots 2, 3 and 4. For create(a, nil, b) the count is 3 and the list
    // becomes a, b: a nil in the middle does not end the list.
    for (int i = 2; i <= argc + 1; ++i) {
        if (T* object = objectOf<T>(L, i, type))
            objects.pushBack(object);
    }
    return objects;
}

// A text argument: strings and numbers as their text, anything else empty.
std::string textOf(lua_State* L, int index)
{
    // lua_tolstring returns null for a nil, a table or a boolean, and a std::string must not be
    // built from a null pointer, so the type is settled first.
    if (lua_type(L, index) != LUA_TSTRING && lua_type(L, index) != LUA_TNUMBER)
        return std::string();
    size_t length = 0;
    // For a number this turns the stack slot itself into a string, so 12 is read as the text "12".
    // The length is kept so that zero bytes inside a string survive.
    const char* text = lua_tolstring(L, index, &length);
    return std::string(text, length);
}

// Returns the result count, so that a binding can end with this call. The class name is not
// derived from T: the caller must pass the name that belongs to the object.
template <class T>
int pushResult(lua_State* L, const char* type, T* object)
{
    bindings::push_object(L, type, object);
    return 1;
}

// Actions -------------------------------------------------------------------

// One table of actions, or the actions as arguments.
template <class T>
int createFromActions(lua_State* L, const char* message, const char* type)
{
    const int argc = argumentCount(L);
    // Only the number of arguments is tested here; an empty table is one argument and goes on to
    // the table form.
    if (argc < 1)
        return wrong_count(L, kWrongCountLine, message, argc, 1);
    cc::Vector<cc::FiniteTimeAction*> actions;
    tolua_Error error;
    // The table form holds only when the table is the sole argument. With create({a, b}, c) the
    // count is 2, so the second form runs, skips the table because it is no userdata, and yields c
    // alone.
    if (argc == 1 && tolua_istable(L, 2, 0, &error))
        read_lua_vector(L, 2, &actions, message);
    else
        actions = collectArguments<cc::FiniteTimeAction>(L, argc, "cc.FiniteTimeAction");
    return pushResult(L, type, T::create(actions));
}

int lua_cc_Sequence_create(lua_State* L)
{
    return createFromActions<cc::Sequence>(L, "cc.Sequence:create", "cc.Sequence");
}

int lua_cc_Spawn_create(lua_State* L) { return createFromActions<cc::Spawn>(L, "cc.Spawn:create", "cc.Spawn"); }

// Reads the duration and the points of a curve action; false ends the call
// without a result. `points` owns the array read.
bool readCurve(lua_State* L, const char* message, double* duration, std::unique_ptr<cc::Vec2[]>* points, int* count)
{
    if (!read_lua_number(L, 2, duration, message))
        return false;
    cc::Vec2* array = nullptr;
    *count = 0;
    // The reader hands back the array through the pointer and its length through the count; the
    // count is zeroed beforehand so that it has a defined value whatever the outcome.
    if (!read_lua_vec2_array(L, 3, &array, count, message))
        return false;
    // From here the caller's unique_ptr releases the array with delete[], which covers its early
    // returns as well.
    points->reset(array);
    return true;
}

template <class T>
int createBezier(lua_State* L, const char* message, const char* type)
{
    const int argc = argumentCount(L);
    if (argc != 2)
        return wrong_count(L, kWrongCountLine, message, argc, 2);
    double duration = 0;
    std::unique_ptr<cc::Vec2[]> points;
    int count = 0;
    // The count is looked at only after a successful read. Fewer than three points end the call
    // without a result and without an error from this function.
    if (!readCurve(L, message, &duration, &points, &count) || count < 3)
        return 0;
    cc::ccBezierConfig config;
    // The order in the script's table decides the role: two control points, then the end. With
    // four points the fourth is ignored.
    config.controlPoint_1 = points[0];
    config.controlPoint_2 = points[1];
    config.endPosition = points[2];
    T* action = T::create(static_cast<float>(duration), config);
    if (!action)
        return wrong_count(L, kWrongCountLine, message, argc, 2);
    return pushResult(L, type, action);
}

int lua_cc_BezierBy_create(lua_State* L) { return createBezier<cc::BezierBy>(L, "cc.BezierBy:create", "cc.BezierBy"); }
int lua_cc_BezierTo_create(lua_State* L) { return createBezier<cc::BezierTo>(L, "cc.BezierTo:create", "cc.BezierTo"); }

// The spline actions: duration, points and, for the cardinal spline, its
// tension. No points is a wrong count.
template <class T, bool withTension>
int createSpline(lua_State* L, const char* message, const char* type)
{
    // The count includes the duration and the table of points, and the tension where there is one;
    // a spline without tension refuses a third argument.
    const int expected = withTension ? 3 : 2;
    const int argc = argumentCount(L);
    if (argc != expected)
        return wrong_count(L, kWrongCountLine, message, argc, expected);
    double duration = 0;
    std::unique_ptr<cc::Vec2[]> points;
    int count = 0;
    if (!readCurve(L, message, &duration, &points, &count))
        return 0;
    double tension = 0;
    // The tension is in slot 4, behind the class, the duration and the points. It is read before
    // the number of points is judged, so an unreadable tension ends the call first.
    if (withTension && !read_lua_number(L, 4, &tension, message))
        return 0;
    if (count < 1)
        return wrong_count(L, kWrongCountLine, message, argc, expected);
    cc::PointArray* array = cc::PointArray::create(count);
    for (int i = 0; i < count; ++i)
        array->addControlPoint(points[i]);
    // The points now travel in the engine's array, and the temporary copy is given up before the
    // action is created.
    points.reset();
    T* action;
    // This must be a compile-time branch: create takes three arguments for the class with tension
    // and two for the others, and an ordinary if would have to compile both calls for each class.
    if constexpr (withTension)
        action = T::create(static_cast<float>(duration), array, static_cast<float>(tension));
    else
        action = T::create(static_cast<float>(duration), array);
    if (!action)
        return wrong_count(L, kWrongCountLine, message, argc, expected);
    return pushResult(L, type, action);
}

int lua_cc_CardinalSplineBy_create(lua_State* L)
{
    return createSpline<cc::CardinalSplineBy, true>(L, "cc.CardinalSplineBy:create", "cc.CardinalSplineBy");
}

int lua_cc_CatmullRomBy_create(lua_State* L)
{
    return createSpline<cc::CatmullRomBy, false>(L, "cc.CatmullRomBy:create", "cc.CatmullRomBy");
}

int lua_cc_CatmullRomTo_create(lua_State* L)
{
    return createSpline<cc::CatmullRomTo, false>(L, "cc.CatmullRomTo:create", "cc.CatmullRomTo");
}

// Menus ---------------------------------------------------------------------

int lua_cc_Menu_create(lua_State* L)
{
    const int argc = argumentCount(L);
    // A call with a dot and no arguments, cc.Menu.create(), leaves the stack empty and gives -1. A
    // colon call without arguments gives 0 and makes an empty menu.
    if (argc < 0)
        return wrong_count(L, bindings::kWrongCountNamed, "create", argc, 0);
    if (argc == 0)
        return pushResult(L, "cc.Menu", cc::Menu::create());
    return pushResult(L, "cc.Menu", cc::Menu::createWithArray(collectArguments<cc::MenuItem>(L, argc, "cc.MenuItem")));
}

// The menu layouts: the numbers of items per row or column.
template <void (cc::Menu::*align)(const cc::ValueVector&)>
int alignItems(lua_State* L, const char* name, const char* function, const char* message)
{
    auto* menu = bindings::checked_self<cc::Menu>(L, "cc.Menu", message);
    const int argc = argumentCount(L);
    if (argc < 1)
        return luaL_error(L, bindings::kWrongCountIn, name, function, argc, 1);
    cc::ValueVector counts;
    // When the numbers cannot be read the menu keeps its present layout; in both cases the script
    // gets no result.
    if (read_lua_varargs_value_vector(L, argc, &counts))
        (menu->*align)(counts);
    return 0;
}

int lua_cc_Menu_alignItemsInColumns(lua_State* L)
{
    // The second name serves only as text in the wrong-count error, the last one in the receiver
    // check.
    return alignItems<&cc::Menu::alignItemsInColumnsWithArray>(
        L, "alignItemsInColumns", "tolua_cc_Menu_alignItemsInColumns", "cc.Menu:alignItemsInColumns");
}

int lua_cc_Menu_alignItemsInRows(lua_State* L)
{
    return alignItems<&cc::Menu::alignItemsInRowsWithArray>(L, "alignItemsInRows", "tolua_cc_Menu_alignItemsInRows",
                                                            "cc.Menu:alignItemsInRows");
}

int lua_cc_MenuItemFont_create(lua_State* L)
{
    const int argc = argumentCount(L);
    if (argc != 1)
        return wrong_count(L, kWrongCountLine, "cc.MenuItemFont:create", argc, 1);
    return pushResult(L, "cc.MenuItemFont", cc::MenuItemFont::create(textOf(L, 2)));
}

int lua_cc_MenuItemImage_create(lua_State* L)
{
    const int argc = argumentCount(L);
    cc::MenuItemImage* item;
    // One argument is refused, as are more than three: the images come as none, two or three
    // texts. A value that is not text becomes an empty name in its place, so the later ones do not
    // shift.
    if (argc == 0)
        item = cc::MenuItemImage::create();
    else if (argc == 2)
        item = cc::MenuItemImage::create(textOf(L, 2), textOf(L, 3));
    else if (argc == 3)
        item = cc::MenuItemImage::create(textOf(L, 2), textOf(L, 3), textOf(L, 4));
    else
        return wrong_count(L, kWrongCountLine, "cc.MenuItemImage:create", argc, 0);
    return pushResult(L, "cc.MenuItemImage", item);
}

int lua_cc_MenuItemLabel_create(lua_State* L)
{
    const int argc = argumentCount(L);
    if (argc != 1)
        return wrong_count(L, kWrongCountLine, "cc.MenuItemLabel:create", argc, 1);
    // An argument that is not a cc.Node reaches create as null, because objectOf reports a
    // mismatch that way instead of raising.
    return pushResult(L, "cc.MenuItemLabel", cc::MenuItemLabel::create(objectOf<cc::Node>(L, 2, "cc.Node")));
}

int lua_cc_MenuItemSprite_create(lua_State* L)
{
    const int argc = argumentCount(L);
    if (argc != 2 && argc != 3)
        return wrong_count(L, kWrongCountLine, "cc.MenuItemSprite:create", argc, 3);
    // Positions matter here, so each slot is read by itself instead of being collected: a nil in
    // the second place stays null and does not pull the third forward. Slot 4 exists only with
    // three arguments.
    auto* item = cc::MenuItemSprite::create(objectOf<cc::Node>(L, 2, "cc.Node"), objectOf<cc::Node>(L, 3, "cc.Node"),
                                            argc == 3 ? objectOf<cc::Node>(L, 4, "cc.Node") : nullptr);
    return pushResult(L, "cc.MenuItemSprite", item);
}

int lua_cc_MenuItemToggle_create(lua_State* L)
{
    const int argc = argumentCount(L);
    if (argc < 1)
        return wrong_count(L, kWrongCountLine, "cc.MenuItemToggle:create", argc, 1);
    auto* toggle = cc::MenuItemToggle::create();
    if (!toggle)
        return 0;
    // The collected list is a temporary, which the range-for keeps alive until the loop ends.
    for (cc::MenuItem* item : collectArguments<cc::MenuItem>(L, argc, "cc.MenuItem"))
        toggle->addSubItem(item);
    // The selection is set after the items are added, since index 0 refers to the first of them.
    toggle->setSelectedIndex(0);
    return pushResult(L, "cc.MenuItemToggle", toggle);
}

int lua_cc_LayerMultiplex_create(lua_State* L)
{
    const int argc = argumentCount(L);
    if (argc < 1)
        return wrong_count(L, kWrongCountLine, "cc.LayerMultiplex:create", argc, 1);
    cc::Vector<cc::Layer*> layers;
    // Unlike the menus, this list comes from the shared varargs reader, and a failed read raises
    // an error instead of creating a layer from what was read.
    if (!read_lua_varargs_vector(L, argc, &layers))
        return luaL_error(L, bindings::kErrorIn, "tolua_cc_LayerMultiplex_create");
    return pushResult(L, "cc.LayerMultiplex", cc::LayerMultiplex::createWithArray(layers));
}

void extend(lua_State* L, const char* type, const char* name, lua_CFunction function)
{
    // The list lives on this stack frame and ends with the null pair, the usual luaL_Reg
    // terminator.
    const luaL_Reg functions[] = {{name, function}, {nullptr, nullptr}};
    bind_class_extras(L, type, functions);
}

} // namespace

void lua_cc_MenuItemImage_extend(lua_State* L) { extend(L, "cc.MenuItemImage", "create", lua_cc_MenuItemImage_create); }
void lua_cc_MenuItemLabel_extend(lua_State* L) { extend(L, "cc.MenuItemLabel", "create", lua_cc_MenuItemLabel_create); }
void lua_cc_MenuItemFont_extend(lua_State* L) { extend(L, "cc.MenuItemFont", "create", lua_cc_MenuItemFont_create); }

void lua_cc_MenuItemSprite_extend(lua_State* L)
{
    extend(L, "cc.MenuItemSprite", "create", lua_cc_MenuItemSprite_create);
}

void lua_cc_MenuItemToggle_extend(lua_State* L)
{
    extend(L, "cc.MenuItemToggle", "create", lua_cc_MenuItemToggle_create);
}

void lua_cc_Menu_extend(lua_State* L)
{
    // Three functions go in with one call, so the single-function helper above does not fit.
    const luaL_Reg functions[] = {
        {"create", lua_cc_Menu_create},
        {"alignItemsInRows", lua_cc_Menu_alignItemsInRows},
        {"alignItemsInColumns", lua_cc_Menu_alignItemsInColumns},
        {nullptr, nullptr},
    };
    bind_class_extras(L, "cc.Menu", functions);
}

void lua_cc_Sequence_extend(lua_State* L) { extend(L, "cc.Sequence", "create", lua_cc_Sequence_create); }
void lua_cc_Spawn_extend(lua_State* L) { extend(L, "cc.Spawn", "create", lua_cc_Spawn_create); }

void lua_cc_CardinalSplineBy_extend(lua_State* L)
{
    extend(L, "cc.CardinalSplineBy", "create", lua_cc_CardinalSplineBy_create);
}

void lua_cc_CatmullRomBy_extend(lua_State* L) { extend(L, "cc.CatmullRomBy", "create", lua_cc_CatmullRomBy_create); }
void lua_cc_CatmullRomTo_extend(lua_State* L) { extend(L, "cc.CatmullRomTo", "create", lua_cc_CatmullRomTo_create); }
void lua_cc_BezierBy_extend(lua_State* L) { extend(L, "cc.BezierBy", "create", lua_cc_BezierBy_create); }
void lua_cc_BezierTo_extend(lua_State* L) { extend(L, "cc.BezierTo", "create", lua_cc_BezierTo_create); }

void lua_cc_LayerMultiplex_extend(lua_State* L)
{
    extend(L, "cc.LayerMultiplex", "create", lua_cc_LayerMultiplex_create);
}
