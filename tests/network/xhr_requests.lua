-- cc.XMLHttpRequest exchanges with the test HTTP server: methods, bodies,
-- request and response headers, response types.

-- Sends the open request and waits for its one handler call.
local function exchange(xhr, data)
  local calls = 0
  xhr:registerScriptHandler(function(arg)
    calls = calls + 1
    expect_eq(arg, "", "handler argument")
  end)
  if data then xhr:send(data) else xhr:send() end
  wait_for(function() return calls == 1 end, "response")
  run_frames(3)
  expect_eq(calls, 1, "one handler call per response")
end

-- GET with duplicate response headers.
local xhr = cc.XMLHttpRequest:new()
expect_eq(tolua.type(xhr), "cc.XMLHttpRequest", "type")
xhr:open("GET", HTTP_URL .. "/hello")
expect_eq(xhr.readyState, 1, "opened")
exchange(xhr)
expect_eq(xhr.readyState, 4, "done")
expect_eq(xhr.status, 200, "status")
expect_eq(xhr.statusText, "200 OK", "status text")
expect_eq(xhr.responseText, "hello", "body")
expect_eq(xhr.response, "hello", "text response")
expect_eq(xhr:getResponseHeader("X-Dup"), "two", "the later of two equal headers")
expect_eq(xhr:getResponseHeader("x-dup"), nil, "names are exact")
expect_eq(xhr:getResponseHeader("X-Absent"), nil, "absent header")
local all = xhr:getAllResponseHeaders()
expect_true(all:find("X-Dup: two\n", 1, true), "all headers: value without its leading space or carriage return: " .. all)
expect_true(not all:find("\r", 1, true), "no carriage return in " .. all)

-- POST with a body holding a zero byte and a header set twice.
xhr:open("POST", HTTP_URL .. "/echo")
xhr:setRequestHeader("X-Custom", "a")
xhr:setRequestHeader("X-Custom", "b")
exchange(xhr, "x\0y")
expect_eq(xhr.responseText, "x\0y", "posted bytes")
expect_eq(xhr:getResponseHeader("X-Method"), "POST", "method")
expect_eq(xhr:getResponseHeader("X-Custom"), "a,b", "joined header")
expect_eq(xhr:getResponseHeader("X-Dup"), nil, "the first response's headers are gone")

-- A new open starts without the earlier request headers; GET sends no data.
xhr:open("GET", HTTP_URL .. "/echo")
exchange(xhr, "dropped")
expect_eq(xhr:getResponseHeader("X-Custom"), "", "headers do not pile up")
expect_eq(xhr.responseText, "", "GET carries no data")

-- PUT, DELETE, and a method of another spelling (sent without its data).
local methods = {
  {"PUT", "/echo", "put body", "PUT", "put body"},
  {"put", "/echo", "p", "PUT", "p"},
  {"DELETE", "/thing", nil, nil, "gone"},
  {"Post", "/echo", "dropped", "GET", ""},
}
for _, case in ipairs(methods) do
  local request = cc.XMLHttpRequest:new()
  request:open(case[1], HTTP_URL .. case[2])
  exchange(request, case[3])
  expect_eq(request.status, 200, case[1] .. " status")
  expect_eq(request.responseText, case[5], case[1] .. " body")
  if case[4] then expect_eq(request:getResponseHeader("X-Method"), case[4], case[1] .. " method sent") end
end

-- Response types: a ".json" URL switches to JSON; bytes as a table.
local json = cc.XMLHttpRequest:new()
json:open("GET", ".json")
expect_eq(json.responseType, 0, "'.json' alone keeps the type")
json:open("GET", HTTP_URL .. "/data.json")
expect_eq(json.responseType, 4, "a .json URL switches to JSON")
expect_eq(json.response, nil, "no JSON before the response")
exchange(json)
expect_eq(json.response, '{"a":1}', "JSON text")

local bytes = cc.XMLHttpRequest:new()
bytes.responseType = 1
bytes:open("GET", HTTP_URL .. "/bytes")
expect_eq(bytes.response, nil, "no bytes before the response")
exchange(bytes)
expect_eq(table.concat(bytes.response, " "), "0 1 255", "array of bytes")
expect_eq(#bytes.responseText, 3, "text keeps every byte")
bytes.responseType = 7
expect_eq(#bytes.response, 3, "another type reads as text")

test_done()
