// cjson.decode: JSON text to a Lua value, by recursive descent over tokens.
#include "cjson_config.h"
#include "cjson_number.h"

#include <cstdint>
#include <initializer_list>
#include <cstdlib>
#include <strings.h>

namespace cjson {

namespace {

// The order is shared with kTokenNames. T_WHITESPACE and T_UNKNOWN only classify bytes: next()
// skips the first and resolves the second, so neither ends up in a Token.
enum TokenType : unsigned char {
    T_OBJ_BEGIN, T_OBJ_END, T_ARR_BEGIN, T_ARR_END, T_STRING, T_NUMBER, T_BOOLEAN,
    T_NULL, T_COLON, T_COMMA, T_END, T_WHITESPACE, T_ERROR, T_UNKNOWN,
};

// Indexed by TokenType, so both lists change together. Scripts see these names in error messages.
const char* const kTokenNames[] = {
    "T_OBJ_BEGIN", "T_OBJ_END", "T_ARR_BEGIN", "T_ARR_END", "T_STRING", "T_NUMBER", "T_BOOLEAN",
    "T_NULL", "T_COLON", "T_COMMA", "T_END", "T_WHITESPACE", "T_ERROR", "T_UNKNOWN",
};

struct Tables {
    // Token class of each byte; T_UNKNOWN starts a value that needs a closer look.
    TokenType tokenClass[256];
    // Byte an escape letter stands for; 'u' starts a Unicode escape, 0 is invalid.
    char escape[256];
    // Bytes that a string copies without a closer look.
    bool plain[256];

