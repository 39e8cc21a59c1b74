// A shader program of the engine: compiled and linked on the current GL
// context, with the records of its active uniforms and vertex attributes
// read from the driver, the shaders' logs, and uniform setters that skip a
// value the program already holds at that location.
//
// The standard attributes are bound before linking: "a_position" to 0,
// "a_color" to 1, "a_texCoord" to 2, "a_normal" to 3. The built-in uniforms
// "u_projection", "u_modelView", "u_mvp" (4 x 4 matrices) and "u_time"
// (vec4: time / 10, time, time * 2, time * 4) are set by
// setUniformsForBuiltins when the program has them.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "base/Ref.h"
#include "math/Mat4.h"

namespace cc {

// An active uniform: GL location, array size, GL type.
struct Uniform {
    int location = -1;
    int size = 0;
    unsigned int type = 0;
    std::string name;
};

// An active vertex attribute: GL index, component count, GL type.
struct VertexAttrib {
    unsigned int index = 0;
    int size = 0;
    unsigned int type = 0;
    std::string name;
};

class GLProgram : public Ref {
public:
    enum { VERTEX_ATTRIB_POSITION = 0, VERTEX_ATTRIB_COLOR, VERTEX_ATTRIB_TEX_COORD, VERTEX_ATTRIB_NORMAL };

    static const char* const ATTRIBUTE_NAME_POSITION;
    static const char* const ATTRIBUTE_NAME_COLOR;
    static const char* const ATTRIBUTE_NAME_TEX_COORD;
    static const char* const ATTRIBUTE_NAME_NORMAL;
    static const char* const UNIFORM_NAME_P_MATRIX;
    static const char* const UNIFORM_NAME_MV_MATRIX;
    static const char* const UNIFORM_NAME_MVP_MATRIX;
    static const char* const UNIFORM_NAME_TIME;

    // Null when compiling or linking fails (the logs name why).
    static GLProgram* createWithByteArrays(const char* vShaderByteArray, const char* fShaderByteArray);
    static GLProgram* createWithByteArrays(const char* vShaderByteArray, const char* fShaderByteArray,
                                           const std::string& compileTimeDefines);
    static GLProgram* createWithByteArrays(const char* vShaderByteArray, const char* fShaderByteArray,
                                           const std::string& compileTimeHeaders,
                                           const std::string& compileTimeDefines);
    static GLProgram* createWithFilenames(const std::string& vShaderFilename, const std::string& fShaderFilename);
    static GLProgram* createWithFilenames(const std::string& vShaderFilename, const std::string& fShaderFilename,
                                          const std::string& compileTimeDefines);
    static GLProgram* createWithFilenames(const std::string& vShaderFilename, const std::string& fShaderFilename,
                                          const std::string& compileTimeHeaders,
                                          const std::string& compileTimeDefines);

    GLProgram();
    ~GLProgram() override;

    // Compiles both shaders and links them (binding the standard attributes
    // first); false without a GL context, for null sources, or when a step
    // fails. A program that was built before is dropped first.
    bool initWithByteArrays(const char* vShaderByteArray, const char* fShaderByteArray);
    bool initWithByteArrays(const char* vShaderByteArray, const char* fShaderByteArray,
                            const std::string& compileTimeDefines);
    bool initWithByteArrays(const char* vShaderByteArray, const char* fShaderByteArray,
                            const std::string& compileTimeHeaders, const std::string& compileTimeDefines);
    // The files are read through FileUtils; a missing file fails.
    bool initWithFilenames(const std::string& vShaderFilename, const std::string& fShaderFilename);
    bool initWithFilenames(const std::string& vShaderFilename, const std::string& fShaderFilename,
                           const std::string& compileTimeDefines);
    bool initWithFilenames(const std::string& vShaderFilename, const std::string& fShaderFilename,
                           const std::string& compileTimeHeaders, const std::string& compileTimeDefines);

    // Links again (after bindAttribLocation) and reads the active uniforms
    // and attributes; false when there is no program or linking fails.
    bool link();
    void use();
    // Sets the built-in uniform locations' values from the director's stacks.
    void updateUniforms();
    void setUniformsForBuiltins();
    void setUniformsForBuiltins(const Mat4& modelView);
    // As above under the given projection (the renderer's pass).
    void setUniformsForBuiltins(const Mat4& projection, const Mat4& modelView);
    // Drops the GL program and everything read from it.
    void reset();

    void bindAttribLocation(const std::string& attributeName, unsigned int index) const;
    int getAttribLocation(const std::string& attributeName) const;
    int getUniformLocation(const std::string& uniformName) const;
    // Null for a name the program does not have.
    Uniform* getUniform(const std::string& name);
    VertexAttrib* getVertexAttrib(const std::string& name);
    const std::unordered_map<std::string, Uniform>& getUniforms() const { return _uniforms; }
    const std::unordered_map<std::string, VertexAttrib>& getVertexAttribs() const { return _attributes; }

    std::string getVertexShaderLog() const { return _vertexLog; }
    std::string getFragmentShaderLog() const { return _fragmentLog; }
    std::string getProgramLog() const { return _programLog; }
    unsigned int getProgram() const { return _program; }

    // Location -1 and a null or empty array are ignored; counts below 1 too.
    void setUniformLocationWith1i(int location, int i1);
    void setUniformLocationWith2i(int location, int i1, int i2);
    void setUniformLocationWith3i(int location, int i1, int i2, int i3);
    void setUniformLocationWith4i(int location, int i1, int i2, int i3, int i4);
    void setUniformLocationWith2iv(int location, const int* ints, unsigned int numberOfArrays);
    void setUniformLocationWith3iv(int location, const int* ints, unsigned int numberOfArrays);
    void setUniformLocationWith4iv(int location, const int* ints, unsigned int numberOfArrays);
    void setUniformLocationWith1f(int location, float f1);
    void setUniformLocationWith2f(int location, float f1, float f2);
    void setUniformLocationWith3f(int location, float f1, float f2, float f3);
    void setUniformLocationWith4f(int location, float f1, float f2, float f3, float f4);
    void setUniformLocationWith1fv(int location, const float* floats, unsigned int numberOfArrays);
    void setUniformLocationWith2fv(int location, const float* floats, unsigned int numberOfArrays);
    void setUniformLocationWith3fv(int location, const float* floats, unsigned int numberOfArrays);
    void setUniformLocationWith4fv(int location, const float* floats, unsigned int numberOfArrays);
    void setUniformLocationWithMatrix2fv(int location, const float* matrixArray, unsigned int numberOfMatrices);
    void setUniformLocationWithMatrix3fv(int location, const float* matrixArray, unsigned int numberOfMatrices);
    void setUniformLocationWithMatrix4fv(int location, const float* matrixArray, unsigned int numberOfMatrices);

private:
    bool compile(unsigned int* shader, unsigned int type, const std::string& source, std::string* log);
    bool build(const std::string& vertex, const std::string& fragment, const std::string& headers,
               const std::string& defines);
    void readActiveRecords();
    // True when the bytes differ from those last set at the location (and keeps them).
    bool changed(int location, const void* data, size_t bytes);

    unsigned int _program = 0;
    unsigned int _vertShader = 0;
    unsigned int _fragShader = 0;
    std::string _vertexLog;
    std::string _fragmentLog;
    std::string _programLog;
    std::unordered_map<std::string, Uniform> _uniforms;
    std::unordered_map<std::string, VertexAttrib> _attributes;
    std::unordered_map<int, std::vector<unsigned char>> _uniformValues;
    int _builtins[4] = {-1, -1, -1, -1};
};

} // namespace cc
