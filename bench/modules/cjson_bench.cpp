// Encode and decode throughput of our "cjson" on a few game-like documents,
// each run beside the published lua-cjson module in the same Lua state.
// Counters: ours_MBps and peer_MBps (JSON text bytes per second) and
// speedup = peer time / our time (above 1: ours is faster).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <benchmark/benchmark.h>

#include "lua_cmodules.h"

namespace {

// Builds the documents in Lua; each is a global table DOCS[name].
const char* const kDocuments = R"lua(
DOCS = {}
local seed = 12345
local function rand()
    seed = (seed * 1103515245 + 12345) % 2147483648
    return seed / 2147483648
end

-- nested objects: player records as a game server sends them
local players = {}
for i = 1, 300 do
    players[i] = {
        id = i, name = "player" .. i, level = math.floor(rand() * 100), active = i % 3 ~= 0,
        position = { x = rand() * 1000, y = rand() * 1000, map = "map_" .. (i % 7) },
        stats = { hp = 100 + i, mp = 50 + i % 17, attack = rand() * 30, defence = rand() * 20 },
        items = { { id = i * 10, count = 3, bound = true }, { id = i * 10 + 1, count = 1, bound = false } },
        guild = { name = "guild" .. (i % 11), rank = i % 5, members = { i, i + 1, i + 2 } },
    }
end
DOCS.nested = { players = players, version = 3, server = "s1" }

-- a long array of numbers: integers and fractions
local numbers = {}
for i = 1, 20000 do
    numbers[i] = (i % 2 == 0) and i * 7 or rand() * 10000
end
DOCS.numbers = numbers

-- texts with escapes: chat lines with quotes, slashes, line breaks, UTF-8
local lines = {}
for i = 1, 2000 do
    lines[i] = 'user' .. i .. ' said "hello\\world" at http://host/path/' .. i ..
        '\n\tline two \226\130\172 caf\195\169 \240\159\152\128 end'
end
DOCS.strings = lines
)lua";

// Owns one Lua state holding DOCS and both module tables. The tables stay on the stack for the
// state's whole life, and ours_ and peer_ are their absolute slots, so code using L() must push
// above them and restore the top afterwards.
class BenchState {
public:
    BenchState() : L_(luaL_newstate())
    {
        // The libraries must be open first: the documents script uses math.floor, and the lookups
        // below need require and package.
        luaL_openlibs(L_);
        preloadLuaCModules(L_);
        if (luaL_dostring(L_, kDocuments) != 0)
            fail(lua_tostring(L_, -1));

        lua_getglobal(L_, "require");
        lua_pushliteral(L_, "cjson");
        lua_call(L_, 1, 1);
        ours_ = lua_gettop(L_);

        // The peer is opened by file path through package.loadlib, because a second require of
        // "cjson" would return the module already cached in package.loaded.
        lua_getglobal(L_, "package");
        lua_getfield(L_, -1, "loadlib");
        lua_remove(L_, -2);
        lua_pushstring(L_, CJSON_PEER_PATH);
        lua_pushliteral(L_, "luaopen_cjson");
        lua_call(L_, 2, 2);
        // loadlib gives the opener function, or nil and a message. With two results requested,
        // success pads the message slot with nil, which is popped before the opener runs.
        if (lua_isnil(L_, -2))
            fail(lua_tostring(L_, -1));
        lua_pop(L_, 1);
        lua_call(L_, 0, 1);
        peer_ = lua_gettop(L_);
    }
    ~BenchState() { lua_close(L_); }

    lua_State* L() const { return L_; }
    int ours() const { return ours_; }
    int peer() const { return peer_; }

    // Pushes DOCS[name].
    void pushDocument(const char* name)
    {
        lua_getglobal(L_, "DOCS");
        lua_getfield(L_, -1, name);
        // Drops the DOCS table from under the document, so the net effect is one pushed value.
        lua_remove(L_, -2);
    }

    // Pushes module[fname](value at index); raises on error.
    void call(int module, const char* fname, int value)
    {
        // Both indices must be absolute: the function is pushed before the value is copied, so -1
        // would name the function instead. The single result is left for the caller to pop.
        lua_getfield(L_, module, fname);
        lua_pushvalue(L_, value);
        lua_call(L_, 1, 1);
    }

private:
    [[noreturn]] static void fail(const char* message)
    {
        std::fprintf(stderr, "cjson_bench: %s\n", message ? message : "(no message)");
        std::exit(1);
    }

    lua_State* L_;
    int ours_ = 0;
    int peer_ = 0;
};

BenchState& bench()
{
    // Built on first use and shared by all the benchmarks, so the documents are generated once.
    static BenchState state;
    return state;
}

using Clock = std::chrono::steady_clock;

// Runs fname of both modules alternately on the value at `input`.
void compare(benchmark::State& state, const char* fname, int input, std::size_t textBytes)
{
    BenchState& b = bench();
    lua_State* L = b.L();
    Clock::duration ours{}, peer{};
    for (auto _ : state) {
        // Three clock readings bound the two calls, and both results stay on the stack until the
        // last one, so popping them is not timed.
        auto t0 = Clock::now();
        b.call(b.ours(), fname, input);
        auto t1 = Clock::now();
        b.call(b.peer(), fname, input);
        auto t2 = Clock::now();
        lua_pop(L, 2);
        ours += t1 - t0;
        peer += t2 - t1;
    }
    double oursSeconds = std::chrono::duration<double>(ours).count();
    double peerSeconds = std::chrono::duration<double>(peer).count();
    double bytes = static_cast<double>(textBytes) * static_cast<double>(state.iterations());
    // For example, 1,000,000 bytes over 100 iterations taking 0.5 s is 200 MB/s; a peer needing 1
    // s gets 100 MB/s and speedup is 2.
    state.counters["ours_MBps"] = bytes / oursSeconds / 1e6;
    state.counters["peer_MBps"] = bytes / peerSeconds / 1e6;
    state.counters["speedup"] = peerSeconds / oursSeconds;
}

void BM_Encode(benchmark::State& state, const char* document)
{
    BenchState& b = bench();
    lua_State* L = b.L();
    b.pushDocument(document);
    int value = lua_gettop(L);
    // An untimed encode measures the text length; our output's size serves as the byte count for
    // both modules.
    b.call(b.ours(), "encode", value);
    std::size_t bytes = lua_objlen(L, -1);
    lua_pop(L, 1);
    compare(state, "encode", value, bytes);
    // Removes the document, leaving the stack as it was on entry.
    lua_settop(L, value - 1);
}

void BM_Decode(benchmark::State& state, const char* document)
{
    BenchState& b = bench();
    lua_State* L = b.L();
    b.pushDocument(document);
    // Both decoders read this same text, made by our encoder outside the timing.
    b.call(b.ours(), "encode", lua_gettop(L));
    int text = lua_gettop(L);
    compare(state, "decode", text, lua_objlen(L, text));
    // Drops text and document together: with the document at slot 3 and the text at 4, the top
    // returns to 2.
    lua_settop(L, text - 2);
}

// The last argument is the key looked up in DOCS, so it must match a name set in kDocuments.
BENCHMARK_CAPTURE(BM_Encode, nested, "nested")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Encode, numbers, "numbers")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Encode, strings, "strings")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Decode, nested, "nested")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Decode, numbers, "numbers")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Decode, strings, "strings")->Unit(benchmark::kMicrosecond);

} // namespace
