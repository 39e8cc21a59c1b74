// Module "pack": string.pack and string.unpack over binary layouts.
//
// A format is read letter by letter; digits right after a letter are its
// count (1 without). "<" ">" "=" set the byte order (native is
// little-endian), space and "," are ignored. unpack reads untrusted data:
// every item is checked against what is left before it is read, and running
// out of data ends the format without an error.
#include "lua_cmodules.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <utility>

namespace {

const char* const kBadCode = "bad code `%c'";
const char* const kTooManyResults = "too many results to unpack";

enum class Order { Little, Big };

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Reads the count after a letter; saturates instead of overflowing.
std::size_t readCount(const char*& f)
{
    if (!isDigit(*f))
        return 1;
    std::size_t n = 0;
    constexpr std::size_t limit = std::numeric_limits<std::size_t>::max() / 10 - 10;
    while (isDigit(*f)) {
        if (n < limit)
            n = n * 10 + static_cast<std::size_t>(*f - '0');
        ++f;
    }
    return n;
}

// Truncation toward zero; INT32_MIN outside the signed 32-bit range and for NaN.
std::int32_t toInt(double v)
{
    double t = std::trunc(v);
    if (!(t >= -2147483648.0 && t <= 2147483647.0))
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(t);
}

// Low 32 bits of the signed 64-bit truncation (INT64_MIN outside it and for NaN).
std::uint32_t toWrap32(double v)
{
    double t = std::trunc(v);
    std::int64_t i = (t >= -9223372036854775808.0 && t < 9223372036854775808.0)
        ? static_cast<std::int64_t>(t)
        : std::numeric_limits<std::int64_t>::min();
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(i));
}

// Appends n bytes of an unsigned value in the given order.
void addInteger(luaL_Buffer* b, std::uint64_t v, int n, Order order)
{
    char bytes[8];
    for (int k = 0; k < n; ++k)
        bytes[order == Order::Little ? k : n - 1 - k] = static_cast<char>((v >> (8 * k)) & 0xff);
    luaL_addlstring(b, bytes, static_cast<std::size_t>(n));
}

template <typename T>
void addRaw(luaL_Buffer* b, T value, Order order)
{
    char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    if (order == Order::Big)
        for (std::size_t k = 0; k < sizeof(T) / 2; ++k)
            std::swap(bytes[k], bytes[sizeof(T) - 1 - k]);
    luaL_addlstring(b, bytes, sizeof(T));
}

// Reads n bytes as an unsigned value in the given order.
std::uint64_t getInteger(const char* p, int n, Order order)
{
    std::uint64_t v = 0;
    for (int k = 0; k < n; ++k) {
        auto byte = static_cast<unsigned char>(p[order == Order::Little ? k : n - 1 - k]);
        v |= static_cast<std::uint64_t>(byte) << (8 * k);
    }
    return v;
}

template <typename T>
T getRaw(const char* p, Order order)
{
    char bytes[sizeof(T)];
    std::memcpy(bytes, p, sizeof(T));
    if (order == Order::Big)
        for (std::size_t k = 0; k < sizeof(T) / 2; ++k)
            std::swap(bytes[k], bytes[sizeof(T) - 1 - k]);
    T value;
    std::memcpy(&value, bytes, sizeof(T));
    return value;
}

int badCode(lua_State* L, int arg, char letter)
{
    return luaL_argerror(L, arg, lua_pushfstring(L, kBadCode, letter));
}

// string.pack(format, ...) -> string
int string_pack(lua_State* L)
{
    const char* f = luaL_checkstring(L, 1);
    int arg = 2;
    Order order = Order::Little;
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    while (*f) {
        char c = *f++;
        std::size_t count = readCount(f);
        switch (c) {
        case '<': case '=': order = Order::Little; continue;
        case '>': order = Order::Big; continue;
        case ' ': case ',': continue;
        case 'b': case 'c': case 'h': case 'H': case 'i': case 'l': case 'I': case 'L':
        case 'f': case 'd': case 'n': case 'A': case 'z': case 'p': case 'P': case 'a':
            break;
        default:
            return badCode(L, 1, c);
        }
        for (; count > 0; --count) {
            if (c == 'A' || c == 'z' || c == 'p' || c == 'P' || c == 'a') {
                std::size_t len;
                const char* s = luaL_checklstring(L, arg++, &len);
                if (c == 'p')
                    addInteger(&b, len & 0xff, 1, order);
                else if (c == 'P')
                    addInteger(&b, len & 0xffff, 2, order);
                else if (c == 'a')
                    addInteger(&b, len & 0xffffffffu, 4, order);
                luaL_addlstring(&b, s, len);
                if (c == 'z')
                    luaL_addchar(&b, '\0');
                continue;
            }
            double v = luaL_checknumber(L, arg++);
            switch (c) {
            case 'b': case 'c': addInteger(&b, static_cast<std::uint32_t>(toInt(v)) & 0xff, 1, order); break;
            case 'h': case 'H': addInteger(&b, static_cast<std::uint32_t>(toInt(v)) & 0xffff, 2, order); break;
            case 'i': case 'l': addInteger(&b, static_cast<std::uint32_t>(toInt(v)), 4, order); break;
            case 'I': case 'L': addInteger(&b, toWrap32(v), 4, order); break;
            case 'f': addRaw(&b, static_cast<float>(v), order); break;
            default: addRaw(&b, v, order); break;  // 'd', 'n'
            }
        }
    }
    luaL_pushresult(&b);
    return 1;
}

