-- Manifest updates: a happy update with its events and files, up to date on
-- the next start, a failed asset retried alone, a cut body and a wrong
-- checksum, a manifest that is no manifest and a missing bundle.
local support = dofile("assets_support.lua")
local NO_LOCAL, DOWNLOAD_ERROR, PARSE_ERROR, NEW_VERSION, UP_TO_DATE = 0, 1, 2, 3, 4
local PROGRESS, UPDATED, ERROR_UPDATING, FINISHED, FAILED = 5, 6, 7, 8, 9

ext.zip(temp_root .. "data.zip", {{"unz/c.txt", "C"}})
local archive = ext.read(temp_root .. "data.zip")
local old = {["a.txt"] = {"A1"}, ["gone.txt"] = {"G"}}
local new = {["a.txt"] = {"A2"}, ["sub/b.txt"] = {"B"}, ["data.zip"] = {archive, true}}
local bundle = support.bundle("bundle.manifest", "1.0", old)

-- The happy update.
local storage = temp_root .. "store/"
support.serve("1.1", new, {searchPaths = {"res"}})
local run = support.manager(bundle, storage)
expect_eq(run.manager:getLocalManifest():getVersion(), "1.0", "bundled manifest")
expect_eq(run.manager:getStoragePath(), storage, "storage path")
run.manager:update()
expect_true(support.wait_for(run, FINISHED, FAILED), "the update ends")
expect_eq(support.codes(run):gsub("[56],", ""), NEW_VERSION .. "," .. FINISHED, "new version, then finished")
expect_eq(#support.of(run, UPDATED), 3, "three assets updated")
-- Progress while each asset's bytes arrive, then once per asset done.
local done, count = {}, 0
for _, event in ipairs(support.of(run, PROGRESS)) do
  expect_true(new[event[2]] ~= nil, "progress names an asset of the update")
  if event[4] == 100 and not done[event[2]] then done[event[2]], count = true, count + 1 end
end
expect_eq(count, 3, "every asset reaches 100 per cent")
expect_eq(ext.read(storage .. "a.txt"), "A2", "changed asset")
expect_eq(ext.read(storage .. "sub/b.txt"), "B", "new asset in a folder")
expect_eq(ext.read(storage .. "unz/c.txt"), "C", "archive unpacked")
expect_true(not ext.exists(storage .. "data.zip"), "the archive itself is not kept")
expect_true(not ext.exists(storage .. ".staging"), "staging folder gone")
expect_eq(run.manager:getLocalManifest():getVersion(), "1.1", "the remote manifest is now local")
expect_eq(cc.FileUtils:getInstance():getSearchPaths()[1], storage .. "res/", "search path in front")
expect_eq(cc.FileUtils:getInstance():getSearchPaths()[2], storage, "then the storage folder")
local left, total = run.manager:getDownloadNum()
expect_eq(left, 0, "nothing left to download")
expect_eq(total, 3, "assets of the update")
local remote = run.manager:getRemoteManifest()
expect_eq(remote:getPackageUrl(), server_url .. "/pkg/", "remote package address")
expect_true(remote:isLoaded() and remote:isVersionLoaded(), "remote manifest loaded")
expect_eq(remote:getSearchPaths()[1], "res/", "remote search paths")
support.done(run)

-- The next start reads the cached manifest: up to date, by the version file alone.
local manifests = ext.hits("/project.manifest")
local again = support.manager(bundle, storage)
expect_eq(again.manager:getLocalManifest():getVersion(), "1.1", "cached manifest wins")
again.manager:checkUpdate()
expect_true(support.wait_for(again, UP_TO_DATE), "up to date")
expect_eq(ext.hits("/project.manifest"), manifests, "no manifest fetched")
support.done(again)

-- A missing asset fails the update; nothing is committed; the retry fetches
-- only that asset.
storage = temp_root .. "retry/"
ext.forget()
support.serve("1.1", new)
ext.serve("/pkg/sub/b.txt", "", 404)
local retry = support.manager(bundle, storage)
retry.manager:update()
expect_true(support.wait_for(retry, FAILED), "failed")
local errors = support.of(retry, ERROR_UPDATING)
expect_eq(#errors, 1, "one asset failed")
expect_eq(errors[1][2], "sub/b.txt", "the failed asset")
expect_true(not ext.exists(storage .. "a.txt"), "nothing committed")
expect_true(not ext.exists(storage .. "cached.manifest"), "no manifest written")
left, total = retry.manager:getDownloadNum()
expect_eq(left, 1, "one asset not downloaded")
local a_hits = ext.hits("/pkg/a.txt")
ext.serve("/pkg/sub/b.txt", "B")
retry.manager:downloadFailedAssets()
expect_true(support.wait_for(retry, FINISHED), "finished after the retry")
expect_eq(ext.hits("/pkg/a.txt"), a_hits, "the good assets are not fetched again")
expect_eq(ext.read(storage .. "sub/b.txt"), "B", "retried asset committed")
expect_eq(ext.read(storage .. "a.txt"), "A2", "with the others")
support.done(retry)

-- A cut body and a wrong checksum are errors of their assets.
for _, case in ipairs({{"cut", "A2", 4000}, {"checksum", "A3", 0}}) do
  storage = temp_root .. case[1] .. "/"
  ext.serve("/pkg/a.txt", case[2], 200, case[3])
  local bad = support.manager(bundle, storage)
  bad.manager:update()
  expect_true(support.wait_for(bad, FAILED), case[1] .. ": failed")
  expect_eq(support.of(bad, ERROR_UPDATING)[1][2], "a.txt", case[1] .. ": the asset")
  expect_true(not ext.exists(storage .. "a.txt") and not ext.exists(storage .. "cached.manifest"),
    case[1] .. ": nothing committed")
  support.done(bad)
end
ext.serve("/pkg/a.txt", "A2")

-- A manifest that is no manifest, and one that cannot be fetched.
for _, case in ipairs({{"not json {", 200, PARSE_ERROR}, {"", 404, DOWNLOAD_ERROR}}) do
  ext.serve("/version.manifest", "", 404)
  ext.serve("/project.manifest", case[1], case[2])
  local broken = support.manager(bundle, temp_root .. "broken/")
  broken.manager:checkUpdate()
  expect_true(support.wait_for(broken, case[3]), "event " .. case[3])
  expect_eq(broken.manager:getState(), 0, "unchecked again")
  support.done(broken)
end

-- No local manifest: none bundled, or one that is refused. The local
-- manifest is then an empty one, not loaded.
local refused = temp_root .. "refused.manifest"
local file = assert(io.open(refused, "w"))
file:write('{"version": "1.0", "assets": {"../out.txt": {"md5": "' .. ext.md5("x") .. '"}}}')
file:close()
for _, case in ipairs({{"missing", temp_root .. "missing.manifest"}, {"refused", refused}}) do
  local none = support.manager(case[2], temp_root .. "none-" .. case[1] .. "/")
  local here = none.manager:getLocalManifest()
  expect_eq(tolua.type(here), "cc.Manifest", case[1] .. ": a manifest")
  expect_eq(here:isLoaded(), false, case[1] .. ": not loaded")
  expect_eq(here:isVersionLoaded(), false, case[1] .. ": no version loaded")
  expect_eq(here:getVersion(), "", case[1] .. ": no version")
  expect_eq(#here:getSearchPaths(), 0, case[1] .. ": no search paths")
  none.manager:checkUpdate()
  none.manager:update()
  expect_eq(support.codes(none), NO_LOCAL .. "," .. NO_LOCAL, case[1] .. ": no local manifest")
  support.done(none)
end
test_done()
