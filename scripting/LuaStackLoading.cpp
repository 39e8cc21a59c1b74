// LuaStack: running script files, loading script buffers and the require
// searcher.
#include "LuaStack.h"

#include "LuaEngine.h"
#include "LuaErrors.h"
#include "ScriptLoader.h"
#include "base/Data.h"
#include "base/ZipFile.h"
#include "platform/FileUtils.h"

#include <lua.hpp>

#include <cstdlib>
#include <memory>

namespace {

// Frees buffers that came from malloc: those decrypt_if_signed reports as allocated and the
// entries ZipFile::getFileData returns. The cast is needed because std::free takes a non-const
// pointer.
struct FreeDeleter {
    void operator()(const unsigned char* p) const { std::free(const_cast<unsigned char*>(p)); }
};
using DecryptedBuffer = std::unique_ptr<const unsigned char, FreeDeleter>;

} // namespace

// Returns the script's first result as an integer. Since 0 also stands for a file that can't be
// opened, a load error and a failed call, a script that returns 0 can't be told from one that
// failed.
int LuaStack::runScriptFile(const char* filename)
{
    cc::FileUtils* files = cc::FileUtils::getInstance();
    std::string name = strip_script_suffix(filename ? filename : "");
    // Compiled code wins when both files exist. When neither does, the name goes on as
    // strip_script_suffix left it and the read below decides.
    for (const char* suffix : {kCompiledSuffix, kLuaSuffix}) {
        if (files->isFileExist(name + suffix)) {
            name += suffix;
            break;
        }
    }
    const std::string fullPath = files->fullPathForFilename(name);
    const cc::Data data = files->getDataFromFile(fullPath);
    if (data.isNull()) {
        cc::log(lua_texts::kScriptError, (std::string(lua_texts::kCannotOpen) + (filename ? filename : "")).c_str());
        return 0;
    }
    // "@" marks the name as a file's: Lua's messages then keep its end (the
    // file name) when the path is long, where a plain name keeps its start.
    const std::string chunkName = "@" + fullPath;
    // A failed load leaves its message on the stack, and dropCallError logs and pops it. The 0
    // says that no message handler lies below it.
    if (loadScriptBuffer(_state, reinterpret_cast<const char*>(data.getBytes()),
                         static_cast<size_t>(data.getSize()), chunkName.c_str()) != 0) {
        dropCallError(0, LUA_ERRSYNTAX);
        return 0;
    }
    return callFunction(0);
}

// Pushes exactly one value on every path, the chunk or a message, and the callers count on that.
// Decryption comes before the byte-order mark check, so a mark inside the encrypted text is
// skipped as well.
int LuaStack::loadScriptBuffer(lua_State* L, const char* bytes, size_t length, const char* chunkName)
{
    auto* buffer = reinterpret_cast<const unsigned char*>(bytes);
    DecryptedBuffer decrypted;
    if (_decryptionEnabled) {
        bool allocated = false;
        size_t plainLength = 0;
        buffer = decrypt_if_signed(buffer, length, &plainLength, &allocated);
        // Takes ownership while buffer still holds the start of the allocation. The mark check
        // below may move buffer by 3, and that address could not be freed.
        if (allocated)
            decrypted.reset(buffer);
        if (!buffer) {
            // Adding the comparison skips a leading "@": "@src/a.lua" is shown as "src/a.lua", and
            // a name without the sign is shown whole.
            lua_pushfstring(L, lua_texts::kCannotDecrypt, chunkName + (chunkName[0] == '@'));
            return LUA_ERRSYNTAX;
        }
        length = plainLength;
    }
    // The length is tested first, so a buffer of fewer than 3 bytes is never read past its end.
    // luaL_loadbuffer would take the mark for a syntax error.
    if (length >= 3 && buffer[0] == 0xEF && buffer[1] == 0xBB && buffer[2] == 0xBF) {
        buffer += 3;
        length -= 3;
    }
    return luaL_loadbuffer(L, reinterpret_cast<const char*>(buffer), length, chunkName);
}

