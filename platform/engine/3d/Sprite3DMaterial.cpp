/*
 * Hands out 3D sprite materials as clones of prototypes held in two static maps, or wraps a given
 * program state directly. The built-in prototypes are made together on first request, and those
 * for files one at a time. Because callers receive clones, setting a texture on one leaves the
 * prototype unchanged.
 */
#include "3d/Sprite3DMaterial.h"

#include <map>

#include "base/Autoreleased.h"
#include "base/RefPtr.h"
#include "platform/FileUtils.h"
#include "renderer/GLProgramState.h"

namespace cc {

namespace {

// Built-ins by (kind, skinned); files by resolved path. Both retain, and
// what is still held at exit is released with the maps.
std::map<std::pair<int, bool>, RefPtr<Sprite3DMaterial>>& builtIns()
{
    static std::map<std::pair<int, bool>, RefPtr<Sprite3DMaterial>> materials;
    return materials;
}

std::map<std::string, RefPtr<Sprite3DMaterial>>& cached()
{
    static std::map<std::string, RefPtr<Sprite3DMaterial>> materials;
    return materials;
}


} // namespace

Sprite3DMaterial* Sprite3DMaterial::clone() const
{
    auto* copy = new Sprite3DMaterial();
    copy->_type = _type;
    copy->_skinned = _skinned;
    // The program state is shared with the copy, not duplicated, so a change to its contents shows
    // in both.
    copy->_programState = _programState;
    copy->setTexture(getTexture());
    return autoreleasedIf(copy, true);
}

void Sprite3DMaterial::createBuiltInMaterial()
{
    if (!builtIns().empty())
        return;
    // Kinds below CUSTOM are built in, each made unskinned and skinned: N kinds give 2N
    // prototypes.
    for (int type = 0; type < static_cast<int>(MaterialType::CUSTOM); ++type)
        for (bool skinned : {false, true}) {
            auto* material = new Sprite3DMaterial();
            material->_type = static_cast<MaterialType>(type);
            material->_skinned = skinned;
            builtIns()[{type, skinned}] = material;
            // The map has taken its reference by now, so this gives up the one from new; releasing
            // before the insertion would free the material.
            material->release();
        }
}

void Sprite3DMaterial::releaseBuiltInMaterial() { builtIns().clear(); }

int Sprite3DMaterial::getBuiltInMaterialCount() { return static_cast<int>(builtIns().size()); }

Sprite3DMaterial* Sprite3DMaterial::createBuiltInMaterial(MaterialType type, bool skinned)
{
    createBuiltInMaterial();
    auto found = builtIns().find({static_cast<int>(type), skinned});
    // CUSTOM has no prototype, so asking for it gives null.
    return found == builtIns().end() ? nullptr : found->second->clone();
}

Sprite3DMaterial* Sprite3DMaterial::createWithFilename(const std::string& path)
{
    FileUtils* files = FileUtils::getInstance();
    const std::string full = files->fullPathForFilename(path);
    if (path.empty() || !files->isFileExist(full))
        return nullptr;
    // Looking up the resolved path lets different names for one file share a prototype.
    auto found = cached().find(full);
    if (found == cached().end()) {
        auto* material = new Sprite3DMaterial();
        material->_type = MaterialType::CUSTOM;
        found = cached().emplace(full, material).first;
        material->release();
    }
    return found->second->clone();
}

Sprite3DMaterial* Sprite3DMaterial::createWithGLStateProgram(GLProgramState* programState)
{
    if (!programState)
        return nullptr;
    auto* material = new Sprite3DMaterial();
    material->_type = MaterialType::CUSTOM;
    material->_programState = programState;
    return autoreleasedIf(material, true);
}

// Clones already handed out hold their own references and outlive this.
void Sprite3DMaterial::releaseCachedMaterial() { cached().clear(); }

} // namespace cc
