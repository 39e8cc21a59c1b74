-- Module "pack": string.pack and string.unpack.
local t = require("testlib")

t.eq(require("pack"), true, "require returns true")
t.eq(type(string.pack), "function", "string.pack")
t.eq(type(string.unpack), "function", "string.unpack")

local function packing()
    local rep300 = string.rep("a", 300)
    local cases = {
        -- format, values, hex of the bytes
        { ">H", { 258 }, "0102" },
        { "<H", { 258 }, "0201" },
        { "H", { 258 }, "0201" },
        { "=H", { 258 }, "0201" },
        { ">3H", { 258 }, "0102" },
        { "b", { 300 }, "2C" },
        { "b", { -1 }, "FF" },
        { "b", { 3e9 }, "00" },
        { "c", { -2 }, "FE" },
        { ">h", { -2 }, "FFFE" },
        { ">H", { 65537 }, "0001" },
        { ">i", { 1 }, "00000001" },
        { ">l", { -2.7 }, "FFFFFFFE" },
        { ">i", { 3e9 }, "80000000" },
        { ">i", { 0 / 0 }, "80000000" },
        { ">I", { -1 }, "FFFFFFFF" },
        { ">L", { 2 ^ 32 + 5 }, "00000005" },
        { ">I", { 2 ^ 70 }, "00000000" },
        { ">f", { 1.5 }, "3FC00000" },
        { ">d", { 1 }, "3FF0000000000000" },
        { "<n", { -2 }, "00000000000000C0" },
        { "A3", { "ab", "cd", "ef" }, t.hex("abcdef") },
        { "A0", {}, "" },
        { "z", { "ab" }, "616200" },
        { "p", { "xyz" }, "0378797A" },
        { "p", { rep300 }, "2C" .. t.hex(rep300) },
        { ">P", { "xy" }, "00027879" },
        { "<P", { "xy" }, "02007879" },
        { ">a", { "x" }, "0000000178" },
        { "<a", { "x" }, "0100000078" },
        { "b3", { 1, 2, 3 }, "010203" },
        { "b, b b", { 1, 2, 3 }, "010203" },
        { ">Hb<H", { 1, 2, 3 }, "0001020300" },
    }
    for _, c in ipairs(cases) do
        local packed = string.pack(c[1], unpack(c[2]))
        t.eq(t.hex(packed), c[3], "pack " .. c[1])
    end
end

