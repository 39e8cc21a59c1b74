-- Hostile input leaves the storage folder as it was: manifest keys that
-- leave it, archives with escaping or linked entries, and a storage folder
-- whose sub-folder is a link to elsewhere.
local support = dofile("assets_support.lua")
local PARSE_ERROR, FINISHED, FAILED, ERROR_UPDATING, DECOMPRESS_ERROR = 2, 8, 9, 7, 10

local bundle = support.bundle("bundle.manifest", "1.0", {["a.txt"] = {"A1"}})
local outside = temp_root .. "outside/"

-- Keys that would leave the storage folder, or that a start would take for
-- the manager's own files, refuse the whole manifest.
for _, key in ipairs({"../escape.txt", "/tmp/absolute.txt", "a/../../escape.txt", "a\\b.txt", "", ".staging/x",
                      "cached.manifest", "cached.manifest.tmp"}) do
  ext.forget()
  support.serve("1.1", {["a.txt"] = {"A2"}, [key] = {"evil"}})
  local run = support.manager(bundle, temp_root .. "keys/")
  run.manager:update()
  expect_true(support.wait_for(run, PARSE_ERROR, FINISHED, FAILED), "key " .. key .. ": an answer")
  expect_eq(support.codes(run), tostring(PARSE_ERROR), "key " .. key .. ": parse error")
  expect_true(not ext.exists(temp_root .. "escape.txt"), "key " .. key .. ": nothing outside")
  expect_true(not ext.exists(temp_root .. "keys/a.txt"), "key " .. key .. ": nothing committed")
  support.done(run)
end

-- Archives with an entry that escapes or is a link: decompress error, then
-- failure; nothing of the update is committed.
for _, case in ipairs({{"escape", {{"../escape.txt", "evil"}}}, {"absolute", {{"/tmp/evil.txt", "evil"}}},
                       {"link", {{"ln", "/etc", true}}}}) do
  ext.forget()
  local zip = temp_root .. case[1] .. ".zip"
  ext.zip(zip, case[2])
  local storage = temp_root .. "zip-" .. case[1] .. "/"
  support.serve("1.1", {["a.txt"] = {"A2"}, ["data.zip"] = {ext.read(zip), true}})
  local run = support.manager(bundle, storage)
  run.manager:update()
  expect_true(support.wait_for(run, FINISHED, FAILED), case[1] .. ": ends")
  expect_eq(#support.of(run, DECOMPRESS_ERROR), 1, case[1] .. ": decompress error")
  expect_eq(#support.of(run, FAILED), 1, case[1] .. ": failed")
  expect_true(not ext.exists(storage .. "a.txt"), case[1] .. ": old version intact")
  expect_true(not ext.exists(storage .. "cached.manifest"), case[1] .. ": no manifest written")
  expect_true(not ext.exists(temp_root .. "escape.txt") and not ext.exists(storage .. "ln"),
    case[1] .. ": nothing escaped")
  support.done(run)
end

-- A folder of the storage that is a link to elsewhere: the commit refuses,
-- the files it would have replaced stay, nothing lands behind the link.
ext.forget()
local storage = temp_root .. "linked/"
support.serve("1.1", {["a.txt"] = {"A2"}, ["sub/b.txt"] = {"B"}})
local run = support.manager(bundle, storage)
os.execute("mkdir -p '" .. outside .. "'")
expect_true(ext.link(outside, storage .. "sub"), "link made")
local keep = io.open(storage .. "a.txt", "w") keep:write("A1") keep:close()
run.manager:update()
expect_true(support.wait_for(run, FINISHED, FAILED), "linked: ends")
expect_eq(#support.of(run, FAILED), 1, "linked: failed")
expect_eq(support.of(run, ERROR_UPDATING)[1][3], "the update could not be committed", "linked: message")
expect_eq(ext.read(storage .. "a.txt"), "A1", "linked: old file intact")
expect_true(not ext.exists(outside .. "b.txt"), "linked: nothing behind the link")
support.done(run)
test_done()
