-- The protected flavour of "cjson" (not in the preload table; the harness
-- files it as "cjson.safe"): encode and decode return nil and the message.
local t = require("testlib")
local safe = require("cjson.safe")

t.eq(t.results(safe.decode("[1,")), { n = 2, nil, "Expected value but found T_END at character 4" }, "decode error")
t.eq(t.results(safe.encode(print)), { n = 2, nil, "Cannot serialise function: type not supported" }, "encode error")
t.eq(t.results(safe.encode({ 1, "a" })), { n = 1, '[1,"a"]' }, "encode")
t.eq(safe.decode('{"a":[true]}'), { a = { true } }, "decode")
t.eq(t.results(safe.decode()), { n = 2, nil, "bad argument #1 to '?' (expected 1 argument)" }, "argument error")

-- settings are those of the plain module and still raise
t.eq(safe.encode_number_precision(3), 3, "setting")
t.eq(safe.encode(1 / 3), "0.333", "setting applies")
t.raises("bad argument #1 to 'encode_number_precision' (expected integer between 1 and 14)", "setting error",
    function() safe.encode_number_precision(99) end)

-- new makes protected tables with default settings
local other = safe.new()
t.eq(other.encode(1 / 3), "0.33333333333333", "new has defaults")
t.eq(t.results(other.decode("}")), { n = 2, nil, "Expected value but found T_OBJ_END at character 1" }, "new is protected")
t.eq(safe.null, require("cjson").null, "null")

test_done()
