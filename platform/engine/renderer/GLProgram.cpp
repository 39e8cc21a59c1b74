/*
 * Builds a GL shader program from source text or files and uploads uniforms to it. The create and
 * init overloads fill in missing headers and defines and end in build, which compiles both
 * shaders, fixes the standard attribute slots and calls link; link then reads the active records.
 * The uniform setters pass through changed, which compares bytes with _uniformValues and makes the
 * program current before an upload. Records, held values and built-in locations describe one link
 * only, so link refreshes them and reset empties them.
 */
#include "renderer/GLProgram.h"

#include <GL/glew.h>

#include <cstring>

#include "base/MainLoop.h"
#include "platform/FileUtils.h"
#include "renderer/GLContextKind.h"

namespace cc {

// Shaders must declare exactly these names: build binds the first four to fixed slots, and
// readActiveRecords looks up the last four as built-ins.
const char* const GLProgram::ATTRIBUTE_NAME_POSITION = "a_position";
const char* const GLProgram::ATTRIBUTE_NAME_COLOR = "a_color";
const char* const GLProgram::ATTRIBUTE_NAME_TEX_COORD = "a_texCoord";
const char* const GLProgram::ATTRIBUTE_NAME_NORMAL = "a_normal";
const char* const GLProgram::UNIFORM_NAME_P_MATRIX = "u_projection";
const char* const GLProgram::UNIFORM_NAME_MV_MATRIX = "u_modelView";
const char* const GLProgram::UNIFORM_NAME_MVP_MATRIX = "u_mvp";
const char* const GLProgram::UNIFORM_NAME_TIME = "u_time";

namespace {

// Indexes into _builtins, in the same order as the builtins array in readActiveRecords; a change
// to one needs the other changed too.
enum { BUILTIN_P, BUILTIN_MV, BUILTIN_MVP, BUILTIN_TIME };

// GL entry points are loaded only once a context exists.
bool haveGL() { return glCreateShader != nullptr; }

// Desktop GLSL without a version line reads the precision words as nothing.
std::string prelude(const std::string& source)
{
    if (source.find("#version") != std::string::npos)
        return std::string();
    if (GL::isDesktopGL())
        return "#define lowp\n#define mediump\n#define highp\n";
    // GLES fragment shaders have no default precision for float, so one is set here; vertex
    // shaders, whose default is highp, get mediump from it as well.
    return "precision mediump float;\n";
}

std::string infoLog(GLuint object, bool program)
{
    GLint length = 0;
    if (program)
        glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
    else
        glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
    // The length counts the closing zero, so 1 means an empty log.
    if (length <= 1)
        return std::string();
    std::string log(static_cast<size_t>(length), '\0');
    if (program)
        glGetProgramInfoLog(object, length, nullptr, &log[0]);
    else
        glGetShaderInfoLog(object, length, nullptr, &log[0]);
    // Cuts the string at the first zero byte, so the terminator is not part of the returned text.
    log.resize(std::strlen(log.c_str()));
    return log;
}

// Shared end of the create functions. A failed init deletes the object at once, logs included, so
// a caller who needs the logs has to construct a GLProgram and call an init method on it. On
// success the object is autoreleased, and whoever wants to keep it must retain it.
template <class Init>
GLProgram* made(Init init)
{
    auto* program = new GLProgram();
    if (!init(program)) {
        delete program;
        return nullptr;
    }
    program->autorelease();
    return program;
}

} // namespace

GLProgram* GLProgram::createWithByteArrays(const char* v, const char* f)
{
    return made([&](GLProgram* p) { return p->initWithByteArrays(v, f); });
}

GLProgram* GLProgram::createWithByteArrays(const char* v, const char* f, const std::string& defines)
{
    return made([&](GLProgram* p) { return p->initWithByteArrays(v, f, defines); });
}

GLProgram* GLProgram::createWithByteArrays(const char* v, const char* f, const std::string& headers,
                                           const std::string& defines)
{
    return made([&](GLProgram* p) { return p->initWithByteArrays(v, f, headers, defines); });
}

GLProgram* GLProgram::createWithFilenames(const std::string& v, const std::string& f)
{
    return made([&](GLProgram* p) { return p->initWithFilenames(v, f); });
}

GLProgram* GLProgram::createWithFilenames(const std::string& v, const std::string& f, const std::string& defines)
{
    return made([&](GLProgram* p) { return p->initWithFilenames(v, f, defines); });
}

GLProgram* GLProgram::createWithFilenames(const std::string& v, const std::string& f, const std::string& headers,
                                          const std::string& defines)
{
    return made([&](GLProgram* p) { return p->initWithFilenames(v, f, headers, defines); });
}

GLProgram::GLProgram() = default;

GLProgram::~GLProgram() { reset(); }

bool GLProgram::initWithByteArrays(const char* v, const char* f) { return initWithByteArrays(v, f, "", ""); }

bool GLProgram::initWithByteArrays(const char* v, const char* f, const std::string& defines)
{
    return initWithByteArrays(v, f, "", defines);
}

bool GLProgram::initWithByteArrays(const char* v, const char* f, const std::string& headers,
                                   const std::string& defines)
{
    // Null is turned away before build, whose std::string parameters cannot be made from it. An
    // earlier program is still in place after this return, as reset has not run.
    if (!v || !f)
        return false;
    return build(v, f, headers, defines);
}

bool GLProgram::initWithFilenames(const std::string& v, const std::string& f)
{
    return initWithFilenames(v, f, "", "");
}

bool GLProgram::initWithFilenames(const std::string& v, const std::string& f, const std::string& defines)
{
    return initWithFilenames(v, f, "", defines);
}

bool GLProgram::initWithFilenames(const std::string& v, const std::string& f, const std::string& headers,
                                  const std::string& defines)
{
    FileUtils* files = FileUtils::getInstance();
    // Tested before build, so a missing file also leaves an earlier program in place.
    if (!files->isFileExist(v) || !files->isFileExist(f))
        return false;
    return build(files->getStringFromFile(v), files->getStringFromFile(f), headers, defines);
}

bool GLProgram::build(const std::string& vertex, const std::string& fragment, const std::string& headers,
                      const std::string& defines)
{
    // Runs before the context check, so even a build without GL leaves no old records or held
    // values behind.
    reset();
    if (!haveGL())
        return false;
    // Defines are written "NAME;OTHER=1" and become #define lines.
    std::string defineLines;
    // For "NAME;OTHER=1" the first pass has start 0 and end 4 and adds "#define NAME"; the second
    // has start 5 and end 12 and adds "#define OTHER 1"; start is then 13, past the size of 12,
    // and the loop ends.
    size_t start = 0;
    while (start < defines.size()) {
        size_t end = defines.find(';', start);
        if (end == std::string::npos)
            end = defines.size();
        std::string item = defines.substr(start, end - start);
        // Doubled or trailing semicolons give empty items, which add no line.
        if (!item.empty()) {
            // Only the first equals sign separates name from value: "A=B=C" becomes "#define A
            // B=C".
            const size_t eq = item.find('=');
            defineLines += "#define " + (eq == std::string::npos ? item : item.substr(0, eq) + " " + item.substr(eq + 1)) + "\n";
        }
        start = end + 1;
    }
    // The headers come first in each shader's text, ahead of the prelude and the defines, so
    // preprocessor tests inside the headers do not see the defines.
    const std::string head = headers.empty() ? std::string() : headers + "\n";
    // When the vertex shader fails, the fragment shader is not compiled. The reset below also
    // deletes a vertex shader that compiled when its partner did not; reset leaves the logs alone,
    // so they can still be read.
    if (!compile(&_vertShader, GL_VERTEX_SHADER, head + prelude(vertex) + defineLines + vertex, &_vertexLog) ||
        !compile(&_fragShader, GL_FRAGMENT_SHADER, head + prelude(fragment) + defineLines + fragment, &_fragmentLog)) {
        reset();
        return false;
    }
    _program = glCreateProgram();
    glAttachShader(_program, _vertShader);
    glAttachShader(_program, _fragShader);
    // Bindings count only from the next link, so they stand before it. GL accepts names that the
    // shaders do not use.
    bindAttribLocation(ATTRIBUTE_NAME_POSITION, VERTEX_ATTRIB_POSITION);
    bindAttribLocation(ATTRIBUTE_NAME_COLOR, VERTEX_ATTRIB_COLOR);
    bindAttribLocation(ATTRIBUTE_NAME_TEX_COORD, VERTEX_ATTRIB_TEX_COORD);
    bindAttribLocation(ATTRIBUTE_NAME_NORMAL, VERTEX_ATTRIB_NORMAL);
    return link();
}

// Stores the shader's name in the caller's field before the outcome is known, so build can delete
// it through reset on failure. The log is kept on success too, since drivers may put warnings
// there.
bool GLProgram::compile(unsigned int* shader, unsigned int type, const std::string& source, std::string* log)
{
    *shader = glCreateShader(type);
    const GLchar* text = source.c_str();
    glShaderSource(*shader, 1, &text, nullptr);
    glCompileShader(*shader);
    GLint status = GL_FALSE;
    glGetShaderiv(*shader, GL_COMPILE_STATUS, &status);
    *log = infoLog(*shader, false);
    return status == GL_TRUE;
}

// A new link may move uniforms and attributes, so locations fetched before it must be asked for
// again.
bool GLProgram::link()
{
    if (!_program || !haveGL())
        return false;
    glLinkProgram(_program);
    GLint status = GL_FALSE;
    glGetProgramiv(_program, GL_LINK_STATUS, &status);
    _programLog = infoLog(_program, true);
    // A successful link sets uniforms back to zero; values still held from before would make
    // changed skip uploads that are needed again.
    _uniformValues.clear();
    readActiveRecords();
    return status == GL_TRUE;
}

// Rebuilds both maps and the built-in locations from the driver. A uniform that is declared but
// does not affect the result may be left out of the active list and then has no record here.
void GLProgram::readActiveRecords()
{
    _uniforms.clear();
    _attributes.clear();
    GLint count = 0, longest = 0;
    glGetProgramiv(_program, GL_ACTIVE_ATTRIBUTES, &count);
    glGetProgramiv(_program, GL_ACTIVE_ATTRIBUTE_MAX_LENGTH, &longest);
    // Never smaller than two bytes, so a program without attributes still has a valid buffer.
    std::vector<GLchar> name(static_cast<size_t>(longest > 0 ? longest : 1) + 1);
    for (GLint i = 0; i < count; ++i) {
        VertexAttrib attrib;
        GLint size = 0;
        GLenum type = 0;
        glGetActiveAttrib(_program, static_cast<GLuint>(i), static_cast<GLsizei>(name.size()), nullptr, &size, &type,
                          name.data());
        attrib.name = name.data();
        attrib.size = size;
        attrib.type = type;
        // The loop index numbers the active attributes and is not the slot, which has to be asked
        // for by name.
        attrib.index = static_cast<unsigned int>(glGetAttribLocation(_program, name.data()));
        _attributes[attrib.name] = attrib;
    }
    glGetProgramiv(_program, GL_ACTIVE_UNIFORMS, &count);
    glGetProgramiv(_program, GL_ACTIVE_UNIFORM_MAX_LENGTH, &longest);
    name.assign(static_cast<size_t>(longest > 0 ? longest : 1) + 1, 0);
    for (GLint i = 0; i < count; ++i) {
        Uniform uniform;
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(_program, static_cast<GLuint>(i), static_cast<GLsizei>(name.size()), nullptr, &size, &type,
                           name.data());
        uniform.name = name.data();
        // Arrays are reported as "name[0]"; they are kept under their plain name.
        const size_t bracket = uniform.name.find('[');
        if (bracket != std::string::npos)
            uniform.name.resize(bracket);
        uniform.size = size;
        uniform.type = type;
        // For an array, the plain name gives the location of its first element.
        uniform.location = glGetUniformLocation(_program, uniform.name.c_str());
        _uniforms[uniform.name] = uniform;
    }
    const char* builtins[4] = {UNIFORM_NAME_P_MATRIX, UNIFORM_NAME_MV_MATRIX, UNIFORM_NAME_MVP_MATRIX,
                               UNIFORM_NAME_TIME};
    for (int i = 0; i < 4; ++i) {
        auto it = _uniforms.find(builtins[i]);
        // A missing built-in gets -1, which changed turns away, so setUniformsForBuiltins needs no
        // test of its own.
        _builtins[i] = it == _uniforms.end() ? -1 : it->second.location;
    }
}

void GLProgram::use()
{
    if (_program)
        glUseProgram(_program);
}

void GLProgram::updateUniforms() { use(); }

// Without a main loop the matrices are identities and the clock reads zero.
void GLProgram::setUniformsForBuiltins()
{
    const MainLoop* loop = MainLoop::get();
    setUniformsForBuiltins(loop ? loop->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW) : Mat4::IDENTITY);
}

