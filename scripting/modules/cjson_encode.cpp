// cjson.encode: a Lua value to JSON text, depth-first into one buffer.
#include "cjson_config.h"
#include "cjson_number.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace cjson {

namespace {

// Escape of each byte: length 0 means the byte is copied as it is.
struct Escape {
    // Number of leading bytes of text that belong to the escape; the rest of text is padding that
    // lets string() copy a fixed six bytes.
    unsigned char length;
    char text[7];
};

struct EscapeTable {
    Escape entries[256];

    EscapeTable() : entries()
    {
        const char* hex = "0123456789abcdef";
        for (int c = 0; c < 32; ++c)
            entries[c] = Escape{6, {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 15], 0}};
        entries['\b'] = Escape{2, {'\\', 'b'}};
        entries['\t'] = Escape{2, {'\\', 't'}};
        entries['\n'] = Escape{2, {'\\', 'n'}};
        entries['\f'] = Escape{2, {'\\', 'f'}};
        entries['\r'] = Escape{2, {'\\', 'r'}};
        entries['"'] = Escape{2, {'\\', '"'}};
        entries['/'] = Escape{2, {'\\', '/'}};
        entries['\\'] = Escape{2, {'\\', '\\'}};
        entries[127] = Escape{6, {'\\', 'u', '0', '0', '7', 'f'}};
    }
};

const EscapeTable kEscapes;

class Encoder {
public:
    Encoder(lua_State* L, const JsonConfig& cfg, JsonBuffer& out) : L_(L), cfg_(cfg), out_(out) {}

    // Appends the value on the top of the stack; leaves the stack as it was.
    void value(int depth)
    {
        switch (lua_type(L_, -1)) {
        case LUA_TSTRING: {
            std::size_t len;
            const char* s = lua_tolstring(L_, -1, &len);
            string(s, len);
            return;
        }
        case LUA_TNUMBER:
            number(lua_tonumber(L_, -1), -1);
            return;
        case LUA_TBOOLEAN:
            if (lua_toboolean(L_, -1))
                out_.append("true", 4);
            else
                out_.append("false", 5);
            return;
        case LUA_TTABLE:
            // The outermost table gets depth 1 and each nested one adds 1; array() and object()
            // pass their own depth on, so siblings share a level.
            table(depth + 1);
            return;
        case LUA_TNIL:
            out_.append("null", 4);
            return;
        case LUA_TLIGHTUSERDATA:
            // Only a null light userdata stands for JSON null; another pointer leaves the switch
            // and raises the error.
            if (!lua_touserdata(L_, -1)) {
                out_.append("null", 4);
                return;
            }
            break;
        default:
            break;
        }
        fail(-1, text::kUnsupportedType);
    }

private:
    [[noreturn]] void fail(int index, const char* reason)
    {
        luaL_error(L_, text::kCannotSerialise, luaL_typename(L_, index), reason);
        std::abort(); // not reached: luaL_error does not return
    }

    void string(const char* s, std::size_t len)
    {
        // Worst case: six bytes for each input byte plus two quotes, so 3 bytes reserve 20. The
        // loop writes through a raw pointer and relies on this room.
        out_.reserve(len * 6 + 2);
        char* o = out_.tail();
        char* start = o;
        *o++ = '"';
        for (std::size_t i = 0; i < len; ++i) {
            // Plain char may be signed; without the cast, bytes from 128 up could index before the
            // table.
            auto c = static_cast<unsigned char>(s[i]);
            const Escape& e = kEscapes.entries[c];
            if (e.length == 0) {
                *o++ = static_cast<char>(c);
            } else {
                // Copies six bytes whatever the length, then advances by the real length; the next
                // write covers the surplus, and the reservation has room for it.
                std::memcpy(o, e.text, 6);
                o += e.length;
            }
        }
        *o++ = '"';
        out_.commit(static_cast<std::size_t>(o - start));
    }

    // index: where the number stands on the stack (a key is named in the error).
    void number(double v, int index)
    {
        if (!std::isfinite(v)) {
            switch (cfg_.encodeInvalidNumbers) {
            case InvalidNumbers::Off:
                fail(index, text::kNotFinite);
            case InvalidNumbers::Null:
                out_.append("null", 4);
                return;
            case InvalidNumbers::On:
                if (std::isnan(v))
                    out_.append("NaN", 3);
                else if (v > 0)
                    out_.append("Infinity", 8);
                else
                    out_.append("-Infinity", 9);
                return;
            }
        }
        out_.reserve(kNumberTextSize);
        out_.commit(formatNumber(out_.tail(), v, cfg_.encodeNumberPrecision));
    }

