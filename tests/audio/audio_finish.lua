-- ccexp.AudioEngine:setFinishCallback over frames: this file starts two
-- instances with handlers (one stopped at once, releasing its handler); the
-- C++ test pumps frames and then calls check_finish_cases.
local Engine = ccexp.AudioEngine
local before, finish_id, finish_path
local function start_finish_cases()
  finish_calls, finish_seen = {}, false
  before = audio_probe.handlers()
  finish_path = FIXTURES .. "short.wav"
  finish_id = Engine:play2d(finish_path)
  local id = finish_id
  Engine:setFinishCallback(id, function(...)
    finish_calls[#finish_calls + 1] = {n = select("#", ...), ...}
    finish_seen = true
  end)
  local stopped = Engine:play2d(FIXTURES .. "long.wav")
  Engine:setFinishCallback(stopped, function() finish_calls[#finish_calls + 1] = "stopped" end)
  expect_eq(audio_probe.handlers(), before + 2, "two handlers held")
  Engine:stop(stopped)
  expect_eq(audio_probe.handlers(), before + 1, "a stopped instance releases its handler")
end

function check_finish_cases()
  expect_eq(#finish_calls, 1, "one call")
  local call = finish_calls[1]
  expect_eq(call.n, 2, "two arguments")
  expect_eq(call[1], finish_id, "the id")
  expect_eq(call[2], finish_path, "the path")
  expect_eq(audio_probe.handlers(), before, "the handler is gone after its call")
end

start_finish_cases()
test_done()
