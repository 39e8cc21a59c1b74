// The process-wide cache of shader programs by key, with the default
// programs "position_color", "position_texture" and
// "position_texture_color" (see GLProgramCache.cpp) built on the current GL
// context when loaded.
#pragma once

#include <string>

#include "base/Map.h"
#include "renderer/GLProgram.h"

namespace cc {

class GLProgramCache : public Ref {
public:
    static const char* const SHADER_POSITION_COLOR;
    static const char* const SHADER_POSITION_TEXTURE;
    static const char* const SHADER_POSITION_TEXTURE_COLOR;

    // Made and loaded on first use.
    static GLProgramCache* getInstance();
    static void destroyInstance();

    // Builds the default programs that are not cached yet (none without GL).
    void loadDefaultGLPrograms();
    // Builds the default programs again in their cached objects.
    void reloadDefaultGLPrograms();
    // No default program depends on the lights: the same as reloading.
    void reloadDefaultGLProgramsRelativeToLights() { reloadDefaultGLPrograms(); }
    // Null for an unknown key.
    GLProgram* getGLProgram(const std::string& key) const;
    // A null program is ignored; the key's earlier program is replaced.
    void addGLProgram(GLProgram* program, const std::string& key);
    // The program under the key, compiled from the two sources and kept on
    // first use (the stand-in's own programs).
    GLProgram* getOrAddGLProgram(const std::string& key, const char* vertex, const char* fragment);

private:
    Map<std::string, GLProgram*> _programs;
};

} // namespace cc
