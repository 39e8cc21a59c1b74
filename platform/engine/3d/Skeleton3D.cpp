#include "3d/Skeleton3D.h"

#include "base/Autoreleased.h"

namespace cc {

Bone3D* Bone3D::create(const std::string& name)
{
    auto* bone = new Bone3D();
    bone->_name = name;
    return autoreleasedIf(bone, true);
}

Skeleton3D* Skeleton3D::create() { return autoreleasedIf(new Skeleton3D(), true); }

void Skeleton3D::addBone(Bone3D* bone)
{
    if (bone && !_bones.contains(bone))
        _bones.pushBack(bone);
}

void Skeleton3D::removeAllBones() { _bones.clear(); }

Bone3D* Skeleton3D::getBoneByIndex(unsigned int index) const
{
    return index < _bones.size() ? _bones.at(index) : nullptr;
}

Bone3D* Skeleton3D::getBoneByName(const std::string& name) const
{
    for (Bone3D* bone : _bones)
        if (bone->getName() == name)
            return bone;
    return nullptr;
}

int Skeleton3D::getBoneIndex(Bone3D* bone) const
{
    for (ssize_t i = 0; i < _bones.size(); ++i)
        if (_bones.at(i) == bone)
            return static_cast<int>(i);
    return -1;
}

ssize_t Skeleton3D::getRootCount() const
{
    ssize_t count = 0;
    for (Bone3D* bone : _bones)
        count += bone->getParentBone() == nullptr;
    return count;
}

Bone3D* Skeleton3D::getRootBone(int index) const
{
    for (Bone3D* bone : _bones)
        if (!bone->getParentBone() && index-- == 0)
            return bone;
    return nullptr;
}

AttachNode* AttachNode::create(Bone3D* bone)
{
    auto* node = new AttachNode();
    node->_bone = bone;
    return autoreleasedIf(node, node->init());
}

} // namespace cc
