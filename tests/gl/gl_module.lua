-- Module gl on the real context: the registered names, state set and read
-- back, buffers, shaders and uniforms, textures and framebuffers, a drawn
-- rectangle read back with readPixels, GL error codes and argument errors.

local GL = {
  COLOR_BUFFER_BIT = 0x4000, RGBA = 0x1908, UNSIGNED_BYTE = 0x1401, UNSIGNED_SHORT = 0x1403, FLOAT = 0x1406,
  ARRAY_BUFFER = 0x8892, ELEMENT_ARRAY_BUFFER = 0x8893, STATIC_DRAW = 0x88E4,
  VERTEX_SHADER = 0x8B31, FRAGMENT_SHADER = 0x8B30, COMPILE_STATUS = 0x8B81, LINK_STATUS = 0x8B82,
  ACTIVE_UNIFORMS = 0x8B86, TEXTURE_2D = 0x0DE1, TEXTURE_MIN_FILTER = 0x2801, NEAREST = 0x2600,
  FRAMEBUFFER = 0x8D40, RENDERBUFFER = 0x8D41, COLOR_ATTACHMENT0 = 0x8CE0, FRAMEBUFFER_COMPLETE = 0x8CD5,
  TRIANGLES = 4, TRIANGLE_FAN = 6, BLEND = 0x0BE2, INVALID_VALUE = 0x501,
}

local function pixel(x, y)
  return table.concat(gl.readPixels(x, y, 1, 1, GL.RGBA, GL.UNSIGNED_BYTE, 4), ",")
