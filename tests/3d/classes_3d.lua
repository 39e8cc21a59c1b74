-- The 3D classes over fixture files (fixture_3d.h): sprites with named
-- meshes and their box, terrain heights, animations, billboards, sky boxes,
-- the model reader, materials and caches, with the exact error texts.
local F = FIXTURES
local function near(a, b) return math.abs(a - b) < 1e-4 end
local function same_vec(v, x, y, z) return near(v.x, x) and near(v.y, y) and near(v.z, z) end

local function sprites()
  local sprite = cc.Sprite3D:create(F .. "model.obj")
  expect_eq(sprite:getMeshCount(), 2, "one mesh per group")
  expect_eq(#sprite:getMeshes(), 2, "getMeshes")
  expect_eq(sprite:getMeshByName("head"):getName(), "head", "named meshes")
  expect_eq(sprite:getMeshByIndex(0):getName(), "body", "in file order")
  expect_eq(sprite:getMeshByName("tail"), nil, "no such mesh")
  local box = sprite:getAABB()
  expect_eq(tolua.type(box), "cc.AABB", "a cc.AABB")
  expect_true(same_vec(box._min, 0, 0, 0) and same_vec(box._max, 2, 3, 1), "the model's box")
  sprite:setPosition3D({x = 10, y = 0, z = 0})
  expect_true(same_vec(sprite:getAABB()._min, 10, 0, 0), "the box in world space")
  sprite = nil
  collectgarbage()
  expect_true(same_vec(box._max, 2, 3, 1), "a kept box outlives its sprite")

  local mesh = cc.Sprite3D:create(F .. "model.obj"):getMesh()
  expect_eq(mesh:getMeshVertexAttribCount(), 2, "positions and texture coordinates")
  local attrib = mesh:getMeshVertexAttribute(0)
  expect_eq(keys(attrib), "attribSizeBytes,size,type,vertexAttrib", "attribute table")
  expect_eq(attrib.size, 3, "three floats")
  expect_eq(mesh:getVertexSizeInBytes(), 20, "position and coordinates")
  expect_eq(mesh:draw(nil, 0, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, 0, 0,
                      {x = 1, y = 1, z = 1, w = 1}, false), mesh, "draw with the director's renderer")

  local empty = cc.Sprite3D:create()
  expect_eq(#empty:getMeshes(), 0, "no meshes: an empty table")
  expect_true(empty:getAABB():isEmpty(), "and an empty box")
  expect_eq(cc.Sprite3D:create(F .. "missing.obj"), nil, "a model that does not read")
  expect_eq(cc.Sprite3D:create(F .. "model.obj", F .. "skin.png"):getMeshCount(), 2, "with a texture")
  expect_error(function() cc.Sprite3D:create("a", "b", "c") end,
               "cc.Sprite3D:create has wrong number of arguments: 3, was expecting 2", "create count")

  local blended = cc.Sprite3D:create(F .. "model.obj")
  expect_eq(blended:setBlendFunc(770, 771), blended, "two integers")
  local blend = blended:getBlendFunc()
  expect_eq(blend.src .. "," .. blend.dst, "770,771", "stored")
  blended:setBlendFunc({src = 1, dst = 0})
  expect_eq(blended:getBlendFunc().dst, 0, "the table form")
  expect_eq(blended:getSkeleton():getBoneCount(), 0, "an OBJ model has no bones")
  expect_eq(blended:getAttachNode("hand"), nil, "no bone, no attach node")
  expect_error(function() cc.AttachNode:create(cc.Node:create()) end,
               "invalid arguments in function 'lua_cc_3d_AttachNode_create'", "a node is no bone")
end

local function terrains()
  local terrain = cc.Terrain:create({_heightMapSrc = F .. "height.png", _mapScale = 1, _mapHeight = 10})
  expect_eq(tolua.type(terrain), "cc.Terrain", "made")
  local size = terrain:getTerrainSize()
  expect_eq(size.width .. "x" .. size.height, "5x5", "the image's size")
  -- Pixel x lies at world x = x - 2 and has height x * 50 / 255 * 10.
  local function expected(x) return (x + 2) * 50 / 255 * 10 end
  expect_true(near(terrain:getHeight(-2, 0), 0), "lowest edge")
  expect_true(near(terrain:getHeight(1.5, -1), expected(1.5)), "between pixels")
  expect_true(near(terrain:getHeight({x = 2, y = 0}), expected(2)), "position table")
  local results = {n = select("#", terrain:getHeight(0, 0)), terrain:getHeight(0, 0)}
  expect_eq(results.n, 1, "two numbers: one result")
  local height, normal = terrain:getHeight(0, 0, {})
  expect_true(near(height, expected(0)), "with a normal table")
  expect_true(normal.x < 0 and normal.y > 0 and near(normal.z, 0), "the normal leans against the slope")
  expect_eq(terrain:getHeight(9, 9), 0, "off the terrain")
  expect_eq(#terrain:getHeightData(), 25, "one height per pixel")
  expect_true(near(terrain:getImageHeight(4, 0), 2000 / 255), "a pixel's height")
  expect_true(near(terrain:getMaxHeight(), 2000 / 255) and terrain:getMinHeight() == 0, "range")
  expect_eq(cc.Terrain:create({}), nil, "no height map")
  local five = {}
  for i = 1, 5 do five[i] = {_detailMapSrc = F .. "skin.png"} end
  expect_error(function() cc.Terrain:create({_heightMapSrc = F .. "height.png", _detailMaps = five}) end,
               "invalid arguments in function 'lua_cc_3d_Terrain_create'", "five detail maps are refused")
  expect_error(function() cc.Terrain:create() end,
               "cc.Terrain:create has wrong number of arguments: 0, was expecting 1\n ", "create count")
  expect_error(function() terrain:getHeight() end,
               "cc.Terrain:getHeight has wrong number of arguments: 0, was expecting 2 \n", "getHeight count")
  expect_error(function() terrain:setDetailMap(1, 2) end,
               "invalid arguments in function 'lua_cc_3d_Terrain_setDetailMap'", "no detail map record")
  expect_error(function() terrain:setDetailMap(1) end,
               "cc.Terrain:setDetailMap has wrong number of arguments: 1, was expecting 2 \n", "setDetailMap count")
end

local function animations()
  local walk = cc.Animation3D:create(F .. "anim.json")
  expect_eq(walk:getDuration(), 2, "the first animation")
  expect_eq(cc.Animation3D:create(F .. "anim.json", "run"):getDuration(), 1, "by name")
  expect_eq(cc.Animation3D:create(F .. "anim.json", "swim"), nil, "no such animation")
  expect_error(function() walk:init({}) end, "invalid arguments in function 'lua_cc_3d_Animation3D_init'",
               "no animation record")
  local animate = cc.Animate3D:create(walk)
  expect_eq(animate:getDuration(), 2, "the whole animation")
  animate:setSpeed(4)
  expect_eq(animate:getDuration(), 0.5, "faster is shorter")
  expect_eq(cc.Animate3D:create(walk, 0.5, 1):getOriginInterval(), 1, "a part")
  expect_eq(cc.Animate3D:createWithFrames(walk, 0, 15):getOriginInterval(), 0.5, "frames at 30 a second")
  local before = cc.Animate3D:getTransitionTime()
  expect_eq(cc.Animate3D:setTransitionTime(-1), cc.Animate3D, "returns the class table")
  expect_eq(cc.Animate3D:getTransitionTime(), before, "a negative time is ignored")
  cc.Animate3D:setTransitionTime(0.5)
  expect_eq(cc.Animate3D:getTransitionTime(), 0.5, "stored")
  cc.Animate3D:setTransitionTime(before)
end

local function billboards_and_skyboxes()
  expect_eq(cc.BillBoard:create():getMode(), 0, "point oriented by default")
  expect_eq(cc.BillBoard:create(F .. "skin.png", 1):getMode(), 1, "a mode")
  expect_eq(cc.BillBoard:create(F .. "skin.png", {x = 0, y = 0, width = 1, height = 1}):getMode(), 0, "a rect")
  expect_eq(cc.BillBoard:create(5), nil, "a number is a file name")
  local faces = {F .. "px.png", F .. "nx.png", F .. "py.png", F .. "ny.png", F .. "pz.png", F .. "nz.png"}
  local sky = cc.Skybox:create(unpack(faces))
  expect_eq(sky:reload(), true, "reloads its faces")
  local odd = {unpack(faces)}
  odd[3] = F .. "wide.png"
  expect_eq(cc.Skybox:create(unpack(odd)), nil, "faces must be square")
  local cube = cc.TextureCube:create(unpack(faces))
  expect_eq(cube:reloadTexture(), true, "cube texture")
  expect_eq(cc.Skybox:create():setTexture(cube):reload(), true, "a set texture")
end

local function reader_materials_caches()
  local corners = cc.Bundle3D:getTrianglesList(F .. "model.obj")
  expect_eq(#corners, 9, "three triangles")
  expect_true(same_vec(corners[8], 1, 3, 1), "the head's top")
  expect_eq(#cc.Bundle3D:getTrianglesList(F .. "missing.obj"), 0, "nothing for a missing model")
  expect_error(function() cc.Bundle3D:getTrianglesList({}) end,
               "invalid arguments in function 'lua_cc_3d_Bundle3D_getTrianglesList'", "path not a string")
  local bundle = cc.Bundle3D:new()
  expect_eq(bundle:load(F .. "model.obj"), true, "loads")
  expect_error(function() bundle:loadNodes({}) end, "invalid arguments in function 'lua_cc_3d_Bundle3D_loadNodes'",
               "no node record")
  local made = cc.Bundle3D:createBundle()
  cc.Bundle3D:destroyBundle(made)
  expect_error(function() made:load(F .. "model.obj") end, "cc.Bundle3D:load: self is not a valid cc.Bundle3D object",
               "a destroyed bundle is no object")
  cc.Bundle3D:destroyBundle(bundle)
  expect_eq(bundle:load(F .. "model.obj"), true, "a bundle Lua owns is not destroyed")

  expect_eq(cc.Sprite3DMaterial:createBuiltInMaterial(), cc.Sprite3DMaterial, "returns the class table")
  expect_eq(cc.Sprite3DMaterial:createBuiltInMaterial(3, false):getMaterialType(), 3, "a built-in kind")
  expect_eq(cc.Sprite3DMaterial:createWithFilename(F .. "missing.material"), nil, "no file")
  expect_eq(cc.Sprite3DMaterial:createWithFilename(F .. "anim.json"):getMaterialType(), 6, "custom")

  local shared = cc.Sprite3DCache:getInstance()
  expect_eq(cc.Sprite3DCache:getInstance(), shared, "one shared cache")
  cc.Sprite3DCache:destroyInstance()
  expect_eq(shared:removeAllSprite3DData(), shared, "the shared cache stays usable")
  expect_true(cc.Sprite3DCache:new() ~= shared, "new makes another")
end

sprites()
terrains()
animations()
billboards_and_skyboxes()
reader_materials_caches()
test_done()
