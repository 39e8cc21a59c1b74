// Script loading: suffix rules, ".luac" first, byte-order mark, decryption
// of signed buffers, the require searcher and archives.
#include "LuaEngine.h"
#include "LuaStack.h"
#include "ScriptLoader.h"
#include "ScriptSettings.h"
#include "script_state.h"
#include "script_fixtures.h"

#include <gtest/gtest.h>
#include <lua.hpp>
#include <zlib.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Reads a global as text and leaves the stack as it was. Numbers are returned as text too; nil and
// other types give "(none)".
std::string global(lua_State* L, const char* name)
{
    lua_getglobal(L, name);
    std::string value = lua_isstring(L, -1) ? lua_tostring(L, -1) : "(none)";
    lua_pop(L, 1);
    return value;
}

// The script leaves its own file name in a global and returns 7, so a test can tell which file ran
// and that its result came back.
std::string setsChosen(const std::string& name) { return "chosen = '" + name + "'; return 7"; }

class ScriptLoading : public ::testing::Test {
protected:
    TempScriptDir dir;
    lua_harness::FreshStack stack;
    // Members are initialised in the order declared, so this line has to stay below `stack`.
    lua_State* L = stack.state();
};

} // namespace

TEST_F(ScriptLoading, RunScriptFilePrefersCompiledAndCutsSuffixes)
{
    // The name is cut first, then ".luac", ".lua" and the name as given are tried. "a.luac.txt" is
    // cut to "a", so a.luac or else a.lua is run. "b.lua.bak" is not cut, so b.lua.bak.lua comes
    // before the file itself.
    struct Case {
        std::vector<std::string> files;
        std::string given;
        std::string chosen;
    } cases[] = {
        {{"main.lua", "main.luac"}, "main.lua", "main.luac"},
        {{"main.lua", "main"}, "main", "main.lua"},
        {{"main"}, "main", "main"},
        {{"a.luac", "a.lua", "a.luac.txt"}, "a.luac.txt", "a.luac"},
        {{"a.lua", "a.luac.txt"}, "a.luac.txt", "a.lua"},
        {{"b.lua.bak"}, "b.lua.bak", "b.lua.bak"},
        {{"b.lua.bak", "b.lua.bak.lua"}, "b.lua.bak", "b.lua.bak.lua"},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Each case gets its own folder. In a shared one the main.luac of the first case would
        // also win in the second.
        const std::string sub = "case" + std::to_string(n++) + "/";
        SCOPED_TRACE(sub + c.files.front());
        for (const std::string& file : c.files)
            dir.write(sub + file, setsChosen(file));
        // Cleared so that a script that did not run shows up as "(none)" and not as the choice of
        // the round before.
        lua_pushnil(L);
        lua_setglobal(L, "chosen");
        EXPECT_EQ(stack->runScriptFile((sub + c.given).c_str()), 7) << c.given;
        EXPECT_EQ(global(L, "chosen"), c.chosen) << c.given;
        EXPECT_EQ(lua_gettop(L), 0);
    }
    EXPECT_EQ(stack->runScriptFile("missing.lua"), 0);
}

TEST_F(ScriptLoading, PlainAndEncryptedScriptsMixOnceDecryptionIsOn)
{
    dir.write("plain.lua", "plain = 'yes'");
    // The byte-order mark is inside the encrypted text, so it only comes to light after decryption
    // and has to be tested for at that point.
    dir.write("secret.luac", encryptScript("\xEF\xBB\xBFsecret = 'yes'"));
    stack->runScriptFile("secret.lua");
    EXPECT_EQ(global(L, "secret"), "(none)") << "decryption is off until the switch";
    lua_settop(L, 0);

    stack->setScriptCipherKey("Mf8QzuTe", 8, "tulmar", 6);
    ASSERT_TRUE(stack->isDecryptionEnabled());
    // An unsigned file still loads as plain source while decryption is on; the sign at the start
    // of the data decides.
    stack->runScriptFile("plain.lua");
    stack->runScriptFile("secret.lua");
    EXPECT_EQ(global(L, "plain"), "yes");
    EXPECT_EQ(global(L, "secret"), "yes") << "decrypted, then the byte-order mark skipped";
    EXPECT_EQ(lua_gettop(L), 0);
}