end
local function joined(t) return table.concat(t, ",") end
local function near(values, expected, label)
  expect_eq(#values >= #expected, true, label .. " count")
  for i = 1, #expected do
    expect_true(math.abs(values[i] - expected[i]) < 1e-6, label .. " [" .. i .. "] " .. tostring(values[i]))
  end
end

-- The 128 functions and nothing else.
local names = {
  "getSupportedExtensions", "activeTexture", "_attachShader", "_bindAttribLocation", "_bindBuffer",
  "_bindFramebuffer", "_bindRenderbuffer", "_bindTexture", "blendColor", "blendEquation", "blendEquationSeparate",
  "blendFunc", "blendFuncSeparate", "bufferData", "bufferSubData", "checkFramebufferStatus", "clear", "clearColor",
  "clearDepthf", "clearStencil", "colorMask", "_compileShader", "compressedTexImage2D", "compressedTexSubImage2D",
  "copyTexImage2D", "copyTexSubImage2D", "_createProgram", "_createShader", "cullFace", "_deleteBuffer",
  "_deleteFramebuffer", "_deleteProgram", "_deleteRenderbuffer", "_deleteShader", "_deleteTexture", "depthFunc",
  "depthMask", "depthRangef", "detachShader", "disable", "disableVertexAttribArray", "drawArrays", "drawElements",
  "enable", "enableVertexAttribArray", "finish", "flush", "framebufferRenderbuffer", "framebufferTexture2D",
  "frontFace", "_createBuffer", "_createFramebuffer", "_createRenderbuffer", "_createTexture", "generateMipmap",
  "_getActiveAttrib", "_getActiveUniform", "_getAttachedShaders", "_getAttribLocation", "getError",
  "_getProgramInfoLog", "_getProgramParameter", "_getShaderInfoLog", "_getShaderSource", "_getShaderParameter",
  "getTexParameter", "_getUniformLocation", "_getUniform", "hint", "isBuffer", "isEnabled", "isFramebuffer",
  "isProgram", "isRenderbuffer", "isShader", "isTexture", "lineWidth", "_linkProgram", "pixelStorei",
  "polygonOffset", "readPixels", "releaseShaderCompiler", "renderbufferStorage", "sampleCoverage", "scissor",
  "_shaderSource", "stencilFunc", "stencilFuncSeparate", "stencilMask", "stencilMaskSeparate", "stencilOp",
  "stencilOpSeparate", "_texImage2D", "texParameterf", "texParameteri", "_texSubImage2D", "uniform1f",
  "uniform1fv", "uniform1i", "uniform1iv", "uniform2f", "uniform2fv", "uniform2i", "uniform2iv", "uniform3f",
  "uniform3fv", "uniform3i", "uniform3iv", "uniform4f", "uniform4fv", "uniform4i", "uniform4iv",
  "uniformMatrix2fv", "uniformMatrix3fv", "uniformMatrix4fv", "_useProgram", "_validateProgram", "vertexAttrib1f",
  "vertexAttrib1fv", "vertexAttrib2f", "vertexAttrib2fv", "vertexAttrib3f", "vertexAttrib3fv", "vertexAttrib4f",
  "vertexAttrib4fv", "vertexAttribPointer", "viewport", "glEnableVertexAttribs",
}
expect_eq(#names, 128, "listed names")
local registered = 0
for name, value in pairs(gl) do
  if type(value) == "function" then registered = registered + 1 end
end
for _, name in ipairs(names) do expect_eq(type(gl[name]), "function", name) end
expect_eq(registered, 128, "functions in gl")

-- State set and read back; float parameters keep their fractions.
gl.clearColor(0.25, 0.5, 0.75, 1)
near(gltest.floats(0x0C22, 4), {0.25, 0.5, 0.75, 1}, "clear colour")
gl.clearDepthf(0.5)
near(gltest.floats(0x0B73, 1), {0.5}, "clear depth")
gl.lineWidth(1.5)
near(gltest.floats(0x0B21, 1), {1.5}, "line width")
gl.lineWidth(1)
gl.colorMask(1, 0, 1, 0)
near(gltest.floats(0x0C23, 4), {1, 0, 1, 0}, "colour mask")
gl.colorMask(1, 1, 1, 1)
gl.viewport(1, 2, 30, 40)
near(gltest.floats(0x0BA2, 4), {1, 2, 30, 40}, "viewport")
gl.viewport(0, 0, 64, 64)
gl.enable(GL.BLEND)
expect_eq(gl.isEnabled(GL.BLEND), true, "enabled")
gl.disable(GL.BLEND)
expect_eq(gl.isEnabled(GL.BLEND), false, "disabled")

-- A cleared frame read back.
gl.clearColor(0.2, 0.4, 0.6, 1)
gl.clear(GL.COLOR_BUFFER_BIT)
expect_eq(joined(gl.readPixels(0, 0, 2, 1, GL.RGBA, GL.UNSIGNED_BYTE, 8)), "51,102,153,255,51,102,153,255", "cleared")
expect_eq(#gl.readPixels(0, 0, 0, 0, GL.RGBA, GL.UNSIGNED_BYTE, 0), 0, "empty read")

-- Buffers: count beyond the table uploads zeros; offsets count floats.
local buffer = gl._createBuffer()
expect_true(buffer > 0, "buffer name")
gl._bindBuffer(GL.ARRAY_BUFFER, buffer)
expect_eq(gl.isBuffer(buffer), true, "isBuffer")
gl.bufferData(GL.ARRAY_BUFFER, 3, {1.5, 2.5}, GL.STATIC_DRAW)
expect_eq(joined(gltest.bufferFloats(GL.ARRAY_BUFFER, 3)), "1.5,2.5,0", "bufferData")
gl.bufferSubData(GL.ARRAY_BUFFER, 2, 1, {7})
expect_eq(joined(gltest.bufferFloats(GL.ARRAY_BUFFER, 3)), "1.5,2.5,7", "bufferSubData at byte 8")
expect_eq(gl.bufferData(GL.ARRAY_BUFFER, -1, {}, GL.STATIC_DRAW), nil, "negative count: quiet")
expect_eq(joined(gltest.bufferFloats(GL.ARRAY_BUFFER, 3)), "1.5,2.5,7", "negative count: nothing uploaded")
gl._bindBuffer(GL.ARRAY_BUFFER, 0)
gl._deleteBuffer(buffer)
expect_eq(gl.isBuffer(buffer), false, "deleted buffer")

-- Shaders, programs and uniforms.
local guard = "#ifdef GL_ES\nprecision mediump float;\n#endif\n"
local vertexSource = [[
attribute vec2 a_position;
uniform mat2 u_m2;
uniform vec3 u_v;
uniform ivec2 u_iv;
uniform float u_arr[3];
void main()
{
    vec2 p = u_m2 * a_position + u_v.xy + vec2(u_iv) + vec2(u_arr[0] + u_arr[1] + u_arr[2]);
    gl_Position = vec4(p, u_v.z, 1.0);
}
]]
local fragmentSource = guard .. [[
uniform sampler2D u_tex;
void main() { gl_FragColor = texture2D(u_tex, vec2(0.5)); }
]]
local function shader(kind, source)
  local s = gl._createShader(kind)
  gl._shaderSource(s, source)
  gl._compileShader(s)
  return s
end
local vs = shader(GL.VERTEX_SHADER, vertexSource)
local fs = shader(GL.FRAGMENT_SHADER, fragmentSource)
expect_eq(gl._getShaderParameter(vs, GL.COMPILE_STATUS), 1, "vertex shader compiled: " .. gl._getShaderInfoLog(vs))
expect_eq(gl._getShaderParameter(fs, GL.COMPILE_STATUS), 1, "fragment shader compiled: " .. gl._getShaderInfoLog(fs))
expect_eq(gl._getShaderSource(vs), vertexSource, "shader source")
expect_eq(gl.isShader(vs), true, "isShader")
local program = gl._createProgram()
gl._attachShader(program, vs)
gl._attachShader(program, fs)
gl._bindAttribLocation(program, 0, "a_position")
gl._linkProgram(program)
expect_eq(gl._getProgramParameter(program, GL.LINK_STATUS), 1, "linked: " .. gl._getProgramInfoLog(program))
expect_eq(type(gl._getProgramInfoLog(program)), "string", "program log")
gl._validateProgram(program)
expect_eq(gl.isProgram(program), true, "isProgram")
local attached = gl._getAttachedShaders(program)
expect_eq(#attached, 2, "attached shaders")
expect_true((attached[1] == vs and attached[2] == fs) or (attached[1] == fs and attached[2] == vs), "attached names")
local size, kind, name = gl._getActiveAttrib(program, 0)
expect_eq(size .. " " .. kind .. " " .. name, "1 35664 a_position", "active attribute")
expect_eq(gl._getAttribLocation(program, "a_position"), 0, "attribute location")
expect_eq(gl._getAttribLocation(program, "a_unused"), -1, "unknown attribute")
expect_eq(gl._getUniformLocation(program, "u_unused"), -1, "unknown uniform")

local active = {}
for i = 0, gl._getProgramParameter(program, GL.ACTIVE_UNIFORMS) - 1 do
  local usize, utype, uname = gl._getActiveUniform(program, i)
  active[uname] = usize .. " " .. utype
end
expect_eq(active.u_v, "1 35665", "active vec3")
expect_eq(active["u_arr[0]"], "3 5126", "active float array")

gl._useProgram(program)
local loc = function(n) return gl._getUniformLocation(program, n) end
gl.uniform3f(loc("u_v"), 1, 2, 3)
expect_eq(joined(gl._getUniform(program, loc("u_v"))), "1,2,3", "uniform3f read back")
gl.uniform3fv(loc("u_v"), 1, 3, {4.5, 5, 6})
expect_eq(joined(gl._getUniform(program, loc("u_v"))), "4.5,5,6", "uniform3fv read back")
gl.uniform2i(loc("u_iv"), 7, -8)
expect_eq(joined(gl._getUniform(program, loc("u_iv"))), "7,-8", "uniform2i read back")
gl.uniform2iv(loc("u_iv"), 1, 2, {9.7, -3.2})
expect_eq(joined(gl._getUniform(program, loc("u_iv"))), "9,-3", "uniform2iv truncates toward zero")
gl.uniformMatrix2fv(loc("u_m2"), 0, 4, {1, 2, 3, 4})
expect_eq(joined(gl._getUniform(program, loc("u_m2"))), "1,2,3,4", "uniformMatrix2fv")
gl.uniformMatrix2fv(loc("u_m2"), 1, 4, {1, 2, 3, 4})
expect_eq(joined(gl._getUniform(program, loc("u_m2"))), "1,3,2,4", "uniformMatrix2fv transposed")
-- Array elements are found among the active uniforms.
gl.uniform1fv(loc("u_arr"), 3, 3, {1, 2, 3})
expect_eq(joined(gl._getUniform(program, loc("u_arr[1]"))), "2", "array element 1")
gl.uniform1f(loc("u_arr[2]"), 2.5)
expect_eq(joined(gl._getUniform(program, loc("u_arr[2]"))), "2.5", "array element 2")
expect_error(function() gl._getUniform(program, loc("u_tex")) end,
  "error in function 'glGetUniformfv'.\n     argument #2 is 'number'; 'location of a float or int uniform' expected.\n",
  "sampler uniform")
expect_error(function() gl._getUniform(program, 999) end,
  "error in function 'glGetUniformfv'.\n     argument #2 is 'number'; 'location of a float or int uniform' expected.\n",
  "unknown location")
expect_eq(gl.getError(), 0, "no GL error from the uniforms")

-- A shader that does not compile has a log; a nil source is empty.
local broken = shader(GL.FRAGMENT_SHADER, "void main() { this is not GLSL }")
expect_eq(gl._getShaderParameter(broken, GL.COMPILE_STATUS), 0, "broken shader")
expect_true(#gl._getShaderInfoLog(broken) > 0, "compile log")
gl._shaderSource(broken, nil)
expect_eq(gl._getShaderSource(broken), "", "nil source")
gl._deleteShader(broken)

-- GL error codes for bad names.
gl._useProgram(987654)
expect_eq(gl.getError(), GL.INVALID_VALUE, "unknown program")
gl._attachShader(program, 987654)
expect_eq(gl.getError(), GL.INVALID_VALUE, "unknown shader")
expect_eq(gl.getError(), 0, "error read once")

gl.detachShader(program, vs)
expect_eq(#gl._getAttachedShaders(program), 1, "detached")
gl._deleteShader(vs)
gl._deleteShader(fs)
gl._useProgram(0)
gl._deleteProgram(program)
expect_eq(gl.isProgram(program), false, "deleted program")

-- A rectangle drawn with a buffer whose vertices start at an offset.
local drawVertex = "attribute vec2 a_position;\nvoid main() { gl_Position = vec4(a_position, 0.0, 1.0); }\n"
local drawFragment = guard .. "uniform vec4 u_color;\nvoid main() { gl_FragColor = u_color; }\n"
local drawProgram = gl._createProgram()
local dvs, dfs = shader(GL.VERTEX_SHADER, drawVertex), shader(GL.FRAGMENT_SHADER, drawFragment)
gl._attachShader(drawProgram, dvs)
gl._attachShader(drawProgram, dfs)
gl._bindAttribLocation(drawProgram, 0, "a_position")
gl._linkProgram(drawProgram)
expect_eq(gl._getProgramParameter(drawProgram, GL.LINK_STATUS), 1, "draw program linked")
gl._useProgram(drawProgram)
gl.uniform4f(gl._getUniformLocation(drawProgram, "u_color"), 1, 0, 0, 1)
local quad = gl._createBuffer()
gl._bindBuffer(GL.ARRAY_BUFFER, quad)
-- Two floats of padding, then the lower-left quarter of the view.
gl.bufferData(GL.ARRAY_BUFFER, 10, {9, 9, -1, -1, 0, -1, 0, 0, -1, 0}, GL.STATIC_DRAW)
gl.vertexAttribPointer(0, 2, GL.FLOAT, false, 0, 8)
expect_eq(gltest.attribPointer(0), 8, "offset honoured")
gl.glEnableVertexAttribs(1)
expect_eq(gltest.attribEnabled(0), true, "attribute 0 enabled")
gl.clearColor(0, 0, 0, 1)
gl.clear(GL.COLOR_BUFFER_BIT)
gl.drawArrays(GL.TRIANGLE_FAN, 0, 4)
expect_eq(pixel(10, 10), "255,0,0,255", "inside the drawn rectangle")
expect_eq(pixel(50, 50), "0,0,0,255", "outside the drawn rectangle")

-- The same rectangle from an index table, then from an element buffer.
gl.uniform4f(gl._getUniformLocation(drawProgram, "u_color"), 0, 1, 0, 1)
gl.drawElements(GL.TRIANGLES, 6, GL.UNSIGNED_SHORT, 6, {0, 1, 2, 0, 2, 3})
expect_eq(pixel(10, 10), "0,255,0,255", "drawn from indices")
local elements = gl._createBuffer()
gl._bindBuffer(GL.ELEMENT_ARRAY_BUFFER, elements)
gl.bufferData(GL.ELEMENT_ARRAY_BUFFER, 0, {}, GL.STATIC_DRAW) -- empty: nothing to draw from
gl.uniform4f(gl._getUniformLocation(drawProgram, "u_color"), 0, 0, 1, 1)
gl.drawElements(GL.TRIANGLES, 0, GL.UNSIGNED_BYTE, 0, {})
expect_eq(gl.drawElements(GL.TRIANGLES, 6, GL.FLOAT, 6, {0, 1, 2, 0, 2, 3}), nil, "float indices: nothing")
expect_eq(pixel(10, 10), "0,255,0,255", "nothing drawn for float indices")
-- Indices from a table while an element buffer is bound: the table is drawn.
gl.drawElements(GL.TRIANGLES, 6, GL.UNSIGNED_BYTE, 6, {0, 1, 2, 0, 2, 3})
expect_eq(pixel(10, 10), "0,0,255,255", "table indices with an element buffer bound")
expect_eq(gltest.floats(0x8895, 1)[1], elements, "element buffer binding kept")
gl._bindBuffer(GL.ELEMENT_ARRAY_BUFFER, 0)
gl._deleteBuffer(elements)
gl.glEnableVertexAttribs(0)
expect_eq(gltest.attribEnabled(0), false, "attribute 0 disabled")
gl._bindBuffer(GL.ARRAY_BUFFER, 0)
gl._deleteBuffer(quad)
gl._useProgram(0)
gl._deleteProgram(drawProgram)
gl._deleteShader(dvs)
gl._deleteShader(dfs)

-- Textures: uploads, sub-image uploads of given pixels, a framebuffer.
local texture = gl._createTexture()
gl._bindTexture(GL.TEXTURE_2D, texture)
expect_eq(gl.isTexture(texture), true, "isTexture")
gl.texParameteri(GL.TEXTURE_2D, GL.TEXTURE_MIN_FILTER, GL.NEAREST)
expect_eq(gl.getTexParameter(GL.TEXTURE_2D, GL.TEXTURE_MIN_FILTER), GL.NEAREST, "texture parameter")
local red = {}
for i = 1, 4 do red[#red + 1] = 255; red[#red + 1] = 0; red[#red + 1] = 0; red[#red + 1] = 255 end
gl._texImage2D(GL.TEXTURE_2D, 0, GL.RGBA, 2, 2, 0, GL.RGBA, GL.UNSIGNED_BYTE, 16, red)
expect_eq(joined(gltest.textureBytes(2, 2)), "255,0,0,255,255,0,0,255,255,0,0,255,255,0,0,255", "texture upload")
local uploaded = gl._texSubImage2D(GL.TEXTURE_2D, 0, 1, 1, 1, 1, GL.RGBA, GL.UNSIGNED_BYTE, 4, {0, 0, 255, 255})
expect_eq(joined(uploaded), "0,0,255,255", "sub-image bytes returned")
expect_eq(joined(gltest.textureBytes(2, 2)), "255,0,0,255,255,0,0,255,255,0,0,255,0,0,255,255", "sub-image uploaded")
local zeros = gl._texSubImage2D(GL.TEXTURE_2D, 0, 0, 0, 1, 1, GL.RGBA, GL.UNSIGNED_BYTE, 4)
expect_eq(joined(zeros), "0,0,0,0", "zero sub-image returned")
expect_eq(joined(gltest.textureBytes(2, 2)), "0,0,0,0,255,0,0,255,255,0,0,255,0,0,255,255", "zero sub-image")

local framebuffer = gl._createFramebuffer(0)
gl._bindFramebuffer(GL.FRAMEBUFFER, framebuffer)
gl.framebufferTexture2D(GL.FRAMEBUFFER, GL.COLOR_ATTACHMENT0, GL.TEXTURE_2D, texture, 0)
expect_eq(gl.checkFramebufferStatus(GL.FRAMEBUFFER), GL.FRAMEBUFFER_COMPLETE, "framebuffer complete")
expect_eq(gl.isFramebuffer(framebuffer), true, "isFramebuffer")
expect_eq(joined(gl.readPixels(0, 0, 2, 1, GL.RGBA, GL.UNSIGNED_BYTE, 8)), "0,0,0,0,255,0,0,255", "texture read")
gl.clearColor(0, 1, 0, 1)
gl.clear(GL.COLOR_BUFFER_BIT)
expect_eq(joined(gltest.textureBytes(2, 2, 4)), "0,255,0,255", "cleared into the texture")
gl._bindFramebuffer(GL.FRAMEBUFFER, 0)
gl._deleteFramebuffer(framebuffer)
expect_eq(gl.isFramebuffer(framebuffer), false, "deleted framebuffer")

-- A count of 0 allocates the texture without pixels.
gl._texImage2D(GL.TEXTURE_2D, 0, GL.RGBA, 4, 4, 0, GL.RGBA, GL.UNSIGNED_BYTE, 0, {})
expect_eq(gl.getError(), 0, "texture without pixels")

-- Compressed data go to GL as bytes: one DXT1 block of red.
local hasS3tc = false
for _, extension in ipairs(gl.getSupportedExtensions()) do
  expect_true(#extension > 0 and not extension:find("[ ,]"), "extension name " .. extension)
  if extension == "GL_EXT_texture_compression_s3tc" then hasS3tc = true end
end
if hasS3tc then
  gl.compressedTexImage2D(GL.TEXTURE_2D, 0, 0x83F1, 4, 4, 0, 8, 8, {0x00, 0xF8, 0, 0, 0, 0, 0, 0})
  expect_eq(gl.getError(), 0, "compressed upload")
  expect_eq(joined(gltest.textureBytes(4, 4, 4)), "255,0,0,255", "compressed texel")
  gl.compressedTexSubImage2D(GL.TEXTURE_2D, 0, 0, 0, 4, 4, 0x83F1, 8, 8, {0x1F, 0x00, 0, 0, 0, 0, 0, 0})
  expect_eq(joined(gltest.textureBytes(4, 4, 4)), "0,0,255,255", "compressed sub-image texel")
end
gl._bindTexture(GL.TEXTURE_2D, 0)
gl._deleteTexture(texture)
expect_eq(gl.isTexture(texture), false, "deleted texture")

local renderbuffer = gl._createRenderbuffer(0)
gl._bindRenderbuffer(GL.RENDERBUFFER, renderbuffer)
gl.renderbufferStorage(GL.RENDERBUFFER, 0x8056, 4, 4)
expect_eq(gl.isRenderbuffer(renderbuffer), true, "isRenderbuffer")
gl._bindRenderbuffer(GL.RENDERBUFFER, 0)
gl._deleteRenderbuffer(renderbuffer)
expect_eq(gl.isRenderbuffer(renderbuffer), false, "deleted renderbuffer")
expect_eq(gl.getError(), 0, "no GL error left")

-- State set by the plain wrappers and read back: {call, pname, values}.
local states = {
  {function() gl.blendColor(0.25, 0.5, 0.75, 1) end, 0x8005, {0.25, 0.5, 0.75, 1}},
  {function() gl.blendEquation(0x800A) end, 0x8009, {0x800A}},
  {function() gl.blendEquationSeparate(0x800B, 0x8007) end, 0x883D, {0x8007}},
  {function() gl.blendFunc(0x0302, 0x0303) end, 0x80C9, {0x0302}},
  {function() gl.blendFuncSeparate(1, 0x0303, 0x0304, 0x0305) end, 0x80CA, {0x0305}},
  {function() gl.clearStencil(5) end, 0x0B91, {5}},
  {function() gl.cullFace(0x0404) end, 0x0B45, {0x0404}},
  {function() gl.depthFunc(0x0203) end, 0x0B74, {0x0203}},
  {function() gl.depthMask(0) end, 0x0B72, {0}},
  {function() gl.depthRangef(0.25, 0.75) end, 0x0B70, {0.25, 0.75}},
  {function() gl.frontFace(0x0900) end, 0x0B46, {0x0900}},
  {function() gl.polygonOffset(1.5, 2.5) end, 0x8038, {1.5}},
  {function() gl.scissor(1, 2, 3, 4) end, 0x0C10, {1, 2, 3, 4}},
  {function() gl.stencilFunc(0x0202, 3, 0xF) end, 0x0B97, {3}},
  {function() gl.stencilFuncSeparate(0x0405, 0x0203, 6, 0xF) end, 0x8CA3, {6}},
  {function() gl.stencilMask(0x0F) end, 0x0B98, {0x0F}},
  {function() gl.stencilMaskSeparate(0x0405, 0x3) end, 0x8CA5, {0x3}},
  {function() gl.stencilOp(0x1E00, 0x1E01, 0x1E02) end, 0x0B96, {0x1E02}},
  {function() gl.stencilOpSeparate(0x0405, 0x150A, 0x1E00, 0x1E01) end, 0x8801, {0x150A}},
  {function() gl.sampleCoverage(0.5, 1) end, 0x80AA, {0.5}},
  {function() gl.hint(0x8B8B, 0x1102) end, 0x8B8B, {0x1102}},
  {function() gl.activeTexture(0x84C1) end, 0x84E0, {0x84C1}},
  {function() gl.pixelStorei(0x0CF5, 2) end, 0x0CF5, {2}},
}
for i, case in ipairs(states) do
  case[1]()
  near(gltest.floats(case[2], #case[3]), case[3], "state " .. i)
end
gl.activeTexture(0x84C0)
gl.pixelStorei(0x0CF5, 4)
gl.depthMask(1)
gl.vertexAttrib1f(1, 2.5)
near(gltest.currentAttrib(1), {2.5, 0, 0, 1}, "vertexAttrib1f")
gl.vertexAttrib2f(1, 1, 2)
near(gltest.currentAttrib(1), {1, 2, 0, 1}, "vertexAttrib2f")
gl.vertexAttrib3f(1, 1, 2, 3)
near(gltest.currentAttrib(1), {1, 2, 3, 1}, "vertexAttrib3f")
gl.vertexAttrib4f(1, 1, 2, 3, 4)
near(gltest.currentAttrib(1), {1, 2, 3, 4}, "vertexAttrib4f")
gl.vertexAttrib1fv(1, 1, {5})
near(gltest.currentAttrib(1), {5, 0, 0, 1}, "vertexAttrib1fv")
gl.vertexAttrib2fv(1, 2, {5, 6})
near(gltest.currentAttrib(1), {5, 6, 0, 1}, "vertexAttrib2fv")
gl.vertexAttrib3fv(1, 3, {5, 6, 7})
near(gltest.currentAttrib(1), {5, 6, 7, 1}, "vertexAttrib3fv")
gl.vertexAttrib4fv(1, 5, {5, 6, 7, 8, 9})
near(gltest.currentAttrib(1), {5, 6, 7, 8}, "vertexAttrib4fv")
gl.enableVertexAttribArray(3)
expect_eq(gltest.attribEnabled(3), true, "enableVertexAttribArray")
gl.disableVertexAttribArray(3)
expect_eq(gltest.attribEnabled(3), false, "disableVertexAttribArray")

-- Copies from the frame into a texture; a renderbuffer as a colour target.
gl.clearColor(0, 0, 1, 1)
gl.clear(GL.COLOR_BUFFER_BIT)
local copy = gl._createTexture()
gl._bindTexture(GL.TEXTURE_2D, copy)
gl.copyTexImage2D(GL.TEXTURE_2D, 0, GL.RGBA, 0, 0, 2, 2, 0)
expect_eq(joined(gltest.textureBytes(2, 2, 8)), "0,0,255,255,0,0,255,255", "copyTexImage2D")
gl.clearColor(1, 0, 0, 1)
gl.clear(GL.COLOR_BUFFER_BIT)
gl.copyTexSubImage2D(GL.TEXTURE_2D, 0, 1, 0, 0, 0, 1, 1)
expect_eq(joined(gltest.textureBytes(2, 2, 8)), "0,0,255,255,255,0,0,255", "copyTexSubImage2D")
gl.generateMipmap(GL.TEXTURE_2D)
gl._bindTexture(GL.TEXTURE_2D, 0)
gl._deleteTexture(copy)
local target = gl._createRenderbuffer(0)
gl._bindRenderbuffer(GL.RENDERBUFFER, target)
gl.renderbufferStorage(GL.RENDERBUFFER, 0x8056, 4, 4)
local fbo = gl._createFramebuffer(0)
gl._bindFramebuffer(GL.FRAMEBUFFER, fbo)
gl.framebufferRenderbuffer(GL.FRAMEBUFFER, GL.COLOR_ATTACHMENT0, GL.RENDERBUFFER, target)
expect_eq(gl.checkFramebufferStatus(GL.FRAMEBUFFER), GL.FRAMEBUFFER_COMPLETE, "renderbuffer target complete")
gl.clearColor(1, 1, 1, 1)
gl.clear(GL.COLOR_BUFFER_BIT)
expect_eq(pixel(3, 3), "255,255,255,255", "cleared renderbuffer")
gl._bindFramebuffer(GL.FRAMEBUFFER, 0)
gl._deleteFramebuffer(fbo)
gl._deleteRenderbuffer(target)
gl.finish()
gl.flush()
gl.releaseShaderCompiler()
expect_eq(gl.getError(), 0, "no GL error from the plain wrappers")

-- Argument errors: the entry point's name and the failed test.
local cases = {
  {function() gl.colorMask(true, true, true, true) end, "glColorMask", "#1 is 'boolean'; 'number'"},
  {function() gl.depthMask(true) end, "glDepthMask", "#1 is 'boolean'; 'number'"},
  {function() gl._createBuffer(1) end, "glGenBuffers", "#1 is 'number'; '[no object]'"},
  {function() gl._createTexture(1) end, "glGenTextures", "#1 is 'number'; '[no object]'"},
  {function() gl._createFramebuffer() end, "glGenFramebuffers", "#1 is '[no object]'; 'number'"},
  {function() gl._createRenderbuffer() end, "glGenRenderbuffers", "#1 is '[no object]'; 'number'"},
  {function() gl.uniformMatrix4fv(0, 0, 16, {}) end, "glUniformMatrix4fv", "#2 is 'number'; 'boolean'"},
  {function() gl.bufferData(GL.ARRAY_BUFFER, 1, 5, GL.STATIC_DRAW) end, "glBufferData", "#3 is 'number'; 'table'"},
  {function() gl._getShaderParameter(1) end, "glGetShaderiv", "#2 is '[no object]'; 'number'"},
  {function() gl._deleteTexture(1, 2) end, "glDeleteTextures", "#2 is 'number'; '[no object]'"},
  {function() gl.getSupportedExtensions(1) end, "glGetSupportedExtensions", "#1 is 'number'; '[no object]'"},
  {function() gl.glEnableVertexAttribs("x") end, "glEnableVertexAttribs", "#1 is 'string'; 'number'"},
  {function() gl._shaderSource(1, {}) end, "glShaderSource", "#2 is 'table'; 'string'"},
  {function() gl.clear(1, 2) end, "glClear", "#2 is 'number'; '[no object]'"},
}
for i, case in ipairs(cases) do
  expect_error(case[1], "error in function '" .. case[2] .. "'.\n     argument " .. case[3] .. " expected.\n",
    "argument error " .. i)
end
gl.uniformMatrix3fv(-1, 0, 9, {}) -- a number as transpose is taken
gl.clear("16384") -- a numeric string is a number
test_done()
