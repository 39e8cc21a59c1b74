-- QelNetDataSend and QelNetDataReceive from Lua: frames, getters, byte
-- strings with zero bytes, and the binding errors.

local function bytes(hex)
  return (hex:gsub("%s", ""):gsub("%x%x", function(h) return string.char(tonumber(h, 16)) end))
end

local function frames()
  local cases = {
    { 1001, "abc", "00 00 00 08 08 E9 07 12 03 61 62 63" },
    { 1, "", "00 00 00 04 08 01 12 00" },
    { -1.9, "", "00 00 00 0D 08 FF FF FF FF FF FF FF FF FF 01 12 00" }, -- toward zero
    { 7, "a\0b", "00 00 00 07 08 07 12 03 61 00 62" },
  }
  for _, case in ipairs(cases) do
    local send = QelNetDataSend:new(case[1], case[2])
    expect_eq(tolua.type(send), "QelNetDataSend", "type of a send object")
    expect_eq(send:convert2chars(), bytes(case[3]), "frame of " .. case[1])
  end
end

local function receiving()
  local payload = bytes("08 07 10 03 1A 04 68 00 69 00 20 00 2A 03 6F 00 6B")
  local cases = {
    -- length, id, code, data, flag, msg (up to its first zero byte)
    { #payload, 7, -2, "h\0i\0", false, "o" },
    { #payload + 50, 7, -2, "h\0i\0", false, "o" },
    { 0, 0, 0, "", false, "" },
    { -4, 0, 0, "", false, "" },
    { 9, 7, -2, "", false, "" }, -- cut inside data: the fields before it kept
  }
  for _, case in ipairs(cases) do
    local label = "length " .. case[1]
    local got = QelNetDataReceive:new(payload, case[1])
    expect_eq(tolua.type(got), "QelNetDataReceive", label .. ": type")
    expect_eq(got:getMsgId(), case[2], label .. ": id")
    expect_eq(got:getCode(), case[3], label .. ": code")
    expect_eq(got:getData(), case[4], label .. ": data")
    expect_eq(got:getIsCompress(), case[5], label .. ": flag")
    expect_eq(got:getMsg(), case[6], label .. ": msg")
  end
end

local function errors()
  local send = QelNetDataSend:new(1, "x")
  local got = QelNetDataReceive:new("", 0)
  local sendInvalid = "invalid arguments in function 'lua_QelNetData_QelNetDataSend_constructor'"
  local receiveInvalid = "invalid arguments in function 'lua_QelNetData_QelNetDataReceive_constructor'"
  local cases = {
    { function() QelNetDataSend:new(1) end,
      "QelNetDataSend:QelNetDataSend has wrong number of arguments: 1, was expecting 2 \n" },
    { function() QelNetDataSend:new("one", "x") end, sendInvalid },
    { function() QelNetDataSend:new(1, {}) end, sendInvalid },
    { function() send:convert2chars(1) end,
      "QelNetDataSend:convert2chars has wrong number of arguments: 1, was expecting 0 \n" },
    { function() QelNetDataReceive:new("x", 1, 2) end,
      "QelNetDataReceive:QelNetDataReceive has wrong number of arguments: 3, was expecting 2 \n" },
    { function() QelNetDataReceive:new({}, 1) end, receiveInvalid },
    { function() QelNetDataReceive:new("x", "many") end, receiveInvalid },
    { function() got:getData(nil) end,
      "QelNetDataReceive:getData has wrong number of arguments: 1, was expecting 0 \n" },
    { function() got:getMsg(1, 2) end,
      "QelNetDataReceive:getMsg has wrong number of arguments: 2, was expecting 0 \n" },
  }
  for i, case in ipairs(cases) do
    expect_error(case[1], case[2], "error case " .. i)
  end
end

frames()
receiving()
errors()
test_done()
