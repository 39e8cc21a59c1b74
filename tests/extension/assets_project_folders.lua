-- An update keeps the project's own folders: after it ends, and at the next
-- start once the cached manifest is read, a picture of the project's res/
-- and a module of its src/ are found, behind the updated files (the
-- manifest's search path "src" and the storage folder, in front).
local support = dofile(tests_folder .. "assets_support.lua")
local FINISHED, FAILED = 8, 9
local files = cc.FileUtils:getInstance()

local function project_files_found(when)
  expect_eq(files:fullPathForFilename("mask.png"), project_root .. "res/mask.png", when .. ": the project's picture")
  package.loaded.motd, package.loaded.news = nil, nil
  expect_eq(require "motd", "shipped", when .. ": the project's module")
  expect_eq(require "news", "news of 1.1", when .. ": the updated module")
end

local bundle = support.bundle("project.manifest", "1.0", {})
local storage = temp_root .. "update/"
support.serve("1.1", {["src/news.lua"] = {"return 'news of 1.1'"}, ["pic.png"] = {"P"}}, {searchPaths = {"src"}})
expect_eq(files:fullPathForFilename("mask.png"), project_root .. "res/mask.png", "before: the project's picture")

local run = support.manager(bundle, storage)
run.manager:update()
expect_true(support.wait_for(run, FINISHED, FAILED), "the update ends")
expect_eq(support.codes(run):match("%d+$"), tostring(FINISHED), "the update finished")
project_files_found("after the update")
expect_eq(table.concat(files:getOriginalSearchPaths(), ", "), storage .. "src/, " .. storage .. ", src/, res/",
          "the manifest's search path, the storage folder, then the start's entries as given")
support.done(run)

-- The next start: the start-up's search paths, then a manager on the cache.
files:setSearchPaths({"src/", "res/"})
local again = support.manager(bundle, storage)
expect_eq(again.manager:getLocalManifest():getVersion(), "1.1", "the cached manifest is read")
project_files_found("at the next start")
expect_eq(table.concat(files:getOriginalSearchPaths(), ", "), storage .. "src/, " .. storage .. ", src/, res/",
          "the same list at the next start")
support.done(again)
test_done()