// False means the archive could not be read, decrypted or opened. A script that fails to load is
// logged and left out, and the result is still true.
bool LuaStack::loadChunksFromArchive(const std::string& archiveFile)
{
    // Drops whatever the caller had on the stack.
    lua_settop(_state, 0);
    cc::FileUtils* files = cc::FileUtils::getInstance();
    const cc::Data data = files->getDataFromFile(files->fullPathForFilename(archiveFile));
    auto* bytes = data.getBytes();
    size_t length = data.isNull() ? 0 : static_cast<size_t>(data.getSize());

    DecryptedBuffer decrypted;
    if (_decryptionEnabled && length > 0) {
        bool allocated = false;
        size_t plainLength = 0;
        const unsigned char* plain = decrypt_if_signed(bytes, length, &plainLength, &allocated);
        if (allocated)
            decrypted.reset(plain);
        bytes = const_cast<unsigned char*>(plain);
        length = plainLength;
    }
    if (!bytes || length == 0)
        return false;

    // Declared after data and decrypted, so it is destroyed before the buffer it was made from.
    std::unique_ptr<cc::ZipFile> zip(cc::ZipFile::createWithBuffer(bytes, static_cast<long>(length)));
    if (!zip)
        return false;

    lua_getglobal(_state, "package");
    lua_getfield(_state, -1, "preload");
    for (std::string file = zip->getFirstFilename(); !file.empty(); file = zip->getNextFilename()) {
        long size = 0;
        std::unique_ptr<const unsigned char, FreeDeleter> entry(zip->getFileData(file, &size));
        if (!entry || size <= 0)
            continue;
        // The key has to match what scripts pass to require: "game/main.lua" becomes "game/main",
        // then "game.main". Other extensions stay part of the key.
        const size_t dot = file.rfind('.');
        if (dot != std::string::npos) {
            const std::string ext = file.substr(dot);
            if (ext == kLuaSuffix || ext == kCompiledSuffix)
                file.erase(dot);
        }
        for (char& c : file)
            if (c == '/' || c == '\\')
                c = '.';
        // Storing the chunk does not run it; that happens at the first require of its name. On
        // both branches the new value is popped, so preload is on top again for the next entry. Of
        // two entries with the same key the later one stays.
        if (loadScriptBuffer(_state, reinterpret_cast<const char*>(entry.get()), static_cast<size_t>(size),
                             file.c_str()) == 0)
            lua_setfield(_state, -2, file.c_str());
        else
            dropCallError(0, LUA_ERRSYNTAX);
    }
    lua_pop(_state, 2);
    return true;
}

// Follows the protocol of package.loaders: a returned function is the module's chunk, a returned
// string is added to the error text of require, and no result lets require try the next searcher.
int lua_module_loader(lua_State* L)
{
    std::string name = strip_script_suffix(luaL_checkstring(L, 1));
    for (char& c : name)
        if (c == '.')
            c = '/';

    lua_getglobal(L, "package");
    lua_getfield(L, -1, "path");
    const std::string path = lua_tostring(L, -1) ? lua_tostring(L, -1) : "";
    lua_pop(L, 2);

    cc::FileUtils* files = cc::FileUtils::getInstance();
    std::string found;
    size_t begin = 0;
    // Both suffixes are tried in one entry before the next, so a ".lua" in an early directory wins
    // over a ".luac" in a later one.
    while (begin < path.size() && found.empty()) {
        size_t end = path.find(';', begin);
        if (end == std::string::npos)
            end = path.size();
        std::string entry = path.substr(begin, end - begin);
        begin = end + 1;
        if (entry.compare(0, 2, "./") == 0)
            entry.erase(0, 2);
        // With the entry "src/?.lua" the module "ui.menu" is looked up as "src/ui/menu.luac", then
        // "src/ui/menu.lua". An entry without "?.lua" serves as the prefix whole.
        const std::string prefix = entry.substr(0, entry.find("?.lua"));
        for (const char* suffix : {kCompiledSuffix, kLuaSuffix}) {
            const std::string candidate = prefix + name + suffix;
            if (files->isFileExist(candidate)) {
                found = candidate;
                break;
            }
        }
    }
    if (found.empty())
        return 0;

    const cc::Data data = files->getDataFromFile(found);
    if (data.isNull() || data.getSize() == 0)
        return 0;
    // The status can be ignored: chunk or message, one value is on the stack to return. L is
    // passed on because require may run in a coroutine, whose stack is not the main one.
    LuaEngine::getInstance()->getLuaStack()->loadScriptBuffer(
        L, reinterpret_cast<const char*>(data.getBytes()), static_cast<size_t>(data.getSize()), found.c_str());
    return 1;
}
