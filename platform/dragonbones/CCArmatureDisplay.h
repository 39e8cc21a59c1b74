// The engine side of the skeleton kit stand-in: the armature display node,
// the engine slot and the engine texture atlas data.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "2d/Node.h"
#include "2d/SpriteFrame.h"
#include "Armature.h"
#include "base/RefPtr.h"
#include "base/Types.h"
#include "renderer/TrianglesCommand.h"

namespace cc {
class EventDispatcher;
class Texture2D;
}  // namespace cc

namespace dragonBones {

// A node that shows one armature and dispatches its events as custom events
// on an event dispatcher of its own.
class CCArmatureDisplay : public cc::Node, public IArmatureProxy {
public:
    static CCArmatureDisplay* create();
    CCArmatureDisplay();
    ~CCArmatureDisplay() override;

    void dbInit(Armature* armature) override;
    void dbClear() override;
    void dbUpdate() override;
    void dispose(bool disposeProxy = true) override;
    Armature* getArmature() const override { return _armature; }
    Animation* getAnimation() const override;
    bool hasDBEventListener(const std::string& type) const override;
    void dispatchDBEvent(const std::string& type, EventObject* value) override;
    // An empty listener is not registered: it would never do anything.
    void addDBEventListener(const std::string& type, const std::function<void(EventObject*)>& listener);
    void removeDBEventListener(const std::string& type, const std::function<void(EventObject*)>& listener);
    cc::EventDispatcher* getDBEventDispatcher() const { return _dispatcher.get(); }

private:
    Armature* _armature = nullptr;
    cc::RefPtr<cc::EventDispatcher> _dispatcher;
};

// A textured triangle mesh: its vertices in the parent's space, drawn in
// the node's colour and opacity through the renderer's triangles command.
class MeshDisplay : public cc::Node {
public:
    static MeshDisplay* create();
    // The region of the texture the uvs (0 to 1) lie in.
    void setRegion(cc::SpriteFrame* frame);
    // Positions (x, y pairs), uvs and the triangles' vertex indices.
    void setMesh(const std::vector<float>& positions, const std::vector<float>& uvs,
                 const std::vector<unsigned short>& triangles);
    void draw(cc::Renderer* renderer, const cc::Mat4& transform, uint32_t flags) override;
    cc::Texture2D* getTexture() const;
    // The slot's blend mode ("normal", "add", "multiply", "screen").
    void setBlendMode(const std::string& mode) { _blendMode = mode; }
    // The triangles as drawn (three corners each), in the parent's space.
    const std::vector<cc::V3F_C4B_T2F>& getTriangles() const { return _corners; }

private:
    cc::RefPtr<cc::SpriteFrame> _frame;
    std::vector<cc::V3F_C4B_T2F> _corners;
    std::unique_ptr<cc::TrianglesCommand> _command;
    std::string _blendMode = "normal";
};

class CCSlot : public Slot {
public:
    static std::size_t getTypeIndex() { return typeIndexOf<CCSlot>(); }
    std::size_t getClassTypeIndex() const override { return typeIndexOf<CCSlot>(); }
    // Held; refused (logged) when the node is or holds the display of the
    // slot's armature or of an armature above it, which hold the slot.
    void setCCDisplay(cc::Node* value);
    cc::Node* getCCDisplay() const { return _display.get(); }
    // The node that holds the slot's sprite; meshes and child armatures are
    // shown in it too.
    void setContainer(cc::Node* container) { _container = container; }
    // The frames of the displays, by display index (null where the atlas has
    // no region of that name).
    void setFrames(std::vector<cc::RefPtr<cc::SpriteFrame>> frames);
    // The display nodes of the child armatures, by display index.
    void setChildDisplays(std::vector<cc::RefPtr<cc::Node>> nodes);
    // The mesh node; null until a mesh is shown.
    MeshDisplay* getMeshNode() const { return _mesh.get(); }
    // The node that shows the current display (sprite, mesh or child
    // armature); null when none does.
    cc::Node* getShownNode() const;
    void _updateDisplay() override;
    // The shown node takes the display's pose on its bone; the kit's y axis
    // points down.
    void _updateTransform() override;
    void _updateColor() override;
    void _updateBlendMode() override;
    void _updateZOrder() override;
    // Forgets the node that held its displays, which may go first.
    void _disposeDisplay() override { _container = nullptr; }
    void _moveDisplay(Armature* armature) override;
    bool containsPoint(float x, float y) override;

private:
    // The sprite, the mesh and the child armatures' displays that there are.
    std::vector<cc::Node*> displayNodes() const;
    cc::RefPtr<cc::Node> _display;
    cc::Node* _container = nullptr;
    cc::RefPtr<MeshDisplay> _mesh;
    std::vector<cc::RefPtr<cc::SpriteFrame>> _frames;
    std::vector<cc::RefPtr<cc::Node>> _childDisplays;
    std::vector<float> _positions;
};

// One region of an atlas image: its place in the image (turned a quarter
// clockwise there when rotated, so the picture is region.height wide) and,
// for a trimmed picture, where the region lies in the whole picture (the
// region's corner at -frame.origin, in the picture's y-down space) and its
// whole size; a frame of size 0 when the picture is not trimmed.
struct TextureData {
    std::string name;
    cc::Rect region;
    bool rotated = false;
    cc::Rect frame;
};

class TextureAtlasData : public BaseObject {
public:
    ~TextureAtlasData() override;
    // Reads the atlas JSON text (name, imagePath, format, SubTexture list)
    // into this; false when the text is not such an object.
    bool parse(const char* text, std::size_t length, float scale);
    const TextureData* getTexture(const std::string& textureName) const;

    std::string name;
    std::string imagePath;
    float scale = 1.0f;
    // Pixel format code of the image: 1 RGBA8888, 2 BGRA8888, 3 RGBA4444,
    // 4 RGB888, 5 RGB565, 6 RGB5A1; any other leaves the engine's default.
    int format = 0;
    std::map<std::string, TextureData> textures;
    // The keys of the text that the reader passed over ("SubTexture.frameX"), each once.
    std::vector<std::string> unreadKeys;
};

class CCTextureAtlasData : public TextureAtlasData {
public:
    static std::size_t getTypeIndex() { return typeIndexOf<CCTextureAtlasData>(); }
    std::size_t getClassTypeIndex() const override { return typeIndexOf<CCTextureAtlasData>(); }
    // The image of the atlas; each region gets a sprite frame of it, which
    // holds the texture as long as the atlas keeps the frame.
    void setRenderTexture(cc::Texture2D* value);
    cc::Texture2D* getRenderTexture() const;
    cc::SpriteFrame* getFrame(const std::string& textureName) const;

private:
    cc::RefPtr<cc::Texture2D> _texture;
    std::map<std::string, cc::RefPtr<cc::SpriteFrame>> _frames;
};

}  // namespace dragonBones
