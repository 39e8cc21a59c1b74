-- Module gl: data that a GL call would read or write beyond are refused with
-- an error before GL is called; quiet failures stay quiet.

local RGBA, UNSIGNED_BYTE, TEXTURE_2D = 0x1908, 0x1401, 0x0DE1
local function short(entry, argument, given, needed)
  return string.format("error in function '%s'.\n     argument #%d is %d; at least %d expected.\n",
    entry, argument, given, needed)
end

local texture = gl._createTexture()
gl._bindTexture(TEXTURE_2D, texture)
gl._texImage2D(TEXTURE_2D, 0, RGBA, 4, 4, 0, RGBA, UNSIGNED_BYTE, 0, {})

local program = gl._createProgram()
local cases = {
  {function() gl.readPixels(0, 0, 4, 4, RGBA, UNSIGNED_BYTE, 16) end, short("glReadPixels", 7, 16, 64)},
  -- Rows are padded to the pack alignment: 3 RGB pixels take 9 bytes, padded to 12.
  {function() gl.readPixels(0, 0, 3, 2, 0x1907, UNSIGNED_BYTE, 20) end, short("glReadPixels", 7, 20, 21)},
  {function() gl._texImage2D(TEXTURE_2D, 0, RGBA, 4, 4, 0, RGBA, UNSIGNED_BYTE, 63, {}) end,
    short("glTexImage2D", 9, 63, 64)},
  {function() gl._texSubImage2D(TEXTURE_2D, 0, 0, 0, 2, 2, RGBA, UNSIGNED_BYTE, 15, {}) end,
    short("glTexSubImage2D", 9, 15, 16)},
  {function() gl._texSubImage2D(TEXTURE_2D, 0, 0, 0, 2, 2, RGBA, UNSIGNED_BYTE, 4) end,
    short("glTexSubImage2D", 9, 4, 16)},
  {function() gl.compressedTexImage2D(TEXTURE_2D, 0, 0x83F1, 4, 4, 0, 8, 2, {1, 2}) end,
    short("glCompressedTexImage2D", 8, 2, 8)},
  {function() gl.compressedTexSubImage2D(TEXTURE_2D, 0, 0, 0, 4, 4, 0x83F1, 8, 7, {}) end,
    short("glCompressedTexSubImage2D", 9, 7, 8)},
  {function() gl.drawElements(4, 6, 0x1403, 3, {0, 1, 2}) end, short("glDrawElements", 4, 3, 6)},
  {function() gl.uniform1fv(0, 2, 1, {1}) end, short("glUniform1fv", 3, 1, 2)},
  {function() gl.uniform2fv(0, 1, 1, {1}) end, short("glUniform2fv", 3, 1, 2)},
  {function() gl.uniform3iv(0, 2, 5, {}) end, short("glUniform3iv", 3, 5, 6)},
  {function() gl.uniform4fv(0, 1, 3, {}) end, short("glUniform4fv", 3, 3, 4)},
  {function() gl.uniform4iv(0, 3, 11, {}) end, short("glUniform4iv", 3, 11, 12)},
  {function() gl.uniformMatrix2fv(0, 0, 3, {}) end, short("glUniformMatrix2fv", 3, 3, 4)},
  {function() gl.uniformMatrix3fv(0, 0, 8, {}) end, short("glUniformMatrix3fv", 3, 8, 9)},
  {function() gl.uniformMatrix4fv(0, false, 15, {}) end, short("glUniformMatrix4fv", 3, 15, 16)},
  {function() gl.vertexAttrib1fv(0, 0, {}) end, short("glVertexAttrib1fv", 2, 0, 1)},
  {function() gl.vertexAttrib4fv(0, 3, {1, 2, 3}) end, short("glVertexAttrib4fv", 2, 3, 4)},
  {function() gl.texParameteri(TEXTURE_2D, 0x2801, 0x2600); gl._texImage2D(TEXTURE_2D, 0, RGBA, 1, 1, 0, 0x1234, UNSIGNED_BYTE, 4, {}) end,
    "error in function 'glTexImage2D'.\n     pixel format 0x1234 with type 0x1401 has no known size.\n"},
  {function() gl.drawElements(4, 6, 0x1403, 0, {}) end,
    "error in function 'glDrawElements'.\n     no buffer is bound to 0x8893.\n"},
  {function() gl.vertexAttribPointer(0, 2, 0x1406, false, 0, 0) end,
    "error in function 'glVertexAttribPointer'.\n     no buffer is bound to 0x8892.\n"},
}
for i, case in ipairs(cases) do expect_error(case[1], case[2], "refused " .. i) end

-- Unpack settings count: with alignment 1 three RGB pixels take 9 bytes.
gl.pixelStorei(0x0CF5, 1)
gl._texImage2D(TEXTURE_2D, 0, 0x1907, 3, 1, 0, 0x1907, UNSIGNED_BYTE, 9, {1, 2, 3, 4, 5, 6, 7, 8, 9})
gl.pixelStorei(0x0CF5, 4)
expect_error(function() gl._texImage2D(TEXTURE_2D, 0, 0x1907, 3, 2, 0, 0x1907, UNSIGNED_BYTE, 20, {}) end,
  short("glTexImage2D", 9, 20, 21), "padded rows")
expect_eq(gl.getError(), 0, "no GL error")

-- Enough data passes; a larger count than needed is fine.
expect_eq(#gl.readPixels(0, 0, 2, 2, RGBA, UNSIGNED_BYTE, 20), 20, "count above the need")
-- Quiet failures: a negative count reads nothing and returns nothing.
expect_eq(select("#", gl.readPixels(0, 0, 1, 1, RGBA, UNSIGNED_BYTE, -1)), 0, "negative readPixels count")
expect_error(function() gl.uniform1fv(0, 1, -5, {}) end, short("glUniform1fv", 3, -5, 1), "negative n")
expect_eq(select("#", gl.bufferSubData(0x8892, 0, -1, {})), 0, "negative buffer count")

gl._bindTexture(TEXTURE_2D, 0)
gl._deleteTexture(texture)
gl._deleteProgram(program)
gl.getError()
test_done()
