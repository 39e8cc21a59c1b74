// The engine side of the skeleton kit stand-in: the armature display node,
// the engine slot and the engine texture atlas data.
#pragma once

#include <functional>
#include <string>

#include "2d/Node.h"
#include "Armature.h"
#include "base/RefPtr.h"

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

class CCSlot : public Slot {
public:
    static std::size_t getTypeIndex() { return typeIndexOf<CCSlot>(); }
    std::size_t getClassTypeIndex() const override { return typeIndexOf<CCSlot>(); }
    void setCCDisplay(cc::Node* value) { _display = value; }
    cc::Node* getCCDisplay() const { return _display.get(); }

private:
    cc::RefPtr<cc::Node> _display;
};

class TextureAtlasData : public BaseObject {
public:
    ~TextureAtlasData() override;
    std::string name;
    std::string imagePath;
    float scale = 1.0f;
};

class CCTextureAtlasData : public TextureAtlasData {
public:
    static std::size_t getTypeIndex() { return typeIndexOf<CCTextureAtlasData>(); }
    std::size_t getClassTypeIndex() const override { return typeIndexOf<CCTextureAtlasData>(); }
    void setRenderTexture(cc::Texture2D* value);
    cc::Texture2D* getRenderTexture() const;

private:
    cc::RefPtr<cc::Texture2D> _texture;
};

}  // namespace dragonBones
