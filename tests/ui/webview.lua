-- The headless web view: loads and history as recorded, the page callbacks
-- as Lua functions (fired through `host`, which stands for the browser),
-- and the exact texts of its bindings.

local STATIC = "%s has wrong number of arguments: %d, was expecting %d\n "

local function webview()
    local view = ccexp.WebView:create()
    expect_eq(tolua.type(view), "ccexp.WebView", "create")
    expect_true(tolua.iskindof(view, "ccui.Widget"), "a widget")
    expect_eq(tolua.type(ccexp.WebView:new()), "ccexp.WebView", "new")

    -- Loads, as the view records them: {kind, content, base URL, clean cache}.
    view:loadHTMLString("<p>x</p>")
    expect_eq(table.concat(host.current(view), "|"), "html|<p>x</p>||false", "HTML with an empty base URL")
    view:loadURL("http://a.test/", true)
    expect_eq(table.concat(host.current(view), "|"), "url|http://a.test/||true", "the flag passes")
    view:loadFile("page.html")
    expect_eq(view:canGoBack() and not view:canGoForward(), true, "history")
    view:goBack()
    expect_eq(host.current(view)[2] .. " " .. tostring(view:canGoForward()), "http://a.test/ true", "back")
    view:goForward()
    expect_eq(host.current(view)[2], "page.html", "forward")

    -- Callbacks get (view, text).
    local log = {}
    view:setOnDidFinishLoading(function(v, url) log[#log + 1] = "old" end)
    view:setOnDidFinishLoading(function(v, url)
        expect_eq(v, view, "the view")
        log[#log + 1] = "finished " .. url
    end)
    view:setOnDidFailLoading(function(v, url) log[#log + 1] = "failed " .. url end)
    view:setOnJSCallback(function(v, text) log[#log + 1] = "js " .. text end)
    host.finish(view)
    host.fail(view)
    host.js(view, "app://hello")
    expect_eq(table.concat(log, ", "), "finished page.html, failed page.html, js app://hello", "only the newest function")
    expect_eq(host.handlers(view), 4, "each of the four functions filed under the view")

    -- The should-start answer decides whether a load happens.
    local loads = host.loads(view)
    view:setOnShouldStartLoading(function(v, url) return url ~= "http://blocked.test/" end)
    view:loadURL("http://blocked.test/")
    view:loadURL("http://open.test/")
    expect_eq(host.loads(view) - loads .. " " .. host.current(view)[2], "1 http://open.test/", "one refused")
    view:setOnShouldStartLoading(function() end)
    view:loadURL("http://quiet.test/")
    expect_eq(host.current(view)[2], "http://open.test/", "no answer refuses")
    view:setOnShouldStartLoading(function() error("broken") end)
    view:loadURL("http://broken.test/")
    expect_eq(host.current(view)[2], "http://open.test/", "an error refuses")

    local got
    local f = function(data) got = data end
    expect_eq(view:setAppLoginData(f), f, "setAppLoginData returns the function")
    host.login(view, "token=1")
    expect_eq(got, "token=1", "login data")

    expect_eq(view:getOnJSCallback(), view, "the callback has no Lua form: the view comes back")
    expect_eq(view:setOpacityWebView(0.5):getOpacityWebView(), 0.5, "opacity")
    expect_error(function() view:setOnJSCallback() end, string.format(STATIC, "ccexp.WebView:setOnJSCallback", 0, 1),
        "callback count")
    expect_error(function() view:setAppLoginData() end, string.format(STATIC, "Dorvane:setAppLoginData", 0, 1),
        "login count")
    expect_error(function() view:loadURL() end,
        "ccexp.WebView:loadURL has wrong number of arguments: 0, was expecting 1 \n", "loadURL count")
end

webview()
test_done()
