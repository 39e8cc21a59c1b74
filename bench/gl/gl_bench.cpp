// Cost of a cheap module gl wrapper against the bare GL call from C, on the
// headless context: 1,000,000 calls of gl.getError and of gl.uniform1f from
// a Lua loop, and the same calls in a C loop. Each BM_lua_* also times the
// bare loop in alternating rounds and reports "vs_bare", its time over the
// bare loop's.
#include <GL/glew.h>

#include <benchmark/benchmark.h>
#include <lua.hpp>

#include <chrono>
#include <stdexcept>
#include <string>

#include "2d/headless/GLViewImpl.h"
#include "LuaEngine.h"
#include "LuaStack.h"
#include "ScriptRegistrations.h"
#include "support/ShortRun.h"

namespace {

const int kCalls = bench::sized(1000000, 10000);

struct Context {
    lua_State* L = nullptr;
    GLuint program = 0;
    GLint location = -1;
};

GLuint compile(GLenum kind, const char* source)
{
    const GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    return shader;
}

Context& context()
{
    static Context c = [] {
        Context made;
        cc::GLContextAttrs attrs = {8, 8, 8, 8, 24, 8, 0};
        cc::GLView::setGLContextAttrs(attrs);
        auto* view = cc::GLViewImpl::createWithRect("gl bench", cc::Rect(0, 0, 16, 16), 1.0f, false);
        if (!view->isOpenGLReady())
            throw std::runtime_error("no headless GL context");
        made.program = glCreateProgram();
        glAttachShader(made.program, compile(GL_VERTEX_SHADER, "uniform float u; void main() { gl_Position = vec4(u); }"));
        glAttachShader(made.program, compile(GL_FRAGMENT_SHADER, "void main() { gl_FragColor = vec4(1.0); }"));
        glLinkProgram(made.program);
        glUseProgram(made.program);
        made.location = glGetUniformLocation(made.program, "u");
        // The program's registrations: module gl among them.
        made.L = LuaEngine::getInstance(kStackRegistrations)->getLuaStack()->getLuaState();
        return made;
    }();
    return c;
}

using Clock = std::chrono::steady_clock;

double bare_getError()
{
    const auto start = Clock::now();
    GLenum sum = 0;
    for (int i = 0; i < kCalls; ++i)
        sum += glGetError();
    benchmark::DoNotOptimize(sum);
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double bare_uniform1f()
{
    const GLint location = context().location;
    const auto start = Clock::now();
    for (int i = 0; i < kCalls; ++i)
        glUniform1f(location, static_cast<float>(i));
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Compiles the Lua loop once; each call runs kCalls calls of the wrapper.
int lua_loop(const std::string& body)
{
    lua_State* L = context().L;
    const std::string code = "local gl, location = gl, ... return function() for i = 1, " + std::to_string(kCalls) +
                             " do " + body + " end end";
    if (luaL_loadstring(L, code.c_str()) != 0)
        throw std::runtime_error(lua_tostring(L, -1));
    lua_pushnumber(L, context().location);
    lua_call(L, 1, 1);
    return luaL_ref(L, LUA_REGISTRYINDEX);
}

double run_lua(int loop)
{
    lua_State* L = context().L;
    const auto start = Clock::now();
    lua_rawgeti(L, LUA_REGISTRYINDEX, loop);
    lua_call(L, 0, 0);
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Times the Lua loop of `body` against the bare loop in alternating rounds.
void compare(benchmark::State& state, const std::string& body, double (*bare)())
{
    const int loop = lua_loop(body);
    double luaSeconds = 0, bareSeconds = 0;
    long rounds = 0;
    for (auto _ : state) {
        luaSeconds += run_lua(loop);
        state.PauseTiming();
        bareSeconds += bare();
        state.ResumeTiming();
        ++rounds;
    }
    state.counters["ns_per_call"] = luaSeconds * 1e9 / (static_cast<double>(rounds) * kCalls);
    state.counters["vs_bare"] = luaSeconds / bareSeconds;
    luaL_unref(context().L, LUA_REGISTRYINDEX, loop);
}

void BM_bare_getError(benchmark::State& state)
{
    context();
    for (auto _ : state)
        bare_getError();
}
BENCHMARK(BM_bare_getError)->Unit(benchmark::kMillisecond);

void BM_lua_getError(benchmark::State& state)
{
    compare(state, "gl.getError()", bare_getError);
}
BENCHMARK(BM_lua_getError)->Unit(benchmark::kMillisecond);

// The floor of any wrapper: a Lua function that only makes the GL call and
// pushes its result, with no argument test.
int minimal_getError(lua_State* L)
{
    lua_pushnumber(L, glGetError());
    return 1;
}

void BM_lua_minimal_getError(benchmark::State& state)
{
    lua_register(context().L, "bench_minimal_getError", minimal_getError);
    compare(state, "bench_minimal_getError()", bare_getError);
}
BENCHMARK(BM_lua_minimal_getError)->Unit(benchmark::kMillisecond);

void BM_bare_uniform1f(benchmark::State& state)
{
    context();
    for (auto _ : state)
        bare_uniform1f();
}
BENCHMARK(BM_bare_uniform1f)->Unit(benchmark::kMillisecond);

void BM_lua_uniform1f(benchmark::State& state)
{
    compare(state, "gl.uniform1f(location, i)", bare_uniform1f);
}
BENCHMARK(BM_lua_uniform1f)->Unit(benchmark::kMillisecond);

} // namespace