// Each row leaves out one of the four arguments, as a null pointer or a zero length.
TEST_F(ScriptLoading, CipherSwitchNeedsAllFourArguments)
{
    const struct {
        const char* key;
        int keyLength;
        const char* sign;
        int signLength;
    } offCases[] = {{nullptr, 8, "tulmar", 6}, {"Mf8QzuTe", 0, "tulmar", 6}, {"Mf8QzuTe", 8, nullptr, 6}, {"Mf8QzuTe", 8, "tulmar", 0}};
    for (const auto& c : offCases) {
        // Decryption is switched on before each row, so the check shows that an incomplete call
        // turns it off, not merely that it fails to turn it on.
        stack->setScriptCipherKey("Mf8QzuTe", 8, "tulmar", 6);
        stack->setScriptCipherKey(c.key, c.keyLength, c.sign, c.signLength);
        EXPECT_FALSE(stack->isDecryptionEnabled());
    }
}

TEST_F(ScriptLoading, SignedBufferThatDoesNotDecryptIsALoadErrorNamingTheFile)
{
    stack->setScriptCipherKey("Mf8QzuTe", 8, "tulmar", 6);
    const std::string sign = ScriptSettings::current().sign;
    const std::string good = encryptScript("return 1");
    std::string tampered = good;
    // Only the last byte is changed. The sign at the front stays whole, so the buffer still counts
    // as signed and has to fail in decryption.
    tampered[tampered.size() - 1] ^= 0x55;
    const struct {
        std::string bytes;
        bool decryptError;
    } cases[] = {
        {tampered, true},
        {sign + "abcd", true},       // one ciphertext word never decrypts
        {sign + "ab", true},
        {sign, false},               // exactly the sign: not signed, plain source
        {good, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.bytes.size()) + " bytes" + (c.decryptError ? ", not decrypted" : ""));
        // Either a compiled chunk or an error message is left on the stack, so a string on top
        // means that loading failed.
        const int status = stack->loadScriptBuffer(L, c.bytes.data(), c.bytes.size(), "src/game.luac");
        const std::string message = lua_isstring(L, -1) ? lua_tostring(L, -1) : "";
        const bool isDecryptError = message == "cannot decrypt script 'src/game.luac'";
        EXPECT_EQ(isDecryptError, c.decryptError) << message;
        // The other rows are only checked for the absence of this message. The bare sign, for one,
        // is handed to Lua as source and need not load.
        if (c.decryptError) {
            EXPECT_NE(status, 0);
        }
        lua_settop(L, 0);
    }
}

