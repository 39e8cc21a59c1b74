/*
 * Loads an OBJ model through the ObjFile readers and copies out its materials and mesh names.
 * Bundles from createBundle are entered in a process-wide set, which destroyBundle consults before
 * deleting.
 */
#include "3d/Bundle3D.h"

#include "platform/FileUtils.h"

#include <set>

namespace cc {

namespace {

std::set<const Bundle3D*>& createdBundles()
{
    static std::set<const Bundle3D*> bundles;
    return bundles;
}

} // namespace

Bundle3D* Bundle3D::createBundle()
{
    auto* bundle = new Bundle3D();
    createdBundles().insert(bundle);
    return bundle;
}

void Bundle3D::destroyBundle(Bundle3D* bundle)
{
    // The erase comes before the delete and only a listed pointer passes, so a second call with
    // the same pointer finds nothing and does nothing.
    if (createdBundles().erase(bundle))
        delete bundle;
}

bool Bundle3D::isCreatedBundle(const Bundle3D* bundle) { return createdBundles().count(bundle) != 0; }

std::vector<Vec3> Bundle3D::getTrianglesList(const std::string& path)
{
    if (path.empty())
        return {};
    return readObjTriangles(FileUtils::getInstance()->fullPathForFilename(path));
}

bool Bundle3D::load(const std::string& path)
{
    // Cleared first, so a bundle loaded earlier does not keep its old path and flag when the new
    // file fails.
    clear();
    const std::string full = FileUtils::getInstance()->fullPathForFilename(path);
    if (path.empty() || !readObjModel(full, &_model))
        return false;
    _path = full;
    _loaded = true;
    return true;
}

void Bundle3D::clear()
{
    _model = ObjModel();
    _path.clear();
    _loaded = false;
}

bool Bundle3D::loadSkinData(const std::string&, SkinData* skindata)
{
    if (skindata)
        skindata->boneNames.clear();
    return false;
}

bool Bundle3D::loadMaterials(MaterialDatas& materialdatas)
{
    // The caller's list is replaced even when nothing is loaded; the return value tells the two
    // apart.
    materialdatas.materials = _model.materials;
    return _loaded;
}

bool Bundle3D::loadNodes(NodeDatas& nodedatas)
{
    nodedatas.meshNames.clear();
    for (const ObjMesh& mesh : _model.meshes)
        nodedatas.meshNames.push_back(mesh.name);
    return _loaded;
}

bool Bundle3D::loadAnimationData(const std::string&, Animation3DData*) { return false; }

} // namespace cc