    // Length of the table on the top as an array, or -1 to write it as an object.
    std::int64_t arrayLength()
    {
        // Kept as a double so that a huge or infinite key can be compared with INT_MAX before any
        // cast.
        double max = 0;
        std::int64_t items = 0;
        lua_pushnil(L_);
        while (lua_next(L_, -2) != 0) {
            if (lua_type(L_, -2) == LUA_TNUMBER) {
                double k = lua_tonumber(L_, -2);
                if (k == std::floor(k) && k >= 1) {
                    if (k > max)
                        max = k;
                    ++items;
                    // Drops the value but keeps the key, which lua_next needs to continue.
                    lua_pop(L_, 1);
                    continue;
                }
            }
            // The walk ends here, so key and value both go and the table is on top again.
            lua_pop(L_, 2);
            return -1;
        }
        // Keys beyond what lua_rawgeti addresses count as too sparse.
        bool sparse = cfg_.encodeSparseRatio > 0 && max > static_cast<double>(items) * cfg_.encodeSparseRatio
            && max > cfg_.encodeSparseSafe;
        // With ratio 2 and safe limit 10, keys 1 and 30 give items 2 and max 30: 30 exceeds both 4
        // and 10, so the table is sparse. A ratio of 0 turns that test off, but the INT_MAX bound
        // still holds.
        if (sparse || max > INT_MAX) {
            if (!cfg_.encodeSparseConvert)
                fail(-1, text::kSparseArray);
            return -1;
        }
        return static_cast<std::int64_t>(max);
    }

    void table(int depth)
    {
        if (depth > cfg_.encodeMaxDepth || !lua_checkstack(L_, 3))
            luaL_error(L_, text::kExcessiveNesting, depth);
        std::int64_t length = arrayLength();
        // An empty table has length 0 and is written as {}, like the tables that returned -1.
        if (length > 0)
            array(static_cast<int>(length), depth);
        else
            object(depth);
    }

    void array(int length, int depth)
    {
        out_.put('[');
        for (int i = 1; i <= length; ++i) {
            if (i > 1)
                out_.put(',');
            // A hole yields nil and is written as null, so {1, nil, 3} becomes [1,null,3].
            lua_rawgeti(L_, -1, i);
            value(depth);
            lua_pop(L_, 1);
        }
        out_.put(']');
    }

    void object(int depth)
    {
        out_.put('{');
        bool first = true;
        lua_pushnil(L_);
        while (lua_next(L_, -2) != 0) {
            if (!first)
                out_.put(',');
            first = false;
            // The type is tested before lua_tolstring, which would turn a number key into a string
            // in place and confuse lua_next.
            switch (lua_type(L_, -2)) {
            case LUA_TSTRING: {
                std::size_t len;
                const char* s = lua_tolstring(L_, -2, &len);
                string(s, len);
                break;
            }
            case LUA_TNUMBER:
                // JSON keys must be strings, so the key 1.5 is written as "1.5".
                out_.put('"');
                number(lua_tonumber(L_, -2), -2);
                out_.put('"');
                break;
            default:
                fail(-2, text::kBadKey);
            }
            out_.put(':');
            value(depth);
            lua_pop(L_, 1);
        }
        out_.put('}');
    }

    lua_State* L_;
    const JsonConfig& cfg_;
    JsonBuffer& out_;
};

} // namespace

int json_encode(lua_State* L)
{
    JsonConfig* cfg = fetchConfig(L);
    luaL_argcheck(L, lua_gettop(L) == 1, 1, text::kExpectOneArgument);

    JsonBuffer local;
    JsonBuffer* out = cfg->encodeBuffer ? cfg->encodeBuffer.get() : &local;
    // A shared buffer still holds the text of the previous call, and the encoder only appends.
    out->clear();
    Encoder(L, *cfg, *out).value(0);
    // Lua copies the bytes, so the buffer may be reused or destroyed afterwards.
    lua_pushlstring(L, out->data(), out->size());
    return 1;
}

} // namespace cjson