// Read position of unpack: 0-based, may lie outside the data when init does.
struct Cursor {
    const char* data;
    std::size_t len;
    std::int64_t pos;

    // True when n bytes can be read at pos.
    bool fits(std::uint64_t n) const
    {
        if (pos < 0 || static_cast<std::uint64_t>(pos) > len)
            return false;
        return n <= len - static_cast<std::size_t>(pos);
    }
    const char* at() const { return data + pos; }
};

std::int64_t startPosition(double init)
{
    double t = std::trunc(init - 1);
    if (!(t > -9.0e15))
        return -1;
    if (t > 9.0e15)
        return static_cast<std::int64_t>(9.0e15);
    return static_cast<std::int64_t>(t);
}

void pushValue(lua_State* L)
{
    luaL_checkstack(L, 1, kTooManyResults);
}

// Reads one item at the cursor and pushes it; false when the data is too short.
bool unpackItem(lua_State* L, Cursor& in, char c, Order order)
{
    switch (c) {
    case 'z': {
        if (!in.fits(1))
            return false;
        std::size_t left = in.len - static_cast<std::size_t>(in.pos);
        const void* zero = std::memchr(in.at(), '\0', left);
        std::size_t n = zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - in.at()) : left;
        pushValue(L);
        lua_pushlstring(L, in.at(), n);
        in.pos += static_cast<std::int64_t>(zero ? n + 1 : n);
        return true;
    }
    case 'p': case 'P': case 'a': {
        int width = c == 'p' ? 1 : c == 'P' ? 2 : 4;
        if (!in.fits(static_cast<std::uint64_t>(width)))
            return false;
        std::uint64_t n = getInteger(in.at(), width, order);
        if (!in.fits(static_cast<std::uint64_t>(width) + n))
            return false;
        pushValue(L);
        lua_pushlstring(L, in.at() + width, static_cast<std::size_t>(n));
        in.pos += width + static_cast<std::int64_t>(n);
        return true;
    }
    case 'f': case 'd': case 'n': {
        std::size_t width = c == 'f' ? sizeof(float) : sizeof(double);
        if (!in.fits(width))
            return false;
        pushValue(L);
        lua_pushnumber(L, c == 'f' ? static_cast<double>(getRaw<float>(in.at(), order)) : getRaw<double>(in.at(), order));
        in.pos += static_cast<std::int64_t>(width);
        return true;
    }
    default: {
        int width = (c == 'b' || c == 'c') ? 1 : (c == 'h' || c == 'H') ? 2 : 4;
        if (!in.fits(static_cast<std::uint64_t>(width)))
            return false;
        std::uint64_t v = getInteger(in.at(), width, order);
        double value;
        switch (c) {
        case 'c': value = static_cast<std::int8_t>(v); break;
        case 'h': value = static_cast<std::int16_t>(v); break;
        case 'i': case 'l': value = static_cast<std::int32_t>(v); break;
        default: value = static_cast<double>(v); break;  // 'b', 'H', 'I', 'L'
        }
        pushValue(L);
        lua_pushnumber(L, value);
        in.pos += width;
        return true;
    }
    }
}

// string.unpack(data, format [, init]) -> next position, values...
int string_unpack(lua_State* L)
{
    Cursor in;
    in.data = luaL_checklstring(L, 1, &in.len);
    const char* f = luaL_checkstring(L, 2);
    in.pos = startPosition(luaL_optnumber(L, 3, 1));
    int first = lua_gettop(L) + 1;
    lua_pushnil(L);  // replaced by the next position
    Order order = Order::Little;
    while (*f) {
        char c = *f++;
        std::size_t count = readCount(f);
        switch (c) {
        case '<': case '=': order = Order::Little; continue;
        case '>': order = Order::Big; continue;
        case ' ': case ',': continue;
        case 'A':
            if (!in.fits(count))
                goto done;
            pushValue(L);
            lua_pushlstring(L, in.at(), count);
            in.pos += static_cast<std::int64_t>(count);
            continue;
        case 'b': case 'c': case 'h': case 'H': case 'i': case 'l': case 'I': case 'L':
        case 'f': case 'd': case 'n': case 'z': case 'p': case 'P': case 'a':
            for (; count > 0; --count)
                if (!unpackItem(L, in, c, order))
                    goto done;
            continue;
        default:
            return badCode(L, 2, c);
        }
    }
done:
    lua_pushnumber(L, static_cast<double>(in.pos + 1));
    lua_replace(L, first);
    return lua_gettop(L) - first + 1;
}

const luaL_Reg pack_functions[] = {
    {"pack", string_pack},
    {"unpack", string_unpack},
    {nullptr, nullptr},
};

} // namespace

extern "C" int luaopen_pack(lua_State* L)
{
    luaL_register(L, LUA_STRLIBNAME, pack_functions);
    lua_pop(L, 1);
    return 0;
}