void GLProgram::setUniformsForBuiltins(const Mat4& modelView)
{
    if (!_program)
        return;
    use();
    const MainLoop* loop = MainLoop::get();
    const Mat4& projection = loop ? loop->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION) : Mat4::IDENTITY;
    setUniformLocationWithMatrix4fv(_builtins[BUILTIN_P], projection.m, 1);
    setUniformLocationWithMatrix4fv(_builtins[BUILTIN_MV], modelView.m, 1);
    // Applied to a column vector, as in u_mvp * a_position, this product uses modelView first and
    // projection second.
    const Mat4 mvp = projection * modelView;
    setUniformLocationWithMatrix4fv(_builtins[BUILTIN_MVP], mvp.m, 1);
    // The clock counts frames, not wall time: 120 frames at an interval of 1/60 give 2, sent as
    // (0.2, 2, 4, 8).
    const float time = loop ? loop->getTotalFrames() * loop->getAnimationInterval() : 0.0f;
    setUniformLocationWith4f(_builtins[BUILTIN_TIME], time / 10.0f, time, time * 2, time * 4);
}

// Can be called repeatedly, and from the destructor without a context, because names of zero are
// skipped and the GL entry points are tested first. Deleting an attached shader only marks it; GL
// frees it once the program lets go of it.
void GLProgram::reset()
{
    if (haveGL()) {
        if (_vertShader)
            glDeleteShader(_vertShader);
        if (_fragShader)
            glDeleteShader(_fragShader);
        if (_program)
            glDeleteProgram(_program);
    }
    _vertShader = _fragShader = _program = 0;
    _uniforms.clear();
    _attributes.clear();
    _uniformValues.clear();
    for (int& b : _builtins)
        b = -1;
}

