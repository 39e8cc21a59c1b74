-- Tile maps: the record classes, cc.TMXTiledMap, cc.TMXLayer,
-- cc.TileMapAtlas and module ccexp. FIXTURES holds tiles.png (four 16 x 8
-- tiles), map.tmx (3 x 2, layer "ground" with gids 1, 2|H, 0 / 3, 4, 1 in
-- zlib, tile 5 with properties, object group "spawns") and map.tga.

local H = 0x80000000
local V = 0x40000000
local origin = {x = 0, y = 0}

local function wrong(name, given, expected, form)
    return string.format(form or "%s has wrong number of arguments: %d, was expecting %d \n", name, given, expected)
end
local STATIC = "%s has wrong number of arguments: %d, was expecting %d\n "

-- Every method of the classes' tables is installed.
local function registered_methods()
    local tables = {
        [cc.TMXTilesetInfo] = {"new", "getRectForGID"},
        [cc.TMXObjectGroup] = {"new", "setPositionOffset", "getProperty", "getPositionOffset", "getObject",
            "getObjects", "setGroupName", "getProperties", "getGroupName", "setProperties", "setObjects"},
        [cc.TMXLayerInfo] = {"new", "setProperties", "getProperties"},
        [cc.TMXMapInfo] = {"new", "setCurrentString", "getHexSideLength", "setTileSize", "initWithTMXFile",
            "getOrientation", "setObjectGroups", "setLayers", "parseXMLFile", "getParentElement", "setTMXFileName",
            "parseXMLString", "getLayers", "getStaggerAxis", "setHexSideLength", "getTilesets", "getParentGID",
            "setParentElement", "initWithXML", "setParentGID", "getLayerAttribs", "getTileSize",
            "getTileProperties", "isStoringCharacters", "getExternalTilesetFileName", "getObjectGroups",
            "getTMXFileName", "setStaggerIndex", "setProperties", "setOrientation", "setTileProperties",
            "setMapSize", "getCurrentString", "setStoringCharacters", "setStaggerAxis", "getMapSize",
            "setTilesets", "getProperties", "getStaggerIndex", "setLayerAttribs", "create", "createWithXML"},
        [cc.TileMapAtlas] = {"new", "initWithTileFile", "releaseMap", "getTileAt", "setTile", "create"},
        [cc.TMXTiledMap] = {"new", "setObjectGroups", "getProperty", "getLayerNum", "setMapSize",
            "getObjectGroup", "getObjectGroups", "getResourceFile", "initWithTMXFile", "getTileSize", "getMapSize",
            "initWithXML", "getProperties", "setTileSize", "setProperties", "getLayer", "getMapOrientation",
            "setMapOrientation", "create", "createWithXML", "getPropertiesForGID"},
        [cc.TMXLayer] = {"new", "getPositionAt", "setLayerOrientation", "releaseMap", "getLayerSize",
            "setMapTileSize", "getLayerOrientation", "setProperties", "setLayerName", "removeTileAt",
            "initWithTilesetInfo", "setupTiles", "setTileGID", "getMapTileSize", "getProperty", "setLayerSize",
            "getLayerName", "setTileSet", "getTileSet", "getProperties", "getTileAt", "create", "getTileGIDAt",
            "setTiles"},
        [ccexp.TMXLayer] = {"new", "getPositionAt", "setLayerOrientation", "getLayerSize", "setMapTileSize",
            "getLayerOrientation", "setProperties", "setLayerName", "removeTileAt", "getProperties", "setupTiles",
            "setupTileSprite", "setTileGID", "getMapTileSize", "getProperty", "setLayerSize", "getLayerName",
            "setTileSet", "getTileSet", "getTileAt", "create", "getTileGIDAt"},
        [ccexp.TMXTiledMap] = {"setObjectGroups", "getProperty", "setMapSize", "getObjectGroup",
            "getObjectGroups", "getTileSize", "getMapSize", "getProperties", "getPropertiesForGID", "setTileSize",
            "setProperties", "getLayer", "getMapOrientation", "setMapOrientation", "create", "createWithXML",
            "createWithShowSize", "setShowWinSize"},
    }
    for class, names in pairs(tables) do
        for _, name in ipairs(names) do
            expect_eq(type(class[name]), "function", name)
        end
    end
    expect_eq(rawget(getmetatable(ccexp.TMXTiledMap) or {}, "new"), nil, "ccexp.TMXTiledMap has no new")
    expect_eq(cc.TMXMapInfo.retain, nil, "cc.TMXMapInfo has no base")
