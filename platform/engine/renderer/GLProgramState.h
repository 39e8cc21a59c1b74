// The values a shader program is drawn with: uniform values by location
// (set by location or by name; a name the program lacks is ignored), the
// textures bound to samplers (units in the order they were first set),
// vertex attribute pointers, and auto-binding names. apply() uses the
// program, sets the built-in uniforms and then these values.
//
// Attribute pointers are offsets into the array buffer bound when they are
// applied; without a bound buffer they are not applied, so no address from
// a script reaches GL.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/RefPtr.h"
#include "math/Mat4.h"
#include "math/Vec2.h"
#include "math/Vec4.h"
#include "renderer/GLProgram.h"

namespace cc {

class Node;
class Texture2D;

class GLProgramState : public Ref {
public:
    // Null for a null program.
    static GLProgramState* create(GLProgram* program);
    // One shared state per program.
    static GLProgramState* getOrCreateWithGLProgram(GLProgram* program);
    // Null when the cache has no program of the name.
    static GLProgramState* getOrCreateWithGLProgramName(const std::string& glProgramName);
    static GLProgramState* getOrCreateWithGLProgramName(const std::string& glProgramName, Texture2D* texture);
    // The program built from the two files (cached under their names and the defines); null when that fails.
    static GLProgramState* getOrCreateWithShaders(const std::string& vertexShader, const std::string& fragShader,
                                                  const std::string& compileTimeDefines);

    GLProgramState* clone() const;

    void apply(const Mat4& modelView);
    void applyGLProgram(const Mat4& modelView);
    // Switches the attribute arrays of the state on (and the others off) when asked, then sets the pointers.
    void applyAttributes(bool applyAttribFlags = true);
    void applyUniforms();

    GLProgram* getGLProgram() const { return _program; }
    // The attribute records are taken from the new program; uniform values are dropped.
    void setGLProgram(GLProgram* program);

    ssize_t getUniformCount() const { return static_cast<ssize_t>(_uniforms.size()); }
    ssize_t getVertexAttribCount() const { return static_cast<ssize_t>(_attributes.size()); }
    // Bit i for each attribute with a pointer set at index i.
    uint32_t getVertexAttribsFlags() const;

    void setUniformInt(int location, int value);
    void setUniformInt(const std::string& name, int value);
    void setUniformFloat(int location, float value);
    void setUniformFloat(const std::string& name, float value);
    void setUniformVec2(int location, const Vec2& value);
    void setUniformVec2(const std::string& name, const Vec2& value);
    void setUniformVec3(int location, const Vec3& value);
    void setUniformVec3(const std::string& name, const Vec3& value);
    void setUniformVec4(int location, const Vec4& value);
    void setUniformVec4(const std::string& name, const Vec4& value);
    void setUniformMat4(int location, const Mat4& value);
    void setUniformMat4(const std::string& name, const Mat4& value);
    // A null array or a count below 1 sets nothing.
    void setUniformFloatv(int location, long size, const float* values);
    void setUniformFloatv(const std::string& name, long size, const float* values);
    void setUniformVec2v(int location, long size, const Vec2* values);
    void setUniformVec2v(const std::string& name, long size, const Vec2* values);
    void setUniformVec3v(int location, long size, const Vec3* values);
    void setUniformVec3v(const std::string& name, long size, const Vec3* values);
    void setUniformVec4v(int location, long size, const Vec4* values);
    void setUniformVec4v(const std::string& name, long size, const Vec4* values);
    // A null texture leaves the sampler's unit empty.
    void setUniformTexture(int location, Texture2D* texture);
    void setUniformTexture(const std::string& name, Texture2D* texture);

    // A name the program lacks is ignored. Size 1 to 4, stride at least 0; offset in the bound array buffer.
    void setVertexAttribPointer(const std::string& name, int size, unsigned int type, bool normalized, int stride,
                                intptr_t offset);

    Node* getNodeBinding() const { return _nodeBinding; }
    // The node that holds this state as its own (a node drawn with it); any
    // other node is refused (logged), and the node clears the link when it
    // drops the state or goes. Defined with the node, which alone knows the
    // state it holds.
    void setNodeBinding(Node* node);
    void setParameterAutoBinding(const std::string& uniformName, const std::string& autoBinding)
    {
        _autoBindings[uniformName] = autoBinding;
    }
    void applyAutoBinding(const std::string& uniformName, const std::string& autoBinding)
    {
        setParameterAutoBinding(uniformName, autoBinding);
    }
    const std::unordered_map<std::string, std::string>& getAutoBindings() const { return _autoBindings; }

private:
    enum class Kind { INT, FLOAT, VEC2, VEC3, VEC4, MAT4, TEXTURE };
    struct UniformValue {
        Kind kind = Kind::FLOAT;
        int count = 1;
        std::vector<float> floats;
        int integer = 0;
        RefPtr<Texture2D> texture;
        int unit = 0;
    };
    struct AttribValue {
        unsigned int index = 0;
        int size = 0;
        unsigned int type = 0;
        bool normalized = false;
        int stride = 0;
        intptr_t offset = 0;
        bool enabled = false;
    };

    int locationOf(const std::string& name) const;
    void setFloats(int location, Kind kind, int count, const float* values, size_t n);

    RefPtr<GLProgram> _program;
    std::map<int, UniformValue> _uniforms;
    std::map<std::string, AttribValue> _attributes;
    std::unordered_map<std::string, std::string> _autoBindings;
    Node* _nodeBinding = nullptr;
    int _nextTextureUnit = 0;
};

} // namespace cc
