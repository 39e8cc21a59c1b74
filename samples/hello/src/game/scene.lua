-- The sample's scene, found through the search path "src/" as "game.scene".
-- Everything it shows comes from res/ (drawn by tools/make_assets.py) or is
-- drawn here: a sky with a sun, a floor, a title, a ball that rolls and jumps through a
-- sequence of actions, a crate that falls under 2D physics, a flag whose
-- frame is stored turned in the sheet, a button that drops one more crate
-- when clicked, and a line of status text that a scheduled update rewrites
-- each frame.
local scene = {}

local function say(format, ...)
    release_print(string.format(format, ...))
end

local FLOOR_TOP = 120

-- The sky and the floor: a gradient layer and a draw node, which also
-- draws the sun.
local function addBackground(root, size)
    local top, horizon = {r = 70, g = 130, b = 220, a = 255}, {r = 190, g = 225, b = 255, a = 255}
    local sky = cc.LayerGradient:create(top, horizon)
    root:addChild(sky, -2)
    local ground = cc.DrawNode:create()
    local soil, grass = {r = 0.25, g = 0.6, b = 0.2, a = 1}, {r = 0.35, g = 0.75, b = 0.3, a = 1}
    ground:drawSolidRect({x = 0, y = 0}, {x = size.width, y = FLOOR_TOP}, soil)
    ground:drawSolidRect({x = 0, y = FLOOR_TOP - 8}, {x = size.width, y = FLOOR_TOP}, grass)
    -- A sun with a ring of rays.
    local sun = {x = size.width - 90, y = size.height - 150}
    local yellow = {r = 1, g = 0.85, b = 0.2, a = 1}
    for i = 0, 11 do
        local angle = i * math.pi / 6
        ground:drawSegment({x = sun.x + 48 * math.cos(angle), y = sun.y + 48 * math.sin(angle)},
                           {x = sun.x + 66 * math.cos(angle), y = sun.y + 66 * math.sin(angle)}, 3, yellow)
    end
    ground:drawDot(sun, 38, yellow)
    root:addChild(ground, -1)
end

-- The floor as a static box for the physics world, as deep as the ground:
-- even a long frame does not carry the crate through it.
local function addFloorBody(root, size)
    local floor = cc.Node:create()
    floor:setPosition(size.width / 2, FLOOR_TOP / 2)
    local body = cc.PhysicsBody:createBox({width = size.width, height = FLOOR_TOP})
    body:setDynamic(false)
    floor:setPhysicsBody(body)
    root:addChild(floor)
end

-- A crate from the frame sheet, dropped from high up; physics moves it.
local function addCrate(root, x)
    local crate = cc.Sprite:createWithSpriteFrameName("crate.png")
    crate:setScale(2)
    crate:setPosition(x, 560)
    crate:setPhysicsBody(cc.PhysicsBody:createBox({width = 64, height = 64}))
    root:addChild(crate)
    return crate
end

-- The ball turns through its four frames and runs a sequence of actions.
local function addBall(root)
    local frames = {}
    local cache = cc.SpriteFrameCache:getInstance()
    for i = 0, 3 do
        frames[#frames + 1] = cache:getSpriteFrame(string.format("ball_%d.png", i))
    end
    local ball = cc.Sprite:createWithSpriteFrame(frames[1])
    ball:setScale(2)
    ball:setPosition(120, FLOOR_TOP + 32)
    root:addChild(ball)

    local roll = cc.Animate:create(cc.Animation:createWithSpriteFrames(frames, 0.08))
    ball:runAction(cc.RepeatForever:create(roll))
    ball:runAction(cc.Sequence:create(
        cc.MoveBy:create(0.6, {x = 240, y = 0}),
        cc.CallFunc:create(function() say("hello: the ball rolled to x = %d", ball:getPositionX()) end),
        cc.JumpBy:create(0.6, {x = 120, y = 0}, 120, 1),
        cc.TintTo:create(0.3, 255, 160, 160),
        cc.CallFunc:create(function() say("hello: the ball jumped and blushed") end)))
    return ball
end

-- A ccui button under the title; a click drops one more crate.
local function addButton(root, size)
    local button = ccui.Button:create("res/button.png", "res/button_pressed.png")
    button:setTitleText("Drop a crate")
    button:setTitleFontSize(12)
    button:setScale(2)
    button:setPosition(size.width / 2, size.height - 130)
    button:addClickEventListener(function()
        say("hello: the button was clicked; one more crate")
        addCrate(root, size.width / 2 + 40)
    end)
    root:addChild(button)
    return button
end

-- A line of text that a scheduled update rewrites each frame.
local function addStatus(root, size, crate)
    local status = cc.Label:createWithSystemFont("", "", 24)
    status:setTextColor({r = 20, g = 30, b = 60, a = 255})
    status:setAnchorPoint({x = 0, y = 0.5})
    status:setPosition(24, size.height - 110)
    root:addChild(status)
    local frames = 0
    status:scheduleUpdateWithPriorityLua(function()
        frames = frames + 1
        status:setString(string.format("frame %d, crate at y = %d", frames, math.floor(crate:getPositionY() + 0.5)))
    end, 0)
end

-- Builds the scene; returns it and its actors, {ball = ..., crate = ..., button = ...}.
function scene.build()
    local size = cc.Director:getInstance():getWinSize()
    cc.SpriteFrameCache:getInstance():addSpriteFrames("res/sheet.plist")

    local root = cc.Scene:createWithPhysics()
    root:getPhysicsWorld():setGravity({x = 0, y = -980})
    addBackground(root, size)
    addFloorBody(root, size)

    local title = cc.Label:createWithSystemFont("Hello from the sample game", "", 40)
    title:setPosition(size.width / 2, size.height - 50)
    root:addChild(title)

    local flag = cc.Sprite:createWithSpriteFrameName("flag.png")
    flag:setAnchorPoint({x = 0.5, y = 0})
    flag:setScale(3)
    flag:setPosition(size.width - 120, FLOOR_TOP)
    root:addChild(flag)

    local ball = addBall(root)
    local crate = addCrate(root, size.width / 2 + 160)
    addStatus(root, size, crate)
    local button = addButton(root, size)
    return root, {ball = ball, crate = crate, button = button}
end

return scene
