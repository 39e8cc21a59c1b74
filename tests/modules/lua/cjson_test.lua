-- Module "cjson": settings, encoding and decoding with their error texts.
local t = require("testlib")
local cjson = require("cjson")

local function moduleTable()
    t.eq(cjson._NAME, "cjson", "_NAME")
    t.eq(cjson._VERSION, "2.1devel", "_VERSION")
    t.eq(type(cjson.null), "userdata", "null is a light userdata")
    t.eq(cjson.encode(cjson.null), "null", "null encodes")
    t.eq(require("cjson"), cjson, "require keeps the module")
end

local function settings()
    local c = cjson.new()
    t.eq(t.results(c.encode_sparse_array()), { n = 3, false, 2, 10 }, "sparse default")
    t.eq(c.encode_max_depth(), 1000, "encode depth default")
    t.eq(c.decode_max_depth(), 1000, "decode depth default")
    t.eq(c.encode_number_precision(), 14, "precision default")
    t.eq(c.encode_keep_buffer(), true, "keep buffer default")
    t.eq(c.encode_invalid_numbers(), false, "encode invalid numbers default")
    t.eq(c.decode_invalid_numbers(), true, "decode invalid numbers default")
    t.eq(c.decode_lua_nil(), true, "decode lua nil default")

    -- nil leaves a setting alone; each call returns the current values
    t.eq(t.results(c.encode_sparse_array(true, nil, 3)), { n = 3, true, 2, 3 }, "sparse partly set")
    t.eq(t.results(c.encode_sparse_array("off", 0)), { n = 3, false, 0, 3 }, "sparse off")
    t.eq(c.encode_max_depth(2147483647), 2147483647, "encode depth upper bound")
    t.eq(c.decode_max_depth(1), 1, "decode depth lower bound")
    t.eq(c.encode_number_precision(1), 1, "precision lower bound")
    t.eq(c.encode_keep_buffer("off"), false, "keep buffer off")
    t.eq(c.encode_keep_buffer(true), true, "keep buffer on")
    t.eq(c.encode_invalid_numbers("null"), "null", "invalid numbers null")
    t.eq(c.encode_invalid_numbers(true), true, "invalid numbers true")
    t.eq(c.encode_invalid_numbers("off"), false, "invalid numbers off")
    t.eq(c.encode_invalid_numbers("on"), true, "invalid numbers on")
    t.eq(c.decode_invalid_numbers(false), false, "decode invalid numbers off")
    t.eq(c.decode_lua_nil("off"), false, "decode lua nil off")
    t.eq(c.decode_lua_nil(), false, "decode lua nil kept")

    -- each module table has its own settings
    t.eq(cjson.encode_number_precision(), 14, "settings of new are separate")
    t.eq(cjson.decode_lua_nil(), true, "settings of new are separate")

    local errors = {
        { "bad argument #1 to 'encode_number_precision' (expected integer between 1 and 14)", function() c.encode_number_precision(15) end },
        { "bad argument #1 to 'encode_number_precision' (expected integer between 1 and 14)", function() c.encode_number_precision(0) end },
        { "bad argument #1 to 'encode_max_depth' (expected integer between 1 and 2147483647)", function() c.encode_max_depth(0) end },
        { "bad argument #1 to 'decode_max_depth' (expected integer between 1 and 2147483647)", function() c.decode_max_depth(2147483648) end },
        { "bad argument #2 to 'encode_sparse_array' (expected integer between 0 and 2147483647)", function() c.encode_sparse_array(nil, -1) end },
        { "bad argument #3 to 'encode_sparse_array' (expected integer between 0 and 2147483647)", function() c.encode_sparse_array(nil, nil, -1) end },
        { "bad argument #1 to 'encode_max_depth' (number expected, got string)", function() c.encode_max_depth("x") end },
        { "bad argument #2 to 'encode_max_depth' (found too many arguments)", function() c.encode_max_depth(5, 6) end },
        { "bad argument #4 to 'encode_sparse_array' (found too many arguments)", function() c.encode_sparse_array(nil, nil, nil, nil) end },
        { "bad argument #1 to 'decode_lua_nil' (invalid option 'maybe')", function() c.decode_lua_nil("maybe") end },
        { "bad argument #1 to 'encode_invalid_numbers' (invalid option 'nil')", function() c.encode_invalid_numbers("nil") end },
        { "bad argument #1 to 'encode_keep_buffer' (string expected, got table)", function() c.encode_keep_buffer({}) end },
        { "bad argument #1 to 'encode' (expected 1 argument)", function() c.encode() end },
        { "bad argument #1 to 'encode' (expected 1 argument)", function() c.encode(1, 2) end },
        { "bad argument #1 to 'decode' (expected 1 argument)", function() c.decode() end },
        { "bad argument #1 to 'decode' (string expected, got table)", function() c.decode({}) end },
    }
    for _, e in ipairs(errors) do
        t.raises(e[1], e[1], e[2])
    end
    t.eq(c.encode_number_precision(), 1, "a refused value changes nothing")
