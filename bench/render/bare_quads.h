// The base of the render benchmarks' bare programs: one shader (the colour
// times the texture), the quads of sprites in world space in one vertex
// buffer with their indices, and a frame's set-up up to its draw calls.
// Each program draws the scene the way the driver likes best.
#pragma once

#include <GL/glew.h>

#include <cstddef>
#include <vector>

#include "2d/Sprite.h"
#include "base/Types.h"

namespace bench {

using cc::BlendFunc;
using cc::Mat4;
using cc::Sprite;
using cc::V3F_C4B_T2F;
using cc::V3F_C4B_T2F_Quad;

inline GLuint compile(GLenum kind, const char* source)
{
    const GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    return shader;
}

// The bare programs' shader: position, colour and texture coordinates, the
// colour times the texture.
inline GLuint linkQuadProgram()
{
    const GLuint program = glCreateProgram();
    glAttachShader(program, compile(GL_VERTEX_SHADER,
                                    "attribute vec4 a_position; attribute vec4 a_color; attribute vec2 a_texCoord;\n"
                                    "uniform mat4 u_mvp; varying vec4 v_color; varying vec2 v_texCoord;\n"
                                    "void main() { gl_Position = u_mvp * a_position; v_color = a_color;"
                                    " v_texCoord = a_texCoord; }\n"));
    glAttachShader(program, compile(GL_FRAGMENT_SHADER,
                                    "uniform sampler2D u_texture; varying vec4 v_color; varying vec2 v_texCoord;\n"
                                    "void main() { gl_FragColor = v_color * texture2D(u_texture, v_texCoord); }\n"));
    glBindAttribLocation(program, 0, "a_position");
    glBindAttribLocation(program, 1, "a_color");
    glBindAttribLocation(program, 2, "a_texCoord");
    glLinkProgram(program);
    return program;
}

// What the bare programs share: the shader, the quads' vertex and index
// buffers, and a frame's set-up up to its draw calls.
class BareQuads {
public:
    BareQuads(const BareQuads&) = delete;
    BareQuads& operator=(const BareQuads&) = delete;

protected:
    BareQuads(const BlendFunc& blend, int width, int height)
        : _program(linkQuadProgram()), _mvp(glGetUniformLocation(_program, "u_mvp")), _blend(blend), _width(width),
          _height(height)
    {
        glGenBuffers(1, &_vertexBuffer);
        glGenBuffers(1, &_indexBuffer);
    }
    ~BareQuads()
    {
        glDeleteBuffers(1, &_vertexBuffer);
        glDeleteBuffers(1, &_indexBuffer);
        glDeleteProgram(_program);
        for (GLsync fence : _fences)
            glDeleteSync(fence);
    }

    // The sprite's quad in world space, with its two triangles.
    void addQuad(Sprite* sprite)
    {
        V3F_C4B_T2F_Quad quad = sprite->getQuad();
        const Mat4 toWorld = sprite->getNodeToWorldTransform();
        const auto base = static_cast<GLuint>(_vertices.size());
        for (V3F_C4B_T2F* corner : {&quad.bl, &quad.br, &quad.tl, &quad.tr}) {
            toWorld.transformPoint(&corner->vertices);
            _vertices.push_back(*corner);
        }
        _indices.insert(_indices.end(), {base, base + 1, base + 2, base + 2, base + 1, base + 3});
    }

    void uploadIndices()
    {
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _indexBuffer);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(_indices.size() * sizeof(GLuint)),
                     _indices.data(), GL_STATIC_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }

    // Clears the frame, then sets the program, the blend and the first
    // `quads` quads' vertices for the draw calls.
    void beginFrame(size_t quads) { beginFrameWithVertices(quads * 4); }

    // As beginFrame with the first `count` vertices (triangles drawn from
    // the vertices alone).
    void beginFrameWithVertices(size_t count)
    {
        glViewport(0, 0, _width, _height);
        glClearColor(0, 0, 0.5f, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        glUseProgram(_program);
        // Pixels to clip space, y up.
        const float mvp[16] = {2.0f / static_cast<float>(_width), 0, 0, 0, 0, 2.0f / static_cast<float>(_height),
                               0, 0, 0, 0, -1, 0, -1, -1, 0, 1};
        glUniformMatrix4fv(_mvp, 1, GL_FALSE, mvp);
        glActiveTexture(GL_TEXTURE0);
        glEnable(GL_BLEND);
        glBlendFunc(_blend.src, _blend.dst);
        glBindBuffer(GL_ARRAY_BUFFER, _vertexBuffer);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(count * sizeof(V3F_C4B_T2F)), _vertices.data(),
                     GL_STREAM_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _indexBuffer);
        const GLsizei stride = sizeof(V3F_C4B_T2F);
        for (GLuint i = 0; i < 3; ++i)
            glEnableVertexAttribArray(i);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offsetof(V3F_C4B_T2F, vertices)));
        glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                              reinterpret_cast<const void*>(offsetof(V3F_C4B_T2F, colors)));
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<const void*>(offsetof(V3F_C4B_T2F, texCoords)));
    }

    void endFrame()
    {
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glFinish();
    }

    // Ends the frame the way the driver likes best for a stream of frames:
    // flushed and fenced, waiting only for the fence of the frame before,
    // so its threads draw one frame while the next is built.
    void endFrameQueued()
    {
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        _fences.push_back(glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0));
        glFlush();
        while (_fences.size() > 1) {
            glClientWaitSync(_fences.front(), GL_SYNC_FLUSH_COMMANDS_BIT, 10000000000ull);
            glDeleteSync(_fences.front());
            _fences.erase(_fences.begin());
        }
    }

    GLuint _program;
    GLint _mvp;
    BlendFunc _blend;
    int _width, _height;
    std::vector<GLsync> _fences; // of frames ended by endFrameQueued, oldest first
    GLuint _vertexBuffer = 0, _indexBuffer = 0;
    std::vector<V3F_C4B_T2F> _vertices;
    std::vector<GLuint> _indices;
};

} // namespace bench
