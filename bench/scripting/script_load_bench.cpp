// Loading a 1 MB script, plain and encrypted; the "ratio" counter of the
// encrypted run is its time per load over the plain one.
#include "LuaStack.h"
#include "ScriptSettings.h"
#include "xxtea.h"

#include <benchmark/benchmark.h>
#include <lua.hpp>

#include <chrono>
#include <cstdlib>
#include <string>

namespace {

// Appends whole lines until the source holds at least 1,048,576 bytes, so it overshoots by less
// than one line. Each local sits in its own do block, since Lua limits a function to 200 active
// locals.
std::string megabyteScript()
{
    std::string source;
    for (int i = 0; source.size() < (1u << 20); ++i)
        source += "do local v = { n = " + std::to_string(i) + ", s = 'text' } end\n";
    return source;
}

std::string encrypted(const std::string& plain)
{
    const ScriptSettings& s = ScriptSettings::current();
    unsigned char key[16] = {};
    // Copies at most 15 bytes, so the sixteenth stays zero, and a shorter key is padded with
    // zeros.
    s.key.copy(reinterpret_cast<char*>(key), 15);
    size_t length = 0;
    unsigned char* cipher =
        xxtea_encrypt_bytes(reinterpret_cast<const unsigned char*>(plain.data()), plain.size(), key, &length);
    // The sign goes unencrypted ahead of the cipher bytes. The explicit length keeps any zero
    // bytes among them.
    std::string out = s.sign + std::string(reinterpret_cast<char*>(cipher), length);
    std::free(cipher);
    return out;
}

double secondsPerLoad(LuaStack* stack, const std::string& buffer, int rounds)
{
    lua_State* L = stack->getLuaState();
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i) {
        stack->loadScriptBuffer(L, buffer.data(), buffer.size(), "bench");
        // Clears what the load left, so the stack does not grow from round to round.
        lua_settop(L, 0);
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / rounds;
}

void loadScript(benchmark::State& state, bool encrypt)
{
    LuaStack* stack = LuaStack::create(nullptr); // loading needs no binding registrations
    stack->setScriptCipherKey("Mf8QzuTe", 8, "tulmar", 6);
    const std::string plain = megabyteScript();
    // Encrypting reads the current script settings, so it comes after the key is set, and outside
    // the timed loop.
    const std::string buffer = encrypt ? encrypted(plain) : plain;
    lua_State* L = stack->getLuaState();
    for (auto _ : state) {
        if (stack->loadScriptBuffer(L, buffer.data(), buffer.size(), "bench") != 0)
            state.SkipWithError("the script does not load");
        lua_settop(L, 0);
    }
    // Counts plain bytes in both cases, so their throughputs compare directly.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(plain.size()));
    if (encrypt) {
        // Interleaved rounds, so that both loads see the same machine state.
        double encryptedTime = 0, plainTime = 0;
        for (int round = 0; round < 10; ++round) {
            encryptedTime += secondsPerLoad(stack, buffer, 1);
            plainTime += secondsPerLoad(stack, plain, 1);
        }
        // A ratio of sums over ten loads each: 30 ms against 20 ms gives 1.5.
        state.counters["ratio"] = encryptedTime / plainTime;
    }
}

} // namespace

BENCHMARK_CAPTURE(loadScript, plain, false)->Unit(benchmark::kMillisecond);
// Here "encrypted" is only the case's name, giving loadScript/encrypted; the true argument selects
// encryption.
BENCHMARK_CAPTURE(loadScript, encrypted, true)->Unit(benchmark::kMillisecond);
