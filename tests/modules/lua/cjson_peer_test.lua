-- Our "cjson" against the published lua-cjson module loaded into the same
-- state: the same encode and decode cases through both, results and error
-- texts compared. Where ours is meant to differ:
--  * decode_lua_nil: ours decodes null to nil by default; the comparison runs
--    with it off, and the default is checked on its own below;
--  * decode_lua_nil does not exist in the published module;
--  * the reason for NaN and infinity reads "must not be NaN or Infinity"
--    (the published module ends it "or Inf");
--  * a range error of encode_sparse_array's ratio or safe names that
--    argument (the published module names argument 1);
--  * with encode_invalid_numbers on, ours writes NaN, Infinity and -Infinity
--    where the published module writes C's texts (nan, -nan, inf, -inf);
--  * integer keys of 2^31 and above: the published module's array-length
--    arithmetic wraps there (such a table came out as an object); ours
--    classifies them by value and refuses them as too sparse.
local t = require("testlib")
local ours = require("cjson").new()

local open = assert(package.loadlib(CJSON_PEER_PATH, "luaopen_cjson"),
    "the published cjson module could not be loaded from " .. tostring(CJSON_PEER_PATH))
local peer = open()
t.eq(ours.decode_lua_nil(false), false, "null as cjson.null for the comparison")
t.eq(peer.decode_lua_nil, nil, "the published module has no decode_lua_nil")

local function outcome(f, ...)
    local r = t.results(pcall(f, ...))
    if not r[1] then
        return { error = t.message(r[2]) }
    end
    local values = { n = r.n - 1 }
    for i = 1, values.n do
        values[i] = r[i + 1]
    end
    return values
end

-- Set while encode_invalid_numbers is on for both.
local invalidNumbersOn = false

-- Error texts of the published module and what ours says instead.
local differences = {
    ["Cannot serialise number: must not be NaN or Inf"] = "Cannot serialise number: must not be NaN or Infinity",
}

-- Runs fname with the arguments through both modules and compares.
local function compare(fname, label, ...)
    local a = outcome(ours[fname], ...)
    local b = outcome(peer[fname], ...)
    if b.error and differences[b.error] then
        b.error = differences[b.error]
    end
    if invalidNumbersOn and type(b[1]) == "string" then
        b[1] = b[1]:gsub("%-?nan", "NaN"):gsub("inf", "Infinity")
    end
    if not t.same(a, b) then
        error(string.format("%s %s: ours %s, published %s", fname, label, t.dump(a), t.dump(b)), 2)
    end
end

-- Same call on both modules, for settings.
local function both(fname, ...)
    compare(fname, "setting", ...)
end

local function numberValues()
    local values = { 0, -1 / math.huge, 1, -1, 0.1, 0.5, 1 / 3, 2 / 3, -1 / 7, 1e20, 1e-20, 1e21, 123456789012345,
        12345678901234, 99999999999999, 999999999999999, 2 ^ 53, 2 ^ 63, 2 ^ 64, 5e-324, 2.2250738585072014e-308,
        1.7976931348623157e308, 3.14159, 100, 1e14, 1e15, -1e15, 0.000001, 0.0001, 1.5e-7, 12345.678, 0.1 + 0.2,
        1e100, 4.35, 2.675, 1e-5, 123e-310, 7.0e22, 9.5, 0.95, 0.995, 255 / 256 }
    for precision = 1, 14 do
        both("encode_number_precision", precision)
        for _, v in ipairs(values) do
            compare("encode", string.format("%.17g at precision %d", v, precision), v)
            if not (v >= 2 ^ 31 and v == math.floor(v)) then
                compare("encode", "key at precision " .. precision, { [v] = 1 })
            end
        end
    end
    both("encode_number_precision", 14)
end