TEST_F(ScriptLoading, AScriptThatDoesNotLoadLogsWhy)
{
    stack->setScriptCipherKey("Mf8QzuTe", 8, "tulmar", 6);
    dir.write("broken.lua", "x = = 1");
    dir.write("locked.luac", ScriptSettings::current().sign + "abcd");
    const struct {
        const char* given;
        const char* logged;
    } cases[] = {
        {"broken.lua", "[LUA ERROR] "},
        {"locked.lua", "[LUA ERROR] cannot decrypt script '"},
        {"src/sdkMian.lua", "[LUA ERROR] cannot open src/sdkMian.lua\n"},
    };
    for (const auto& c : cases) {
        // Captures one run at a time, so that each log line can be matched to its case.
        testing::internal::CaptureStdout();
        EXPECT_EQ(stack->runScriptFile(c.given), 0) << c.given;
        const std::string out = testing::internal::GetCapturedStdout();
        // A reverse search limited to position 0 can only match at the start, so this tests that
        // the output begins with the expected text.
        EXPECT_EQ(out.rfind(c.logged, 0), 0u) << c.given << ": " << out;
        EXPECT_EQ(lua_gettop(L), 0) << c.given;
    }
    // The error names the file, line and cause, the file name kept however
    // long the folder path before it.
    const std::string deep = std::string(3, 'f') + "/" + std::string(80, 'd') + "/src/";
    // The folder part alone is 3 + 1 + 80 + 5 = 89 characters, more than the 60 that Lua's short
    // source name holds by default, so a plain Lua message could lose the file name.
    dir.write(deep + "broken.lua", "x = = 1");
    // This file loads and then fails on its second line while running, so the messages of both
    // stages are covered.
    dir.write(deep + "raises.lua", "local x = 1\nerror('boom')\n");
    // Another file than above: the same error again would be counted, not said.
    dir.write("unfinished.lua", "x = = 1");
    for (const auto& [given, cause] : {std::pair<std::string, std::string>{"unfinished.lua", ":1: unexpected symbol near '='"},
                                       {deep + "broken.lua", ":1: unexpected symbol near '='"},
                                       {deep + "raises.lua", ":2: boom"}}) {
        testing::internal::CaptureStdout();
        stack->runScriptFile(given.c_str());
        const std::string out = testing::internal::GetCapturedStdout();
        // Without a slash rfind gives npos, and npos + 1 is 0, so the whole name is kept.
        const std::string name = given.substr(given.rfind('/') + 1);
        EXPECT_NE(out.find("/" + name + cause), std::string::npos) << given << ": " << out;
        EXPECT_EQ(lua_gettop(L), 0) << given;
    }
}

TEST_F(ScriptLoading, ByteOrderMarkIsSkippedOnlyWhenWhole)
{
    // The hex escape ends before the "r", which is no hex digit, so the source after the three
    // mark bytes is "return 5" in full.
    for (const std::string& source : {std::string("\xEF\xBB\xBFreturn 5"), std::string("return 5")}) {
        ASSERT_EQ(stack->loadScriptBuffer(L, source.data(), source.size(), "bom"), 0);
        EXPECT_EQ(stack->callFunction(0), 5);
    }
    // Two of the three mark bytes are not skipped. They stay in the source and make it a syntax
    // error.
    const std::string partial = "\xEF\xBBreturn 5";
    EXPECT_NE(stack->loadScriptBuffer(L, partial.data(), partial.size(), "partial"), 0);
    lua_settop(L, 0);
    // One and two bytes: no mark test, loaded as they are.
    for (const std::string& tiny : {std::string("\xEF"), std::string("\xEF\xBB"), std::string(" ")}) {
        // A heap block of the exact length: nothing readable behind it.
        std::vector<char> bytes(tiny.begin(), tiny.end());
        // A single space is an empty chunk and loads with status 0, while bytes from the mark are
        // no Lua source.
        EXPECT_EQ(stack->loadScriptBuffer(L, bytes.data(), bytes.size(), "tiny"), tiny == " " ? 0 : LUA_ERRSYNTAX)
            << tiny.size();
        lua_settop(L, 0);
    }
}

TEST_F(ScriptLoading, TestSignIsOffUnlessItsKeyIsSet)
{
    // The settings are read from the environment on reload(), not at each use, so each change of
    // the variable in this test is followed by a reload.
    setenv("DORVANE_SCRIPT_TEST_KEY", "tail-bytes", 1);
    ScriptSettings::reload();
    // The text has to be signed while the key is set; what follows uses the same bytes with the
    // key gone and then with the key back.
    const std::string signed_ = encryptWithTestSign("viaTest = 'yes'");
    unsetenv("DORVANE_SCRIPT_TEST_KEY");
    ScriptSettings::reload();
    stack->setScriptCipherKey("Mf8QzuTe", 8, "tulmar", 6);

    // Switching on the main cipher does not help here: with the test key unset the bytes do not
    // load.
    EXPECT_NE(stack->loadScriptBuffer(L, signed_.data(), signed_.size(), "t"), 0);
    lua_settop(L, 0);

    setenv("DORVANE_SCRIPT_TEST_KEY", "tail-bytes", 1);
    ScriptSettings::reload();
    ASSERT_EQ(stack->loadScriptBuffer(L, signed_.data(), signed_.size(), "t"), 0);
    stack->callFunction(0);
    EXPECT_EQ(global(L, "viaTest"), "yes");
    // Environment and settings belong to the whole process, so both are put back for the tests
    // that follow.
    unsetenv("DORVANE_SCRIPT_TEST_KEY");
    ScriptSettings::reload();
}

