// The armature bindings that give a container as a table: the data
// manager's data by name, an armature's bones by name, and a display
// manager's display list (whose element class has no Lua type, so every
// element is left out).
#include "lua_cc_studio_auto.hpp"

#include <tolua++.h>

#include "LuaObjectConversions.h"
#include "lua_binding_support.h"
#include "studio/ArmatureTypes.h"

namespace {

// self:name() -> the container that `get` gives, pushed by `push`.
template <class T, class Get, class Push>
int pushContainer(lua_State* L, const char* type, const char* message, Get get, Push push)
{
    auto* self = bindings::checked_self<T>(L, type, message);
    const int argc = lua_gettop(L) - 1;
    if (argc != 0)
        return bindings::wrong_count(L, bindings::kWrongCountInstance, message, argc, 0);
    push(L, get(self));
    return 1;
}

template <class T, class Get>
int pushMap(lua_State* L, const char* type, const char* message, Get get)
{
    return pushContainer<T>(L, type, message, get, [](lua_State* S, const auto& map) { push_lua_map(S, map); });
}

const char* const kManager = "ccs.ArmatureDataManager";

} // namespace

int lua_cc_studio_ArmatureDataManager_getAnimationDatas(lua_State* L)
{
    return pushMap<ccs::ArmatureDataManager>(L, kManager, "ccs.ArmatureDataManager:getAnimationDatas",
                                             [](auto* self) -> const auto& { return self->getAnimationDatas(); });
}

int lua_cc_studio_ArmatureDataManager_getTextureDatas(lua_State* L)
{
    return pushMap<ccs::ArmatureDataManager>(L, kManager, "ccs.ArmatureDataManager:getTextureDatas",
                                             [](auto* self) -> const auto& { return self->getTextureDatas(); });
}

int lua_cc_studio_ArmatureDataManager_getArmatureDatas(lua_State* L)
{
    return pushMap<ccs::ArmatureDataManager>(L, kManager, "ccs.ArmatureDataManager:getArmatureDatas",
                                             [](auto* self) -> const auto& { return self->getArmatureDatas(); });
}

int lua_cc_studio_Armature_getBoneDic(lua_State* L)
{
    return pushMap<ccs::Armature>(L, "ccs.Armature", "ccs.Armature:getBoneDic",
                                  [](auto* self) -> const auto& { return self->getBoneDic(); });
}

int lua_cc_studio_DisplayManager_getDecorativeDisplayList(lua_State* L)
{
    return pushContainer<ccs::DisplayManager>(
        L, "ccs.DisplayManager", "ccs.DisplayManager:getDecorativeDisplayList",
        [](auto* self) -> const auto& { return self->getDecorativeDisplayList(); },
        [](lua_State* S, const auto& list) { push_lua_vector(S, list); });
}
