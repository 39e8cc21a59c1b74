-- cc.XMLHttpRequest's states: creation, server errors, failures, time-out,
-- abort, handler filing and the argument counts.

local function called(xhr)
  local count = {n = 0}
  xhr:registerScriptHandler(function() count.n = count.n + 1 end)
  return count
end

local xhr = cc.XMLHttpRequest:new()
local fresh = {readyState = 0, status = 0, statusText = "", responseType = 0, timeout = 0,
               withCredentials = true, responseText = ""}
for name, value in pairs(fresh) do expect_eq(xhr[name], value, "at creation: " .. name) end
xhr.withCredentials = nil
expect_eq(xhr.withCredentials, false, "withCredentials takes Lua truth")
xhr.timeout = 2.9
expect_eq(xhr.timeout, 2, "timeout truncated")
xhr.timeout = -1
expect_eq(xhr.timeout, 4294967295, "timeout kept as unsigned 32 bits")
xhr.timeout = 2 ^ 64
expect_eq(xhr.timeout, 0, "a timeout beyond 64 bits: the low bits of the lowest integer")
xhr.responseType = 2 ^ 40
expect_eq(xhr.responseType, -2147483648, "a response type beyond 32 bits is the lowest integer")
xhr.responseType = 0

-- Server errors keep their status; readyState and body stay as they were.
for _, case in ipairs({{"/missing", 404, "404 Not Found"}, {"/broken", 500, "500 Internal Server Error"}}) do
  local request = cc.XMLHttpRequest:new()
  local count = called(request)
  request:open("GET", HTTP_URL .. case[1])
  request:send()
  wait_for(function() return count.n == 1 end, case[1])
  expect_eq(request.status, case[2], case[1] .. " status")
  expect_eq(request.statusText, case[3], case[1] .. " status text")
  expect_eq(request.readyState, 1, case[1] .. " readyState")
  expect_eq(request.responseText, "", case[1] .. " body of no earlier 200")
end

-- A refused connection: status 0, empty status text, no JSON response.
local refused = cc.XMLHttpRequest:new()
local count = called(refused)
refused:open("GET", REFUSED_HTTP_URL .. "x.json")
refused:send()
wait_for(function() return count.n == 1 end, "refused")
expect_eq(refused.status, 0, "refused status")
expect_eq(refused.statusText, "", "refused status text")
expect_eq(refused.response, nil, "no response after a failure")

-- A time-out bounds the transfer (milliseconds): /held answers only when
-- the script lets it go.
local slow = cc.XMLHttpRequest:new()
count = called(slow)
slow.timeout = 100
slow:open("GET", HTTP_URL .. "/held")
local served = http_served()
slow:send()
wait_for(function() return count.n == 1 end, "timed out")
expect_eq(http_served(), served, "the handler ran before the server answered")
expect_eq(slow.status, 0, "timed-out status")
expect_eq(slow.statusText, "", "timed-out status text")
release_held()
wait_for(function() return http_served() > served end, "the timed-out request's answer")

-- Abort: the response comes but calls no handler; the send's reference goes back.
local aborted = cc.XMLHttpRequest:new()
count = called(aborted)
aborted:open("GET", HTTP_URL .. "/held")
served = http_served()
aborted:send()
expect_eq(reference_count(aborted), 2, "a request in flight holds the object")
aborted:abort()
expect_eq(aborted.readyState, 0, "aborted readyState")
release_held()
wait_for(function() return http_served() > served end, "held answer")
wait_for(function() return reference_count(aborted) == 1 end, "reference given back")
run_frames(5)
expect_eq(count.n, 0, "no handler after abort")

-- Each send is a request of its own: the held answer of one aborted and
-- opened again, or sent again without abort, let go after the new one's
-- came, reaches no handler nor any field.
for _, abort_first in ipairs({true, false}) do
  local what = abort_first and "aborted, then opened again" or "sent again"
  local replaced = cc.XMLHttpRequest:new()
  local seen = {}
  replaced:registerScriptHandler(function() seen[#seen + 1] = replaced.status .. " " .. replaced.responseText end)
  replaced:open("GET", HTTP_URL .. "/held")
  served = http_served()
  replaced:send()
  if abort_first then replaced:abort() end
  replaced:open("GET", HTTP_URL .. "/missing")
  replaced:send()
  wait_for(function() return #seen > 0 end, what .. ": the new answer")
  release_held()
  wait_for(function() return http_served() >= served + 2 and reference_count(replaced) == 1 end, what)
  run_frames(5)
  expect_eq(table.concat(seen, ";"), "404 ", what .. ": the handler saw the new answer only")
  expect_eq(replaced.status, 404, what .. ": status of the new answer")
  expect_eq(replaced.responseText, "", what .. ": no body of the old answer")
end

-- A value that is not a function files handler id 0: later responses call nothing.
local quiet = cc.XMLHttpRequest:new()
local address = object_address(quiet)
count = called(quiet)
expect_true(handler_at(address, 30) > 0, "handler filed under kind 30")
quiet:registerScriptHandler("not a function")
expect_eq(handler_at(address, 30), 0, "handler id 0")
quiet:open("GET", HTTP_URL .. "/hello")
quiet:send()
wait_for(function() return reference_count(quiet) == 1 end, "quiet response")
expect_eq(count.n, 0, "nothing called")
called(quiet)
quiet:unregisterScriptHandler()
expect_eq(handler_at(address, 30), 0, "unregistered")
-- The destructor releases the handler filed for the object.
called(quiet)
quiet = nil
collectgarbage("collect")
expect_eq(handler_at(address, 30), 0, "released with the object")

-- Argument counts and the receiver.
local errors = {
  {function() cc.XMLHttpRequest:new(1) end, "XMLHttpRequest has wrong number of arguments: 1, was expecting 0 \n"},
  {function() xhr:open("GET") end, "'open' function of XMLHttpRequest wrong number of arguments: 1, was expecting 2\n"},
  {function() xhr:setRequestHeader("a") end,
   "'setRequestHeader' function of XMLHttpRequest wrong number of arguments: 1, was expecting 2\n"},
  {function() xhr:getAllResponseHeaders(1) end,
   "'getAllResponseHeaders' function of XMLHttpRequest wrong number of arguments: 1, was expecting 0\n"},
  {function() xhr:getResponseHeader() end,
   "'getResponseHeader' function of XMLHttpRequest wrong number of arguments: 0, was expecting 1\n"},
  {function() xhr:registerScriptHandler() end,
   "'registerScriptHandler' function of XMLHttpRequest wrong number of arguments: 0, was expecting 1\n"},
  {function() xhr:unregisterScriptHandler(1) end,
   "'unregisterScriptHandler' function of XMLHttpRequest wrong number of arguments: 1, was expecting 0\n"},
  {function() cc.XMLHttpRequest.open({}, "GET", "x") end, "open: self is not a valid cc.XMLHttpRequest object"},
}
for i, case in ipairs(errors) do expect_error(case[1], case[2], "error " .. i) end
-- Texts that are neither strings nor numbers read as the empty text.
local odd = cc.XMLHttpRequest:new()
odd:open({}, 5)
expect_eq(odd.readyState, 1, "open with a table as method")
odd:setRequestHeader(true, {})
expect_eq(select("#", odd:getResponseHeader({})), 0, "no header of the empty name")
xhr:abort(1)
expect_eq(xhr.readyState, 0, "abort with a value does nothing")
xhr:open("GET", "u")
xhr:abort(1)
expect_eq(xhr.readyState, 1, "abort with a value does nothing after open")

test_done()
