-- LuaSocket through the preloaded modules, on 127.0.0.1 only: a TCP pair in
-- the script and HTTP requests to the server the test started (HTTP_PORT).
local t = require("testlib")
local socket = require("socket")
local http = require("socket.http")
local ltn12 = require("ltn12")

local function tcpPair()
    local server = assert(socket.bind("127.0.0.1", 0))
    local _, port = server:getsockname()
    local client = assert(socket.connect("127.0.0.1", port))
    server:settimeout(2)
    local peer = assert(server:accept())
    peer:settimeout(2)
    client:settimeout(2)
    assert(client:send("ping\n"))
    t.eq(peer:receive("*l"), "ping", "line received")
    assert(peer:send("pong"))
    t.eq(client:receive(4), "pong", "bytes received")
    client:close()
    peer:close()
    server:close()
end

local function httpRequests()
    http.TIMEOUT = 5
    local base = "http://127.0.0.1:" .. HTTP_PORT
    local body = {}
    local ok, code = http.request({
        url = base .. "/hello",
        headers = { ["X-Test"] = "from lua" },
        sink = ltn12.sink.table(body),
    })
    t.eq({ ok, code, table.concat(body) }, { 1, 200, "hello from lua" }, "GET")

    local payload = string.rep("0123456789", 5000)
    local echoed = {}
    local _, status = http.request({
        url = base .. "/echo",
        method = "POST",
        headers = { ["Content-Type"] = "application/octet-stream", ["Content-Length"] = #payload },
        source = ltn12.source.string(payload),
        sink = ltn12.sink.table(echoed),
    })
    t.eq({ status, table.concat(echoed) }, { 200, payload }, "POST")

    local _, missing = http.request(base .. "/missing")
    t.eq(missing, 404, "unknown path")
end

-- Headers of one name repeated N times (/repeat/N: "X-R: v1" .. "vN"), and
-- 200 lines of 2000 bytes (/wide): joined in order under the bounds of one
-- header block (1,000 lines, 256 KiB), refused past them.
local function repeatedHeaders()
    local base = "http://127.0.0.1:" .. HTTP_PORT
    local values = {}
    for i = 1, 900 do values[i] = "v" .. i end
    for _, n in ipairs({ 3, 900 }) do
        local _, code, headers = http.request(base .. "/repeat/" .. n)
        t.eq({ code, headers["x-r"] }, { 200, table.concat(values, ", ", 1, n) }, n .. " repeated lines joined")
    end
    for _, path in ipairs({ "/repeat/80000", "/wide" }) do
        t.eq({ http.request(base .. path) }, { nil, "too many response headers" }, path .. " refused")
    end
end

tcpPair()
httpRequests()
repeatedHeaders()

test_done()
