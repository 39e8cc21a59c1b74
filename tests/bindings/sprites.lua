-- Sprites, frames, the frame cache, textures, the texture cache, render
-- textures and drawing nodes. FIXTURES holds sheet.png (8 x 4) and
-- sheet.plist (frames left.png and right.png).

local function size_of(t) return t.width .. "x" .. t.height end

local function sprite_of_file(path)
    local sprite = cc.Sprite:new()
    expect_true(sprite:initWithFile(path), "sprite of " .. path)
    return sprite
end

local function frames_from_the_sheet()
    local cache = cc.SpriteFrameCache:getInstance()
    expect_eq(cache:getSpriteFrame("left.png"), nil, "unknown before loading")
    cache:addSpriteFrames(FIXTURES .. "sheet.plist")
    expect_true(cache:isSpriteFramesWithFileLoaded(FIXTURES .. "sheet.plist"), "loaded")
    local left = cache:getSpriteFrame("left.png")
    local right = cache:getSpriteFrame("right.png")
    expect_eq(tolua.type(left), "cc.SpriteFrame", "frame type")
    expect_eq(size_of(left:getOriginalSize()), "4x4", "left size")
    expect_true(right:isRotated(), "right rotated")
    expect_eq(right:getOffset().x, 1, "right offset")
    expect_eq(size_of(right:getOriginalSize()), "6x4", "right original size")
    expect_eq(left:getTexture():getPixelsWide(), 8, "sheet texture")
    expect_eq(cache:getSpriteFrame("nothing.png"), nil, "unknown name")

    local sprite = cc.Sprite:createWithSpriteFrameName("left.png")
    expect_eq(size_of(sprite:getContentSize()), "4x4", "sprite size from its frame")
    sprite:setSpriteFrame("right.png")
    expect_eq(size_of(sprite:getContentSize()), "6x4", "setSpriteFrame by name")
    expect_true(sprite:isTextureRectRotated(), "rotated rect")
    expect_eq(sprite:getResourceName(), "right.png", "resource name")
    sprite:setSpriteFrame(left)
    expect_eq(size_of(sprite:getContentSize()), "4x4", "setSpriteFrame by object")
    expect_true(sprite:isFrameDisplayed(left), "frame displayed")
    expect_true(not sprite:isFrameDisplayed(right), "other frame not displayed")
    sprite:setSpriteFrame("nothing.png")
    expect_true(sprite:isFrameDisplayed(left), "unknown name keeps the frame")
    expect_eq(cc.Sprite:createWithSpriteFrameName("nothing.png"), nil, "no sprite of an unknown frame")

    cache:removeSpriteFrameByName("left.png")
    expect_eq(cache:getSpriteFrame("left.png"), nil, "removed by name")
    expect_true(cache:getSpriteFrame("right.png") ~= nil, "others stay")
    cache:removeAllSpriteFrames()
    expect_eq(cache:getSpriteFrame("right.png"), nil, "all removed")
    expect_true(not cache:isSpriteFramesWithFileLoaded(FIXTURES .. "sheet.plist"), "file mark removed")
end

local function flips_and_blend_functions()
    local sprite = sprite_of_file(FIXTURES .. "sheet.png")
    expect_eq(size_of(sprite:getContentSize()), "8x4", "sprite of a file")
    local blend = sprite:getBlendFunc()
    expect_eq(blend.src .. "," .. blend.dst, "1,771", "premultiplied alpha blend for a PNG with alpha")
    expect_eq(sprite:isOpacityModifyRGB(), true, "opacity modifies the colour of a premultiplied picture")
    sprite:setFlippedX(true)
    expect_true(sprite:isFlippedX() and not sprite:isFlippedY(), "flipped x")
    expect_eq(sprite:setBlendFunc({src = 1, dst = 771}), sprite, "table form returns the sprite")
    expect_eq(sprite:getBlendFunc().src, 1, "table form sets")
    expect_eq(select("#", sprite:setBlendFunc(770, 772)), 0, "two-number form returns nothing")
    expect_eq(sprite:getBlendFunc().dst, 772, "two-number form sets")
    sprite:setBlendFunc({})
    expect_eq(sprite:getBlendFunc().src, 0, "missing keys are 0")
    expect_error(function() sprite:setBlendFunc() end,
        "cc.Sprite:setBlendFunc has wrong number of arguments: 0, was expecting 1 \n", "no argument")
    expect_error(function() cc.Sprite.setBlendFunc(sprite, 5) end,
        "invalid arguments in function 'lua_cc_Sprite_setBlendFunc'", "not a table")
    expect_eq(sprite:getTextureAtlas(), nil, "no atlas outside a batch")
    local streak3d = cc.MotionStreak3D:create(1, 1, 4, {r = 1, g = 1, b = 1}, nil)
    expect_error(function() streak3d:setBlendFunc(1, 771) end,
        "cc.MotionStreak3D:setBlendFunc has wrong number of arguments: 2, was expecting 1 \n", "no wrapper on 3D")
    local streak = cc.MotionStreak:create(1, 1, 4, {r = 1, g = 1, b = 1}, FIXTURES .. "sheet.png")
    streak:setBlendFunc(1, 771)
    expect_eq(streak:getBlendFunc().src, 1, "wrapper on MotionStreak")
    expect_eq(streak:getTexture():getPixelsHigh(), 4, "texture-file form")
