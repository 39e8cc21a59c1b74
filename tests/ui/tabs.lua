-- Tab controls and headers: inserting, selecting by index, header and
-- click, removing, header placement, the tab-changed listener, and the
-- exact texts of their bindings. Frame coordinates: y down, GL y = 320 - y.

local INSTANCE = "%s has wrong number of arguments: %d, was expecting %d \n"
local BARE = "%s has wrong number of arguments: %d, was expecting %d"

local function wrong(name, given, expected, form)
    return string.format(form or INSTANCE, name, given, expected)
end

local function xy(node)
    local x, y = node:getPosition()
    return x .. "," .. y
end
local function wh(t) return t.width .. "," .. t.height end

local BACK, CROSS = image("tab.png", 40, 20), image("tabx.png", 10, 10)

local function tabs()
    -- A 200 x 100 control at GL (100, 100)-(300, 200); headers 50 x 20 at the top.
    local control = ccui.TabControl:create()
    control:setAnchorPoint({x = 0, y = 0})
    control:setPosition(100, 100)
    control:setContentSize({width = 200, height = 100})
    scene:addChild(control)
    local log = {}
    expect_eq(control:setTabChangedEventListener(function(index, code) log[#log + 1] = index .. ":" .. code end),
        control, "setTabChangedEventListener returns the control")
    local headers, containers = {}, {}
    for i = 1, 3 do
        headers[i] = ccui.TabHeader:create("tab " .. i, BACK, CROSS)
        containers[i] = ccui.Layout:create()
    end
    control:insertTab(0, headers[1], containers[1])
    control:insertTab(5, headers[3], containers[3]) -- clamped to the end
    control:insertTab(1, headers[2], containers[2])
    expect_eq(control:getTabCount() .. " " .. control:getSelectedTabIndex(), "3 0", "three tabs, the first selected")
    expect_eq(table.concat(log, " "), "0:0", "the first insert selects")
    expect_cases("indexes", {{1, 0}, {2, 1}, {3, 2}}, function(i)
        expect_eq(control:getTabHeader(i - 1), headers[i], "header " .. i)
        expect_eq(control:getTabContainer(i - 1), containers[i], "container " .. i)
        return headers[i]:getIndexInTabControl()
    end)
    expect_eq(headers[1]:getTitleText() .. " " .. tolua.type(headers[1]:getTitleRenderer()), "tab 1 cc.Label", "title")
    expect_eq(xy(headers[2]) .. " " .. wh(headers[2]:getContentSize()), "75,90 50,20", "header cell")
    expect_eq(xy(containers[1]) .. " " .. wh(containers[1]:getContentSize()), "0,0 200,80",
        "containers under the headers")
    local function shown()
        local s = {}
        for i = 1, 3 do
            s[i] = (headers[i]:isSelected() and "x" or ".") .. (containers[i]:isVisible() and "v" or "-")
        end
        return table.concat(s, " ")
    end
    expect_eq(shown(), "xv .- .-", "the first shown")
    expect_true(math.abs(headers[1]:getScale() - 1.1) < 1e-5, "selected header zoomed")

    log = {}
    control:setSelectTab(2)
    expect_eq(shown(), ".- .- xv", "third shown")
    control:setSelectTab(headers[2])
    control:setSelectTab(headers[2])
    expect_eq(shown() .. " | " .. table.concat(log, " "), ".- xv .- | 2:0 1:0", "by header; no event without change")
    -- A click on the first header (GL 125, 190).
    input.touch("began", 1, 125, 130)
    input.touch("ended", 1, 125, 130)
    expect_eq(control:getSelectedTabIndex() .. " " .. log[#log], "0 0:0", "a click selects")
    -- A value that is not a function clears the listener.
    expect_eq(control:setTabChangedEventListener(false), control, "clearing returns the control")
    log = {}
    control:setSelectTab(1)
    control:setSelectTab(0)
    expect_eq(#log, 0, "no listener after clearing")

    -- Removing the selected tab selects the first left.
    control:removeTab(0)
    expect_eq(control:getTabCount() .. " " .. control:getSelectedTabIndex() .. " " .. headers[1]:getIndexInTabControl(),
        "2 0 -1", "removed")
    expect_eq(control:getTabHeader(0), headers[2], "the next moves up")
    expect_eq(control:indexOfTabHeader(headers[3]), 1, "index of header")
    control:insertTab(0, headers[3], containers[1])
    expect_eq(control:getTabCount(), 2, "a header already in a control is refused")

    control:setHeaderWidth(30.7)
    control:setHeaderHeight(10.2)
    control:setHeaderDockPlace(1) -- left
    expect_eq(control:getHeaderWidth() .. " " .. control:getHeaderHeight() .. " " .. control:getHeaderDockPlace(),
        "30 10 1", "whole-number header sizes")
    expect_eq(xy(containers[2]) .. " " .. wh(containers[2]:getContentSize()), "30,0 170,100",
        "containers beside the headers")
    expect_eq(xy(headers[3]), "15,85", "second header down the left")

    local quiet = ccui.TabControl:create() -- no listener: the call's stack is left alone
    expect_eq(quiet:setSelectTab(0), quiet, "setSelectTab returns the control")
    expect_eq(quiet:setSelectTab(headers[1]), quiet, "by header too")
    expect_error(function() control:setSelectTab("x") end, wrong("ccui.TabControl:setSelectTab", 1, 1), "setSelectTab")
    expect_error(function() control:insertTab(0, headers[1]) end, wrong("ccui.TabControl:insertTab", 2, 3), "insertTab")
    expect_error(function() ccui.TabHeader:create("a", "b", "c", "d", "e") end,
        wrong("ccui.TabHeader:create", 5, 6, BARE), "header create")
    expect_error(function() control:setTabChangedEventListener() end,
        wrong("ccui.TabControl:setTabChangedEventListener", 0, 1), "listener count")
    control:removeFromParent()
end

tabs()
test_done()
