-- Menu commands and dropped files as a script hears them: "APP.EVENT" once
-- per command of a menu item, before or after the shell's own listener
-- (fixed priority 1) by the script listener's priority, "APP.EVENT.DROP" once
-- per drop that holds a file; nothing for commands that name no item.
local dispatcher = cc.Director:getInstance():getEventDispatcher()

local function listen(name, priority, fn)
  local listener = cc.EventListenerCustom:create(name, fn)
  dispatcher:addEventListenerWithFixedPriority(listener, priority)
  player_test_event_names[#player_test_event_names + 1] = name
end

local heard = {}
local stop = false
listen("APP.EVENT", -1, function(event)
  heard[#heard + 1] = table.concat({"before", tolua.type(event), event:getEventName(), event:getType(),
                                    player_test.quits()}, " ")
  if stop then event:stopPropagation() end
end)
listen("APP.EVENT", 2, function(event)
  heard[#heard + 1] = table.concat({"after", event:getEventName(), tostring(event:isStopped()),
                                    player_test.quits()}, " ")
end)
local drops = {}
listen("APP.EVENT.DROP", -2, function(event)
  drops[#drops + 1] = tolua.type(event) .. " " .. event:getEventName()
end)

local function heard_since(mark)
  return table.concat(heard, ",", mark + 1)
end

-- "Exit" of the shell's File menu, from the system menu and as a command:
-- the script's listeners run on either side of the shell's, which quits.
local exit = player_test.command_of("EXIT_MENU")
expect_true(exit ~= nil, "the development menus are on the player's menu service")
player_test.command(exit, 0, true)
expect_eq(heard_since(0), "before cc.EventCustom APP.EVENT 6 0,after APP.EVENT false 1", "system command")
player_test.command(exit)
expect_eq(heard_since(2), "before cc.EventCustom APP.EVENT 6 1,after APP.EVENT false 2", "command")

-- A script listener that runs first can keep the click from the shell.
stop = true
player_test.command(exit)
stop = false
expect_eq(heard_since(4), "before cc.EventCustom APP.EVENT 6 2", "stopped before the shell")
expect_eq(player_test.quits(), 2, "the shell did not act on the stopped click")

-- An accelerator, the window's own close command and ids of no item.
player_test.command(exit, 1)
player_test.command(0xF060, 0, true)
player_test.command(4096)
player_test.command(0xFFFF)
expect_eq(#heard, 5, "commands that find no item send nothing")

-- Items the menu service adds are heard by their command; once removed
-- (a group with its children), their commands name nothing.
expect_eq(player_test.add_item("tools", "Tools", "", 9999), true, "add a group")
expect_eq(player_test.add_item("tools.run", "Run \"it\"", "tools", 0), true, "add a child")
expect_eq(player_test.add_item("tools.run", "Again", "", 0), false, "an id that exists")
local run = player_test.command_of("tools.run")
expect_true(run ~= nil and run ~= exit, "a command id of its own")
player_test.command(run)
expect_eq(heard_since(5), "before cc.EventCustom APP.EVENT 6 2,after APP.EVENT false 2",
          "a new item's command; the shell ignores ids it does not know")
expect_eq(player_test.remove_item("tools"), true, "remove the group")
expect_eq(player_test.command_of("tools.run"), nil, "the child went with it")
player_test.command(run)
expect_eq(#heard, 7, "a removed item's command sends nothing")

-- A drop sends one event with the first file; an empty drop none; neither
-- is a menu event.
player_test.drop({"/games/one", "/games/two", "/games/three"})
expect_eq(table.concat(drops, ","), "cc.EventCustom APP.EVENT.DROP", "one drop event")
player_test.drop({})
expect_eq(#drops, 1, "an empty drop sends nothing")
expect_eq(#heard, 7, "drops are no menu events")

-- Without a player no command finds an item.
player_test.end_player()
player_test.command(exit)
expect_eq(#heard, 7, "no player, no menu events")
test_done()