end

local function batch_children()
    local batch = cc.SpriteBatchNode:create(FIXTURES .. "sheet.png")
    expect_eq(batch:getTextureAtlas(), batch, "atlas not pushed")
    local a = cc.Sprite:createWithTexture(batch:getTexture(), {x = 0, y = 0, width = 4, height = 4})
    local b = cc.Sprite:createWithTexture(batch:getTexture())
    local stranger = cc.Sprite:new()
    batch:addChild(a)
    batch:addChild(b)
    batch:addChild(stranger)
    expect_eq(batch:getChildrenCount(), 2, "only sprites of the batch texture join")
    expect_eq(a:getBatchNode(), batch, "batch node")
    expect_eq(a:getAtlasIndex() .. "," .. b:getAtlasIndex(), "0,1", "atlas indexes")
    batch:removeChild(a, true)
    expect_eq(b:getAtlasIndex(), 0, "indexes close up")
    expect_eq(a:getBatchNode(), nil, "left the batch")
    -- The batch files only its own sprites: one it does not hold would stay
    -- in its list past its end, and be written to when the batch goes.
    for _, outsider in ipairs({a, stranger, cc.Sprite:createWithTexture(batch:getTexture())}) do
        expect_eq(batch:rebuildIndexInOrder(outsider, 5), 5, "an outsider is refused")
        expect_eq(#batch:getDescendants(), 1, "an outsider is not filed")
    end
    expect_eq(batch:rebuildIndexInOrder(b, 0), 1, "its own sprite is filed")
    batch:setBlendFunc(770, 771)
    expect_eq(batch:getBlendFunc().src, 770, "batch two-number form")
    expect_error(function() cc.SpriteBatchNode:create("x", 1, 2) end,
        "cc.SpriteBatchNode:create has wrong number of arguments: 3, was expecting 1\n ", "create count")
    expect_error(function() cc.SpriteBatchNode:create("x", true) end,
        "invalid arguments in function 'lua_cc_SpriteBatchNode_create'", "capacity type")
end

local function textures_and_the_cache()
    local cache = cc.Director:getInstance():getTextureCache()
    local t1 = cache:addImage(FIXTURES .. "sheet.png")
    expect_eq(cache:addImage(FIXTURES .. "sheet.png"), t1, "cache hit")
    expect_eq(t1:getPath(), FIXTURES .. "sheet.png", "texture path")
    expect_eq(t1:getStringForFormat(), "RGBA8888", "format text")
    expect_eq(t1:getBitsPerPixelForFormat(), 32, "bits of its format")
    expect_eq(t1:getBitsPerPixelForFormat(4), 16, "bits of RGB565")
    local image = cc.RenderTexture:create(4, 8):newImage()
    cache:addImage(image, "copy")
    local mem = cache:getCachedTextureMapMem()
    expect_eq(mem[FIXTURES .. "sheet.png"], 8 * 4 * 4, "memory figure")
    expect_eq(mem.copy, 128, "memory figure by key")
    expect_eq(cache:setMaxMem(256), cache, "setMaxMem returns the cache")
    expect_error(function() cache:setMaxMem("lots") end,
        "invalid arguments in function 'lua_cc_TextureCache_setMaxMem'", "setMaxMem type")
    expect_error(function() cache:checkReleaseTex(1) end,
        "cc.TextureCache:checkReleaseTex has wrong number of arguments: 1, was expecting 0 \n", "checkReleaseTex")
    cc.Texture2D:setDefaultAlphaPixelFormat(4)
    expect_eq(cache:initTexFormat(1, 2), cache, "initTexFormat takes anything")
    expect_eq(cc.Texture2D:getDefaultAlphaPixelFormat(), 2, "initTexFormat restores RGBA8888")
    cache:removeTextureForKey("copy")
    expect_eq(cache:getTextureForKey("copy"), nil, "removed")
    expect_error(function() cache:addImage() end,
        "cc.TextureCache:addImage has wrong number of arguments: 0, was expecting 1 \n", "addImage count")
    cache:setMaxMem(0)

    local text = cc.Texture2D:new()
    expect_true(text:initWithString("Hi", "", 20), "text texture")
    expect_true(text:getPixelsWide() > 10 and text:getPixelsHigh() >= 20, "measured by the font")
    local wide = cc.Texture2D:new()
    wide:initWithString("Hi Hi Hi", "", 20)
    expect_true(wide:getPixelsWide() > text:getPixelsWide(), "longer text is wider")
    local boxed = cc.Texture2D:new()
    expect_true(boxed:initWithString("Hi", {fontName = "", fontSize = 12, dimensions = {width = 64, height = 32}}),
        "font definition form")
    expect_error(function() text:initWithString("Hi") end,
        "cc.Texture2D:initWithString has wrong number of arguments: 1, was expecting 3 \n", "initWithString count")
end

local function render_texture_saved_and_read_back()
    local rt = cc.RenderTexture:create(4, 2)
    rt:beginWithClear(1, 0, 0, 1)
    rt:endToLua()
    expect_true(rt:saveToFile("shot.png"), "saved")
    local shot = cc.Director:getInstance():getTextureCache():addImage(FIXTURES .. "shot.png")
    expect_eq(shot:getPixelsWide() .. "x" .. shot:getPixelsHigh(), "4x2", "saved and read back")
    local made = rt:newImage()
    expect_eq(tolua.type(made), "cc.Image", "newImage")
    expect_error(function() rt:saveToFile() end,
        "cc.RenderTexture:saveToFile has wrong number of arguments: 0, was expecting 1 \n", "saveToFile count")
    expect_error(function() rt:endToLua(1) end,
        "cc.RenderTexture:end has wrong number of arguments: 1, was expecting 0 \n", "end count")
    expect_error(function() cc.RenderTexture:create(1) end,
        "cc.RenderTexture:create has wrong number of arguments: 1, was expecting 2", "create count")
    expect_eq(cc.RenderTexture:create(-1, 5), nil, "refused size")
end

local function drawing_nodes()
    expect_eq(cc.DrawNode:new():getLineWidth(), 2, "default line width")
    local node = cc.DrawNode:create()
    expect_error(function() node:drawSolidPoly({}, 0, {r = 1, g = 1, b = 1, a = 1}) end,
        "cc.DrawNode:drawSolidPoly has wrong number of arguments: 3, was expecting 3 \n", "zero count")
    expect_error(function() node:drawPolygon({}, 0, {}, 1, {}) end,
        "cc.DrawNode:drawPolygon has wrong number of arguments: 5, was expecting 5\n", "polygon zero count")
    expect_error(function() node:drawCircle({x = 0, y = 0}, 1, 0, 8, false, 1, {}) end,
        "cc.DrawNode:drawCircle has wrong number of arguments: 7, was expecting 8 \n", "drawCircle count")
    expect_error(function() node:drawRect({x = 0, y = 0}, {x = 1, y = 1}, 5, {x = 1, y = 1}, {}) end,
        "cc.DrawNode:drawRect has wrong number of arguments: 5, was expecting 3 \n", "drawRect wrong type")
    local atlas = cc.AtlasNode:create(FIXTURES .. "sheet.png", 2, 2, 4)
    expect_eq(atlas:getTextureAtlas(), atlas, "atlas node atlas not pushed")
    expect_eq(atlas:setTextureAtlas(nil), atlas, "nil atlas")
    expect_error(function() atlas:setTextureAtlas(atlas) end,
        "invalid arguments in function 'lua_cc_AtlasNode_setTextureAtlas'", "atlas of another type")
    local info = cc.PolygonInfo:new()
    expect_error(function() info:setQuad(1) end,
        "invalid arguments in function 'lua_cc_PolygonInfo_setQuad'", "setQuad never converts")
    expect_error(function() cc.AutoPolygon:new() end,
        "cc.AutoPolygon:AutoPolygon has wrong number of arguments: 0, was expecting 1 \n", "AutoPolygon count")
    local timer = cc.ProgressTimer:create(sprite_of_file(FIXTURES .. "sheet.png"))
    timer:setPercentage(150)
    expect_eq(timer:getPercentage(), 100, "percentage capped")
    expect_eq(size_of(timer:getContentSize()), "8x4", "size of its sprite")
end

-- Count and type failures: {label, call, exact text}.
local function error_texts()
    local sprite = cc.Sprite:new()
    local texture = cc.RenderTexture:create(2, 2):getSprite():getTexture()
    local technique = cc.Technique:create(nil)
    local rt = cc.RenderTexture:create(2, 2)
    local info = cc.PolygonInfo:new()
    local rect = {x = 0, y = 0, width = 1, height = 1}
    local cases = {
        {"setSpriteFrame(true)", function() sprite:setSpriteFrame(true) end,
            "cc.Sprite:setSpriteFrame has wrong number of arguments: 1, was expecting 1 \n"},
        {"setTextureRect(rect, true)", function() sprite:setTextureRect(rect, true) end,
            "cc.Sprite:setTextureRect has wrong number of arguments: 2, was expecting 1 \n"},
        {"createWithTexture()", function() cc.Sprite:createWithTexture() end,
            "cc.Sprite:createWithTexture has wrong number of arguments: 0, was expecting 1"},
        {"createWithTexture(5)", function() cc.Sprite:createWithTexture(5) end,
            "cc.Sprite:createWithTexture has wrong number of arguments: 1, was expecting 1"},
        {"createWithSpriteFrame()", function() cc.Sprite:createWithSpriteFrame() end,
            "cc.Sprite:createWithSpriteFrame has wrong number of arguments: 0, was expecting 1\n "},
        {"initWithTexture x4", function() sprite:initWithTexture(texture, rect, false, 1) end,
            "cc.Sprite:initWithTexture has wrong number of arguments: 4, was expecting 3 \n"},
        {"setDisplayFrameWithAnimationName(name)", function() sprite:setDisplayFrameWithAnimationName("walk") end,
            "cc.Sprite:setDisplayFrameWithAnimationName has wrong number of arguments: 1, was expecting 2 \n"},
        {"setTextureAtlas(sprite)", function() sprite:setTextureAtlas(sprite) end,
            "invalid arguments in function 'lua_cc_Sprite_setTextureAtlas'"},
        {"SpriteFrame:create x3", function() cc.SpriteFrame:create("a", rect, false) end,
            "cc.SpriteFrame:create has wrong number of arguments: 3, was expecting 2"},
        {"removeAllSpriteFrames(1)", function() cc.SpriteFrameCache:getInstance():removeAllSpriteFrames(1) end,
            "cc.SpriteFrameCache:removeAllSpriteFrames has wrong number of arguments: 1, was expecting 0 \n"},
        {"addSpriteFrames(file, true)", function() cc.SpriteFrameCache:getInstance():addSpriteFrames("a", true) end,
            "cc.SpriteFrameCache:addSpriteFramesWithFile has wrong number of arguments: 2, was expecting 2 \n"},
        {"getSpriteFrame(table)", function() cc.SpriteFrameCache:getInstance():getSpriteFrame({}) end,
            "invalid arguments in function 'lua_cc_SpriteFrameCache_getSpriteFrameByName'"},
        {"initWithImage(image, true)", function() texture:initWithImage(rt:newImage(), true) end,
            "cc.Texture2D:initWithImage has wrong number of arguments: 2, was expecting 1 \n"},
        {"getBitsPerPixelForFormat(1, 2)", function() texture:getBitsPerPixelForFormat(1, 2) end,
            "cc.Texture2D:getBitsPerPixelForFormat has wrong number of arguments: 2, was expecting 0 \n"},
        {"initWithString(text, def, 3)", function() texture:initWithString("a", {}, 3) end,
            "cc.Texture2D:initWithString has wrong number of arguments: 3, was expecting 3 \n"},
        {"setDefaultAlphaPixelFormat()", function() cc.Texture2D:setDefaultAlphaPixelFormat() end,
            "cc.Texture2D:setDefaultAlphaPixelFormat has wrong number of arguments: 0, was expecting 1\n "},
        {"beginWithClear x3", function() rt:beginWithClear(1, 2, 3) end,
            "cc.RenderTexture:beginWithClear has wrong number of arguments: 3, was expecting 6 \n"},
        {"newImage(string)", function() rt:newImage("x") end,
            "invalid arguments in function 'lua_cc_RenderTexture_newImage'"},
        {"Technique:create()", function() cc.Technique:create() end,
            "cc.Technique:create has wrong number of arguments: 0, was expecting 1\n "},
        {"DrawNode:new(string)", function() cc.DrawNode:new("wide") end,
            "invalid arguments in function 'lua_cc_DrawNode_constructor'"},
        {"PolygonInfo:setQuads x2", function() info:setQuads(1, 2) end,
            "invalid arguments in function 'lua_cc_PolygonInfo_setQuads'"},
        {"PolygonInfo:setTriangles()", function() info:setTriangles() end,
            "cc.PolygonInfo:setTriangles has wrong number of arguments: 0, was expecting 1 \n"},
        {"MotionStreak:create x4", function() cc.MotionStreak:create(1, 1, 1, {}) end,
            "cc.MotionStreak:create has wrong number of arguments: 4, was expecting 5"},
    }
    for _, case in ipairs(cases) do
        expect_error(case[2], case[3], case[1])
    end
end

-- What the calls that succeed pass and give.
local function accepted_forms()
    local rt = cc.RenderTexture:create(2, 2)
    expect_true(rt:saveToFile("a.png", false), "flag form")
    expect_true(rt:saveToFile("b.png", 0), "format form")
    expect_true(rt:saveToFile("c.png", false, function() error("never called") end), "callback counted, not kept")
    expect_true(rt:saveToFile("d.png", 0, true, function() end), "four arguments")
    local technique = cc.Technique:create(nil)
    expect_eq(technique:getStateBlock(), technique, "unregistered state block yields the top")
    expect_eq(#technique:getPasses(), 0, "no passes")
    expect_eq(technique:getPassByIndex(3), nil, "index outside the passes")
    expect_eq(technique:getTopmost(nil), technique, "topmost of a parentless state")
    local sprite = cc.Sprite:new()
    sprite:setSpriteFrame(5) -- the name "5", unknown: nothing changes
    expect_eq(sprite:getSpriteFrame():getRect().width, 0, "name form taken by a number")
    local streak = cc.MotionStreak:create(1, 1, 1, {r = 1, g = 1, b = 1}, nil)
    expect_eq(streak:getTexture(), nil, "nil selects the texture form")
    local text = cc.Texture2D:new()
    expect_true(text:initWithString("x", "", 12, {width = 40, height = 30}, 0, 2), "box and alignments")
    expect_eq(text:getPixelsWide() .. "x" .. text:getPixelsHigh(), "40x30", "box size")
    expect_eq(cc.DrawNode:create(5):getLineWidth(), 5, "line width given")
end

local function wrong_receivers()
    local node = cc.Node:create()
    expect_error(function() cc.Sprite.getTextureAtlas(node) end,
        "cc.Sprite:getTextureAtlas: self is not a valid cc.Sprite object", "wrong receiver")
    expect_error(function() cc.DrawNode.drawPoly(node, {}, 1, true, {}) end,
        "cc.DrawNode:drawPoly: self is not a valid cc.DrawNode object", "hand-written receiver")
end

frames_from_the_sheet()
flips_and_blend_functions()
batch_children()
textures_and_the_cache()
render_texture_saved_and_read_back()
drawing_nodes()
error_texts()
accepted_forms()
wrong_receivers()
test_done()
