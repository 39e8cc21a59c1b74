-- The end of a task as a script hears it: one custom event named after the
-- task per task, however it ends (exit, stop, failed start, removal, the
-- player's end), with the task's state, output and result code final when
-- the event arrives.
local dispatcher = cc.Director:getInstance():getEventDispatcher()

local function listen(name, fn)
  dispatcher:addEventListenerWithFixedPriority(cc.EventListenerCustom:create(name, fn), 1)
  player_test_event_names[#player_test_event_names + 1] = name
end

local ended = {}
local function record(event)
  local name = event:getEventName()
  local state, output, code = player_test.task_state(name)
  ended[name] = ended[name] or {}
  table.insert(ended[name], {type = tolua.type(event), state = state, output = output, code = code})
end
local function heard(name, label)
  expect_eq(ended[name] and #ended[name] or 0, 1, label .. ": one end event")
  return ended[name][1]
end

-- A program that prints and exits with code 3.
for _, name in ipairs({"echo", "server", "long", "missing", "flood"}) do listen(name, record) end
expect_eq(player_test.task_create("echo", "/bin/sh", "-c \"echo hi; exit 3\""), true, "create")
expect_eq(player_test.task_run("echo"), true, "run")
expect_eq(ended.echo, nil, "no event while the program runs")
expect_eq(player_test.task_wait("echo"), true, "the program ends")
local echo = heard("echo", "exit")
expect_eq(echo.type, "cc.EventCustom", "the event's class")
expect_eq(echo.state, 2, "completed when its event arrives")
expect_eq(echo.output, "hi\n", "output")
expect_eq(echo.code, 3, "exit code")
-- Nothing later sends a second one.
expect_eq(player_test.task_run("echo"), false, "a completed task does not run again")
player_test.task_stop("echo")
player_test.task_remove("echo")
expect_eq(player_test.task_state("echo"), nil, "removed")
heard("echo", "after stop and removal")

-- The other ends: by the caller, by removal, at the start, past the
-- output limit.
local flood = string.rep("0123456789\n", 2000)
expect_cases("ends", {
  {"server", "/bin/sleep", "30", player_test.task_stop, true, "2 -1 0"},
  {"long", "/bin/sleep", "30", player_test.task_remove, true, "2 -1 0"},
  {"missing", "/no/such/program", "--flag", function() end, false, "2 0 0"},
  {"flood", "/bin/sh", "-c \"yes 0123456789 | head -c 1048576\"", player_test.task_wait, true, "2 0 1"},
}, function(name, path, arguments, finish, runs, expected)
  player_test.task_create(name, path, arguments)
  expect_eq(player_test.task_run(name), runs, name .. " starts")
  finish(name)
  local e = heard(name, name)
  -- The kept output ends at most one read (4095 bytes) past 16384 bytes,
  -- and is the program's first bytes.
  local kept = #e.output > 16384 and #e.output <= 16384 + 4095 and e.output == flood:sub(1, #e.output)
  return table.concat({e.state, e.code, kept and 1 or 0}, " ")
end)
expect_eq(player_test.task_state("long"), nil, "removal took the task out after its event")

-- A listener may remove the task whose end it hears and start the next one.
local chain = {}
listen("first", function(event)
  player_test.task_remove(event:getEventName())
  chain[#chain + 1] = tostring(player_test.task_create("second", "/bin/sh", "-c \"echo two\""))
  chain[#chain + 1] = tostring(player_test.task_run("second"))
end)
listen("second", record)
player_test.task_create("first", "/bin/true", "")
player_test.task_run("first")
player_test.task_wait("first")
expect_eq(table.concat(chain, " "), "true true", "the next task made and started from the end event")
expect_eq(player_test.task_state("first"), nil, "the ended task was removed by its listener")
expect_eq(player_test.task_wait("second"), true, "the next task ends")
local second = heard("second", "the next task")
expect_eq(second.output .. second.code, "two\n0", "the next task's output and code")

-- The player's end ends the tasks that have not completed, each once; the
-- completed ones send nothing more.
local at_end = {}
local function note(event) at_end[#at_end + 1] = event:getEventName() end
listen("idle", note)
listen("sleeping", note)
player_test.task_create("idle", "/bin/true", "")
player_test.task_create("sleeping", "/bin/sleep", "30")
player_test.task_run("sleeping")
player_test.end_player()
table.sort(at_end)
expect_eq(table.concat(at_end, ","), "idle,sleeping", "one event each at the player's end")
for name, list in pairs(ended) do expect_eq(#list, 1, name .. " after the player's end") end
test_done()
