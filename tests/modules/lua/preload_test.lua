-- The preload table: every native module and the socket library's Lua
-- modules come from package.preload, not from files on the search paths.
local t = require("testlib")

package.path = ""
package.cpath = ""

local native = { "socket.core", "mime.core", "cjson", "lfs", "hook" }
local scripts = { "socket", "socket.http", "socket.url", "socket.tp", "socket.ftp", "socket.smtp",
    "socket.headers", "socket.mbox", "ltn12", "mime" }
for _, list in ipairs({ native, scripts }) do
    for _, name in ipairs(list) do
        t.eq(type(package.preload[name]), "function", "preload " .. name)
        t.eq(package.loaded[name], nil, name .. " is not opened at start")
    end
end

for _, name in ipairs(native) do
    t.eq(type(require(name)), "table", "require " .. name)
end
for _, name in ipairs(scripts) do
    t.eq(type(require(name)), "table", "require " .. name)
end
t.eq(require("pack"), true, "require pack")

-- each module does its work
local socket = require("socket")
t.eq(socket, require("socket.core"), "socket extends socket.core")
t.eq(type(socket.gettime()), "number", "socket.gettime")
local mime = require("mime")
t.eq(mime.b64("hello"), "aGVsbG8=", "mime.b64")
t.eq(mime.unb64("aGVsbG8="), "hello", "mime.unb64")
local url = require("socket.url")
local parsed = url.parse("http://user@example.test:8080/a/b?q=1#f")
t.eq({ parsed.scheme, parsed.host, parsed.port, parsed.path, parsed.query, parsed.fragment },
    { "http", "example.test", "8080", "/a/b", "q=1", "f" }, "socket.url.parse")
local ltn12 = require("ltn12")
local chunks = {}
assert(ltn12.pump.all(ltn12.source.string("abc"), (ltn12.sink.table(chunks))))
t.eq(table.concat(chunks), "abc", "ltn12 pump")
local lfs = require("lfs")
t.eq(lfs.attributes(".", "mode"), "directory", "lfs.attributes")
t.eq(require("hook").new ~= nil, true, "hook module table")

-- Lua errors raised inside Debian's C modules unwind through their frames
-- (Lua is built as C++ here)
local tcp = socket.tcp()
t.raises("bad argument #1 to 'settimeout' (number expected, got string)", "socket error",
    function() tcp:settimeout("x") end)
tcp:close()
t.raises("bad argument #1 to 'attributes' (string expected, got table)", "lfs error",
    function() lfs.attributes({}) end)
t.raises("bad argument #1 to 'b64' (string expected, got table)", "mime error",
    function() require("mime.core").b64({}) end)

-- errors in an embedded module name its file
local ok, err = pcall(require("socket.url").build_path, nil)
t.eq(ok, false, "socket.url.build_path without a path fails")
t.truthy(tostring(err):find("socket/url.lua:%d+:"), "chunk name of an embedded module: " .. tostring(err))

test_done()
