-- Touch-enabled items inside scroll containers, touched through the GL
-- view: the item under the finger takes a tap (and a list view selects it
-- and reports the selection), an item clipped away by the view takes
-- nothing, and a drag that starts on an item scrolls the container.
-- Frame coordinates: y down, GL y = 320 - y. Each view spans GL (190, 110)
-- to (290, 160) and holds six 100 x 20 items in a column, the first at the
-- top: item i covers GL y 160 - 20 i to 180 - 20 i.

local TOUCH = {began = 0, ended = 2, canceled = 3}
local LIST = {start = 0, ["end"] = 1}

local function tap(x, y)
    input.touch("began", 1, x, y)
    input.touch("ended", 1, x, y)
end

local function clear(t)
    for k in pairs(t) do t[k] = nil end
end

local function drag(x, y, to_y)
    input.touch("began", 1, x, y)
    input.touch("moved", 1, x, to_y)
    input.touch("ended", 1, x, to_y)
end

-- `count` (default six) touch-enabled items named `name` (default "item")
-- and their number, added by `add`, recording "name:code" in `log`.
local function fill(add, log, count, name)
    local items = {}
    for i = 1, count or 6 do
        local item = ccui.Widget:create()
        item:setContentSize({width = 100, height = 20})
        item:setTouchEnabled(true)
        local label = (name or "item") .. i
        item:addTouchEventListener(function(sender, code) log[#log + 1] = label .. ":" .. code end)
        add(item, i)
        items[i] = item
    end
    return items
end

-- A view of the class in its place in the scene; no inertia after drags.
local function placed(class)
    local view = class:create()
    view:setContentSize({width = 100, height = 50})
    view:setPosition(190, 110)
    view:setInertiaScrollEnabled(false)
    scene:addChild(view)
    return view
end

local function list_view()
    local list = placed(ccui.ListView)
    local log, events = {}, {}
    fill(function(item) list:pushBackCustomItem(item) end, log)
    list:addEventListener(function(sender, code)
        expect_eq(sender, list, "the list view reports itself")
        events[#events + 1] = code
    end)
    expect_eq(list:getInnerContainerPosition().y, -70, "the first item at the top")

    -- Item 2 at GL y 130.
    tap(240, 190)
    expect_eq(table.concat(log, ","), "item2:" .. TOUCH.began .. ",item2:" .. TOUCH.ended, "the item takes the tap")
    expect_eq(list:getCurSelectedIndex(), 1, "and is selected")
    expect_eq(table.concat(events, ","), LIST.start .. "," .. LIST["end"], "selection start, then end")

    -- Item 4 lies at GL y 80 to 100, below the view: clipped away.
    clear(log)
    clear(events)
    tap(240, 230)
    expect_eq(table.concat(log, ","), "", "a clipped item takes no touch")
    expect_eq(list:getCurSelectedIndex(), 1, "the selection stays")
    expect_eq(#events, 0, "no selection reported")

    -- Pressed on item 1 (GL 150) and dragged 20 up: the column follows.
    drag(240, 170, 150)
    expect_eq(list:getInnerContainerPosition().y, -50, "a drag on an item scrolls the list")
    expect_eq(list:getCurSelectedIndex(), 0, "the item pressed is selected")
    list:removeFromParent()
end

local function scroll_view()
    local view = placed(ccui.ScrollView)
    view:setInnerContainerSize({width = 100, height = 120})
    local log, scrolls = {}, {}
    fill(function(item, i)
        item:setPosition(50, 130 - 20 * i)
        view:addChild(item)
    end, log)
    view:addEventListener(function(sender, code) scrolls[#scrolls + 1] = code end)

    tap(240, 190)
    expect_eq(table.concat(log, ","), "item2:" .. TOUCH.began .. ",item2:" .. TOUCH.ended, "the item takes the tap")
    clear(log)
    tap(240, 230)
    expect_eq(table.concat(log, ","), "", "a clipped item takes no touch")
    -- A widget under a plain node in the container, at GL y 80 to 100.
    local holder = cc.Node:create()
    view:addChild(holder)
    local held = fill(function(item) holder:addChild(item) end, log, 1, "held")[1]
    held:setPosition(50, 50)
    tap(240, 230)
    expect_eq(table.concat(log, ","), "", "nor one under a plain node")
    held:setPosition(50, 90) -- over item 2, and drawn after it
    tap(240, 190)
    expect_eq(table.concat(log, ","), "held1:" .. TOUCH.began .. ",held1:" .. TOUCH.ended, "which takes one in view")
    holder:removeFromParent()

    clear(log)
    drag(240, 170, 130)
    expect_eq(view:getInnerContainerPosition().y, -30, "a drag on an item scrolls the view")
    expect_eq(log[1], "item1:" .. TOUCH.began, "the item was pressed")
    expect_eq(scrolls[1], 10, "scrolling began")
    -- Pressed in the middle of item 3 (GL 110) and dragged 20 up in small
    -- steps: the item stays under the finger, yet the release is a cancel.
    clear(log)
    view:jumpToTop()
    input.touch("began", 1, 240, 210)
    for y = 205, 190, -5 do input.touch("moved", 1, 240, y) end
    input.touch("ended", 1, 240, 190)
    expect_eq(log[#log], "item3:" .. TOUCH.canceled, "released after a drag: a cancel, no tap")
    clear(log)
    view:jumpToTop()
    drag(240, 190, 193)
    expect_eq(log[#log], "item2:" .. TOUCH.ended, "a slight move still ends as a tap")
    view:removeFromParent()
end

list_view()
scroll_view()
test_done()
