-- Panel preloading from Lua: records read from tables, progress and done
-- delivered on later frames, panels handed out by key, handlers released
-- after the done callback, and the refused calls.
local texts = dofile("texts.lua")
local director = cc.Director:getInstance()
local function frames(n)
  for _ = 1, n do director:mainLoop(1 / 60) end
end
local not_a_table = "input 'initCfg' in function 'lua_cc_csloader_CSPreload_initPreload' is not a table"

local preload = cc.CSPreload:getInstance()
expect_eq(tolua.type(preload), "cc.CSPreload", "instance")
expect_error(function() preload:initPreload() end, texts.wrong_count_static("cc.CSPreload:initPreload", 0, 1),
             "no records")
expect_error(function() preload:initPreload("a") end, not_a_table, "a string")
expect_error(function() preload:initPreload({{}, 5}) end, not_a_table, "an element that is no table")
expect_error(function() preload:getPanel() end, texts.wrong_count_static("cc.CSPreload:getPanel", 0, 1),
             "getPanel alone")
expect_error(function() preload:getPanel({}) end, texts.invalid("lua_cc_csloader_CSPreload_getPanel"),
             "getPanel with a table")

-- Fields converted as texts and a truncated number.
expect_true(preload:initPreload({{keyName = 12, csbName = "scenes/plain.csb", maxNum = "-2.5"},
                                 {keyName = "three", maxNum = 3.7}}) == preload, "returns the receiver")
expect_eq(preload:getPanelMaxNum("12"), 0, "a negative maximum counts as 0")
expect_eq(preload:getPanelMaxNum("three"), 3, "3.7 truncated")
frames(3)

-- Progress and done over frames.
local progress, done = {}, 0
local weak = setmetatable({}, {__mode = "v"})
weak.progress = function(p) progress[#progress + 1] = p end
weak.done = function() done = done + 1 end
preload:initPreload({{keyName = "a", csbName = "scenes/panel.csb", panelName = "ok", maxNum = 2},
                     {keyName = "b", csbName = "scenes/hero.csb", maxNum = 1},
                     {keyName = "c", csbName = "scenes/plain.csb", maxNum = 3}},
                    weak.progress, weak.done)
expect_eq(#progress + done, 0, "nothing during the call")
frames(1)
expect_eq(table.concat(progress, ","), "33", "one record per frame")
frames(2)
expect_eq(table.concat(progress, ","), "33,66,100", "progress in percent")
expect_eq(done, 1, "done after the last record")
frames(3)
expect_eq(#progress .. done, "31", "nothing more")
collectgarbage()
collectgarbage()
expect_eq(weak.progress, nil, "progress handler released after done")
expect_eq(weak.done, nil, "done handler released after done")

local ok = preload:getPanel("a")
expect_eq(tolua.type(ok), "ccui.Widget", "the named panel")
expect_eq(ok:getName(), "ok", "panel name")
expect_eq(ok:getParent(), nil, "taken out of its scene")
expect_eq(preload:getCsbPanel("a"):getName(), "panel", "the whole scene")
expect_eq(preload:getPanel("b"):getName(), "root", "without a panel name: the root")
expect_eq(preload:getPanel("zzz"), nil, "unknown key")
expect_true(preload:resetPanelMaxNum("a", 4) == preload, "resetPanelMaxNum returns the receiver")
expect_eq(preload:getPanelMaxNum("a"), 4, "new maximum")

-- Only a done function.
local finished = false
preload:initPreload({}, nil, function() finished = true end)
frames(1)
expect_true(finished, "done with no record, on the next frame")

-- A new preload drops the running one: its done never comes.
local dones = {}
preload:initPreload({{keyName = "x", csbName = "scenes/plain.csb"}, {keyName = "y", csbName = "scenes/plain.csb"}},
                    nil, function() dones[#dones + 1] = "first" end)
frames(1)
preload:initPreload({{keyName = "z", csbName = "scenes/plain.csb"}}, nil, function() dones[#dones + 1] = "second" end)
frames(4)
expect_eq(table.concat(dones, ","), "second", "only the later preload finishes")

cc.CSPreload:destroyInstance()
expect_true(cc.CSPreload:getInstance() ~= nil, "a new instance")
expect_eq(cc.CSPreload:getInstance():getPanelMaxNum("a"), 0, "the new instance is empty")
test_done()
