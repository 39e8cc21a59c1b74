// cc.FileUtils, all that is written by hand: the bodies that the generated
// family cannot give (the engine additions, the data size capped by the
// text, the list that only nil fills, the writes that refuse a cyclic
// table, destroyInstance), and the file-reading extras that keep every byte.
#include "lua_cc_auto.hpp"
#include "lua_cc_manual.h"

#include <tolua++.h>

#include <string>

#include "LuaEngine.h"
#include "LuaStack.h"
#include "LuaValueConversions.h"
#include "lua_binding_support.h"
#include "lua_binding_traits.h"
#include "lua_class_extras.h"
#include "platform/FileUtils.h"

namespace {

namespace bt = bindings::traits;

const char* const kFileUtilsType = "cc.FileUtils";

cc::FileUtils* fileUtilsSelf(lua_State* L, const char* message)
{
    return bindings::checked_self<cc::FileUtils>(L, kFileUtilsType, message);
}

} // namespace

// fileUtils:getValueMapFromData(text, size) -> table; the size is capped to
// the text's length, so no byte past the text is read.
int lua_cc_FileUtils_getValueMapFromData(lua_State* L)
{
    auto* self = fileUtilsSelf(L, "cc.FileUtils:getValueMapFromData");
    const int argc = lua_gettop(L) - 1;
    if (argc != 2)
        return bindings::wrong_count(L, bindings::kWrongCountInstance, "cc.FileUtils:getValueMapFromData", argc, 2);
    std::string data;
    int size = 0;
    const bool readData = bt::String::read(L, 2, data);
    const bool readSize = bt::Int<int>::read(L, 3, size);
    if (!readData || !readSize)
        return bindings::invalid_arguments(L, "lua_cc_FileUtils_getValueMapFromData");
    if (size < 0)
        size = 0;
    if (static_cast<size_t>(size) > data.size())
        size = static_cast<int>(data.size());
    push_lua_value_map(L, self->getValueMapFromData(data.data(), size));
    return 1;
}

// fileUtils:listFilesRecursively(path, nil) -> self; the list has no Lua
// form, so only nil is accepted and nothing is listed into it.
int lua_cc_FileUtils_listFilesRecursively(lua_State* L)
{
    auto* self = fileUtilsSelf(L, "cc.FileUtils:listFilesRecursively");
    const int argc = lua_gettop(L) - 1;
    if (argc != 2)
        return bindings::wrong_count(L, bindings::kWrongCountInstance, "cc.FileUtils:listFilesRecursively", argc, 2);
    std::string path;
    const bool readPath = bt::String::read(L, 2, path);
    if (!readPath || !lua_isnil(L, 3))
        return bindings::invalid_arguments(L, "lua_cc_FileUtils_listFilesRecursively");
    self->listFilesRecursively(path, nullptr);
    lua_settop(L, 1);
    return 1;
}

// fileUtils:setFileLinkEnable(flag) -> self; another count returns nothing.
int lua_cc_FileUtils_setFileLinkEnable(lua_State* L)
{
    auto* self = fileUtilsSelf(L, "cc.FileUtils:setFileLinkEnable");
    if (lua_gettop(L) - 1 != 1)
        return 0;
    bool enable = false;
    if (!bt::Bool::read(L, 2, enable))
        return bindings::wrong_count(L, bindings::kWrongCountInstance, "cc.FileUtils:setFileLinkEnable", 1, 1);
    self->setFileLinkEnable(enable);
    lua_settop(L, 1);
    return 1;
}

// fileUtils:loadFileLink(path) -> self; another count returns nothing.
int lua_cc_FileUtils_loadFileLink(lua_State* L)
{
    auto* self = fileUtilsSelf(L, "cc.FileUtils:loadFileLink");
    if (lua_gettop(L) - 1 != 1)
        return 0;
    std::string path;
    if (!bt::String::read(L, 2, path))
        return bindings::wrong_count(L, bindings::kWrongCountInstance, "cc.FileUtils:loadFileLink", 1, 1);
    self->loadFileLink(path);
    lua_settop(L, 1);
    return 1;
}

// fileUtils:decompressZip(path, function) -> boolean. The function is called
// once, on the main thread, with the extraction's result, and its handler is
// released after that call.
int lua_cc_FileUtils_decompressZip(lua_State* L)
{
    auto* self = fileUtilsSelf(L, "cc.FileUtils:decompressZip");
    const int argc = lua_gettop(L) - 1;
    if (argc != 2)
        return bindings::wrong_count(L, bindings::kWrongCountInstance, "cc.FileUtils:decompressZip", argc, 2);
    std::string path;
    if (!bt::String::read(L, 2, path))
        return bindings::invalid_arguments(L, "lua_cc_FileUtils_decompressZip");
    const int handler = refid_ref_function(L, 3);
    const bool started = self->decompressZip(path, [handler](bool succeeded) {
        LuaStack* stack = LuaEngine::getInstance()->getLuaStack();
        if (!stack)
            return;
        stack->pushBoolean(succeeded);
        stack->callHandler(handler, 1);
        if (handler)
            stack->releaseHandler(handler);
    });
    tolua_pushboolean(L, started);
    return 1;
}

