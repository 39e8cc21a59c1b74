-- The single-package updater: its Lua delegate (one delegate, a handler per
-- type), a package update through the server, no new version after it, a
-- hostile package, and the texts of its functions.
local PROGRESS, SUCCESS, ERROR = 0, 1, 2
local NETWORK, NO_NEW_VERSION, UNCOMPRESS = 1, 2, 3

local empty = cc.AssetsManager:new()
expect_eq(empty:getPackageUrl(), "", "no package address from null")
expect_eq(empty:getVersion(), "", "no stored version")
expect_error(function() cc.AssetsManager:create("a", "b", "c") end,
  "cc.AssetsManager:create has wrong number of arguments: 3, was expecting 6\n ", "create count")
expect_error(function() empty:setDelegate(function() end) end,
  "cc.AssetsManager:setDelegate has wrong number of arguments: 1, was expecting 2\n", "setDelegate count")

ext.zip(temp_root .. "package.zip", {{"pkg/e.txt", "E"}})
ext.serve("/package.zip", ext.read(temp_root .. "package.zip"))
ext.serve("/version.txt", "7\n")
local storage = temp_root .. "package/"
local manager = cc.AssetsManager:new(server_url .. "/package.zip", server_url .. "/version.txt", storage)
manager:retain()
local progress, done, errors = {}, 0, {}
manager:setDelegate(function(percent) progress[#progress + 1] = percent end, PROGRESS)
manager:setDelegate(function() done = done + 1 end, SUCCESS)
manager:setDelegate(function(code) errors[#errors + 1] = code end, ERROR)
manager:setConnectionTimeout(5)
expect_eq(manager:getConnectionTimeout(), 5, "time-out")
manager:update()
expect_true(ext.pump(function() return done > 0 or #errors > 0 end), "package update ends")
expect_eq(done, 1, "success reported once")
expect_eq(progress[#progress], 100, "progress ends at 100")
expect_eq(ext.read(storage .. "pkg/e.txt"), "E", "package unpacked")
expect_true(not ext.exists(storage .. "package.zip"), "package removed")
expect_eq(manager:getVersion(), "7", "version stored")
expect_true(not manager:checkUpdate(), "no new version")
expect_eq(errors[#errors], NO_NEW_VERSION, "reported as no new version")

-- A package with an escaping entry is refused; the stored version stays.
ext.zip(temp_root .. "evil.zip", {{"../escape.txt", "evil"}})
ext.serve("/package.zip", ext.read(temp_root .. "evil.zip"))
ext.serve("/version.txt", "8")
manager:update()
expect_true(ext.pump(function() return errors[#errors] == UNCOMPRESS end), "refused package")
expect_eq(manager:getVersion(), "7", "version kept")
expect_true(not ext.exists(temp_root .. "escape.txt"), "nothing escaped")

-- An unreachable version file is a network error.
manager:setVersionFileUrl(server_url .. "/missing.txt")
expect_true(not manager:checkUpdate(), "nothing to check")
expect_eq(errors[#errors], NETWORK, "network error")
manager:deleteVersion()
expect_eq(manager:getVersion(), "", "version deleted")
manager:release()

-- A start's recovery: its end is told to the fourth handler (type 3), in a
-- later frame, once the folder holds one version; also when there was
-- nothing to recover. Here an update cut off before its switch is undone.
local RECOVERED = 3
local cut = temp_root .. "cut/"
os.execute("mkdir -p '" .. cut .. ".unpacking/files'")
local function put(path, text) local f = io.open(path, "w") f:write(text) f:close() end
put(cut .. "version", "4\n")
put(cut .. ".unpacking/files/new.txt", "new")
put(cut .. ".unpacking/version", "5\n")
for _, case in ipairs({{"cut off", cut, "4"}, {"nothing to recover", temp_root .. "plain/", ""}}) do
  local what, folder, version = case[1], case[2], case[3]
  local start = cc.AssetsManager:create("", "", folder, function() end, function() end, function() end)
  start:retain()
  local told, staged = 0, nil
  start:setDelegate(function() told = told + 1 staged = ext.exists(folder .. ".unpacking") end, RECOVERED)
  expect_eq(start:getVersion(), version, what .. ": version at once")
  expect_eq(told, 0, what .. ": told in a later frame")
  expect_true(ext.pump(function() return told > 0 end), what .. ": the recovery's end is told")
  ext.pump(function() return false end, 0.1)
  expect_eq(told, 1, what .. ": told once")
  expect_eq(staged, false, what .. ": nothing staged when told")
  expect_eq(start:getVersion(), version, what .. ": version after")
  start:release()
end
test_done()
