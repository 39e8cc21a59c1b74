// Materials of 3D sprites: the built-in kinds (unlit, lit, bumped, with or
// without texture, skinned or not) and materials from files or program
// states. Real: the kinds, the built-in set made once and released, the
// per-file cache. Simplified: a material file is only checked to exist.
#pragma once

#include <string>

#include "base/RefPtr.h"
#include "renderer/Material.h"

namespace cc {

class GLProgramState;

class Sprite3DMaterial : public Material {
public:
    enum class MaterialType { UNLIT, UNLIT_NOTEX, VERTEX_LIT, DIFFUSE, DIFFUSE_NOTEX, BUMPED_DIFFUSE, CUSTOM };

    // Makes the built-in materials (once).
    static void createBuiltInMaterial();
    static void releaseBuiltInMaterial();
    // A copy of the built-in material of the kind; null for CUSTOM.
    static Sprite3DMaterial* createBuiltInMaterial(MaterialType type, bool skinned);
    // Null when the file does not exist; one material per file is cached.
    static Sprite3DMaterial* createWithFilename(const std::string& path);
    static Sprite3DMaterial* createWithGLStateProgram(GLProgramState* programState);
    static void releaseCachedMaterial();
    static int getBuiltInMaterialCount();

    MaterialType getMaterialType() const { return _type; }
    bool isSkinned() const { return _skinned; }
    GLProgramState* getProgramState() const { return _programState; }
    Sprite3DMaterial* clone() const;

private:
    MaterialType _type = MaterialType::CUSTOM;
    bool _skinned = false;
    RefPtr<GLProgramState> _programState;
};

} // namespace cc
