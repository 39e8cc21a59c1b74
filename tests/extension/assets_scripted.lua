-- What scripts give the updater: the version comparator and the verifier
-- (Lua functions called by the engine), channel and address parameters,
-- archive versions, the event class, and the exact texts.
local support = dofile("assets_support.lua")
local NEW_VERSION, UP_TO_DATE, ERROR_UPDATING, FINISHED, FAILED = 3, 4, 7, 8, 9

local bundle = support.bundle("bundle.manifest", "1.0", {["a.txt"] = {"A1"}})
support.serve("1.1", {["a.txt"] = {"A2"}})

-- The comparator decides; its number reaches the engine as an integer.
for _, case in ipairs({{function() return -1.7 end, NEW_VERSION}, {function() return 0 end, UP_TO_DATE},
                       {function() return true end, UP_TO_DATE}, {function() return false end, UP_TO_DATE},
                       {function() return "-1" end, UP_TO_DATE}}) do
  local run = support.manager(bundle, temp_root .. "compare/")
  local seen = {}
  run.manager:setVersionCompareHandle(function(a, b)
    seen[#seen + 1] = a .. "<" .. b
    return case[1]()
  end)
  run.manager:checkUpdate()
  expect_true(support.wait_for(run, NEW_VERSION, UP_TO_DATE, ERROR_UPDATING), "comparison answered")
  expect_eq(support.codes(run), tostring(case[2]), "comparator result " .. #seen)
  expect_eq(seen[1], "1.0<1.1", "local version first")
  support.done(run)
end

-- A comparator that fails is an error, never "same version"; a value that
-- is not a function restores the default comparison.
local failing = support.manager(bundle, temp_root .. "compare/")
failing.manager:setVersionCompareHandle(function() error("no comparison") end)
failing.manager:checkUpdate()
expect_true(support.wait_for(failing, NEW_VERSION, UP_TO_DATE, ERROR_UPDATING), "failing comparator answered")
expect_eq(support.codes(failing), tostring(ERROR_UPDATING), "failing comparator: an error")
expect_eq(failing.events[1][3], "version comparison failed", "its message")
expect_eq(failing.manager:getState(), 0, "unchecked after the failure")
failing.manager:setVersionCompareHandle(42)
failing.manager:checkUpdate()
expect_true(support.wait_for(failing, NEW_VERSION), "default comparison again: new version")
support.done(failing)

-- The verifier decides in place of the checksum.
local verified = support.manager(bundle, temp_root .. "verify/")
local checked = {}
verified.manager:setVerifyCallback(function(path, asset)
  checked[#checked + 1] = asset.path .. ":" .. asset.md5 .. ":" .. tostring(ext.read(path))
  return false
end)
verified.manager:update()
expect_true(support.wait_for(verified, FINISHED, FAILED), "verified update ends")
expect_eq(checked[1], "a.txt:" .. ext.md5("A2") .. ":A2", "the verifier sees the staged file and its asset")
expect_eq(support.of(verified, ERROR_UPDATING)[1][2], "a.txt", "refused by the verifier")
expect_true(verified.manager:setVerifyCallback(nil) == verified.manager, "removed with nil")
verified.manager:downloadFailedAssets()
expect_true(support.wait_for(verified, FINISHED), "the checksum decides again")
support.done(verified)

-- Channel, channel version and own address travel as query parameters.
local channel = support.manager(bundle, temp_root .. "channel/")
channel.manager:setChannelId("store 7")
channel.manager:setChannelVersion("3")
channel.manager:setSelfIP("10.0.0.9")
expect_eq(channel.manager:getChannelVersion(), "3", "channel version")
channel.manager:checkUpdate()
expect_true(support.wait_for(channel, NEW_VERSION), "checked with the channel")
expect_eq(ext.query("/version.manifest"), "channel=store 7&channelVersion=3&ip=10.0.0.9", "query of the version file")
expect_eq(ext.query("/project.manifest"), "channel=store 7&channelVersion=3&ip=10.0.0.9", "query of the manifest")
support.done(channel)

-- Archive versions: unpacked and committed; a version that is no plain
-- name is refused before anything is fetched.
ext.zip(temp_root .. "v2.zip", {{"z/d.txt", "D"}})
ext.serve("/pkg/2.0.zip", ext.read(temp_root .. "v2.zip"))
local archive = support.manager(bundle, temp_root .. "archive/")
archive.manager:downloadZipVersion("2.0")
expect_true(support.wait_for(archive, FINISHED, FAILED), "archive update ends")
expect_eq(ext.read(temp_root .. "archive/z/d.txt"), "D", "archive committed")
expect_true(archive.manager:getTotalZipSize() > 0, "archive size known")
for _, version in ipairs({"../2.0", "a/b", "", ".."}) do
  local before = #archive.events
  archive.manager:downloadZipVersion(version)
  expect_eq(archive.events[before + 1][3], "invalid archive version", "version " .. version .. " refused")
  expect_eq(archive.events[before + 2][1], FAILED, "then failed")
end
support.done(archive)

-- The event class: new with three arguments fills the rest with zeros.
local event = cc.EventAssetsManagerEx:new("name", nil, 5)
expect_eq(event:getEventCode(), 5, "code")
expect_eq(event:getPercent(), 0, "percent")
expect_eq(event:getAssetId(), "", "asset id")
expect_eq(event:getCURLECode(), 0, "transfer code")
expect_eq(event:getAssetsManagerEx(), nil, "no manager")
expect_error(function() cc.EventAssetsManagerEx:new("name") end,
  "cc.EventAssetsManagerEx:EventAssetsManagerEx has wrong number of arguments: 1, was expecting 3 \n", "event new")
local listener = cc.EventListenerAssetsManagerEx:new()
expect_true(listener:init(nil, function() end), "init with a null manager")

local manager = cc.AssetsManagerEx:new("x", temp_root .. "texts/")
expect_error(function() manager:setVersionCompareHandle() end,
  "cc.AssetsManagerEx:setVersionCompareHandle has wrong number of arguments: 0, was expecting 1 \n", "comparator count")
expect_error(function() manager:getDownloadNum(1) end,
  "cc.AssetsManagerEx:getDownloadNum has wrong number of arguments: 1, was expecting 0 \n", "download count")
expect_error(function() manager:setChannelId({}) end,
  "invalid arguments in function 'lua_cc_extension_AssetsManagerEx_setChannelId'", "channel id of a table")
expect_error(function() cc.AssetsManagerEx:new("x") end,
  "cc.AssetsManagerEx:AssetsManagerEx has wrong number of arguments: 1, was expecting 2 \n", "new count")
expect_error(function() cc.EventListenerAssetsManagerEx:create(manager) end,
  "create has wrong number of arguments: 1, was expecting 2 \n", "listener create count")
expect_eq(select("#", manager:getDownloadNum()), 2, "two results")
test_done()
