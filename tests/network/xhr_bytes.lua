-- `response` read as bytes (responseType 1): the table is made once per
-- answer and every read gives it, so four reads cost about one table (16
-- bytes a byte); an answer past 32 MiB gives nil at once and costs nothing
-- more (the test checks its log line).

local function fetch(xhr, path)
  local answered = false
  xhr:registerScriptHandler(function() answered = true end)
  xhr:open("GET", HTTP_URL .. path)
  xhr:send()
  wait_for(function() return answered end, path)
  expect_eq(xhr.status, 200, path)
end

local size = 4 * 1024 * 1024
local xhr = cc.XMLHttpRequest:new()
xhr.responseType = 1
fetch(xhr, "/bytes/" .. size)
collectgarbage("collect")
reset_peak_memory()
local reads = {}
for i = 1, 4 do reads[i] = xhr.response end
local grown = peak_memory_growth()
expect_eq(type(reads[1]), "table", "bytes as a table")
expect_eq(#reads[1], size, "one value per byte")
expect_eq(reads[1][1] + reads[1][251] + reads[1][252] + reads[1][size], 250 + 0 + (size - 1) % 251, "byte values")
expect_true(grown < 2 * 16 * size, string.format("four reads of a %d-byte answer: peak grew %d bytes", size, grown))
expect_true(rawequal(reads[1], reads[4]), "every read of one answer gives its table")

-- A new answer gets a table of its own.
reads = nil
fetch(xhr, "/bytes/3")
expect_eq(table.concat(xhr.response, " "), "0 1 2", "the new answer's bytes")

-- One byte past the bound: nil, as often as it is read; the text stays.
local past = 32 * 1024 * 1024 + 1
local big = cc.XMLHttpRequest:new()
big.responseType = 1
fetch(big, "/bytes/" .. past)
collectgarbage("collect")
reset_peak_memory()
expect_eq(big.response, nil, "an answer past the bound as bytes")
expect_eq(big.response, nil, "and read again")
grown = peak_memory_growth()
expect_true(grown < 16 * 1024 * 1024, string.format("a refused answer: peak grew %d bytes", grown))
expect_eq(#big.responseText, past, "responseText holds the answer")

test_done()