end

local function records()
    local info = cc.TMXMapInfo:create(FIXTURES .. "map.tmx")
    expect_eq(tolua.type(info), "cc.TMXMapInfo", "map info type")
    expect_eq(info:getMapSize().width, 3, "map width")
    expect_eq(info:getOrientation(), 0, "orthogonal")
    expect_eq(info:getLayerAttribs(), 2 + 8, "base64 and zlib")
    expect_eq(info:getTMXFileName(), FIXTURES .. "map.tmx", "file name")
    expect_eq(cc.TMXMapInfo:create(FIXTURES .. "none.tmx"), nil, "no file, no map info")

    local tileProperties = info:getTileProperties()
    expect_eq(keys(tileProperties), "5", "tile properties keyed by the id's text")
    expect_eq(type(next(tileProperties)), "string", "the key is a string")
    expect_eq(tileProperties["5"].solid, true, "bool property")
    expect_eq(tileProperties["5"].cost, 3, "int property")
    local other = cc.TMXMapInfo:new()
    other:setTileProperties(tileProperties)
    expect_eq(other:getTileProperties()["5"].cost, 3, "filed back under the integer key")

    local layers = info:getLayers()
    expect_eq(#layers, 1, "one layer")
    expect_eq(tolua.type(layers[1]), "cc.TMXLayerInfo", "layer record")
    expect_eq(layers[1]:getProperties().depth, 2, "layer property")
    other:setLayers({layers[1], 5, "x", cc.TMXLayerInfo:new()})
    expect_eq(#other:getLayers(), 2, "non-objects skipped")

    local tileset = info:getTilesets()[1]
    local rect = tileset:getRectForGID(4)
    expect_eq(rect.x .. "," .. rect.y .. "," .. rect.width .. "," .. rect.height, "16,8,16,8", "rect of gid 4")
    expect_error(function() tileset:getRectForGID() end, wrong("cc.TMXTilesetInfo:getRectForGID", 0, 1),
        "getRectForGID without argument")
    expect_error(function() cc.TMXMapInfo:createWithXML("<map/>") end,
        wrong("cc.TMXMapInfo:createWithXML", 1, 2, STATIC), "createWithXML with one argument")

    local group = info:getObjectGroups()[1]
    expect_eq(group:getGroupName(), "spawns", "group name")
    expect_eq(group:getObject("hero").x, 16, "object attribute")
    expect_eq(#group:getObjects(), 1, "objects")
    expect_eq(group:getProperty("none"), nil, "missing property")
    expect_eq(group:setGroupName("other"), group, "setter returns self")
end

local function map_and_layer()
    local map = cc.TMXTiledMap:create(FIXTURES .. "map.tmx")
    expect_eq(tolua.type(map), "cc.TMXTiledMap", "map type")
    expect_eq(map:getLayerNum(), 1, "layer count")
    expect_eq(map:getProperty("title"), "Caves", "map property")
    expect_eq(map:getPropertiesForGID(5).cost, 3, "properties of a gid")
    expect_eq(map:getPropertiesForGID(4), nil, "a gid without properties")
    expect_eq(select("#", map:getPropertiesForGID({})), 0, "unreadable gid: nothing")
    expect_error(function() map:getPropertiesForGID() end, wrong("cc.TMXTiledMap:getPropertiesForGID", 0, 1),
        "getPropertiesForGID count")
    expect_eq(map:getLayer("nothing"), nil, "unknown layer")
    expect_eq(tolua.type(map:getObjectGroup("spawns")), "cc.TMXObjectGroup", "object group")
    expect_error(function() cc.TMXTiledMap:createWithXML("<map/>") end,
        wrong("cc.TMXTiledMap:createWithXML", 1, 2, STATIC), "map createWithXML count")

    local layer = map:getLayer("ground")
    expect_eq(tolua.type(layer), "cc.TMXLayer", "layer type")
    expect_eq(layer:getLayerName(), "ground", "layer name")
    expect_eq(layer:getProperty("depth"), 2, "layer property")
    local gid, flags = layer:getTileGIDAt({x = 1, y = 0})
    expect_eq(gid .. "," .. flags, "2,0", "one-argument form gives flags 0")
    gid, flags = layer:getTileGIDAt({x = 1, y = 0}, 0)
    expect_eq(gid .. "," .. flags, "2," .. H, "two-argument form gives the flags")
    expect_eq(select("#", layer:getTileGIDAt("x")), 0, "unreadable position: nothing")
    expect_error(function() layer:getTileGIDAt() end, wrong("cc.TMXLayer:getTileGIDAt", 0, 1), "getTileGIDAt count")

    local p = layer:getPositionAt({x = 2, y = 0})
    expect_eq(p.x .. "," .. p.y, "32,8", "position of a tile")
    local sprite = layer:getTileAt({x = 1, y = 0})
    expect_eq(tolua.type(sprite), "cc.Sprite", "tile sprite")
    expect_true(sprite:isFlippedX(), "flip bit shown")
    expect_eq(layer:getTileAt({x = 2, y = 0}), nil, "empty tile")

    expect_eq(layer:setTileGID(3, origin), layer, "two-argument setTileGID")
    expect_eq(layer:getTileGIDAt(origin), 3, "gid set")
    layer:setTileGID(4, origin, 0)
    gid, flags = layer:getTileGIDAt(origin, 0)
    expect_eq(gid .. "," .. flags, "4,0", "three-argument setTileGID with flags 0")
    layer:setTileGID(2, origin, V)
    gid, flags = layer:getTileGIDAt(origin, 0)
    expect_eq(gid .. "," .. flags, "2," .. V, "flags set")
    expect_error(function() layer:setTileGID(1, origin, "x") end, wrong("cc.TMXLayer:setTileGID", 3, 2),
        "unreadable flags abandon the list")
    expect_error(function() layer:setTileGID(1) end, wrong("cc.TMXLayer:setTileGID", 1, 2), "id alone")
    layer:removeTileAt({x = 1, y = 0})
    expect_eq(layer:getTileGIDAt({x = 1, y = 0}), 0, "removed")

    -- setTiles: a short table sets what it holds; the rest become empty.
    expect_eq(layer:setTiles({4, 3 + H}), layer, "setTiles returns the layer")
    gid, flags = layer:getTileGIDAt({x = 1, y = 0}, 0)
    expect_eq(gid .. "," .. flags, "3," .. H, "second gid with its flag")
    expect_eq(layer:getTileGIDAt({x = 0, y = 1}), 0, "past the table: empty")
    expect_error(function() layer:setTiles({}) end, "Table's len equal 0", "empty table")
    expect_error(function() layer:setTiles() end, wrong("cc.TMXLayer:setTiles", 0, 1), "setTiles count")
    for _, bad in ipairs({{1, 9}, {1, -1}, {1, 1.5}, {1, 2 ^ 32}, {1, "x"}}) do
        expect_error(function() layer:setTiles(bad) end,
            "cc.TMXLayer:setTiles: element 2 is not a gid of the layer's tile set", "refused gid " .. tostring(bad[2]))
    end
    expect_eq(layer:getTileGIDAt(origin), 4, "a refused table changes nothing")
    local long = {}
    for i = 1, 100 do long[i] = 1 end
    layer:setTiles(long)
    expect_eq(layer:getTileGIDAt({x = 2, y = 1}), 1, "a long table fills the layer and stops")
end

local function tile_map_atlas()
    local atlas = cc.TileMapAtlas:create(FIXTURES .. "tiles.png", FIXTURES .. "map.tga", 16, 8)
    expect_eq(tolua.type(atlas), "cc.TileMapAtlas", "atlas type")
    expect_eq(atlas:getTileAt({x = 0, y = 0}).r, 1, "tile read")
    expect_eq(atlas:setTile({r = 2, g = 0, b = 0}, {x = 0, y = 0}), atlas, "setTile returns self")
    expect_eq(atlas:getTileAt({x = 0, y = 0}).r, 2, "tile changed")
    expect_eq(cc.TileMapAtlas:create(FIXTURES .. "tiles.png", FIXTURES .. "none.tga", 16, 8), nil, "no map file")
end

local function experimental()
    local map = ccexp.TMXTiledMap:create(FIXTURES .. "map.tmx")
    expect_eq(tolua.type(map), "ccexp.TMXTiledMap", "experimental map type")
    local layer = map:getLayer("ground")
    expect_eq(tolua.type(layer), "ccexp.TMXLayer", "experimental layer type")
    -- Its flags come back as a signed 32-bit number, which setTileGID takes back whole.
    local gid, flags = layer:getTileGIDAt({x = 1, y = 0}, 0)
    expect_eq(gid .. "," .. flags, "2," .. (H - 2 ^ 32), "experimental getTileGIDAt")
    layer:setTileGID(2, {x = 1, y = 0}, H + V - 2 ^ 32)
    gid, flags = layer:getTileGIDAt({x = 1, y = 0}, 0)
    expect_eq(gid .. "," .. flags, "2," .. (H + V - 2 ^ 32), "both flip bits")
    layer:setTileGID(2, {x = 1, y = 0}, flags)
    expect_eq(select(2, layer:getTileGIDAt({x = 1, y = 0}, 0)), flags, "the flags read back set the same bits")
    expect_eq(select(2, layer:getTileGIDAt({x = 1, y = 0})), 0, "one-argument form gives flags 0")
    expect_error(function() layer:getTileGIDAt() end, wrong("ccexp.TMXLayer:getTileGIDAt", 0, 1), "its count")
    layer:setTileGID(3, origin, 0)
    expect_eq(layer:getTileGIDAt(origin), 3, "experimental setTileGID")
    expect_error(function() layer:setTileGID(1) end, wrong("ccexp.TMXLayer:setTileGID", 1, 2), "its count")
    expect_eq(map:getPropertiesForGID(5).solid, true, "experimental properties of a gid")

    -- The layer alone holds the tile set once the frame's pool is drained.
    map:retain()
    local tileset = cc.TMXTilesetInfo:new()
    layer:setTileSet(tileset)
    expect_eq(layer:getTileSet(), tileset, "setTileSet stores the tile set")
    tileset = nil
    collectgarbage()
    cc.Director:getInstance():mainLoop()
    expect_eq(tolua.type(layer:getTileSet()), "cc.TMXTilesetInfo", "setTileSet keeps the tile set")
    expect_eq(layer:getTileSet():getReferenceCount(), 1, "held by the layer")
    map:release()

    local shown = ccexp.TMXTiledMap:createWithShowSize(FIXTURES .. "map.tmx", {width = 320, height = 240})
    expect_eq(tolua.type(shown), "ccexp.TMXTiledMap", "createWithShowSize")
    expect_eq(shown:setShowWinSize({width = 1, height = 1}), shown, "setShowWinSize returns self")
    expect_error(function() ccexp.TMXTiledMap:createWithShowSize("x") end,
        wrong("ccexp.TMXTiledMap:createWithShowSize", 1, 2, STATIC), "createWithShowSize count")
    expect_error(function() ccexp.TMXTiledMap:createWithShowSize("x", 5) end,
        "invalid arguments in function 'lua_cc_experimental_TMXTiledMap_createWithShowSize'", "unreadable size")
    expect_error(function() shown:setShowWinSize() end, wrong("ccexp.TMXTiledMap:setShowWinSize", 0, 1),
        "setShowWinSize count")

    -- A cc map is never taken for an experimental one.
    local ccmap = cc.TMXTiledMap:create(FIXTURES .. "map.tmx")
    expect_error(function() ccexp.TMXTiledMap.getLayer(ccmap, "ground") end,
        "ccexp.TMXTiledMap:getLayer: self is not a valid ccexp.TMXTiledMap object", "cc map refused")
    expect_error(function() ccexp.TMXLayer.getTileGIDAt(ccmap:getLayer("ground"), origin) end,
        "ccexp.TMXLayer:getTileGIDAt: self is not a valid ccexp.TMXLayer object", "cc layer refused")
end

registered_methods()
records()
map_and_layer()
tile_map_atlas()
experimental()
test_done()