    Tables() : tokenClass(), escape(), plain()
    {
        for (int c = 0; c < 256; ++c) {
            tokenClass[c] = T_ERROR;
            // Zero is not plain, so a string scan stops at the terminator Lua keeps after the text
            // even when the closing quote is absent.
            plain[c] = c != '"' && c != '\\' && c != 0;
        }
        tokenClass['{'] = T_OBJ_BEGIN;
        tokenClass['}'] = T_OBJ_END;
        tokenClass['['] = T_ARR_BEGIN;
        tokenClass[']'] = T_ARR_END;
        tokenClass[':'] = T_COLON;
        tokenClass[','] = T_COMMA;
        // A zero byte reads as the end of the text, which lets next() scan without comparing
        // against limit_.
        tokenClass[0] = T_END;
        tokenClass[' '] = tokenClass['\t'] = tokenClass['\n'] = tokenClass['\r'] = T_WHITESPACE;
        // 'i', 'I', 'N' and '+' lead to a number only while decodeInvalidNumbers is on; otherwise
        // valueToken() answers with an invalid token.
        for (unsigned char c : {'f', 'i', 'I', 'n', 'N', 't', '"', '+', '-'})
            tokenClass[c] = T_UNKNOWN;
        for (int c = '0'; c <= '9'; ++c)
            tokenClass[c] = T_UNKNOWN;

        escape['"'] = '"';
        escape['\\'] = '\\';
        escape['/'] = '/';
        escape['b'] = '\b';
        escape['f'] = '\f';
        escape['n'] = '\n';
        escape['r'] = '\r';
        escape['t'] = '\t';
        escape['u'] = 'u';
    }
};

const Tables kTables;

// The type selects the live union member: number, boolean or error. string and length hold only
// for T_STRING; the bytes lie in the JSON text or in scratch_ without a terminator of their own,
// so length is needed.
struct Token {
    TokenType type;
    int index;  // 0-based offset of the token in the text
    union {
        double number;
        bool boolean;
        const char* error;
    };
    const char* string;
    std::size_t length;
};

// Text that strtod takes but JSON does not: "+", hex, leading zeros, inf, nan.
bool isInvalidNumber(const char* p)
{
    if (*p == '+')
        return true;
    if (*p == '-')
        ++p;
    // A leading zero may be followed by a fraction or exponent but not by a digit or x: "0.5" and
    // "-0" pass, "012" and "0x1F" do not.
    if (*p == '0') {
        char c = p[1];
        return c == 'x' || c == 'X' || (c >= '0' && c <= '9');
    }
    if (*p >= '1' && *p <= '9')
        return false;
    return strncasecmp(p, "inf", 3) == 0 || strncasecmp(p, "nan", 3) == 0;
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Four hex digits at p (stops at the first bad one), or -1.
int hex4(const char* p)
{
    int value = 0;
    for (int i = 0; i < 4; ++i) {
        int digit = hexValue(p[i]);
        if (digit < 0)
            return -1;
        // Each digit shifts the earlier ones up four bits: "20AC" goes 0x2, 0x20, 0x20A, 0x20AC.
        value = value << 4 | digit;
    }
    return value;
}

// Writes the code point as one to four UTF-8 bytes, six payload bits in each continuation byte.
// 0x20AC takes the three-byte form: E2 82 AC.
void appendUtf8(JsonBuffer& out, std::uint32_t cp)
{
    out.reserve(4);
    if (cp < 0x80) {
        out.putUnchecked(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.putUnchecked(static_cast<char>(0xc0 | cp >> 6));
        out.putUnchecked(static_cast<char>(0x80 | (cp & 0x3f)));
    } else if (cp < 0x10000) {
        out.putUnchecked(static_cast<char>(0xe0 | cp >> 12));
        out.putUnchecked(static_cast<char>(0x80 | (cp >> 6 & 0x3f)));
        out.putUnchecked(static_cast<char>(0x80 | (cp & 0x3f)));
    } else {
        out.putUnchecked(static_cast<char>(0xf0 | cp >> 18));
        out.putUnchecked(static_cast<char>(0x80 | (cp >> 12 & 0x3f)));
        out.putUnchecked(static_cast<char>(0x80 | (cp >> 6 & 0x3f)));
        out.putUnchecked(static_cast<char>(0x80 | (cp & 0x3f)));
    }
}

// Reads one token ahead of the grammar: value() gets a token already read, and object() and
// array() call it again for their members. Results are built directly on the Lua stack, and a
// syntax error leaves through luaL_error.
class Decoder {
public:
    Decoder(lua_State* L, const JsonConfig& cfg, const char* text, std::size_t length)
        : L_(L), cfg_(cfg), data_(text), limit_(text + length), ptr_(text)
    {
    }

    // Pushes the value of the whole text.
    void document()
    {
        Token t;
        next(t);
        value(t);
        // Only whitespace may follow the value: "1 2" fails with "Expected the end but found
        // T_NUMBER at character 3".
        next(t);
        if (t.type != T_END)
            expected(text::kExpectEnd, t);
    }

private:
    [[noreturn]] void expected(const char* what, const Token& t)
    {
        // An error token brings its own message, other tokens their name: "[1,]" gives "Expected
        // value but found T_ARR_END at character 4".
        const char* found = t.type == T_ERROR ? t.error : kTokenNames[t.type];
        luaL_error(L_, text::kExpected, what, found, t.index + 1);
        std::abort(); // not reached: luaL_error does not return
    }

    // An error token stands where the error was found.
    void setError(Token& t, const char* message)
    {
        t.type = T_ERROR;
        // Replaces the start set by next(): an unclosed string is reported where the text ends,
        // not at its opening quote.
        t.index = static_cast<int>(ptr_ - data_);
        t.error = message;
    }

    void next(Token& t)
    {
        TokenType type;
        while ((type = kTables.tokenClass[static_cast<unsigned char>(*ptr_)]) == T_WHITESPACE)
            ++ptr_;
        t.index = static_cast<int>(ptr_ - data_);
        switch (type) {
        case T_END:
            // ptr_ stays on the zero byte, so another call yields T_END again.
            t.type = T_END;
            return;
        case T_ERROR:
            setError(t, text::kInvalidToken);
            return;
        case T_UNKNOWN:
            valueToken(t);
            return;
        default:
            t.type = type;
            ++ptr_;
            return;
        }
    }

    void valueToken(Token& t)
    {
        char c = *ptr_;
        if (c == '"') {
            stringToken(t);
        } else if (c == '-' || (c >= '0' && c <= '9')) {
            // The stricter check runs first because parseNumber may accept forms that JSON
            // forbids.
            if (cfg_.decodeInvalidNumbers || !isInvalidNumber(ptr_))
                numberToken(t);
            else
                setError(t, text::kInvalidNumber);
        } else if (std::strncmp(ptr_, "true", 4) == 0) {
            t.type = T_BOOLEAN;
            t.boolean = true;
            ptr_ += 4;
        } else if (std::strncmp(ptr_, "false", 5) == 0) {
            t.type = T_BOOLEAN;
            t.boolean = false;
            ptr_ += 5;
        } else if (std::strncmp(ptr_, "null", 4) == 0) {
            t.type = T_NULL;
            ptr_ += 4;
        } else if (cfg_.decodeInvalidNumbers && isInvalidNumber(ptr_)) {
            numberToken(t);
        } else {
            setError(t, text::kInvalidToken);
        }
    }

    void numberToken(Token& t)
    {
        const char* end;
        double v = parseNumber(ptr_, limit_, &end);
        // Nothing was consumed, so there is no number here, as with a lone minus sign.
        if (end == ptr_) {
            setError(t, text::kInvalidNumber);
            return;
        }
        t.type = T_NUMBER;
        t.number = v;
        ptr_ = end;
    }

    // The string value stays valid until the next token is read.
    void stringToken(Token& t)
    {
        const char* start = ++ptr_;
        // Fast path: a string without escapes is returned as a pointer into the JSON text, with no
        // copy.
        while (kTables.plain[static_cast<unsigned char>(*ptr_)])
            ++ptr_;
        if (*ptr_ == '"') {
            t.type = T_STRING;
            t.string = start;
            t.length = static_cast<std::size_t>(ptr_ - start);
            ++ptr_;
            return;
        }
        // Unescaped text is never longer than the rest of the JSON text.
        scratch_.clear();
        scratch_.reserve(static_cast<std::size_t>(limit_ - start));
        scratch_.appendUnchecked(start, static_cast<std::size_t>(ptr_ - start));
        for (;;) {
            char c = *ptr_;
            if (c == '"')
                break;
            if (c == '\0')
                return setError(t, text::kEndOfString);
            if (c != '\\') {
                const char* run = ptr_;
                while (kTables.plain[static_cast<unsigned char>(*ptr_)])
                    ++ptr_;
                scratch_.appendUnchecked(run, static_cast<std::size_t>(ptr_ - run));
                continue;
            }
            // At the end of the text ptr_[1] is the terminator, whose entry is 0, so a trailing
            // backslash is an invalid escape.
            char escaped = kTables.escape[static_cast<unsigned char>(ptr_[1])];
            if (escaped == 0)
                return setError(t, text::kInvalidEscape);
            if (escaped == 'u') {
                if (!unicodeEscape())
                    return setError(t, text::kInvalidUnicode);
                continue;
            }
            scratch_.putUnchecked(escaped);
            ptr_ += 2;
        }
        ++ptr_;
        t.type = T_STRING;
        t.string = scratch_.data();
        t.length = scratch_.size();
    }

    // Decodes \uXXXX (a surrogate pair as two escapes) at ptr_ into scratch_.
    bool unicodeEscape()
    {
        int cp = hex4(ptr_ + 2);
        // A low surrogate is valid only as the second half of a pair.
        if (cp < 0 || (cp >= 0xdc00 && cp <= 0xdfff))
            return false;
        int length = 6;
        if (cp >= 0xd800 && cp <= 0xdbff) {
            if (ptr_[6] != '\\' || ptr_[7] != 'u')
                return false;
            int low = hex4(ptr_ + 8);
            // Also catches the -1 that hex4 returns for bad digits.
            if (low < 0xdc00 || low > 0xdfff)
                return false;
            // Each half gives ten bits: D83D and DE00 make 0x10000 + 0xF400 + 0x200 = 0x1F600.
            cp = 0x10000 + ((cp & 0x3ff) << 10) + (low & 0x3ff);
            length = 12;
        }
        appendUtf8(scratch_, static_cast<std::uint32_t>(cp));
        ptr_ += length;
        return true;
    }

    // Enters one container level and secures the stack slots it holds while its members are
    // decoded. With a limit of 1000 the 1001st level raises. ptr_ is already past the bracket, so
    // the offset is the bracket's position counted from 1.
    void descend(int slots)
    {
        ++depth_;
        if (depth_ > cfg_.decodeMaxDepth || !lua_checkstack(L_, slots))
            luaL_error(L_, text::kTooDeep, depth_, static_cast<int>(ptr_ - data_));
    }

    // Pushes the value that starts with token t.
    void value(Token& t)
    {
        switch (t.type) {
        case T_STRING:
            lua_pushlstring(L_, t.string, t.length);
            return;
        case T_NUMBER:
            lua_pushnumber(L_, t.number);
            return;
        case T_BOOLEAN:
            lua_pushboolean(L_, t.boolean);
            return;
        case T_NULL:
            // A Lua nil cannot be stored in a table, so with decodeLuaNil on a null member
            // vanishes; the null light userdata keeps it visible and equals the module's "null"
            // field.
            if (cfg_.decodeLuaNil)
                lua_pushnil(L_);
            else
                lua_pushlightuserdata(L_, nullptr);
            return;
        case T_OBJ_BEGIN:
            object(t);
            return;
        case T_ARR_BEGIN:
            array(t);
            return;
        default:
            expected(text::kExpectValue, t);
        }
    }

    void object(Token& t)
    {
        // Three slots: the table, the key and the value.
        descend(3);
        lua_newtable(L_);
        next(t);
        if (t.type != T_OBJ_END) {
            for (;;) {
                if (t.type != T_STRING)
                    expected(text::kExpectKey, t);
                // The key is copied into Lua before next() overwrites the token and possibly
                // scratch_.
                lua_pushlstring(L_, t.string, t.length);
                next(t);
                if (t.type != T_COLON)
                    expected(text::kExpectColon, t);
                next(t);
                value(t);
                // Pops key and value. For a duplicate key the last value wins, and a nil one
                // removes the earlier entry.
                lua_rawset(L_, -3);
                next(t);
                if (t.type == T_OBJ_END)
                    break;
                if (t.type != T_COMMA)
                    expected(text::kExpectObjectNext, t);
                // The loop now demands a key, so a comma before the closing brace is an error.
                next(t);
            }
        }
        --depth_;
    }

    void array(Token& t)
    {
        descend(2);
        lua_newtable(L_);
        next(t);
        if (t.type != T_ARR_END) {
            // i counts nulls too: with decodeLuaNil on, [1,null,3] fills slots 1 and 3 and leaves
            // 2 empty.
            for (int i = 1;; ++i) {
                value(t);
                lua_rawseti(L_, -2, i);
                next(t);
                if (t.type == T_ARR_END)
                    break;
                if (t.type != T_COMMA)
                    expected(text::kExpectArrayNext, t);
                next(t);
            }
        }
        --depth_;
    }

    lua_State* L_;
    const JsonConfig& cfg_;
    const char* data_;
    // Bounds number parsing and sizes scratch_; the other scans rely on the terminating zero.
    const char* limit_;
    const char* ptr_;
    int depth_ = 0;
    JsonBuffer scratch_;  // strings with escapes
};

} // namespace

int json_decode(lua_State* L)
{
    const JsonConfig* cfg = fetchConfig(L);
    luaL_argcheck(L, lua_gettop(L) == 1, 1, text::kExpectOneArgument);
    std::size_t length;
    const char* json = luaL_checklstring(L, 1, &length);
    // JSON starts with ASCII characters, so a zero among the first two bytes points to a wider
    // encoding. Shorter texts go on to the decoder, where an empty one fails as "Expected value
    // but found T_END at character 1".
    if (length >= 2 && (json[0] == '\0' || json[1] == '\0'))
        return luaL_error(L, text::kUtf16);
    // The decoder borrows the text; the string stays at stack index 1 throughout, which keeps it
    // from being collected.
    Decoder(L, *cfg, json, length).document();
    return 1;
}

} // namespace cjson
