-- cc.FileUtils through its bindings: files below a fresh folder written and
-- read back with every byte, the asynchronous forms that call nothing, the
-- several-signature errors, file links, lookups, and decompressZip calling
-- its function once after a frame.
local fu = cc.FileUtils:getInstance()
local dir = fixture.folder
local director = cc.Director:getInstance()

local function frames_until(done)
  for _ = 1, 300 do
    director:mainLoop(1 / 60)
    if done() then return true end
    os.execute("sleep 0.01")
  end
  return false
end

local function round_trips()
  local bytes = "a\0b\0\0c"
  expect_eq(fu:writeStringToFile(bytes, dir .. "bin.dat"), true, "write with zero bytes")
  expect_eq(fu:getStringFromFile(dir .. "bin.dat"), bytes, "getStringFromFile keeps every byte")
  expect_eq(fu:getDataFromFile(dir .. "bin.dat"), bytes, "getDataFromFile keeps every byte")
  expect_eq(fu:getDataFromFile(dir .. "absent"), nil, "no data gives nil")
  expect_eq(fu:getFileSize(dir .. "bin.dat"), 6, "size")
  expect_eq(fu:isFileExist(dir .. "bin.dat"), true, "exists")
  expect_eq(fu:renameFile(dir, "bin.dat", "moved.dat"), true, "rename in a folder")
  expect_eq(fu:renameFile(dir .. "moved.dat", dir .. "bin.dat"), true, "rename by full paths")
  expect_eq(fu:createDirectory(dir .. "d/e"), true, "create folders")
  expect_eq(fu:isDirectoryExist(dir .. "d/e"), true, "folder exists")
  expect_eq(fu:writeStringToFile("x", dir .. "d/e/f.txt"), true, "write inside")
  local listed = fu:listFiles(dir .. "d")
  expect_eq(#listed, 1, "one entry")
  expect_eq(listed[1], dir .. "d/e/", "folders end in a slash")
  expect_eq(fu:removeDirectory(dir .. "d"), true, "remove folder")
  expect_eq(fu:isDirectoryExist(dir .. "d"), false, "folder gone")
  expect_eq(fu:removeFile(dir .. "bin.dat"), true, "remove file")
  expect_eq(fu:isFileExist(dir .. "bin.dat"), false, "file gone")

  local saved = fu:getWritablePath()
  expect_true(rawequal(fu:setWritablePath(dir), fu), "setWritablePath returns self")
  expect_eq(fu:getWritablePath(), dir, "writable path")
  fu:setWritablePath(saved)

  expect_eq(fu:writeValueMapToFile({name = "n", list = {1, 2}}, dir .. "m.plist"), true, "map written")
  local text = fu:getStringFromFile(dir .. "m.plist")
  expect_true(text:find("<key>name</key>", 1, true) ~= nil, "plist holds the key")
  expect_eq(fu:writeToFile({k = true}, dir .. "w.plist"), true, "writeToFile")
  expect_eq(fu:writeValueVectorToFile({"a", 2}, dir .. "v.plist"), true, "vector written")
end

local function plists()
  local map = {name = "n&<>", count = 3, ratio = 0.25, on = true, list = {1, "two", {deep = "x"}}, sub = {k = "v"}}
  expect_eq(fu:writeValueMapToFile(map, dir .. "round.plist"), true, "map written")
  local back = fu:getValueMapFromFile(dir .. "round.plist")
  expect_eq(back.name, "n&<>", "escaped text back")
  expect_eq(back.count, 3, "integer back")
  expect_eq(back.ratio, 0.25, "real back")
  expect_eq(back.on, true, "boolean back")
  expect_eq(back.list[2], "two", "array back")
  expect_eq(back.list[3].deep, "x", "nested map in an array")
  expect_eq(back.sub.k, "v", "nested map")
  expect_eq(fu:writeValueVectorToFile({"a", 2, {b = 1}}, dir .. "round_v.plist"), true, "vector written")
  local vector = fu:getValueVectorFromFile(dir .. "round_v.plist")
  expect_eq(#vector, 3, "vector length")
  expect_eq(vector[3].b, 1, "map inside the vector")
  -- getValueMapFromData reads no more than the text it is given.
  local text = fu:getStringFromFile(dir .. "round.plist")
  expect_eq(fu:getValueMapFromData(text, #text).sub.k, "v", "whole text")
  expect_eq(fu:getValueMapFromData(text, #text + 100000).sub.k, "v", "a larger size is capped")
  expect_eq(next(fu:getValueMapFromData(text, 20)), nil, "a cut text is no plist")
  expect_eq(next(fu:getValueMapFromData(text, -5)), nil, "a negative size reads nothing")
  -- A lookup dictionary file renames before resolution.
  fu:writeStringToFile("real", dir .. "real.txt")
  fu:writeValueMapToFile({metadata = {version = 1}, filenames = {["nick.txt"] = dir .. "real.txt"}},
    dir .. "lookup.plist")
  expect_true(rawequal(fu:loadFilenameLookup(dir .. "lookup.plist"), fu), "loadFilenameLookup returns self")
  expect_eq(fu:fullPathForFilename("nick.txt"), dir .. "real.txt", "looked-up name")
  fu:setFilenameLookupDictionary({})
end

local function search_paths()
  local saved = fu:getSearchPaths()
  fu:writeStringToFile("first", dir .. "x.txt")
  fu:createDirectory(dir .. "second")
  fu:writeStringToFile("second", dir .. "second/x.txt")
  fu:setSearchPaths({dir .. "second", dir})
  expect_eq(fu:getStringFromFile("x.txt"), "second", "first search path wins")
  fu:addSearchPath(dir, true)
  expect_eq(fu:getStringFromFile("x.txt"), "first", "a path added in front wins")
  expect_eq(fu:getSearchPaths()[1], dir, "stored in front")
  fu:setFilenameLookupDictionary({["alias.txt"] = "second/x.txt"})
  expect_eq(fu:fullPathForFilename("alias.txt"), dir .. "second/x.txt", "lookup dictionary")
  fu:setFilenameLookupDictionary({})
  fu:setSearchPaths(saved)
end

local function plain_methods()
  expect_cases("pure path methods", {
    {"getFileExtension", "a/b.PNG", ".png"},
    {"getFileExtension", "a.d/b", ""},
    {"isAbsolutePath", "/x", true},
    {"isAbsolutePath", "x/y", false},
    {"getSuitableFOpen", "a b.txt", "a b.txt"},
    {"getNewFilename", "unmapped.txt", "unmapped.txt"},
  }, function(method, arg) return fu[method](fu, arg) end)
  expect_eq(fu:fullPathFromRelativeFile("b.png", "/res/ui/a.plist"), "/res/ui/b.png", "relative file")
  expect_true(rawequal(fu:setPopupNotify(false), fu), "setPopupNotify returns self")
  expect_eq(fu:isPopupNotify(), false, "popup flag stored")
  fu:setPopupNotify(true)
  local orders = fu:getSearchResolutionsOrder()
  expect_true(rawequal(fu:addSearchResolutionsOrder("hd"), fu), "addSearchResolutionsOrder returns self")
  local added = fu:getSearchResolutionsOrder()
  expect_eq(added[#added - 1], "hd/", "added before the folder itself")
  fu:setSearchResolutionsOrder(orders)
  local paths = fu:getSearchPaths()
  fu:setSearchPaths({"relative/"})
  expect_eq(fu:getOriginalSearchPaths()[1], "relative/", "original path kept as given")
  expect_eq(fu:getSearchPaths()[1], fu:getDefaultResourceRootPath() .. "relative/", "stored under the root")
  -- then the folders a relative name falls back to, in the order searched
  local here = require("lfs").currentdir() .. "/"
  local listed = fu:getSearchPaths()
  expect_eq(table.concat(listed, ";", 2),
            here == fu:getDefaultResourceRootPath() and here or here .. ";" .. here .. "relative/",
            "the current folder, then the relative path below it")
  fu:setSearchPaths(paths)
  expect_true(rawequal(fu:purgeCachedEntries(), fu), "purgeCachedEntries returns self")
  expect_true(rawequal(fu:listFilesRecursivelyAsync(dir, print), fu), "listFilesRecursivelyAsync returns self")
  expect_true(rawequal(fu:getFileSize(dir, print), fu), "getFileSize with a function returns self")
  expect_eq(fu:getFileSize(dir .. "absent"), -1, "missing file size")
end

local function links()
  fu:writeStringToFile("target", dir .. "target.txt")
  fu:writeStringToFile("# links\nlinked.txt=" .. dir .. "target.txt\n", dir .. "links.txt")
  expect_eq(fu:loadFileLink(), nil, "no argument: nothing")
  expect_eq(select("#", fu:loadFileLink()), 0, "no argument: no value")
  expect_eq(select("#", fu:loadFileLink("a", "b")), 0, "two arguments: no value")
  expect_error(function() fu:loadFileLink({}) end,
    "cc.FileUtils:loadFileLink has wrong number of arguments: 1, was expecting 1 \n", "table path")
  expect_true(rawequal(fu:loadFileLink(dir .. "links.txt"), fu), "loadFileLink returns self")
  expect_eq(fu:fullPathForFilename("linked.txt"), "", "links are off until enabled")
  expect_true(rawequal(fu:setFileLinkEnable(true), fu), "setFileLinkEnable returns self")
  expect_eq(fu:fullPathForFilename("linked.txt"), dir .. "target.txt", "a linked name resolves to its target")
  expect_eq(select("#", fu:setFileLinkEnable()), 0, "no argument: no value")
  fu:setFileLinkEnable(false)
  expect_eq(fu:fullPathForFilename("linked.txt"), "", "off again")
end

local function callbacks_not_called()
  local called = false
  local function f() called = true end
  expect_true(rawequal(fu:isFileExist(dir .. "x.txt", f), fu), "async form returns self")
  expect_true(rawequal(fu:renameFile(dir .. "none", dir .. "none2", f), fu), "two names and a function")
  expect_true(rawequal(fu:listFilesAsync(dir, f), fu), "listFilesAsync returns self")
  expect_true(rawequal(fu:writeStringToFile("y", dir .. "y.txt", f), fu), "write async returns self")
  -- The file may exist before the worker has filled it: wait for its text.
  expect_true(frames_until(function() return fu:getStringFromFile(dir .. "y.txt") == "y" end),
    "the asynchronous write happened")
  for _ = 1, 3 do director:mainLoop(1 / 60) end
  expect_eq(called, false, "the script is never called back")
end

local function errors()
  local cases = {
    {function() fu:isFileExist({}) end, "cc.FileUtils:isFileExist has wrong number of arguments: 1, was expecting 1 \n"},
    {function() fu:renameFile(1, 2, 3, 4, 5) end, "cc.FileUtils:renameFile has wrong number of arguments: 5, was expecting 3 \n"},
    {function() fu:writeStringToFile({}, "p") end, "cc.FileUtils:writeStringToFile has wrong number of arguments: 2, was expecting 2 \n"},
    {function() fu:listFilesRecursively(dir, {}) end, "invalid arguments in function 'lua_cc_FileUtils_listFilesRecursively'"},
    {function() fu:listFilesAsync({}, nil) end, "invalid arguments in function 'lua_cc_FileUtils_listFilesAsync'"},
    {function() fu:loadFilenameLookup({}) end, "invalid arguments in function 'lua_cc_FileUtils_loadFilenameLookupDictionaryFromFile'"},
    {function() fu:loadFilenameLookup() end, "cc.FileUtils:loadFilenameLookupDictionaryFromFile has wrong number of arguments: 0, was expecting 1 \n"},
    {function() fu:getStringFromFile() end, "cc.FileUtils:getStringFromFile has wrong number of arguments: 0, was expecting 1\n"},
    {function() fu:getStringFromFile({}) end, "cc.FileUtils:getStringFromFile has wrong number of arguments: 1, was expecting 1\n"},
    {function() fu:decompressZip({}, print) end, "invalid arguments in function 'lua_cc_FileUtils_decompressZip'"},
    {function() fu:decompressZip("a") end, "cc.FileUtils:decompressZip has wrong number of arguments: 1, was expecting 2 \n"},
    {function() cc.FileUtils:getInstance(1) end, "cc.FileUtils:getInstance has wrong number of arguments: 1, was expecting 0\n "},
  }
  for i, case in ipairs(cases) do expect_error(case[1], case[2], "error case " .. i) end
  expect_eq(cc.FileUtils.loadFilenameLookupDictionaryFromFile, nil, "no method under the engine's name")
  expect_true(rawequal(fu:listFilesRecursively(dir, nil), fu), "nil list returns self")
  expect_eq(fu:renameFile(dir .. "none", dir .. "x", dir .. "y"), false, "three strings give the engine's boolean")
end

local function filed_handlers()
  local n = 0
  for _ in pairs(debug.getregistry().toluafix_refid_function_mapping or {}) do n = n + 1 end
  return n
end

local function zips()
  local results = {}
  local before = filed_handlers()
  expect_eq(fu:decompressZip(dir .. "good.zip", function(ok) results[#results + 1] = ok end), true, "good archive")
  expect_eq(#results, 0, "called after a frame, not at once")
  expect_eq(filed_handlers(), before + 1, "the handler is filed until its call")
  expect_eq(fu:decompressZip(dir .. "bad.zip", function(ok) results[#results + 1] = ok end), false, "hostile archive")
  expect_eq(fu:decompressZip(dir .. "good.zip", 5), true, "a number files no handler")
  expect_true(frames_until(function() return #results == 2 end), "both functions called")
  for _ = 1, 5 do director:mainLoop(1 / 60) end
  expect_eq(#results, 2, "each function once")
  expect_eq(filed_handlers(), before, "both handlers released after their calls")
  expect_eq(results[1], true, "good archive extracted")
  expect_eq(results[2], false, "hostile archive refused")
  expect_eq(fu:getDataFromFile(dir .. "inner/data.bin"), "a\0b\0\0c", "extracted bytes")
  expect_eq(fu:isFileExist(dir .. "ok.txt"), false, "nothing of the hostile archive written")
end

round_trips()
plists()
plain_methods()
search_paths()
links()
callbacks_not_called()
errors()
zips()
test_done()
