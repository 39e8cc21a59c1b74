-- Answers past 32 MiB read as bytes through each URL of BYTE_URLS (one a
-- line): each gives nil and its log line (the test reads the lines).
for url in BYTE_URLS:gmatch("[^\n]+") do
  local xhr = cc.XMLHttpRequest:new()
  local answered = false
  xhr:registerScriptHandler(function() answered = true end)
  xhr.responseType = 1
  xhr:open("GET", url)
  xhr:send()
  wait_for(function() return answered end, "an answer")
  expect_eq(xhr.status, 200, "status")
  expect_eq(xhr.response, nil, "an answer past the bound as bytes")
end
test_done()
