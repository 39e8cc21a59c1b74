/*
 * Gives Lua test scripts a global table of helpers and, on request, a loopback HTTP server whose
 * answers those scripts define. The helpers are plain C functions that get no fixture pointer, so
 * the ones about the server reach the shared Routes through one file-level pointer, set by
 * startServer and cleared by TearDown. A script files a route, the request handler looks it up by
 * path and records the hit and the query, and the script reads these back. Script and handler run
 * on different threads, so both take the mutex in Routes around each access to its maps.
 */
#include "extension_fixture.h"

#include "2d/Sprite.h"
#include "2d/Utils.h"
#include "LuaBasicConversions.h"
#include "ScriptHandlerMgr.h"
#include "deprecated/Dictionary.h"
#include "extension/TableView.h"
#include "lua_module_openers.h"
#include "zip_fixture.h"

#include <lua.hpp>
#include <tolua++.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace {

// Not an owner: the fixture's shared pointer keeps the Routes alive. While this is null the server
// helpers raise the Lua error "no server".
ExtensionTest::Routes* current = nullptr;

// luaL_error does not return, so callers use the result without testing it for null.
cc::Node* nodeAt(lua_State* L, int index)
{
    auto* node = static_cast<cc::Node*>(tolua_tousertype(L, index, nullptr));
    if (!node)
        luaL_error(L, "not a node");
    return node;
}

int extSprite(lua_State* L)
{
    auto* sprite = cc::Sprite::create();
    sprite->setContentSize(
        cc::Size(static_cast<float>(luaL_checknumber(L, 1)), static_cast<float>(luaL_checknumber(L, 2))));
    push_lua_object<cc::Sprite>(L, "cc.Sprite", sprite);
    return 1;
}

int extResize(lua_State* L)
{
    nodeAt(L, 1)->setContentSize(
        cc::Size(static_cast<float>(luaL_checknumber(L, 2)), static_cast<float>(luaL_checknumber(L, 3))));
    return 0;
}

int extHandler(lua_State* L)
{
    void* object = tolua_tousertype(L, 1, nullptr);
    const auto kind = static_cast<ScriptHandlerMgr::HandlerKind>(luaL_checkinteger(L, 2));
    // A null object answers 0 without asking the manager, the same number a script gets when no
    // handler is filed.
    lua_pushinteger(L, object ? ScriptHandlerMgr::getInstance()->findHandler(object, kind) : 0);
    return 1;
}

int extUserKeys(lua_State* L)
{
    // dynamic_cast of a null pointer is null, so a node without a user object answers nil like one
    // whose object is no dictionary. An empty dictionary differs: it answers "".
    auto* dictionary = dynamic_cast<cc::__Dictionary*>(nodeAt(L, 1)->getUserObject());
    if (!dictionary) {
        lua_pushnil(L);
        return 1;
    }
    std::vector<std::string> keys;
    for (const auto& element : *dictionary)
        keys.push_back(element.getStrKey());
    // Sorted so that scripts can compare with a fixed text whatever order the dictionary iterates
    // in: keys b and a give "a,b".
    std::sort(keys.begin(), keys.end());
    std::string joined;
    for (const std::string& key : keys)
        joined += (joined.empty() ? "" : ",") + key;
    lua_pushstring(L, joined.c_str());
    return 1;
}

int extCells(lua_State* L)
{
    auto* table = dynamic_cast<cc::extension::TableView*>(nodeAt(L, 1));
    if (!table)
        return luaL_error(L, "not a table view");
    lua_pushinteger(L, table->getCellsUsed().size());
    lua_pushinteger(L, table->getCellsFreed().size());
    return 2;
}