// After a build this has no effect until link is called again.
void GLProgram::bindAttribLocation(const std::string& attributeName, unsigned int index) const
{
    if (_program)
        glBindAttribLocation(_program, index, attributeName.c_str());
}

int GLProgram::getAttribLocation(const std::string& attributeName) const
{
    return _program ? glGetAttribLocation(_program, attributeName.c_str()) : -1;
}

// Asks the driver on each call, while getUniform reads the record kept from the last link.
int GLProgram::getUniformLocation(const std::string& uniformName) const
{
    return _program ? glGetUniformLocation(_program, uniformName.c_str()) : -1;
}

// The pointer leads into _uniforms and is valid until link or reset clears the map. Arrays are
// found as "u_lights", not "u_lights[0]".
Uniform* GLProgram::getUniform(const std::string& name)
{
    auto it = _uniforms.find(name);
    return it == _uniforms.end() ? nullptr : &it->second;
}

VertexAttrib* GLProgram::getVertexAttrib(const std::string& name)
{
    auto it = _attributes.find(name);
    return it == _attributes.end() ? nullptr : &it->second;
}

// Gate for the uniform setters: on true the caller must upload, because the new bytes are already
// held as if sent. Uniforms of this program should therefore be set through these setters alone; a
// direct glUniform call would leave the held bytes out of date. On false the program in use is not
// switched.
bool GLProgram::changed(int location, const void* data, size_t bytes)
{
    if (location < 0 || !_program)
        return false;
    std::vector<unsigned char>& held = _uniformValues[location];
    // The size is compared first, so setting a different number of elements counts as a change and
    // memcmp never reads past the held bytes.
    if (held.size() == bytes && std::memcmp(held.data(), data, bytes) == 0)
        return false;
    held.assign(static_cast<const unsigned char*>(data), static_cast<const unsigned char*>(data) + bytes);
    // Uniforms are set on the program in use.
    glUseProgram(_program);
    return true;
}

