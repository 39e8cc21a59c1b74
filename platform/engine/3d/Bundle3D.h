// The model-file reader: loads a Wavefront OBJ file and hands out its
// triangles. Not reference counted: createBundle and destroyBundle, or a
// bundle that Lua owns. Real: loading and the triangle list. Simplified:
// OBJ files have no skins, node trees or animations, so those loads fail;
// materials come out as the library's names and diffuse textures.
#pragma once

#include <string>
#include <vector>

#include "3d/ObjFile.h"
#include "math/Math.h"

namespace cc {

// Records of the engine's model data; no Lua form.
struct SkinData {
    std::vector<std::string> boneNames;
};
struct MaterialDatas {
    std::vector<ObjMaterial> materials;
};
struct NodeDatas {
    std::vector<std::string> meshNames;
};
struct Animation3DData;

class Bundle3D {
public:
    static Bundle3D* createBundle();
    // Frees a bundle that createBundle made; any other pointer (null, a
    // bundle made otherwise, one already freed) is left alone.
    static void destroyBundle(Bundle3D* bundle);
    static bool isCreatedBundle(const Bundle3D* bundle);
    // Every triangle of the model as three corners in a row; empty when the
    // file does not read.
    static std::vector<Vec3> getTrianglesList(const std::string& path);

    virtual ~Bundle3D() = default;
    // False (and the bundle cleared) when the file does not read.
    virtual bool load(const std::string& path);
    virtual void clear();
    virtual bool loadSkinData(const std::string& id, SkinData* skindata);
    virtual bool loadMaterials(MaterialDatas& materialdatas);
    virtual bool loadNodes(NodeDatas& nodedatas);
    virtual bool loadAnimationData(const std::string& id, Animation3DData* animationdata);

    bool isLoaded() const { return _loaded; }
    const std::string& getPath() const { return _path; }

private:
    ObjModel _model;
    std::string _path;
    bool _loaded = false;
};

} // namespace cc
