/*
 * Keeps shared GLPrograms by key, so that each shader pair is compiled once and then looked up.
 * The first getInstance creates the cache and builds the programs of kDefaults, which needs a GL
 * context; callers add their own with addGLProgram or getOrAddGLProgram.
 */
#include "renderer/GLProgramCache.h"

namespace cc {

const char* const GLProgramCache::SHADER_POSITION_COLOR = "position_color";
const char* const GLProgramCache::SHADER_POSITION_TEXTURE = "position_texture";
const char* const GLProgramCache::SHADER_POSITION_TEXTURE_COLOR = "position_texture_color";

namespace {

GLProgramCache* g_cache = nullptr;

struct DefaultProgram {
    const char* key;
    const char* vertex;
    const char* fragment;
};

// The sources carry no version or precision lines, as GLProgram puts in what the context needs.
// Attribute names and u_mvp are GLProgram's standard ones; u_texture reads texture unit 0 until it
// is set.
const DefaultProgram kDefaults[] = {
    {GLProgramCache::SHADER_POSITION_COLOR,
     "attribute vec4 a_position;\nattribute vec4 a_color;\nuniform mat4 u_mvp;\nvarying vec4 v_color;\n"
     "void main() { gl_Position = u_mvp * a_position; v_color = a_color; }\n",
     "varying vec4 v_color;\nvoid main() { gl_FragColor = v_color; }\n"},
    {GLProgramCache::SHADER_POSITION_TEXTURE,
     "attribute vec4 a_position;\nattribute vec2 a_texCoord;\nuniform mat4 u_mvp;\nvarying vec2 v_texCoord;\n"
     "void main() { gl_Position = u_mvp * a_position; v_texCoord = a_texCoord; }\n",
     "uniform sampler2D u_texture;\nvarying vec2 v_texCoord;\n"
     "void main() { gl_FragColor = texture2D(u_texture, v_texCoord); }\n"},
    {GLProgramCache::SHADER_POSITION_TEXTURE_COLOR,
     "attribute vec4 a_position;\nattribute vec2 a_texCoord;\nattribute vec4 a_color;\nuniform mat4 u_mvp;\n"
     "varying vec2 v_texCoord;\nvarying vec4 v_color;\n"
     "void main() { gl_Position = u_mvp * a_position; v_texCoord = a_texCoord; v_color = a_color; }\n",
     "uniform sampler2D u_texture;\nvarying vec2 v_texCoord;\nvarying vec4 v_color;\n"
     "void main() { gl_FragColor = v_color * texture2D(u_texture, v_texCoord); }\n"},
};

} // namespace

GLProgramCache* GLProgramCache::getInstance()
{
    if (!g_cache) {
        g_cache = new GLProgramCache();
        g_cache->loadDefaultGLPrograms();
    }
    return g_cache;
}

void GLProgramCache::destroyInstance()
{
    if (g_cache)
        g_cache->release();
    g_cache = nullptr;
}

void GLProgramCache::loadDefaultGLPrograms()
{
    for (const DefaultProgram& d : kDefaults) {
        // Programs already present are kept, so a later call fills only the gaps left by failed
        // builds.
        if (_programs.at(d.key))
            continue;
        auto* program = new GLProgram();
        if (program->initWithByteArrays(d.vertex, d.fragment))
            _programs.insert(d.key, program);
        // Gives up the reference from new; a stored program lives on through the map's own, and a
        // failed one goes away.
        program->release();
    }
}

// Rebuilds in place, so pointers handed out earlier stay good, but uniform locations must be
// fetched again.
void GLProgramCache::reloadDefaultGLPrograms()
{
    for (const DefaultProgram& d : kDefaults) {
        if (GLProgram* program = _programs.at(d.key))
            program->initWithByteArrays(d.vertex, d.fragment);
    }
    loadDefaultGLPrograms();
}

GLProgram* GLProgramCache::getGLProgram(const std::string& key) const { return _programs.at(key); }

void GLProgramCache::addGLProgram(GLProgram* program, const std::string& key)
{
    if (program)
        _programs.insert(key, program);
}

// On a hit the sources are ignored, even if they differ. A failed build returns null and stores
// nothing, so the next call compiles again.
GLProgram* GLProgramCache::getOrAddGLProgram(const std::string& key, const char* vertex, const char* fragment)
{
    GLProgram* program = getGLProgram(key);
    if (!program) {
        program = GLProgram::createWithByteArrays(vertex, fragment);
        addGLProgram(program, key);
    }
    return program;
}

} // namespace cc