TEST_F(ScriptLoading, RequireWalksThePathCompiledFirst)
{
    // Path entries: ./first/?.lua (the "./" dropped) and second/?.lua.
    dir.write("first/game/ui/panel.lua", "return 'first lua'");
    // Within one path entry the .luac file wins, but the order of the entries comes first: the
    // .lua file in first/ is chosen over this one.
    dir.write("second/game/ui/panel.luac", "return 'second luac'");
    dir.write("second/game/ui/panel.lua", "return 'second lua'");
    dir.write("second/game/only.luac", encryptScript("return 'encrypted luac'"));
    dir.write("second/game/only.lua", "return 'plain lua'");
    // The searcher loads through the process's stack and its switch.
    LuaStack* processStack = lua_harness::scriptEngine()->getLuaStack();
    processStack->setScriptCipherKey("Mf8QzuTe", 8, "tulmar", 6);
    // The result is kept and only tested after the switch is turned off again. Asserting here
    // would leave the process's stack with decryption on when the script fails.
    const bool loaded = lua_harness::runString(L, R"(
        package.path = "./first/?.lua;second/?.lua;"
        expect_eq(require("game.ui.panel"), "first lua", "earlier entry wins")
        expect_eq(require("game.only.lua"), "encrypted luac", "suffix cut, .luac first")
        local ok, message = pcall(require, "game.none")
        expect_true(not ok, "missing module")
        test_done()
    )");
    processStack->setScriptCipherKey(nullptr, 0, nullptr, 0);
    EXPECT_TRUE(loaded);
}