namespace {

// writeValueMapToFile / writeValueVectorToFile: as generated, but a table that
// is cyclic or nests deeper than the property-list reader accepts is refused
// before it is converted (a cyclic one would convert until the Lua stack
// runs out): a log line, and false (or, asynchronously, no write).
template <class Values, class Write, class WriteAsync>
int writeValues(lua_State* L, const char* message, Write write, WriteAsync writeAsync)
{
    auto* self = fileUtilsSelf(L, message);
    const int argc = lua_gettop(L) - 1;
    if ((argc == 2 || argc == 3) && lua_istable(L, 2) &&
        !lua_table_nests_within(L, 2, cc::FileUtils::kPlistMaxDepth)) {
        const char* path = lua_tostring(L, 3);
        cc::log("%s: %s not written: the table is cyclic or nests deeper than %d tables", message,
                path ? path : "", cc::FileUtils::kPlistMaxDepth);
        if (argc == 3) {
            lua_settop(L, 1);
            return 1;
        }
        tolua_pushboolean(L, false);
        return 1;
    }
    if (argc == 3 && bindings::call_first<bt::Self, Values, bt::String, bt::Function>(
                         L, [&](auto&& a0, auto&& a1, auto&&) { return writeAsync(self, a0, a1); }))
        return 1;
    if (argc == 2 && bindings::call_first<bt::Bool, Values, bt::String>(
                         L, [&](auto&& a0, auto&& a1) { return write(self, a0, a1); }))
        return 1;
    return bindings::wrong_count(L, bindings::kWrongCountInstance, message, argc, 2);
}

} // namespace

int lua_cc_FileUtils_writeValueMapToFile(lua_State* L)
{
    return writeValues<bt::ValueMap>(
        L, "cc.FileUtils:writeValueMapToFile",
        [](cc::FileUtils* self, const cc::ValueMap& values, const std::string& path) {
            return self->writeValueMapToFile(values, path);
        },
        [](cc::FileUtils* self, const cc::ValueMap& values, const std::string& path) {
            self->writeValueMapToFile(values, path, std::function<void(bool)>());
        });
}

int lua_cc_FileUtils_writeValueVectorToFile(lua_State* L)
{
    return writeValues<bt::ValueVector>(
        L, "cc.FileUtils:writeValueVectorToFile",
        [](cc::FileUtils* self, const cc::ValueVector& values, const std::string& path) {
            return self->writeValueVectorToFile(values, path);
        },
        [](cc::FileUtils* self, const cc::ValueVector& values, const std::string& path) {
            self->writeValueVectorToFile(values, path, std::function<void(bool)>());
        });
}

int lua_cc_FileUtils_destroyInstance(lua_State* L)
{
    return bindings::destroy_instance<cc::FileUtils>(L, kFileUtilsType, "cc.FileUtils:destroyInstance");
}

namespace {

// fileUtils:getStringFromFile(path) -> the whole file, zero bytes included.
int lua_cc_FileUtils_getStringFromFile(lua_State* L)
{
    auto* self = fileUtilsSelf(L, "cc.FileUtils:getStringFromFile");
    const int argc = lua_gettop(L) - 1;
    std::string path;
    if (argc != 1 || !bt::String::read(L, 2, path))
        return bindings::wrong_count(L, bindings::kWrongCountLine, "cc.FileUtils:getStringFromFile", argc, 1);
    bindings::push_string(L, self->getStringFromFile(self->fullPathForFilename(path)));
    return 1;
}

// fileUtils:getDataFromFile(path) -> the file's bytes; nil when it yields none.
int lua_cc_FileUtils_getDataFromFile(lua_State* L)
{
    auto* self = fileUtilsSelf(L, "cc.FileUtils:getDataFromFile");
    const int argc = lua_gettop(L) - 1;
    std::string path;
    if (argc != 1 || !bt::String::read(L, 2, path))
        return bindings::wrong_count(L, bindings::kWrongCountLine, "cc.FileUtils:getDataFromFile", argc, 1);
    const cc::Data data = self->getDataFromFile(path);
    if (data.isNull())
        lua_pushnil(L);
    else
        lua_pushlstring(L, reinterpret_cast<const char*>(data.getBytes()), static_cast<size_t>(data.getSize()));
    return 1;
}

const luaL_Reg kFileUtilsExtras[] = {
    {"getStringFromFile", lua_cc_FileUtils_getStringFromFile},
    {"getDataFromFile", lua_cc_FileUtils_getDataFromFile},
    {nullptr, nullptr},
};

} // namespace

void lua_cc_FileUtils_extend(lua_State* L)
{
    bind_class_extras(L, kFileUtilsType, kFileUtilsExtras);
}
