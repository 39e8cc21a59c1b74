// Bones and skeletons of 3D sprites, and the attach node that follows a
// bone. A bone has a rest pose (translation, rotation, scale against its
// parent); animations add weighted poses during a frame, and the skeleton's
// update blends them (the rest pose fills what their weights leave) into
// each bone's local and world matrices (world: the sprite's model space). A
// bone that no animation moves in a frame keeps its last pose.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "2d/Node.h"
#include "base/Ref.h"
#include "base/RefPtr.h"
#include "base/Vector.h"
#include "math/Math.h"
#include "math/Quaternion.h"

namespace cc {

class Bone3D : public Ref {
public:
    static Bone3D* create(const std::string& name);
    const std::string& getName() const { return _name; }
    // Null for a root.
    Bone3D* getParentBone() const { return _parent; }
    void setParentBone(Bone3D* parent) { _parent = parent; }

    void setRestPose(const Vec3& translation, const Quaternion& rotation, const Vec3& scale);
    const Vec3& getRestTranslation() const { return _restTranslation; }
    const Quaternion& getRestRotation() const { return _restRotation; }
    const Vec3& getRestScale() const { return _restScale; }
    // A pose for this frame with a weight (0 or less adds nothing); a later
    // pose of the same source replaces the earlier one.
    void addPose(const void* source, const Vec3& translation, const Quaternion& rotation, const Vec3& scale,
                 float weight);
    // Drops the pose of that source not yet blended.
    void removePose(const void* source);
    // The pose the last update blended, against the parent.
    const Mat4& getLocalMat() const { return _local; }
    // The pose the last update blended, in the skeleton's space.
    const Mat4& getWorldMat() const { return _world; }

private:
    friend class Skeleton3D;
    struct Pose {
        const void* source;
        Vec3 translation;
        Quaternion rotation;
        Vec3 scale;
        float weight;
    };
    // Blends the poses added since the last update into the local matrix.
    void blendPoses();

    std::string _name;
    Bone3D* _parent = nullptr;
    Vec3 _restTranslation;
    Quaternion _restRotation;
    Vec3 _restScale = Vec3(1, 1, 1);
    std::vector<Pose> _poses;
    Mat4 _local;
    Mat4 _world;
};

class Skeleton3D : public Ref {
public:
    static Skeleton3D* create();

    // A null bone, or one already held, is ignored.
    void addBone(Bone3D* bone);
    void removeAllBones();
    ssize_t getBoneCount() const { return _bones.size(); }
    const Vector<Bone3D*>& getBones() const { return _bones; }
    // Null outside the bones.
    Bone3D* getBoneByIndex(unsigned int index) const;
    Bone3D* getBoneByName(const std::string& name) const;
    // -1 for a bone not held.
    int getBoneIndex(Bone3D* bone) const;
    ssize_t getRootCount() const;
    // The index-th bone without a parent; null outside them.
    Bone3D* getRootBone(int index) const;
    // Blends each bone's poses and computes the world matrices, parents
    // first.
    void updateBoneMatrix();
    int getMatrixUpdateCount() const { return _matrixUpdates; }

private:
    Vector<Bone3D*> _bones;
    // Each bone's index, and the first bone of each name: animations look
    // their bones up every frame.
    std::unordered_map<const Bone3D*, int> _indexOf;
    std::unordered_map<std::string, Bone3D*> _byName;
    int _matrixUpdates = 0;
};

// A node placed on a bone: its transform is the bone's world matrix (in its
// sprite's space) followed by the node's own.
class AttachNode : public Node {
public:
    // A node attached to `bone`; a null bone gives a node attached to none.
    static AttachNode* create(Bone3D* bone);
    Bone3D* getAttachBone() const { return _bone; }

    using Node::getNodeToParentTransform;
    const Mat4& getNodeToParentTransform() const override;

private:
    RefPtr<Bone3D> _bone;
    mutable Mat4 _onBone;
};

} // namespace cc