local function roundTrips()
    for _, order in ipairs({ "<", ">", "=" }) do
        local data = string.pack(order .. "bchHiIfdApzPa", 200, -100, -30000, 60000, -2000000000, 4000000000,
            2.5, 1 / 3, "raw", "p", "zero", "P", "a")
        local r = t.results(string.unpack(data, order .. "bchHiIfdA3pzPa"))
        t.eq(r[1], #data + 1, order .. " next position")
        t.eq({ r[2], r[3], r[4], r[5], r[6], r[7], r[8], r[9] },
            { 200, -100, -30000, 60000, -2000000000, 4000000000, 2.5, 1 / 3 }, order .. " numbers")
        t.eq({ r[10], r[11], r[12], r[13], r[14] }, { "raw", "p", "zero", "P", "a" }, order .. " texts")
        t.eq(r.n, 14, order .. " value count")
    end
    -- a float keeps single precision
    local _, f = string.unpack(string.pack("f", 0.1), "f")
    t.truthy(f ~= 0.1 and math.abs(f - 0.1) < 1e-8, "float rounding")
    -- method form on strings
    t.eq(t.results(("\1\2"):unpack(">H")), { n = 2, 3, 258 }, "method form")
end

local function unpacking()
    local cases = {
        -- data, format, init, results
        { "\1\2\3", ">H", nil, { 3, 258 } },
        { "\1\2\3", ">H2", nil, { 3, 258 } },
        { "abc", "A0", nil, { 1, "" } },
        { "abc", "A2A", nil, { 4, "ab", "c" } },
        { "abc", "A4", nil, { 1 } },
        { "abc", "b", 3, { 4, 99 } },
        { "abc", "b", 2.9, { 3, 98 } },
        { "abc", "b", 4, { 4 } },
        { "abc", "b", 100, { 100 } },
        { "abc", "b", 0, { 0 } },
        { "abc", "b", -5, { -5 } },
        { "\255", "c", nil, { 2, -1 } },
        { "\255", "b", nil, { 2, 255 } },
        { "\255\254", ">h", nil, { 3, -2 } },
        { "\255\255\255\255", "i", nil, { 5, -1 } },
        { "\255\255\255\255", "L", nil, { 5, 4294967295 } },
        { "ab\0cd\0", "z2", nil, { 7, "ab", "cd" } },
        { "ab\0cd", "zz", nil, { 6, "ab", "cd" } },
        { "ab\0", "zz", nil, { 4, "ab" } },
        { "\3xyz!", "pb", nil, { 6, "xyz", 33 } },
        -- length fields that promise more than the data holds end the format there
        { "\3xy", "p", nil, { 1 } },
        { "\0\5abcd", ">P", nil, { 1 } },
        { "\0\0\0\5ab", ">a", nil, { 1 } },
        { "\255\255\255\255ab", "a", nil, { 1 } },
        { "\1\0\0\0a", "ab", nil, { 6, "a" } },
        { "\1\2", "bHb", nil, { 2, 1 } },
        { "\0\0\0\0\0\0\240\63", "<d", nil, { 9, 1 } },
        { "\63\240\0\0\0\0\0", ">d", nil, { 1 } },
        { "", "b", nil, { 1 } },
        { "x", "", nil, { 1 } },
    }
    for _, c in ipairs(cases) do
        local r = t.results(string.unpack(c[1], c[2], c[3]))
        local expected = { n = #c[4] }
        for i, v in ipairs(c[4]) do
            expected[i] = v
        end
        t.eq(r, expected, string.format("unpack %s %s from %s", t.show(c[1]), c[2], tostring(c[3])))
    end
end

local function errors()
    local cases = {
        { "bad argument #2 to 'unpack' (bad code `q')", function() string.unpack("abc", "bq") end },
        { "bad argument #1 to 'unpack' (bad code `q')", function() ("abc"):unpack("q") end },
        { "bad argument #1 to 'pack' (bad code `q')", function() string.pack("q", 1) end },
        { "bad argument #1 to 'pack' (bad code `7')", function() string.pack("7b", 1) end },
        { "bad argument #2 to 'pack' (number expected, got string)", function() string.pack("b", "x") end },
        { "bad argument #3 to 'pack' (number expected, got no value)", function() string.pack("b2", 1) end },
        { "bad argument #2 to 'pack' (string expected, got table)", function() string.pack("z", {}) end },
        { "bad argument #1 to 'unpack' (string expected, got nil)", function() string.unpack(nil, "b") end },
        { "bad argument #3 to 'unpack' (number expected, got string)", function() string.unpack("a", "b", "x") end },
    }
    for _, c in ipairs(cases) do
        t.raises(c[1], c[1], c[2])
    end
    -- data running out ends the format before a later unknown letter is seen
    t.eq(t.results(string.unpack("", "bq")), { n = 1, 1 }, "unknown letter after the end of data")
    -- more values than the Lua stack can hold
    t.raises("stack overflow (too many results to unpack)", "too many values",
        string.unpack, string.rep("\0", 10000), "b10000")
    t.eq(select("#", string.unpack(string.rep("\0", 1000), "b1000")), 1001, "many values")
    -- a count too large for any data
    t.eq(t.results(string.unpack("abc", "A99999999999999999999999")), { n = 1, 1 }, "huge count")
end

packing()
roundTrips()
unpacking()
errors()

test_done()
