// The root of a tree that the director runs: a node the size of the window,
// anchored at its centre and ignoring the anchor for its position.
#pragma once

#include <memory>

#include "2d/Node.h"

namespace cc {

class PhysicsWorld;

class Scene : public Node {
public:
    static Scene* create();
    static Scene* createWithSize(const Size& size);

    Scene();
    bool init() override;
    bool initWithSize(const Size& size);
    std::string getDescription() const override;

    // A scene with a physics world, stepped every frame the director runs it.
    static Scene* createWithPhysics();
    bool initWithPhysics();
    PhysicsWorld* getPhysicsWorld() const { return _physicsWorld.get(); }
    void stepPhysics(float delta);
    ~Scene() override;

private:
    std::unique_ptr<PhysicsWorld> _physicsWorld;
};

} // namespace cc