end

local function encoding()
    local selfRef = {}
    selfRef[1] = selfRef
    local c = cjson.new()
    local cases = {
        { { 1, 2, 3 }, "[1,2,3]" },
        { {}, "{}" },
        { { [1] = 1, [3] = 3 }, "[1,null,3]" },
        { { [1] = 1, [10] = 2 }, "[1,null,null,null,null,null,null,null,null,2]" },
        { { a = { b = {} } }, '{"a":{"b":{}}}' },
        { { [1.5] = "x" }, '{"1.5":"x"}' },
        { { [-1] = true }, '{"-1":true}' },
        { { [0] = false }, '{"0":false}' },
        { { { {} }, { cjson.null } }, "[[{}],[null]]" },
        { 1 / 3, "0.33333333333333" },
        { 100, "100" },
        { -5, "-5" },
        { 0.1, "0.1" },
        { -1 / math.huge, "-0" },
        { 1e15, "1e+15" },
        { 12345678901234, "12345678901234" },
        { 2 ^ 53, "9.007199254741e+15" },
        { 1e-5, "1e-05" },
        { true, "true" },
        { false, "false" },
        { nil, "null" },
        { "a/b", '"a\\/b"' },
        { '"\\\b\f\n\r\t', '"\\"\\\\\\b\\f\\n\\r\\t"' },
        { "\0\1\31\127", '"\\u0000\\u0001\\u001f\\u007f"' },
        { "\128\255 é", '"\128\255 é"' },
        { "", '""' },
    }
    for _, e in ipairs(cases) do
        t.eq(c.encode(e[1]), e[2], "encode " .. t.dump(e[1]))
    end

    local errors = {
        { "Cannot serialise boolean: table key must be a number or string", { [true] = 1 } },
        { "Cannot serialise table: table key must be a number or string", { [{}] = 1, x = 1 } },
        { "Cannot serialise function: type not supported", print },
        { "Cannot serialise thread: type not supported", coroutine.create(function() end) },
        { "Cannot serialise userdata: type not supported", io.stdout },
        { "Cannot serialise number: must not be NaN or Infinity", math.huge },
        { "Cannot serialise number: must not be NaN or Infinity", { x = 0 / 0 } },
        { "Cannot serialise number: must not be NaN or Infinity", { [-math.huge] = "x" } },
        { "Cannot serialise table: excessively sparse array", { [math.huge] = 1 } },
        { "Cannot serialise table: excessively sparse array", { [1] = 1, [11] = 2 } },
        { "Cannot serialise table: excessively sparse array", { [2 ^ 40] = 1 } },
        { "Cannot serialise, excessive nesting (1001)", selfRef },
    }
    for _, e in ipairs(errors) do
        t.raises(e[1], e[1], c.encode, e[2])
    end
    -- the kept buffer is emptied by the call after an error
    t.eq(c.encode({ 1 }), "[1]", "encode after an error")

    c.encode_sparse_array(true)
    t.eq(c.decode(c.encode({ [1] = 1, [11] = 2 })), { ["1"] = 1, ["11"] = 2 }, "sparse array as object")
    t.raises("Cannot serialise number: must not be NaN or Infinity", "infinite key", c.encode, { [math.huge] = 1 })
    c.encode_sparse_array(false, 0)
    t.eq(c.encode({ [4] = 1 }), "[null,null,null,1]", "ratio 0 never refuses")
    t.raises("Cannot serialise table: excessively sparse array", "index beyond 32 bits", c.encode, { [2 ^ 31] = 1 })
    c.encode_sparse_array(false, 1, 0)
    t.raises("Cannot serialise table: excessively sparse array", "ratio 1", c.encode, { [1] = 1, [3] = 1 })
    t.eq(c.encode({ 1, 2 }), "[1,2]", "dense with ratio 1")

    c.encode_invalid_numbers("null")
    t.eq(c.encode({ math.huge, -math.huge, 0 / 0 }), "[null,null,null]", "invalid numbers as null")
    c.encode_invalid_numbers(true)
    t.eq(c.encode({ math.huge, -math.huge, 0 / 0 }), "[Infinity,-Infinity,NaN]", "invalid numbers on")

    c.encode_number_precision(3)
    t.eq(c.encode({ 1 / 3, 1234, 999, 0.0001234 }), "[0.333,1.23e+03,999,0.000123]", "precision 3")

    c.encode_max_depth(2)
    t.eq(c.encode({ {} }), "[{}]", "depth 2 fits")
    t.raises("Cannot serialise, excessive nesting (3)", "depth 3", c.encode, { { {} } })
    -- the Lua stack bounds the depth when the setting does not
    c.encode_max_depth(2147483647)
    local deep = {}
    for _ = 1, 300000 do
        deep = { deep }
    end
    local ok, err = pcall(c.encode, deep)
    t.truthy(not ok and err:find("^Cannot serialise, excessive nesting %(%d+%)$"), "stack limit: " .. tostring(err))
    c.encode_max_depth(2)

    c.encode_keep_buffer(false)
    t.eq(c.encode({ "x" }), '["x"]', "encode without kept buffer")
    t.raises("Cannot serialise function: type not supported", "error without kept buffer", c.encode, print)
    local long = string.rep("\"/", 5000)
    t.eq(c.encode(long), '"' .. string.rep('\\"\\/', 5000) .. '"', "long escaped text")
