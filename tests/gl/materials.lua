-- Materials built from material files on the real context: techniques and
-- passes, the uniforms a pass's shader namespace sets (read back from the
-- driver through shadertest), clones, the calls made without a file, and the
-- texts of the refused calls. `fixture_dir` holds the files (written by the
-- test): box.material, empty.material, broken.material.
local function near_list(actual, expected, label)
  expect_eq(#actual, #expected, label .. " count")
  for i = 1, #expected do
    expect_true(math.abs(actual[i] - expected[i]) < 1e-5,
      string.format("%s [%d]: expected %g, got %g", label, i, expected[i], actual[i]))
  end
end

local IDENTITY = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}

local function from_file()
  local m = cc.Material:createWithFilename(fixture_dir .. "/box.material")
  expect_eq(tolua.type(m), "cc.Material", "a material from its file")
  expect_eq(m:getName(), "box", "named by the material's id")
  expect_eq(m:getTechniqueCount(), 2, "two techniques")
  local techniques = m:getTechniques()
  expect_eq(#techniques, 2, "getTechniques")
  expect_eq(tolua.type(techniques[2]), "cc.Technique", "as techniques")
  expect_eq(techniques[2]:getName(), "plain", "in file order")
  expect_eq(m:getTechnique():getName(), "lit", "the first is current")
  local lit = m:getTechniqueByName("lit")
  expect_eq(lit:getPassCount(), 2, "the passes of a technique")
  expect_eq(m:getTechniqueByIndex(1):getName(), "plain", "by index")
  expect_eq(m:getTechniqueByIndex(2), nil, "outside the techniques")
  expect_true(rawequal(m:setTechnique("plain"), m), "setTechnique returns self")
  expect_eq(m:getTechnique():getName(), "plain", "the chosen technique")
  m:setTechnique("nothing")
  expect_eq(m:getTechnique():getName(), "plain", "an unknown name keeps it")
  m:setName("crate")
  expect_eq(m:getName(), "crate", "setName")
  return m
end

local function passes(m)
  local lit = m:getTechniqueByName("lit")
  local base, glow = lit:getPassByIndex(0), lit:getPassByIndex(1)
  expect_eq(tolua.type(base), "cc.Pass", "a pass")
  expect_eq(base:getName(), "base", "named by its id")
  local state = base:getGLProgramState()
  expect_eq(tolua.type(state), "cc.GLProgramState", "the pass's program state")
  local program = state:getGLProgram()
  local id = program:getProgram()
  expect_true(id > 0, "built from the shader files")
  expect_true(rawequal(base:bind(IDENTITY), base), "bind with a matrix")
  near_list(shadertest.floats(id, program:getUniform("u_tint").location, 4), {1, 0.5, 0.25, 1}, "a vec4 uniform")
  near_list(shadertest.floats(id, program:getUniform("u_alpha").location, 1), {0.5}, "a float uniform")
  expect_true(rawequal(base:bind(IDENTITY, false), base), "bind with a matrix and a flag")
  base:unbind()
  expect_true(glow:getGLProgramState():getGLProgram():getProgram() ~= id, "defines make another program")
  expect_eq(base:clone():getHash(), base:getHash(), "a clone draws the same way")
  expect_true(glow:getHash() ~= base:getHash(), "another program, another hash")
  expect_eq(base:getVertexAttributeBinding(), nil, "no attribute binding")
  expect_true(rawequal(base:setVertexAttribBinding(nil), base), "nil is the only binding Lua passes")
  expect_error(function() base:setVertexAttribBinding({}) end,
    "invalid arguments in function 'lua_cc_Pass_setVertexAttribBinding'", "any other value")

  local copy = m:clone()
  expect_eq(copy:getTechniqueCount(), 2, "a clone's techniques")
  expect_eq(copy:getTechnique():getName(), m:getTechnique():getName(), "and its current one")
  local copied = copy:getTechniqueByName("lit"):getPassByIndex(0)
  expect_true(not rawequal(copied, base), "with its own passes")
  expect_eq(copied:getHash(), base:getHash(), "that draw the same way")
  return state
end

local function without_files(state)
  local m = cc.Material:createWithGLStateProgram(state)
  expect_eq(m:getTechniqueCount(), 1, "one technique")
  expect_true(rawequal(m:getTechnique():getPassByIndex(0):getGLProgramState(), state), "one pass of the state")
  expect_eq(cc.Material:createWithGLStateProgram(nil), nil, "no state, no material")
  local technique = cc.Technique:create(m)
  local pass = cc.Pass:create(technique)
  expect_eq(tolua.type(pass), "cc.Pass", "Pass:create")
  expect_eq(pass:getGLProgramState(), nil, "without a program")
  expect_true(rawequal(pass:getTopmost(nil), m), "its parent chain")
  expect_eq(tolua.type(cc.Pass:createWithGLProgramState(technique, state)), "cc.Pass", "with a program state")
  technique:addPass(pass)
  m:addTechnique(technique)
  expect_eq(m:getTechniqueCount(), 2, "addTechnique")

  local props = cc.Properties:createNonRefCounted(fixture_dir .. "/box.material")
  local again = cc.Material:createWithProperties(props)
  expect_eq(again:getTechniqueCount(), 2, "from a property tree")
  expect_eq(props:getNamespace(), "material", "which stays the caller's")
  local empty = cc.Material:createWithFilename(fixture_dir .. "/empty.material")
  expect_eq(#empty:getTechniques(), 0, "no techniques: an empty table")
  expect_eq(empty:getTechnique(), nil, "and no current one")
  expect_eq(cc.Material:createWithFilename(fixture_dir .. "/broken.material"), nil, "a shader that does not compile")
  expect_eq(cc.Material:createWithFilename(fixture_dir .. "/none.material"), nil, "a missing file")
end

local function refused()
  expect_error(function() cc.Material:createWithFilename() end,
    "cc.Material:createWithFilename has wrong number of arguments: 0, was expecting 1\n ", "createWithFilename")
  expect_error(function() cc.Material:createWithProperties({}) end,
    "invalid arguments in function 'lua_cc_Material_createWithProperties'", "a table as the tree")
  expect_error(function() cc.Pass:createWithGLProgramState(nil) end,
    "cc.Pass:createWithGLProgramState has wrong number of arguments: 1, was expecting 2\n ", "one argument")
  local pass = cc.Pass:create(nil)
  expect_error(function() pass:bind() end, "cc.Pass:bind has wrong number of arguments: 0, was expecting 1 \n",
    "bind without a matrix")
  expect_eq(rawget(cc.Material, "new"), nil, "Material has no new")
  expect_eq(rawget(cc.Pass, "new"), nil, "Pass has no new")
end

local m = from_file()
local state = passes(m)
without_files(state)
refused()
test_done()
