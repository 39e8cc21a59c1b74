// cc.FileUtils: the file-reading extras that keep every byte. The custom
// bodies of the generated family are in auto/custom/lua_cc_FileUtils_custom.cpp.
#include "lua_cc_manual.h"

#include <tolua++.h>

#include <string>

#include "lua_binding_support.h"
#include "lua_binding_traits.h"
#include "lua_class_extras.h"
#include "platform/FileUtils.h"

namespace {

namespace bt = bindings::traits;

// Gives scripts two file readers whose results are Lua strings pushed with their length, so a zero
// byte does not cut them short. Each checks the receiver, then the argument count and path, before
// it asks the engine to read; lua_cc_FileUtils_extend hands both to the class named here.
const char* const kType = "cc.FileUtils";

cc::FileUtils* fileUtilsSelf(lua_State* L, const char* message)
{
    return bindings::checked_self<cc::FileUtils>(L, kType, message);
}

// fileUtils:getStringFromFile(path) -> the whole file, zero bytes included.
int lua_cc_FileUtils_getStringFromFile(lua_State* L)
{
    auto* self = fileUtilsSelf(L, "cc.FileUtils:getStringFromFile");
    // The receiver sits at index 1, so a colon call with one path has a top of 2 and argc is 1.
    const int argc = lua_gettop(L) - 1;
    std::string path;
    if (argc != 1 || !bt::String::read(L, 2, path))
        return bindings::wrong_count(L, bindings::kWrongCountLine, "cc.FileUtils:getStringFromFile", argc, 1);
    // The name is resolved to a full path here, while getDataFromFile passes its path on as given.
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
    // This local must outlive the push below: Lua copies the bytes before it is destroyed.
    const cc::Data data = self->getDataFromFile(path);
    if (data.isNull())
        lua_pushnil(L);
    else
        lua_pushlstring(L, reinterpret_cast<const char*>(data.getBytes()), static_cast<size_t>(data.getSize()));
    return 1;
}

const luaL_Reg kExtras[] = {
    {"getStringFromFile", lua_cc_FileUtils_getStringFromFile},
    {"getDataFromFile", lua_cc_FileUtils_getDataFromFile},
    {nullptr, nullptr},
};

} // namespace

void lua_cc_FileUtils_extend(lua_State* L)
{
    bind_class_extras(L, kType, kExtras);
}