local function encodeValues()
    local all = {}
    for b = 0, 255 do
        all[#all + 1] = string.char(b)
    end
    local selfRef = {}
    selfRef.x = selfRef
    local values = {
        { "texts", { "", "plain", table.concat(all), "a/b\\c\"d", "é中😀", string.rep("x\n", 100) } },
        { "arrays", { 1, 2, 3, { 4, { 5 } } } },
        { "holes", { [1] = 1, [3] = 3, [10] = 10 } },
        { "sparse", { [1] = 1, [11] = 2 } },
        { "key kinds", { [1] = 1, x = 2, [2.5] = 3 } },
        { "object", { a = 1, b = { c = "d", e = { true, false } }, f = {}, ["g h"] = 0.25 } },
        { "bad key", { [true] = 1 } },
        { "function", { f = print } },
        { "thread", coroutine.create(function() end) },
        { "infinity", { math.huge } },
        { "nan", { 0 / 0 } },
        { "self", selfRef },
        { "zero key", { [0] = 1 } },
        { "negative key", { [-2] = 1 } },
    }
    for _, settings in ipairs({
        { "defaults" },
        { "sparse convert", "encode_sparse_array", true },
        { "ratio 0", "encode_sparse_array", false, 0 },
        { "ratio 3 safe 2", "encode_sparse_array", false, 3, 2 },
        { "invalid on", "encode_invalid_numbers", "on" },
        { "invalid null", "encode_invalid_numbers", "null" },
        { "depth 2", "encode_max_depth", 2 },
        { "no kept buffer", "encode_keep_buffer", false },
    }) do
        if settings[2] then
            both(settings[2], unpack(settings, 3, table.maxn(settings)))
        end
        invalidNumbersOn = settings[1] == "invalid on"
        for _, v in ipairs(values) do
            compare("encode", v[1] .. " with " .. settings[1], v[2])
        end
        for _, v in ipairs(values[1][2]) do
            compare("encode", "text with " .. settings[1], v)
        end
    end
    -- restore both to the defaults
    both("encode_sparse_array", false, 2, 10)
    both("encode_invalid_numbers", "off")
    both("encode_max_depth", 1000)
    both("encode_keep_buffer", true)
end

local function decodeTexts()
    local texts = {
        "[1,2,3]", "{}", "[]", '{"a":[1,{"b":null}],"c":"d"}', "[1,null,3]", "null", "true", "false",
        '"\\ud83d\\ude00"', '"\\u00e9\\u20AC\\u0041\\u0000"', '"\\"\\\\\\/\\b\\f\\n\\r\\t"', '"a\1b"',
        "0x10", "-0x10", "0X1f", "+1", "012", "-012", "Infinity", "-Infinity", "inf", "nan", "NaN", "-nan",
        "1e400", "-1e400", "1e-400", "1.5e3", "-0", "0.1", "1.", "1e", "1e+", "-.5", ".5", "1.e5", "00",
        "123456789012345678901234567890", "0.30000000000000004", "2.2250738585072011e-308",
        "4.9406564584124654e-324", "1E5", "1e05", "-", "--1", "[1,]", "", "  ", "{1:2}", '{"a":1,}',
        '{"a" 1}', '{"a":1 "b"}', "[1 2]", "[1] x", "[1] 2", "truex", "nul", "tru", "[:]", "\0\0", "a\0",
        "\0", "[1]\0garbage", '"abc', '"a\0b"', '"\\q"', '"\\ud800"', '"\\udc00"', '"\\ud800\\u0041"',
        '"\\ud800x"', '"\\u12g4"', '"\\u12"', '"\\', "[[[1]]]", '{"a":{"b": {}}}', " \t\r\n[ 1 ]\n",
        "{\"a\"}", "{\"a\":}", "[1,2", "{\"a\":1", "@", "'x'", "[true,false,null]", '{"a":1,"a":2}',
    }
    for _, settings in ipairs({
        { "defaults" },
        { "invalid numbers off", "decode_invalid_numbers", false },
        { "depth 2", "decode_max_depth", 2 },
    }) do
        if settings[2] then
            both(settings[2], unpack(settings, 3, table.maxn(settings)))
        end
        for _, text in ipairs(texts) do
            compare("decode", t.show(text) .. " with " .. settings[1], text)
        end
    end
    both("decode_invalid_numbers", true)
    both("decode_max_depth", 1000)
    compare("decode", "deep nesting", string.rep("[", 100000))
    compare("decode", "deep objects", string.rep('{"a":', 100000))
    compare("decode", "number argument", 42)
end

local function settingCalls()
    local calls = {
        { "encode_sparse_array" }, { "encode_sparse_array", "on", 5, 6 },
        { "encode_sparse_array", 1, 2, 3, 4 }, { "encode_max_depth", 0 }, { "encode_max_depth", 10, 1 },
        { "decode_max_depth", "x" }, { "decode_max_depth", 5 }, { "encode_number_precision", 15 },
        { "encode_number_precision", 0 }, { "encode_keep_buffer", "maybe" }, { "encode_keep_buffer", "on" },
        { "encode_invalid_numbers", "null" }, { "encode_invalid_numbers", false }, { "encode_invalid_numbers", {} },
        { "decode_invalid_numbers", "off" }, { "decode_invalid_numbers", true }, { "encode" }, { "decode" },
        { "decode", "1", "2" },
    }
    for _, call in ipairs(calls) do
        compare(call[1], t.dump(call), unpack(call, 2, table.maxn(call)))
    end
    both("encode_sparse_array", false, 2, 10)
    both("encode_max_depth", 1000)
    both("decode_max_depth", 1000)

    for arg = 2, 3 do
        local values = { nil, nil, nil }
        values[arg] = -1
        local expected = "bad argument #%d to '?' (expected integer between 0 and 2147483647)"
        t.eq(outcome(ours.encode_sparse_array, unpack(values, 1, 3)), { error = expected:format(arg) },
            "ours names argument " .. arg)
        t.eq(outcome(peer.encode_sparse_array, unpack(values, 1, 3)), { error = expected:format(1) },
            "the published module names argument 1")
    end
end

local function moduleFields()
    t.eq(ours.null, peer.null, "null")
    t.eq(ours._NAME, peer._NAME, "_NAME")
    t.eq(type(ours.new), type(peer.new), "new")
end

local function decodeLuaNilDefault()
    local fresh = require("cjson").new()
    t.eq(fresh.decode("[1,null,3]"), { [1] = 1, [3] = 3 }, "null decodes to nil by default")
    t.eq(peer.decode("[1,null,3]"), { 1, peer.null, 3 }, "the published module keeps cjson.null")
end

moduleFields()
numberValues()
encodeValues()
decodeTexts()
settingCalls()
decodeLuaNilDefault()

test_done()