// Sampler uniforms are set this way too, with the texture unit as the value.
void GLProgram::setUniformLocationWith1i(int location, int i1)
{
    if (changed(location, &i1, sizeof i1))
        glUniform1i(location, i1);
}

// Uses the array form with a count of one, so both forms share the held bytes and a repeat through
// either is skipped.
void GLProgram::setUniformLocationWith2i(int location, int i1, int i2)
{
    const int v[2] = {i1, i2};
    setUniformLocationWith2iv(location, v, 1);
}

void GLProgram::setUniformLocationWith3i(int location, int i1, int i2, int i3)
{
    const int v[3] = {i1, i2, i3};
    setUniformLocationWith3iv(location, v, 1);
}

void GLProgram::setUniformLocationWith4i(int location, int i1, int i2, int i3, int i4)
{
    const int v[4] = {i1, i2, i3, i4};
    setUniformLocationWith4iv(location, v, 1);
}

// Makes one array setter; per is the number of components in an element. Two vec4 values compare 4
// * 4 * 2 = 32 bytes with a 4-byte float. Null and zero counts are stopped before changed, so they
// do not disturb the held bytes.
#define DORVANE_UNIFORM_ARRAY(name, type, per, call)                                                  \
    void GLProgram::name(int location, const type* values, unsigned int count)                         \
    {                                                                                                  \
        if (values && count > 0 && changed(location, values, sizeof(type) * (per) * count))            \
            call;                                                                                      \
    }

