// Bones and skeletons of 3D sprites, and the attach node that follows a
// bone. Real: the bone tree (names, parents, roots, indices) and the attach
// nodes a sprite keeps per bone. Simplified: bones carry no poses, so an
// attach node stays where its sprite is.
#pragma once

#include <string>

#include "2d/Node.h"
#include "base/Ref.h"
#include "base/RefPtr.h"
#include "base/Vector.h"

namespace cc {

class Bone3D : public Ref {
public:
    static Bone3D* create(const std::string& name);
    const std::string& getName() const { return _name; }
    // Null for a root.
    Bone3D* getParentBone() const { return _parent; }
    void setParentBone(Bone3D* parent) { _parent = parent; }

private:
    std::string _name;
    Bone3D* _parent = nullptr;
};

class Skeleton3D : public Ref {
public:
    static Skeleton3D* create();

    // A null bone, or one already held, is ignored.
    void addBone(Bone3D* bone);
    void removeAllBones();
    ssize_t getBoneCount() const { return _bones.size(); }
    // Null outside the bones.
    Bone3D* getBoneByIndex(unsigned int index) const;
    Bone3D* getBoneByName(const std::string& name) const;
    // -1 for a bone not held.
    int getBoneIndex(Bone3D* bone) const;
    ssize_t getRootCount() const;
    // The index-th bone without a parent; null outside them.
    Bone3D* getRootBone(int index) const;
    void updateBoneMatrix() { ++_matrixUpdates; }
    int getMatrixUpdateCount() const { return _matrixUpdates; }

private:
    Vector<Bone3D*> _bones;
    int _matrixUpdates = 0;
};

class AttachNode : public Node {
public:
    // A node attached to `bone`; a null bone gives a node attached to none.
    static AttachNode* create(Bone3D* bone);
    Bone3D* getAttachBone() const { return _bone; }

private:
    RefPtr<Bone3D> _bone;
};

} // namespace cc
