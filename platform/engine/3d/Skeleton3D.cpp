/*
 * Turns the poses that animations hand to bones into world matrices. Sources add weighted poses to
 * a bone, and updateBoneMatrix blends them into local matrices and then multiplies these down the
 * parent chain. Blending uses up the poses, so a source must add its pose again before each update
 * it wants to influence. Attached nodes put the bone's world matrix in front of their own
 * transform.
 */
#include "3d/Skeleton3D.h"

#include <algorithm>
#include <functional>

#include "base/Autoreleased.h"

namespace cc {

namespace {

Mat4 composePose(const Vec3& translation, const Quaternion& rotation, const Vec3& scale)
{
    // The order of the calls matters: swapping rotation and scale would change any rotated bone
    // with uneven scale.
    Mat4 m;
    Mat4::createTranslation(translation, &m);
    m.rotate(rotation);
    m.scale(scale);
    return m;
}

} // namespace

Bone3D* Bone3D::create(const std::string& name)
{
    auto* bone = new Bone3D();
    bone->_name = name;
    return autoreleasedIf(bone, true);
}

void Bone3D::setRestPose(const Vec3& translation, const Quaternion& rotation, const Vec3& scale)
{
    _restTranslation = translation;
    _restRotation = rotation.getNormalized();
    _restScale = scale;
    // Makes the rest pose the local matrix at once, so a bone that never receives a pose stands at
    // rest.
    _local = composePose(_restTranslation, _restRotation, _restScale);
}

void Bone3D::addPose(const void* source, const Vec3& translation, const Quaternion& rotation, const Vec3& scale,
                     float weight)
{
    // Written this way round to refuse NaN as well as zero and negative weights. A pose the source
    // added earlier stays.
    if (!(weight > 0))
        return;
    const Pose pose{source, translation, rotation.getNormalized(), scale, weight};
    for (Pose& held : _poses)
        if (held.source == source) {
            // One pose per source: adding twice before an update replaces the first instead of
            // counting double.
            held = pose;
            return;
        }
    _poses.push_back(pose);
}

void Bone3D::removePose(const void* source)
{
    _poses.erase(std::remove_if(_poses.begin(), _poses.end(), [source](const Pose& p) { return p.source == source; }),
                 _poses.end());
}

void Bone3D::blendPoses()
{
    // A bone no animation moves in a frame keeps its last pose.
    if (_poses.empty())
        return;
    float total = 0;
    for (const Pose& pose : _poses)
        total += pose.weight;
    // Weights below one in all leave the rest of the way to the rest pose.
    if (total < 1.0f)
        _poses.push_back({nullptr, _restTranslation, _restRotation, _restScale, 1.0f - total});
    // A weighted average. A single pose at x 8 with weight 0.25 and a rest pose at x 0 with weight
    // 0.75 give x 2; two poses at 2 and 6, both of weight 1, give 8 / 2 = 4.
    Vec3 translation, scale;
    Quaternion rotation(0, 0, 0, 0);
    float sum = 0;
    // Taken after the rest pose is appended, since push_back may move the elements and leave the
    // reference dangling.
    const Quaternion& first = _poses.front().rotation;
    for (const Pose& pose : _poses) {
        translation += pose.translation * pose.weight;
        scale += pose.scale * pose.weight;
        // Rotations on the same side as the first, so they add up.
        const float sign =
            first.x * pose.rotation.x + first.y * pose.rotation.y + first.z * pose.rotation.z + first.w * pose.rotation.w <
                    0
                ? -1.0f
                : 1.0f;
        // A quaternion and its negative are the same rotation, yet would cancel in a sum; the sign
        // prevents that.
        const float w = pose.weight * sign;
        rotation = Quaternion(rotation.x + pose.rotation.x * w, rotation.y + pose.rotation.y * w,
                              rotation.z + pose.rotation.z * w, rotation.w + pose.rotation.w * w);
        sum += pose.weight;
    }
    translation *= 1.0f / sum;
    scale *= 1.0f / sum;
    rotation.normalize();
    _poses.clear();
    _local = composePose(translation, rotation, scale);
}

Skeleton3D* Skeleton3D::create() { return autoreleasedIf(new Skeleton3D(), true); }

void Skeleton3D::addBone(Bone3D* bone)
{
    // The emplace doubles as the duplicate test, and the index it stores is the place the bone
    // takes in the list next.
    if (!bone || !_indexOf.emplace(bone, static_cast<int>(_bones.size())).second)
        return;
    _bones.pushBack(bone);
    // With equal names the first bone added keeps the name; later ones are reachable by index
    // only.
    _byName.emplace(bone->getName(), bone);
}

void Skeleton3D::removeAllBones()
{
    // The list and both lookups go together, or the lookups would still name dropped bones.
    _bones.clear();
    _indexOf.clear();
    _byName.clear();
}

Bone3D* Skeleton3D::getBoneByIndex(unsigned int index) const
{
    return index < _bones.size() ? _bones.at(index) : nullptr;
}

Bone3D* Skeleton3D::getBoneByName(const std::string& name) const
{
    const auto found = _byName.find(name);
    return found == _byName.end() ? nullptr : found->second;
}

int Skeleton3D::getBoneIndex(Bone3D* bone) const
{
    const auto found = _indexOf.find(bone);
    return found == _indexOf.end() ? -1 : found->second;
}

ssize_t Skeleton3D::getRootCount() const
{
    ssize_t count = 0;
    // Counts only bones with no parent at all; one whose parent is outside the skeleton is not a
    // root here.
    for (Bone3D* bone : _bones)
        count += bone->getParentBone() == nullptr;
    return count;
}

Bone3D* Skeleton3D::getRootBone(int index) const
{
    // The index counts down on roots alone, because the second test is skipped for bones with a
    // parent.
    for (Bone3D* bone : _bones)
        if (!bone->getParentBone() && index-- == 0)
            return bone;
    return nullptr;
}

void Skeleton3D::updateBoneMatrix()
{
    ++_matrixUpdates;
    // All local matrices are blended before any world matrix, since placing a bone may place its
    // parents ahead of their turn.
    for (Bone3D* bone : _bones)
        bone->blendPoses();
    // Parents first, whatever the order the bones were added in; a parent
    // outside the skeleton (or a loop of parents made from C++) counts as
    // none.
    std::vector<char> done(_bones.size(), 0);
    std::function<void(int, int)> place = [&](int index, int depth) {
        if (done[index])
            return;
        Bone3D* bone = _bones.at(index);
        const auto parent = _indexOf.find(bone->getParentBone());
        // The depth limit ends the recursion on a loop of parents. A proper chain of n bones
        // reaches depth n - 1 at most, so it is never cut short.
        const bool held = parent != _indexOf.end() && depth < _bones.size();
        if (held)
            place(parent->second, depth + 1);
        if (held && done[parent->second])
            Mat4::multiply(parent->first->_world, bone->_local, &bone->_world);
        else
            bone->_world = bone->_local;
        // Marks the bone so that children sharing a parent do not compute it again.
        done[index] = 1;
    };
    for (int i = 0; i < static_cast<int>(_bones.size()); ++i)
        place(i, 0);
}

AttachNode* AttachNode::create(Bone3D* bone)
{
    auto* node = new AttachNode();
    node->_bone = bone;
    return autoreleasedIf(node, node->init());
}

const Mat4& AttachNode::getNodeToParentTransform() const
{
    const Mat4& own = Node::getNodeToParentTransform();
    if (!_bone)
        return own;
    // The result lives in a member because a reference is returned; the next call overwrites it.
    Mat4::multiply(_bone->getWorldMat(), own, &_onBone);
    return _onBone;
}

} // namespace cc