// Handlers called during the frames empty this function's stack: the
// condition is kept in the registry.
int extPump(lua_State* L)
{
    luaL_checktype(L, 1, LUA_TFUNCTION);
    // Seconds may be fractional: 0.5 becomes 500 ms. Without the argument the limit is 10 s.
    const auto limit = std::chrono::milliseconds(static_cast<int>(luaL_optnumber(L, 2, 10) * 1000));
    lua_pushvalue(L, 1);
    // luaL_ref pops the copy pushed above and returns its key in the registry.
    const int condition = luaL_ref(L, LUA_REGISTRYINDEX);
    const bool done = gamenet_test::pumpUntil(
        [L, condition] {
            lua_rawgeti(L, LUA_REGISTRYINDEX, condition);
            lua_call(L, 0, 1);
            const bool result = lua_toboolean(L, -1) != 0;
            // The condition runs once per check, so its result is popped each time to keep the
            // stack from growing.
            lua_pop(L, 1);
            return result;
        },
        limit);
    luaL_unref(L, LUA_REGISTRYINDEX, condition);
    // Whatever the frames left on the stack is dropped, which makes the boolean the single value
    // returned.
    lua_settop(L, 0);
    lua_pushboolean(L, done);
    return 1;
}

int extMd5(lua_State* L)
{
    size_t length = 0;
    // The length comes from Lua, so text with zero bytes in it is hashed whole.
    const char* text = luaL_checklstring(L, 1, &length);
    cc::Data data;
    data.copy(reinterpret_cast<const unsigned char*>(text), static_cast<ssize_t>(length));
    lua_pushstring(L, cc::utils::getDataMD5Hash(data).c_str());
    return 1;
}

int extZip(lua_State* L)
{
    const char* path = luaL_checkstring(L, 1);
    luaL_checktype(L, 2, LUA_TTABLE);
    std::vector<ZipEntry> entries;
    for (int i = 1; i <= static_cast<int>(lua_objlen(L, 2)); ++i) {
        // The entry table sinks by one with each value pushed, hence the indices -1, -2 and -3 for
        // the same table. Afterwards the link flag is at -1, the content at -2, the name at -3 and
        // the entry at -4.
        lua_rawgeti(L, 2, i);
        lua_rawgeti(L, -1, 1);
        lua_rawgeti(L, -2, 2);
        lua_rawgeti(L, -3, 3);
        size_t length = 0;
        const char* content = lua_tolstring(L, -2, &length);
        entries.push_back(
            {lua_tostring(L, -3), std::string(content ? content : "", length), lua_toboolean(L, -1) != 0});
        // Three fields and the entry itself, so that the stack is level again for the next entry.
        lua_pop(L, 4);
    }
    lua_pushboolean(L, writeZip(path, entries));
    return 1;
}

// Bytes pass unchanged, zeros included, through the binary mode and the explicit length. An empty
// file answers "" and not nil.
int extRead(lua_State* L)
{
    std::ifstream in(luaL_checkstring(L, 1), std::ios::binary);
    if (!in) {
        lua_pushnil(L);
        return 1;
    }
    std::ostringstream text;
    text << in.rdbuf();
    const std::string bytes = text.str();
    lua_pushlstring(L, bytes.data(), bytes.size());
    return 1;
}

int extExists(lua_State* L)
{
    std::error_code error;
    // symlink_status looks at the link and does not follow it, so a link whose target is gone
    // still counts as present. A missing path gives false and no exception.
    lua_pushboolean(L, std::filesystem::exists(std::filesystem::symlink_status(luaL_checkstring(L, 1), error)));
    return 1;
}

int extLink(lua_State* L)
{
    std::error_code error;
    std::filesystem::create_directory_symlink(luaL_checkstring(L, 1), luaL_checkstring(L, 2), error);
    lua_pushboolean(L, !error);
    return 1;
}

int extServe(lua_State* L)
{
    if (!current)
        return luaL_error(L, "no server");
    ExtensionTest::Route route;
    size_t length = 0;
    const char* body = luaL_checklstring(L, 2, &length);
    route.body.assign(body, length);
    route.status = static_cast<int>(luaL_optinteger(L, 3, 200));
    // The default 0 never exceeds the body's size, so the handler then sends the body with its
    // true length.
    route.length = static_cast<size_t>(luaL_optinteger(L, 4, 0));
    std::lock_guard<std::mutex> lock(current->mutex);
    current->routes[luaL_checkstring(L, 1)] = route;
    return 0;
}