TEST_F(ScriptLoading, InstalledLoaderSitsAtEntryTwo)
{
    ASSERT_TRUE(lua_harness::runString(L, R"(
        local loaders = package.loaders
        expect_eq(#loaders, 5, "four searchers of Lua and ours")
        package.preload.fromPreload = function() return "preloaded" end
        expect_eq(loaders[1]("fromPreload")(), "preloaded", "entry 1 is the preload searcher")
        -- Lua's own searchers follow from 3: Lua file, C library, C root.
        package.path, package.cpath = "./?.lua", "./?.so"
        local messages = { [3] = "no file './none/such.lua'", [4] = "no file './none/such.so'",
                           [5] = "no file './none.so'" }
        for i = 3, 5 do
            local message = loaders[i]("none.such")
            expect_true(type(message) == "string" and message:find(messages[i], 1, true) ~= nil,
                        "entry " .. i .. ": " .. tostring(message))
        end
        test_done()
    )"));
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "loaders");
    lua_rawgeti(L, -1, 2);
    // The searcher is recognised by the address of its C function, so this does not depend on what
    // it would find or report.
    EXPECT_EQ(lua_tocfunction(L, -1), &lua_module_loader);
    lua_settop(L, 0);
}

namespace {

// A ZIP archive of stored (method 0) or deflated (method 8) entries.
std::string zipOf(const std::vector<std::pair<std::string, std::string>>& entries, bool compress)
{
    // Appends the lowest `bytes` bytes of a number, lowest first, as ZIP wants them: 0x04034b50
    // with 4 bytes gives 50 4b 03 04.
    auto le = [](std::string& out, uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out += char((v >> (8 * i)) & 0xff);
    };
    // Built in one pass: `zip` takes a header, the name and the data of each entry, while
    // `central` gathers the matching directory records, to be appended at the end.
    std::string zip, central;
    for (const auto& [name, data] : entries) {
        std::string body = data;
        if (compress) {
            z_stream zs{};
            // The negative window size makes zlib write a raw deflate stream without its own
            // header and checksum, which is the form ZIP uses for method 8.
            deflateInit2(&zs, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
            // deflateBound gives the worst-case size, so a single call with Z_FINISH can complete
            // the stream; the buffer is cut to the real length afterwards.
            body.resize(deflateBound(&zs, data.size()));
            zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
            zs.avail_in = data.size();
            zs.next_out = reinterpret_cast<Bytef*>(body.data());
            zs.avail_out = body.size();
            deflate(&zs, Z_FINISH);
            body.resize(zs.total_out);
            deflateEnd(&zs);
        }
        // The checksum covers the uncompressed data, whichever method stores it.
        const uint32_t crc = crc32(0, reinterpret_cast<const Bytef*>(data.data()), data.size());
        // Taken before this entry's header is appended, because the directory record has to point
        // to the start of that header.
        const uint32_t offset = zip.size();
        // The 26 bytes from the needed version to the length of the extra field are the same in
        // both headers, so they are built once. The comma operator runs the calls from left to
        // right, which keeps the fields in order.
        std::string common;
        le(common, 20, 2), le(common, 0, 2), le(common, compress ? 8 : 0, 2), le(common, 0, 4);
        // The stored size comes before the original one; they are equal when the entry is not
        // compressed.
        le(common, crc, 4), le(common, body.size(), 4), le(common, data.size(), 4), le(common, name.size(), 2);
        le(common, 0, 2);
        le(zip, 0x04034b50, 4);
        zip += common + name + body;
        le(central, 0x02014b50, 4), le(central, 20, 2);
        central += common;
        // The fields that only the directory record has: comment length, disk number, both
        // attribute fields and the offset of the entry's own header.
        le(central, 0, 2), le(central, 0, 2), le(central, 0, 2), le(central, 0, 4), le(central, offset, 4);
        central += name;
    }
    // Has to be read before the directory is appended; the end record states where the directory
    // begins.
    const uint32_t centralOffset = zip.size();
    zip += central;
    le(zip, 0x06054b50, 4), le(zip, 0, 4), le(zip, entries.size(), 2), le(zip, entries.size(), 2);
    le(zip, central.size(), 4), le(zip, centralOffset, 4), le(zip, 0, 2);
    return zip;
}

} // namespace

TEST_F(ScriptLoading, ArchiveChunksGoToThePreloadTable)
{
    // Both storage methods must give the same chunks, so the archive is written anew and checked
    // by the same script in each round.
    for (bool deflated : {false, true}) {
        dir.write("bundle.zip", zipOf({{"game/a.lua", "return 'a'"},
                                       {"game\\b.luac", "return 'b'"},
                                       {"broken.lua", "return +"},
                                       {"empty.lua", ""},
                                       {"c.txt.lua", "return 'c'"}},
                                      deflated));
        // An entry that does not compile and an empty one do not make the whole call fail; they
        // are only missing from the table.
        ASSERT_TRUE(stack->loadChunksFromArchive("bundle.zip"));
        EXPECT_EQ(lua_gettop(L), 0);
        // The script empties the preload table at its end. Otherwise the second round could pass
        // on chunks left by the first.
        ASSERT_TRUE(lua_harness::runString(L, R"(
            local p = package.preload
            expect_eq(p["game.a"](), "a", "slash to dot, .lua cut")
            expect_eq(p["game.b"](), "b", "backslash to dot, .luac cut")
            expect_eq(p["c.txt"](), "c", "only the last suffix cut")
            expect_eq(p.broken, nil, "a chunk that does not load is left out")
            expect_eq(p.empty, nil, "an empty entry is left out")
            for k in pairs(p) do p[k] = nil end
            test_done()
        )"));
    }
    EXPECT_FALSE(stack->loadChunksFromArchive("missing.zip"));
    // The file exists and can be read, so it has to be refused for its content, unlike the missing
    // one above.
    dir.write("notzip.zip", "this is not a zip archive at all");
    EXPECT_FALSE(stack->loadChunksFromArchive("notzip.zip"));
}
