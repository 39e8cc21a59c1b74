-- Shader programs compiled and linked on the real context: uniforms set from
-- Lua and read back from the driver (shadertest), the program state, the
-- cache's default programs, and the texts of the refused calls.
local VERTEX = [[
attribute vec4 a_position;
attribute vec2 a_texCoord;
uniform mat4 u_mvp;
uniform vec2 offset;
uniform ivec3 picks[2];
uniform mat2 turn;
uniform mat4 extra;
varying vec2 v_texCoord;
void main() {
  gl_Position = u_mvp * extra * a_position + vec4(turn * offset, float(picks[0].x + picks[1].z), 0.0);
  v_texCoord = a_texCoord;
}
]]
local FRAGMENT = [[
uniform float alpha;
uniform vec4 tint;
uniform int mode;
varying vec2 v_texCoord;
void main() { gl_FragColor = tint * alpha + vec4(v_texCoord, float(mode), 0.0); }
]]

local function near_list(actual, expected, label)
  expect_eq(#actual, #expected, label .. " count")
  for i = 1, #expected do
    expect_true(math.abs(actual[i] - expected[i]) < 1e-5,
      string.format("%s [%d]: expected %g, got %g", label, i, expected[i], actual[i]))
  end
end

local function compiled_program()
  local program = cc.GLProgram:createWithByteArrays(VERTEX, FRAGMENT)
  expect_eq(tolua.type(program), "cc.GLProgram", "createWithByteArrays")
  expect_true(program:getProgram() > 0, "a GL program name")
  expect_eq(program:getAttribLocation("a_position"), 0, "the position attribute is bound to 0")
  expect_eq(program:getAttribLocation("a_texCoord"), 2, "the texture coordinate attribute to 2")
  expect_eq(program:getAttribLocation("nothing"), -1, "no such attribute")
  local alpha = program:getUniform("alpha")
  expect_eq(alpha.name, "alpha", "uniform description name")
  expect_eq(alpha.size, 1, "uniform size")
  expect_eq(alpha.type, 0x1406, "uniform type GL_FLOAT")
  expect_true(alpha.location >= 0, "uniform location")
  expect_eq(program:getUniform("missing"), nil, "a uniform the program lacks")
  expect_eq(program:getUniform("picks").size, 2, "an array uniform under its plain name")
  local position = program:getVertexAttrib("a_position")
  expect_eq(position.index, 0, "attribute description index")
  expect_eq(position.type, 0x8B52, "attribute type GL_FLOAT_VEC4")
  expect_eq(program:getVertexAttrib("missing"), nil, "an attribute the program lacks")
  expect_error(function() program:getUniform("a", "b") end,
    "cc.GLProgram:getUniform has wrong number of arguments: 2, was expecting 1 \n", "getUniform with two arguments")
  return program
end

local function uniforms(program)
  local id = program:getProgram()
  local loc = function(name) return program:getUniform(name).location end
  program:use()
  expect_eq(program:setUniformLocationF32(loc("alpha"), 0.25), nil, "setUniformLocationF32 returns nothing")
  near_list(shadertest.floats(id, loc("alpha"), 1), {0.25}, "one float")
  program:setUniformLocationF32(loc("offset"), 3, 4)
  near_list(shadertest.floats(id, loc("offset"), 2), {3, 4}, "two floats")
  program:setUniformLocationF32(loc("tint"), 0.1, 0.2, 0.3, 0.4)
  near_list(shadertest.floats(id, loc("tint"), 4), {0.1, 0.2, 0.3, 0.4}, "four floats")
  expect_error(function() program:setUniformLocationF32(loc("tint"), 1, 2, 3, 4, 5) end,
    " cc.GLProgram:setUniformLocationF32 has wrong number of arguments: 6, was expecting 2\n", "five numbers")

  expect_true(rawequal(program:setUniformLocationI32(loc("mode"), 7), program), "setUniformLocationI32 returns self")
  near_list(shadertest.ints(id, loc("mode"), 1), {7}, "one int")
  expect_error(function() program:setUniformLocationI32(1) end,
    "cc.GLProgram:setUniformLocationWith1i has wrong number of arguments: 1, was expecting 2 \n",
    "setUniformLocationI32 with one argument")

  local picks = loc("picks")
  expect_true(rawequal(program:setUniformLocationWith3iv(picks, {1, 2, 3, 4, 5, 6}, 2), program), "3iv returns self")
  near_list(shadertest.ints(id, picks, 3), {1, 2, 3}, "first ivec3")
  program:setUniformLocationWith3iv(picks, {7}, 1)
  near_list(shadertest.ints(id, picks, 3), {7, 0, 0}, "missing entries read as 0")
  -- A count far beyond the array is capped by it: one element is set.
  program:setUniformLocationWith3iv(picks, {9, 8, 7.9}, 100000000)
  near_list(shadertest.ints(id, picks, 3), {9, 8, 7}, "capped count, truncated values")
  program:setUniformLocationWith3iv(picks, {2 ^ 40, -2 ^ 40, 0 / 0}, 1)
  near_list(shadertest.ints(id, picks, 3), {-2147483648, -2147483648, -2147483648}, "values beyond 32 bits")
  program:setUniformLocationWithMatrix2fv(loc("turn"), {1, 2, 3, 4}, 1)
  near_list(shadertest.floats(id, loc("turn"), 4), {1, 2, 3, 4}, "a 2 x 2 matrix")
  local m = {}
  for i = 1, 16 do m[i] = i / 2 end
  program:setUniformLocationWithMatrix4fv(loc("extra"), m, 1)
  near_list(shadertest.floats(id, loc("extra"), 16), m, "a 4 x 4 matrix reads 16 numbers")
  expect_error(function() program:setUniformLocationWith2iv("x", {}, 1) end,
    "Parse params error in the lua_cc_GLProgram_setUniformLocationWith2iv", "an unreadable location")
  expect_error(function() program:setUniformLocationWithMatrix4fv(1, {}) end,
    "cc.GLProgram:setUniformLocationWithMatrix4fv has wrong number of arguments: 2, was expecting 3 \n",
    "matrix array with two arguments")
end

local function compile_error()
  local program = cc.GLProgram:new()
  expect_eq(program:initWithByteArrays(VERTEX, "void main() { this is not glsl; }"), false, "a broken shader fails")
  local log = program:getFragmentShaderLog()
  expect_true(#log > 0, "the driver's log is kept")
  expect_true(log:find("error") ~= nil or log:find("ERROR") ~= nil, "the log names an error: " .. log)
  expect_eq(program:getVertexShaderLog(), "", "the vertex shader compiled cleanly")
  expect_eq(cc.GLProgram:createWithByteArrays(VERTEX, "broken"), nil, "create yields nil")
  expect_error(function() cc.GLProgram:createWithByteArrays(VERTEX, {}) end,
    "cc.GLProgram:createWithByteArrays has wrong number of arguments: 2, was expecting 4", "a table as source")
  local fromFiles = cc.GLProgram:create("missing.vsh", "missing.fsh")
  expect_eq(tolua.type(fromFiles), "cc.GLProgram", "create returns the program even when it fails")
  expect_eq(fromFiles:getProgram(), 0, "without a GL program")
  expect_eq(cc.GLProgram:createWithFilenames("missing.vsh", "missing.fsh"), nil, "createWithFilenames yields nil")
end

local function program_state(program)
  local state = cc.GLProgramState:create(program)
  expect_eq(tolua.type(state), "cc.GLProgramState", "create")
  expect_true(rawequal(state:getGLProgram(), program), "the program")
  expect_true(rawequal(state:setUniformFloat("alpha", 0.5), state), "by name returns self")
  state:setUniformVec4("tint", {x = 1, y = 0, z = 0, w = 1})
  -- "3" reads as a location: whatever uniform sits there gets the value.
  state:setUniformInt(program:getUniform("mode").location, 5)
  state:setUniformFloat("no such uniform", 1)
  expect_eq(state:getUniformCount(), 3, "a name the program lacks is ignored")
  expect_true(rawequal(state:setUniformVec2v(1, 0, nil), state), "a null array with count 0")
  expect_true(rawequal(state:setUniformVec2v(1, 4, nil), state), "a null array sets nothing")
  expect_eq(state:getUniformCount(), 3, "still three values")
  expect_error(function() state:setUniformVec2v(1, 1, {}) end,
    "cc.GLProgramState:setUniformVec2v has wrong number of arguments: 3, was expecting 3 \n", "a table as the array")
  expect_error(function() state:setUniformFloatv(1, 1, nil) end,
    "cc.GLProgramState:setUniformFloatv has wrong number of arguments: 3, was expecting 3 \n", "setUniformFloatv")
  expect_error(function() state:setUniformFloat({}, 1) end,
    "cc.GLProgramState:setUniformFloat has wrong number of arguments: 2, was expecting 2 \n", "neither form fits")
  state:applyUniforms()
  local id = program:getProgram()
  near_list(shadertest.floats(id, program:getUniform("alpha").location, 1), {0.5}, "applied float")
  near_list(shadertest.floats(id, program:getUniform("tint").location, 4), {1, 0, 0, 1}, "applied vec4")
  near_list(shadertest.ints(id, program:getUniform("mode").location, 1), {5}, "applied int")

  expect_eq(state:getVertexAttribsFlags(), 0, "no attribute pointer yet")
  expect_true(rawequal(state:setVertexAttribPointer("a_texCoord", 2, 0x1406, false, 8, 16), state),
    "setVertexAttribPointer returns the state")
  expect_eq(state:getVertexAttribsFlags(), 4, "the attribute at index 2")
  expect_eq(state:setVertexAttribPointer("a_texCoord", {}, 0x1406, false, 8, 16), nil, "an unreadable size")
  expect_true(rawequal(state:applyAttributes(), state), "applyAttributes without an argument")
  expect_eq(shadertest.attribPointer(2), 0, "no buffer bound: the offset never reaches GL")
  shadertest.withBuffer(function() state:applyAttributes(true) end)
  expect_eq(shadertest.attribPointer(2), 16, "with a bound buffer the offset does")

  local clone = state:clone()
  expect_eq(clone:getUniformCount(), 3, "the clone keeps the values")
  expect_true(rawequal(cc.GLProgramState:getOrCreateWithGLProgram(program),
    cc.GLProgramState:getOrCreateWithGLProgram(program)), "one shared state per program")
end

local function cache()
  local c = cc.GLProgramCache:getInstance()
  expect_eq(tolua.type(c), "cc.GLProgramCache", "the cache")
  for _, key in ipairs({"position_color", "position_texture", "position_texture_color"}) do
    local p = c:getGLProgram(key)
    expect_eq(tolua.type(p), "cc.GLProgram", "default program " .. key)
    expect_true(p:getUniform("u_mvp") ~= nil, key .. " has the built-in matrix")
  end
  expect_eq(c:getGLProgram("unknown"), nil, "an unknown key")
  local own = cc.GLProgram:createWithByteArrays(VERTEX, FRAGMENT)
  c:addGLProgram(own, "mine")
  expect_true(rawequal(c:getGLProgram("mine"), own), "an added program")
  c:reloadDefaultGLPrograms()
  expect_true(c:getGLProgram("position_color"):getProgram() > 0, "reloaded")
  local state = cc.GLProgramState:getOrCreateWithGLProgramName("position_texture", nil)
  expect_eq(tolua.type(state), "cc.GLProgramState", "by name with a null texture")
  expect_eq(cc.GLProgramState:getOrCreateWithGLProgramName("unknown"), nil, "an unknown name")
  expect_true(rawequal(cc.GLProgramCache:destroyInstance(), cc.GLProgramCache), "destroyInstance returns its class")
  expect_true(cc.GLProgramCache:getInstance():getGLProgram("position_color") ~= nil, "a new cache loads again")
end

local program = compiled_program()
uniforms(program)
compile_error()
program_state(program)
cache()
test_done()