end

local function decoding()
    local c = cjson.new()
    local cases = {
        { "[1,null,3]", { [1] = 1, [3] = 3 } },
        { '{"a":null}', {} },
        { '{"a":1,"a":2}', { a = 2 } },
        { '{"a":1,"a":null}', {} },
        { ' { "k" : [ true , false ] } ', { k = { true, false } } },
        { '"\\ud83d\\ude00"', "\240\159\152\128" },
        { '"\\uD83D\\uDE00"', "\240\159\152\128" },
        { '"\\u00e9\\u20AC\\u0041\\u0000"', "\195\169\226\130\172A\0" },
        { '"\\"\\\\\\/\\b\\f\\n\\r\\t"', '"\\/\b\f\n\r\t' },
        { '"a\1b\127\255"', "a\1b\127\255" },
        { "0x10", 16 },
        { "-0x10", -16 },
        { "+1", 1 },
        { "012", 12 },
        { "Infinity", math.huge },
        { "-inf", -math.huge },
        { "nan", 0 / 0 },
        { "1e400", math.huge },
        { "1.5e3", 1500 },
        { "-0", -1 / math.huge },
        { "0.1", 0.1 },
        { "123456789012345678", 123456789012345678 },
        { "[1]\0garbage", { 1 } },
        { "[]", {} },
        { "{}", {} },
        { "[[[]]]", { { {} } } },
        { 123, 123 },
    }
    for _, e in ipairs(cases) do
        t.eq(c.decode(e[1]), e[2], "decode " .. t.show(e[1]))
    end

    local errors = {
        { "[1,]", "Expected value but found T_ARR_END at character 4" },
        { "", "Expected value but found T_END at character 1" },
        { "  ", "Expected value but found T_END at character 3" },
        { "{1:2}", "Expected object key string but found T_NUMBER at character 2" },
        { '{"a":1,}', "Expected object key string but found T_OBJ_END at character 8" },
        { '{"a" 1}', "Expected colon but found T_NUMBER at character 6" },
        { '{"a":1 "b"}', "Expected comma or object end but found T_STRING at character 8" },
        { "[1 2]", "Expected comma or array end but found T_NUMBER at character 4" },
        { "[1] x", "Expected the end but found invalid token at character 5" },
        { "[1] 2", "Expected the end but found T_NUMBER at character 5" },
        { "truex", "Expected the end but found invalid token at character 5" },
        { "nul", "Expected value but found invalid token at character 1" },
        { "-", "Expected value but found invalid number at character 1" },
        { "[:]", "Expected value but found T_COLON at character 2" },
        { "\0\0", "JSON parser does not support UTF-16 or UTF-32" },
        { "a\0", "JSON parser does not support UTF-16 or UTF-32" },
        { "\0", "Expected value but found T_END at character 1" },
    }
    for _, e in ipairs(errors) do
        t.raises(e[2], "decode " .. t.show(e[1]), c.decode, e[1])
    end

    -- errors inside strings name what is wrong
    local stringErrors = {
        { '"', "unexpected end of string" },
        { '"abc', "unexpected end of string" },
        { '"a\0b"', "unexpected end of string" },
        { '"\\q"', "invalid escape code" },
        { '"\\ud800"', "invalid unicode escape code" },
        { '"\\udc00"', "invalid unicode escape code" },
        { '"\\ud800\\u0041"', "invalid unicode escape code" },
        { '"\\u12g4"', "invalid unicode escape code" },
    }
    for _, e in ipairs(stringErrors) do
        local ok, err = pcall(c.decode, e[1])
        t.truthy(not ok and err:find("^Expected value but found " .. e[2] .. " at character %d+$"),
            "decode " .. t.show(e[1]) .. " gave " .. tostring(err))
    end

    c.decode_lua_nil(false)
    t.eq(c.decode("[1,null,3]"), { 1, cjson.null, 3 }, "null as cjson.null")
    t.eq(c.decode('{"a":null}'), { a = cjson.null }, "null member kept")
    t.eq(c.decode("null"), cjson.null, "null alone")

    c.decode_invalid_numbers(false)
    t.raises("Expected value but found invalid number at character 1", "0x10 refused", c.decode, "0x10")
    t.raises("Expected value but found invalid number at character 5", "leading zero refused", c.decode, "[1, 01]")
    t.raises("Expected value but found invalid number at character 1", "-inf refused", c.decode, "-inf")
    t.raises("Expected value but found invalid token at character 1", "+1 refused", c.decode, "+1")
    t.raises("Expected value but found invalid token at character 1", "NaN refused", c.decode, "NaN")
    t.eq(c.decode("[0, -0.5, 10]"), { 0, -0.5, 10 }, "plain numbers still accepted")

    c.decode_max_depth(2)
    t.eq(c.decode("[[1]]"), { { 1 } }, "depth 2 fits")
    t.raises("Found too many nested data structures (3) at character 3", "depth 3", c.decode, "[[[1]]]")
    t.raises("Found too many nested data structures (3) at character 12", "depth 3 in an object", c.decode,
        '{"a":{"b": {}}}')
    -- the Lua stack bounds the depth when the setting does not
    c.decode_max_depth(2147483647)
    for _, text in ipairs({ string.rep("[", 300000) .. string.rep("]", 300000),
        string.rep('{"a":', 300000) .. "0" .. string.rep("}", 300000) }) do
        local ok, err = pcall(c.decode, text)
        t.truthy(not ok and err:find("^Found too many nested data structures %(%d+%) at character %d+$"),
            "stack limit: " .. tostring(err))
    end
end

moduleTable()
settings()
encoding()
decoding()

test_done()