// For matrices per is the full cell count (4, 9, 16), and GL_FALSE means the values are read
// column by column, without transposing.
DORVANE_UNIFORM_ARRAY(setUniformLocationWith2iv, int, 2, glUniform2iv(location, count, values))
DORVANE_UNIFORM_ARRAY(setUniformLocationWith3iv, int, 3, glUniform3iv(location, count, values))
DORVANE_UNIFORM_ARRAY(setUniformLocationWith4iv, int, 4, glUniform4iv(location, count, values))
DORVANE_UNIFORM_ARRAY(setUniformLocationWith1fv, float, 1, glUniform1fv(location, count, values))
DORVANE_UNIFORM_ARRAY(setUniformLocationWith2fv, float, 2, glUniform2fv(location, count, values))
DORVANE_UNIFORM_ARRAY(setUniformLocationWith3fv, float, 3, glUniform3fv(location, count, values))
DORVANE_UNIFORM_ARRAY(setUniformLocationWith4fv, float, 4, glUniform4fv(location, count, values))
DORVANE_UNIFORM_ARRAY(setUniformLocationWithMatrix2fv, float, 4, glUniformMatrix2fv(location, count, GL_FALSE, values))
DORVANE_UNIFORM_ARRAY(setUniformLocationWithMatrix3fv, float, 9, glUniformMatrix3fv(location, count, GL_FALSE, values))
DORVANE_UNIFORM_ARRAY(setUniformLocationWithMatrix4fv, float, 16, glUniformMatrix4fv(location, count, GL_FALSE, values))

#undef DORVANE_UNIFORM_ARRAY

void GLProgram::setUniformLocationWith1f(int location, float f1) { setUniformLocationWith1fv(location, &f1, 1); }

void GLProgram::setUniformLocationWith2f(int location, float f1, float f2)
{
    const float v[2] = {f1, f2};
    setUniformLocationWith2fv(location, v, 1);
}

void GLProgram::setUniformLocationWith3f(int location, float f1, float f2, float f3)
{
    const float v[3] = {f1, f2, f3};
    setUniformLocationWith3fv(location, v, 1);
}

// One differing component sends the whole vector, since changed compares all four together.
void GLProgram::setUniformLocationWith4f(int location, float f1, float f2, float f3, float f4)
{
    const float v[4] = {f1, f2, f3, f4};
    setUniformLocationWith4fv(location, v, 1);
}

} // namespace cc