int extHits(lua_State* L)
{
    if (!current)
        return luaL_error(L, "no server");
    std::lock_guard<std::mutex> lock(current->mutex);
    // Indexing the map makes a path that was not requested read as 0.
    lua_pushinteger(L, current->hits[luaL_checkstring(L, 1)]);
    return 1;
}

int extQuery(lua_State* L)
{
    if (!current)
        return luaL_error(L, "no server");
    std::lock_guard<std::mutex> lock(current->mutex);
    lua_pushstring(L, current->queries[luaL_checkstring(L, 1)].c_str());
    return 1;
}

// Clears the routes alone: later requests get 404, while hit counts and recorded queries stay.
int extForget(lua_State* L)
{
    if (!current)
        return luaL_error(L, "no server");
    std::lock_guard<std::mutex> lock(current->mutex);
    current->routes.clear();
    return 0;
}

} // namespace

// The base set-up comes first because it provides the Lua state used here.
void ExtensionTest::SetUp()
{
    InputTest::SetUp();
    ASSERT_EQ(bind_extension_module(L), 1);
    const luaL_Reg functions[] = {
        {"sprite", extSprite}, {"resize", extResize}, {"handler", extHandler}, {"user_keys", extUserKeys},
        {"cells", extCells},   {"pump", extPump},     {"md5", extMd5},         {"zip", extZip},
        {"read", extRead},     {"exists", extExists}, {"link", extLink},       {"serve", extServe},
        {"hits", extHits},     {"query", extQuery},   {"forget", extForget},   {nullptr, nullptr},
    };
    lua_newtable(L);
    // With a null name luaL_register fills the table on top of the stack, which lua_setglobal then
    // pops and names.
    luaL_register(L, nullptr, functions);
    lua_setglobal(L, "ext");
}

void ExtensionTest::TearDown()
{
    if (server)
        server->stop();
    // Cleared because the Routes go away with this fixture; a later test that starts no server
    // then gets "no server" and not a dangling pointer.
    current = nullptr;
    InputTest::TearDown();
}

void ExtensionTest::startServer()
{
    current = routes.get();
    server = std::make_unique<gamenet_test::TestServer>();
    // The handler captures its own shared pointer instead of `this`, so the Routes live as long as
    // the handler does.
    auto shared = routes;
    server->http.Get(R"(/(.*))", [shared](const httplib::Request& request, httplib::Response& response) {
        Route route;
        bool found = false;
        {
            // The lock covers the bookkeeping and the copy of the route; the answer is built from
            // that copy after the lock is released.
            std::lock_guard<std::mutex> lock(shared->mutex);
            // Counted before the lookup, so requests that end in 404 are hits too.
            shared->hits[request.path] += 1;
            std::string query;
            for (const auto& param : request.params)
                query += (query.empty() ? "" : "&") + param.first + "=" + param.second;
            shared->queries[request.path] = query;
            auto it = shared->routes.find(request.path);
            if (it != shared->routes.end()) {
                route = it->second;
                found = true;
            }
        }
        if (!found) {
            response.status = 404;
            return;
        }
        response.status = route.status;
        // A body of 10 bytes with a length of 100 announces 100 bytes. The first call of the
        // provider writes the 10, the next starts at offset 10 and returns false, which ends the
        // transfer 90 bytes short.
        if (route.length > route.body.size()) {
            // Promises more than it sends: the client sees a cut body.
            const std::string body = route.body;
            const size_t promised = route.length;
            response.set_content_provider(promised, "application/octet-stream",
                                          [body](size_t offset, size_t, httplib::DataSink& sink) {
                                              if (offset < body.size()) {
                                                  sink.write(body.data() + offset, body.size() - offset);
                                                  return true;
                                              }
                                              return false;
                                          });
            return;
        }
        response.set_content(route.body, "application/octet-stream");
    });
    server->start();
    lua_pushstring(L, server->url("").c_str());
    lua_setglobal(L, "server_url");
}
