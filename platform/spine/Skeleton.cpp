// Skeleton poses: world transforms from the bone hierarchy with shear and
// transform modes, IK, transform and path constraints, skins, slot
// attachments, colours and the draw order.
#include "Skeleton.h"

#include <algorithm>
#include <cmath>

namespace spine {

namespace {

constexpr float kPi = 3.14159265358979323846f;
// Rotations, shears and their offsets are held in degrees, while the trigonometry below needs
// radians.
constexpr float kDegreesToRadians = kPi / 180.0f;
constexpr float kRadiansToDegrees = 180.0f / kPi;

// Goes through degrees so that angles in radians follow the same range and boundary rule as
// wrapDegrees.
float wrapRadians(float angle)
{
    return wrapDegrees(angle * kRadiansToDegrees) * kDegreesToRadians;
}

using Local = LocalTransform;

// Returns a copy. The IK and transform constraints alter such copies or the world values and leave
// the bone's own pose as it was, so posing the skeleton again does not pile their effects up.
Local localOf(const Bone& bone)
{
    return {bone.x, bone.y, bone.rotation, bone.scaleX, bone.scaleY, bone.shearX, bone.shearY};
}

}  // namespace

// Resets the local values alone; a, b, c, d and the world position stay stale until
// updateWorldTransform runs.
void Bone::setToSetupPose()
{
    x = data->x;
    y = data->y;
    rotation = data->rotation;
    scaleX = data->scaleX;
    scaleY = data->scaleY;
    shearX = data->shearX;
    shearY = data->shearY;
}

// The attachment is not reset here because finding it takes the skeleton's skins;
// Skeleton::setSlotsToSetupPose does that right after this call. An empty deform means the
// vertices are used as they are stored.
void Slot::setToSetupPose()
{
    color = data->color;
    dark = data->dark;
    deform.clear();
}

void IkConstraint::setToSetupPose()
{
    mix = data->mix;
    softness = data->softness;
    bendDirection = data->bendDirection;
    compress = data->compress;
    stretch = data->stretch;
}

void TransformConstraint::setToSetupPose()
{
    rotateMix = data->rotateMix;
    translateMix = data->translateMix;
    scaleMix = data->scaleMix;
    shearMix = data->shearMix;
}

void PathConstraint::setToSetupPose()
{
    position = data->position;
    spacing = data->spacing;
    rotateMix = data->rotateMix;
    translateMix = data->translateMix;
}

// Each entry of _order is a pair of kind (0 IK, 1 transform, 2 path) and index into that kind's
// vector, so the three kinds can be sorted into one sequence.
Skeleton::Skeleton(const SkeletonData& data) : _data(data)
{
    _bones.reserve(data.bones.size());
    for (const BoneData& bone : data.bones)
        _bones.emplace_back(bone);
    _slots.reserve(data.slots.size());
    for (const SlotData& slot : data.slots)
        _slots.emplace_back(slot);
    for (const IkConstraintData& ik : data.ikConstraints) {
        _order.emplace_back(0, static_cast<int>(_ik.size()));
        _ik.emplace_back(ik);
    }
    for (const TransformConstraintData& constraint : data.transformConstraints) {
        _order.emplace_back(1, static_cast<int>(_transform.size()));
        _transform.emplace_back(constraint);
    }
    for (const PathConstraintData& constraint : data.pathConstraints) {
        _order.emplace_back(2, static_cast<int>(_path.size()));
        _path.emplace_back(constraint);
    }
    auto orderOf = [this](const std::pair<int, int>& entry) {
        return entry.first == 0   ? _ik[entry.second].data->order
               : entry.first == 1 ? _transform[entry.second].data->order
                                  : _path[entry.second].data->order;
    };
    // The sort has to be stable: constraints with equal order keep the sequence of insertion, IK
    // before transform before path, and data order within a kind.
    std::stable_sort(_order.begin(), _order.end(),
                     [&](const std::pair<int, int>& l, const std::pair<int, int>& r) { return orderOf(l) < orderOf(r); });
    setSlotsToSetupPose();
    // Activity must be settled before the world update, which skips inactive bones and
    // constraints.
    updateActive();
    updateWorldTransform();
}

// Works in two stages, bones first and constraints after, because a constraint's activity depends
// on that of its target bone. It has to run again whenever _skin changes, as setSkin does.
void Skeleton::updateActive()
{
    for (Bone& bone : _bones)
        bone.active = !bone.data->skinRequired;
    if (_skin)
        for (int index : _skin->bones)
            // A listed bone brings its parents along.
            for (int b = index; b >= 0 && !_bones[b].active; b = _bones[b].data->parent)
                _bones[b].active = true;
    // The member pointer picks which of the skin's index lists to search. With no skin set the
    // answer is false, so a constraint that requires a skin stays inactive.
    auto listed = [this](const std::vector<int> Skin::*list, std::size_t index) {
        if (!_skin)
            return false;
        const std::vector<int>& indexes = (*_skin).*list;
        return std::find(indexes.begin(), indexes.end(), static_cast<int>(index)) != indexes.end();
    };
    for (std::size_t i = 0; i < _ik.size(); ++i)
        _ik[i].active = _bones[_ik[i].data->target].active &&
                        (!_ik[i].data->skinRequired || listed(&Skin::ikConstraints, i));
    for (std::size_t i = 0; i < _transform.size(); ++i)
        _transform[i].active = _bones[_transform[i].data->target].active &&
                               (!_transform[i].data->skinRequired || listed(&Skin::transformConstraints, i));
    // A path constraint targets a slot rather than a bone, so the bone that carries the slot
    // decides.
    for (std::size_t i = 0; i < _path.size(); ++i)
        _path[i].active = _bones[_slots[_path[i].data->target].data->bone].active &&
                          (!_path[i].data->skinRequired || listed(&Skin::pathConstraints, i));
}

Bone* Skeleton::findBone(const std::string& name)
{
    const int index = _data.findBone(name);
    return index < 0 ? nullptr : &_bones[index];
}

Slot* Skeleton::findSlot(const std::string& name)
{
    const int index = _data.findSlot(name);
    return index < 0 ? nullptr : &_slots[index];
}

namespace {

// Builds the 2x2 matrix whose columns (a, c) and (b, d) are the bone's x and y axes in world
// space. Rotation plus shearX gives the x axis its angle; the y axis stands 90 degrees further,
// plus shearY. For a root with rotation 90 and scale 2, 1, the x axis becomes (0, 2) and the y
// axis (-1, 0).
void computeWorld(Bone& bone, const Bone* parent, const Local& l, float skeletonX, float skeletonY)
{
    const float rx = (l.rotation + l.shearX) * kDegreesToRadians;
    const float ry = (l.rotation + 90 + l.shearY) * kDegreesToRadians;
    const float la = std::cos(rx) * l.scaleX, lb = std::cos(ry) * l.scaleY;
    const float lc = std::sin(rx) * l.scaleX, ld = std::sin(ry) * l.scaleY;
    // A root takes the skeleton's position directly, and its transform mode plays no part.
    if (!parent) {
        bone.a = la;
        bone.b = lb;
        bone.c = lc;
        bone.d = ld;
        bone.worldX = l.x + skeletonX;
        bone.worldY = l.y + skeletonY;
        return;
    }
    const float pa = parent->a, pb = parent->b, pc = parent->c, pd = parent->d;
    // The position goes through the parent's full matrix in every mode; the mode below affects
    // just the axes.
    bone.worldX = pa * l.x + pb * l.y + parent->worldX;
    bone.worldY = pc * l.x + pd * l.y + parent->worldY;
    // The part of the parent's transform the bone inherits.
    float ma = pa, mb = pb, mc = pc, md = pd;
    switch (bone.data->transformMode) {
    case TransformMode::Normal:
        break;
    case TransformMode::OnlyTranslation:
        ma = 1, mb = 0, mc = 0, md = 1;
        break;
    case TransformMode::NoRotationOrReflection:
        // Keeps the lengths of the parent's axes and drops their directions. A square root is not
        // negative, so a mirrored parent loses its reflection too: a parent x axis of (0, 2)
        // counts as (2, 0).
        ma = std::sqrt(pa * pa + pc * pc), mb = 0, mc = 0, md = std::sqrt(pb * pb + pd * pd);
        break;
    case TransformMode::NoScale:
    case TransformMode::NoScaleOrReflection: {
        // Takes nothing but the direction of the parent's x axis and builds a pure rotation from
        // it, so the parent's shear goes along with its scale.
        const float angle = std::atan2(pc, pa);
        ma = std::cos(angle), mb = -std::sin(angle), mc = std::sin(angle), md = std::cos(angle);
        // A negative determinant means the parent is mirrored. Turning the second column round
        // restores that reflection for NoScale, while NoScaleOrReflection keeps the plain
        // rotation.
        if (bone.data->transformMode == TransformMode::NoScale && pa * pd - pb * pc < 0)
            mb = -mb, md = -md;
        break;
    }
    }
    // The inherited matrix times the local one. The order matters, since the local transform
    // applies first.
    bone.a = ma * la + mb * lc;
    bone.b = ma * lb + mb * ld;
    bone.c = mc * la + md * lc;
    bone.d = mc * lb + md * ld;
}

}  // namespace

// Poses the bone from its local values, which overwrites whatever a constraint had given it. The
// parent's world transform must be up to date.
void Skeleton::updateBone(Bone& bone)
{
    const Bone* parent = bone.data->parent < 0 ? nullptr : &_bones[bone.data->parent];
    computeWorld(bone, parent, localOf(bone), x, y);
}

// Carries a constraint's result down the hierarchy. Bones the constraint set itself are already
// marked and are skipped, or their result would be lost. The marks spread in a single pass because
// parents come first: in a chain 0, 1, 2 with 0 marked, bone 1 is posed and marked, then bone 2
// sees that mark. A descendant posed here starts from its local pose, so an earlier constraint's
// effect on it is replaced.
void Skeleton::updateBelow(std::vector<char>& moved)
{
    for (std::size_t i = 0; i < _bones.size(); ++i) {
        const int parent = _bones[i].data->parent;
        if (!moved[i] && _bones[i].active && parent >= 0 && moved[parent]) {
            updateBone(_bones[i]);
            moved[i] = 1;
        }
    }
}

// Parents come before their children in the data, so one pass poses the
// bones; the constraints follow in their order.
void Skeleton::updateWorldTransform()
{
    // An inactive bone keeps the world values it had before.
    for (Bone& bone : _bones)
        if (bone.active)
            updateBone(bone);
    if (_order.empty())
        return;
    std::vector<char> moved(_bones.size());
    for (const auto& entry : _order) {
        const bool active = entry.first == 0   ? _ik[entry.second].active
                            : entry.first == 1 ? _transform[entry.second].active
                                               : _path[entry.second].active;
        if (!active)
            continue;
        // Marks left by the previous constraint would make updateBelow skip bones that need posing
        // again.
        std::fill(moved.begin(), moved.end(), 0);
        if (entry.first == 0)
            applyIk(_ik[entry.second], moved);
        else if (entry.first == 1)
            applyTransform(_transform[entry.second], moved);
        else
            applyPath(_path[entry.second], moved);
        // Done after each constraint rather than once at the end, so that the next one reads
        // targets and parents where they now stand.
        updateBelow(moved);
    }
}

// The point in the local space of the bone's parent (world space for a root).
static void toParentSpace(const std::vector<Bone>& bones, const Bone& bone, float wx, float wy, float skeletonX,
                          float skeletonY, float& lx, float& ly)
{
    // Undoes the skeleton offset that computeWorld adds to a root.
    if (bone.data->parent < 0) {
        lx = wx - skeletonX;
        ly = wy - skeletonY;
        return;
    }
    const Bone& p = bones[bone.data->parent];
    const float det = p.a * p.d - p.b * p.c;
    const float dx = wx - p.worldX, dy = wy - p.worldY;
    // A parent scaled to nothing, or with its axes in line, has no inverse. The plain world offset
    // stands in and avoids dividing by almost zero.
    if (std::fabs(det) < 1e-9f) {
        lx = dx;
        ly = dy;
        return;
    }
    // Multiplies by the inverse of the parent's matrix. For a parent turned 90 degrees (a 0, b -1,
    // c 1, d 0), a world offset of (0, 5) becomes the local (5, 0).
    lx = (p.d * dx - p.b * dy) / det;
    ly = (p.a * dy - p.c * dx) / det;
}

// Solves the angles in the space of the first bone's parent, blends them with the pose by mix, and
// poses the bones through computeWorld. One bone is simply aimed; with two, the second must be a
// child of the first, as it is posed against it. Returning early leaves no marks, so updateBelow
// then changes nothing.
void Skeleton::applyIk(const IkConstraint& ik, std::vector<char>& moved)
{
    const IkConstraintData& data = *ik.data;
    const Bone& target = _bones[data.target];
    const float mix = ik.mix;
    if (mix == 0 || data.bones.empty())
        return;
    Bone& first = _bones[data.bones[0]];
    float tx = 0, ty = 0;
    toParentSpace(_bones, first, target.worldX, target.worldY, x, y, tx, ty);
    // From here tx, ty is the vector from the first bone's origin to the target, in the parent's
    // space.
    tx -= first.x;
    ty -= first.y;
    const Bone* firstParent = first.data->parent < 0 ? nullptr : &_bones[first.data->parent];
    Local lf = localOf(first);
    if (data.bones.size() == 1) {
        // computeWorld adds shearX to the rotation when it places the x axis, so it is taken off
        // here for the axis itself to hit the target.
        float angle = std::atan2(ty, tx) * kRadiansToDegrees - first.shearX;
        // A negative scaleX makes the bone point backwards along its rotation, hence the half
        // turn.
        if (first.scaleX < 0)
            angle += 180;
        // Wrapping the difference avoids a turn the long way round. From 170 to -170 the raw
        // difference of -340 wraps to 20, and a mix of 0.5 gives 180.
        lf.rotation = first.rotation + wrapDegrees(angle - first.rotation) * mix;
        // Compress or stretch the bone's length to the target's distance.
        const float length = first.data->length * first.scaleX;
        const float distance = std::sqrt(tx * tx + ty * ty);
        // Compressing needs a length above the distance and therefore above zero; stretching tests
        // the length itself. Either way the division below is sound, and a bone of negative length
        // keeps its scale.
        if ((ik.compress && distance < length) || (ik.stretch && distance > length && length > 1e-4f)) {
            // Blends the scale factor from 1 by mix: a length of 100 with the target at 150 and a
            // mix of 0.5 gives 1.25, so the bone reaches 125.
            const float s = (distance / length - 1) * mix + 1;
            lf.scaleX *= s;
            if (data.uniform)
                lf.scaleY *= s;
        }
        computeWorld(first, firstParent, lf, x, y);
        moved[data.bones[0]] = 1;
        return;
    }
    // Two bones: the triangle of the first bone, the second and the target.
    Bone& second = _bones[data.bones[1]];
    // The second bone's origin relative to the first, before the first's rotation. It need not lie
    // on the first bone's x axis: l1 is the distance between the two joints, and offset below is
    // the angle of the line joining them.
    const float ox = second.x * first.scaleX, oy = second.y * first.scaleY;
    const float l1 = std::sqrt(ox * ox + oy * oy);
    // The sign is kept, so a negative scale makes the second bone point backwards in the triangle;
    // reach uses the absolute length.
    const float l2 = second.data->length * second.scaleX * first.scaleX;
    const float reach = l1 + std::fabs(l2);
    const float offset = std::atan2(oy, ox);
    float distance = std::sqrt(tx * tx + ty * ty);
    // Softness: a target within `softness` of full reach is drawn in along
    // a quadratic ease, so the chain straightens gently.
    const float softness = ik.softness;
    if (softness > 0 && distance > 0) {
        // How far the target is into the zone that begins `softness` short of full reach; zero or
        // less leaves the target alone.
        const float over = distance - (reach - softness);
        if (over > 0) {
            const float p = std::min(1.0f, over / (2 * softness)) - 1;
            // With reach 100, softness 20 and a target at 100, over is 20, p is -0.5 and the eased
            // distance is 95. From a distance of 120 on, p is 0 and the eased distance stays at
            // 100.
            const float eased = reach - softness + softness * (1 - p * p);
            // Scaling both parts alike keeps the direction to the target, which toTarget takes
            // from them later.
            tx *= eased / distance;
            ty *= eased / distance;
            distance = eased;
        }
    }
    float bend = 0;
    // With either length near zero there is no triangle and the cosine would divide by zero. The
    // bend stays 0 and the chain aims straight at the target.
    if (l1 > 1e-6f && std::fabs(l2) > 1e-6f) {
        // The law of cosines for the outer angle at the joint, where 0 is a straight chain. Two
        // lengths of 50 and a distance of 50 give -0.5, a bend of 120 degrees.
        const float cosine = (distance * distance - l1 * l1 - l2 * l2) / (2 * l1 * l2);
        if (cosine > 1 && ik.stretch && reach > 0) {
            // Scales the first bone alone; the second gets the scale through its parent's matrix
            // as far as its transform mode passes it on.
            const float s = (distance / reach - 1) * mix + 1;
            lf.scaleX *= s;
            if (data.uniform)
                lf.scaleY *= s;
        }
        // A target too far or too near puts the cosine outside -1 to 1, where acos yields NaN.
        // Clamping gives a straight or a fully folded chain instead. The sign of bendDirection
        // chooses the side the joint goes to.
        bend = std::acos(std::max(-1.0f, std::min(1.0f, cosine))) * static_cast<float>(ik.bendDirection);
    }
    const float toTarget = std::atan2(ty, tx);
    // Turns the first bone away from the target line by the angle the bent second bone takes up.
    // With equal lengths and a bend of 90 degrees that is 45 degrees.
    const float firstAngle = toTarget - std::atan2(l2 * std::sin(bend), l1 + l2 * std::cos(bend));
    // The solved angle is that of the line between the joints, so offset is taken off to get the
    // bone's x axis.
    const float firstRotation = (firstAngle - offset) * kRadiansToDegrees - first.shearX;
    lf.rotation = first.rotation + wrapDegrees(firstRotation - first.rotation) * mix;
    // Must come before the second bone is posed, as that reads the first one's new matrix.
    computeWorld(first, firstParent, lf, x, y);
    Local ls = localOf(second);
    // The bend is measured from the line between the joints, and this rotation from the first
    // bone's x axis, so offset is added back.
    const float secondRotation = (bend + offset) * kRadiansToDegrees - second.shearX;
    ls.rotation = second.rotation + wrapDegrees(secondRotation - second.rotation) * mix;
    computeWorld(second, &first, ls, x, y);
    moved[data.bones[0]] = 1;
    // Without its own mark the second bone would be posed again from its local values by
    // updateBelow, undoing the bend.
    moved[data.bones[1]] = 1;
}

// The local values that give the bone's world transform as it now stands
// (constraints may have moved it from its pose), with shearX 0.
LocalTransform Skeleton::appliedLocal(const Bone& bone) const
{
    // A root gets an identity parent placed at the skeleton's position, matching what computeWorld
    // does.
    float pa = 1, pb = 0, pc = 0, pd = 1, px = x, py = y;
    if (bone.data->parent >= 0) {
        const Bone& p = _bones[bone.data->parent];
        pa = p.a, pb = p.b, pc = p.c, pd = p.d, px = p.worldX, py = p.worldY;
    }
    Local l = localOf(bone);
    const float det = pa * pd - pb * pc;
    // The parent's matrix cannot be inverted, so the pose values are returned unchanged, shearX
    // included.
    if (std::fabs(det) < 1e-9f)
        return l;
    const float ia = pd / det, ib = -pb / det, ic = -pc / det, id = pa / det;
    const float dx = bone.worldX - px, dy = bone.worldY - py;
    l.x = ia * dx + ib * dy;
    l.y = ic * dx + id * dy;
    const float la = ia * bone.a + ib * bone.c, lb = ia * bone.b + ib * bone.d;
    const float lc = ic * bone.a + id * bone.c, ld = ic * bone.b + id * bone.d;
    l.scaleX = std::sqrt(la * la + lc * lc);
    // A reflection goes to scaleY, and scaleX comes out non-negative. A bone mirrored in x (la -1,
    // ld 1) is returned as scale 1, -1 with a half turn, which gives the same matrix.
    const float flip = la * ld - lb * lc < 0 ? -1.0f : 1.0f;
    l.scaleY = std::sqrt(lb * lb + ld * ld) * flip;
    l.shearX = 0;
    if (l.scaleX > 1e-5f) {
        l.rotation = std::atan2(lc, la) * kRadiansToDegrees;
        // Takes the rotation and the 90 degrees off the y axis's angle, since computeWorld adds
        // both again. The flip is removed first because scaleY already holds it.
        l.shearY = wrapDegrees(std::atan2(ld * flip, lb * flip) * kRadiansToDegrees - l.rotation - 90);
    } else {
        // An x axis of almost no length has no usable angle.
        l.rotation = 0;
        l.shearY = 0;
    }
    return l;
}

// The local forms work on the bones' local values (as applied), then pose
// the bone again from them; the relative forms add the target's values to
// the bone's instead of moving the bone toward them.
void Skeleton::applyTransformLocal(const TransformConstraint& constraint, std::vector<char>& moved)
{
    const TransformConstraintData& tc = *constraint.data;
    // Read once before the loop, so every bone in the list is mixed with the same target values.
    const Local t = appliedLocal(_bones[tc.target]);
    for (int index : tc.bones) {
        Bone& bone = _bones[index];
        Local l = appliedLocal(bone);
        if (tc.relative) {
            l.rotation += (t.rotation + tc.offsetRotation) * constraint.rotateMix;
            l.x += (t.x + tc.offsetX) * constraint.translateMix;
            l.y += (t.y + tc.offsetY) * constraint.translateMix;
            // A scale of 1 on the target is neutral. A target scale of 1.5 without offset and a
            // mix of 0.5 multiplies the bone's scale by 1.25.
            l.scaleX *= (t.scaleX - 1 + tc.offsetScaleX) * constraint.scaleMix + 1;
            l.scaleY *= (t.scaleY - 1 + tc.offsetScaleY) * constraint.scaleMix + 1;
            l.shearY += (t.shearY + tc.offsetShearY) * constraint.shearMix;
        } else {
            // Each value moves the given fraction of the way to the target's value plus offset; a
            // mix of 1 lands on it. Angles go by their wrapped difference.
            l.rotation += wrapDegrees(t.rotation + tc.offsetRotation - l.rotation) * constraint.rotateMix;
            l.x += (t.x + tc.offsetX - l.x) * constraint.translateMix;
            l.y += (t.y + tc.offsetY - l.y) * constraint.translateMix;
            l.scaleX += (t.scaleX + tc.offsetScaleX - l.scaleX) * constraint.scaleMix;
            l.scaleY += (t.scaleY + tc.offsetScaleY - l.scaleY) * constraint.scaleMix;
            l.shearY += wrapDegrees(t.shearY + tc.offsetShearY - l.shearY) * constraint.shearMix;
        }
        const Bone* parent = bone.data->parent < 0 ? nullptr : &_bones[bone.data->parent];
        computeWorld(bone, parent, l, x, y);
        moved[index] = 1;
    }
}

// The world relative form: the target's world rotation, position (of the
// offset point), scale and shear are added to each bone's.
void Skeleton::applyTransformRelative(const TransformConstraint& constraint, std::vector<char>& moved)
{
    const TransformConstraintData& tc = *constraint.data;
    const Bone& t = _bones[tc.target];
    // The matrix is copied before the loop, so bones written in it do not alter these values.
    const float ta = t.a, tb = t.b, tcc = t.c, td = t.d;
    for (int index : tc.bones) {
        Bone& bone = _bones[index];
        if (constraint.rotateMix != 0) {
            const float r = wrapRadians(std::atan2(tcc, ta) + tc.offsetRotation * kDegreesToRadians) *
                            constraint.rotateMix;
            // Multiplying by the rotation from the left turns both axes in world space and keeps
            // their lengths and the angle between them. The old values are saved first, as each
            // new one needs two of them.
            const float cs = std::cos(r), sn = std::sin(r);
            const float a = bone.a, b = bone.b, c = bone.c, d = bone.d;
            bone.a = cs * a - sn * c;
            bone.b = cs * b - sn * d;
            bone.c = sn * a + cs * c;
            bone.d = sn * b + cs * d;
        }
        if (constraint.translateMix != 0) {
            bone.worldX += (ta * tc.offsetX + tb * tc.offsetY + t.worldX) * constraint.translateMix;
            bone.worldY += (tcc * tc.offsetX + td * tc.offsetY + t.worldY) * constraint.translateMix;
        }
        if (constraint.scaleMix != 0) {
            // The target's axis length in world space, less the neutral 1, becomes a factor on the
            // bone's axis.
            const float sx = (std::sqrt(ta * ta + tcc * tcc) - 1 + tc.offsetScaleX) * constraint.scaleMix + 1;
            const float sy = (std::sqrt(tb * tb + td * td) - 1 + tc.offsetScaleY) * constraint.scaleMix + 1;
            bone.a *= sx;
            bone.c *= sx;
            bone.b *= sy;
            bone.d *= sy;
        }
        if (constraint.shearMix != 0) {
            // How far the angle between the target's axes departs from a right angle; an
            // unsheared, unmirrored target gives 0.
            const float shear = wrapRadians(std::atan2(td, tb) - std::atan2(tcc, ta) - kPi / 2);
            const float by = std::atan2(bone.d, bone.b) + (shear + tc.offsetShearY * kDegreesToRadians) *
                                                             constraint.shearMix;
            const float s = std::sqrt(bone.b * bone.b + bone.d * bone.d);
            // Shear turns the y axis alone. It is rebuilt with its length s, so the scale set
            // above survives.
            bone.b = std::cos(by) * s;
            bone.d = std::sin(by) * s;
        }
        moved[index] = 1;
    }
}

void Skeleton::applyTransform(const TransformConstraint& constraint, std::vector<char>& moved)
{
    const TransformConstraintData& tc = *constraint.data;
    // Local is tested first because applyTransformLocal handles its relative form itself. What
    // remains after the next test is the absolute world form, which moves each bone toward the
    // target.
    if (tc.local) {
        applyTransformLocal(constraint, moved);
        return;
    }
    if (tc.relative) {
        applyTransformRelative(constraint, moved);
        return;
    }
    const Bone& t = _bones[tc.target];
    const float ta = t.a, tb = t.b, tcc = t.c, td = t.d;
    for (int index : tc.bones) {
        Bone& bone = _bones[index];
        if (constraint.rotateMix != 0) {
            // The remaining turn from the bone's x axis to the target's, plus offset. With the
            // target at 90 degrees, the bone at 30 and a mix of 0.5, the bone turns 30 and ends at
            // 60.
            float r = std::atan2(tcc, ta) - std::atan2(bone.c, bone.a) + tc.offsetRotation * kDegreesToRadians;
            r = wrapRadians(r) * constraint.rotateMix;
            const float cs = std::cos(r), sn = std::sin(r);
            const float a = bone.a, b = bone.b, c = bone.c, d = bone.d;
            bone.a = cs * a - sn * c;
            bone.b = cs * b - sn * d;
            bone.c = sn * a + cs * c;
            bone.d = sn * b + cs * d;
        }
        if (constraint.translateMix != 0) {
            // The offset is measured along the target's own axes, so the point aimed at turns and
            // scales with the target.
            const float px = ta * tc.offsetX + tb * tc.offsetY + t.worldX;
            const float py = tcc * tc.offsetX + td * tc.offsetY + t.worldY;
            bone.worldX += (px - bone.worldX) * constraint.translateMix;
            bone.worldY += (py - bone.worldY) * constraint.translateMix;
        }
        if (constraint.scaleMix != 0) {
            float s = std::sqrt(bone.a * bone.a + bone.c * bone.c);
            // An axis of almost no length has no direction to scale, and dividing by s would blow
            // up, so it is left as it is.
            if (s > 1e-5f) {
                // The new length over the old one: a length of 2 with a target of 1 and a mix of
                // 0.5 gives 0.75, which makes the length 1.5.
                s = (s + (std::sqrt(ta * ta + tcc * tcc) - s + tc.offsetScaleX) * constraint.scaleMix) / s;
                bone.a *= s;
                bone.c *= s;
            }
            s = std::sqrt(bone.b * bone.b + bone.d * bone.d);
            if (s > 1e-5f) {
                s = (s + (std::sqrt(tb * tb + td * td) - s + tc.offsetScaleY) * constraint.scaleMix) / s;
                bone.b *= s;
                bone.d *= s;
            }
        }
        if (constraint.shearMix != 0) {
            const float by = std::atan2(bone.d, bone.b);
            // The angle between the target's axes less that between the bone's. If they are 70 and
            // 90 degrees apart, a full mix without offset turns the y axis by -20. The bone's axes
            // are read after the rotation and scale above.
            float r = std::atan2(td, tb) - std::atan2(tcc, ta) - (by - std::atan2(bone.c, bone.a));
            r = by + (wrapRadians(r) + tc.offsetShearY * kDegreesToRadians) * constraint.shearMix;
            const float s = std::sqrt(bone.b * bone.b + bone.d * bone.d);
            bone.b = std::cos(r) * s;
            bone.d = std::sin(r) * s;
        }
        moved[index] = 1;
    }
}

// The world transforms are not recomputed here; updateWorldTransform has to follow.
void Skeleton::setToSetupPose()
{
    setBonesToSetupPose();
    setSlotsToSetupPose();
}

// Constraint mixes and settings are reset along with the bones.
void Skeleton::setBonesToSetupPose()
{
    for (Bone& bone : _bones)
        bone.setToSetupPose();
    for (IkConstraint& ik : _ik)
        ik.setToSetupPose();
    for (TransformConstraint& constraint : _transform)
        constraint.setToSetupPose();
    for (PathConstraint& constraint : _path)
        constraint.setToSetupPose();
}

void Skeleton::setSlotsToSetupPose()
{
    // Also puts the draw order back to the slots' own order.
    _drawOrder.resize(_slots.size());
    for (std::size_t i = 0; i < _slots.size(); ++i) {
        _drawOrder[i] = static_cast<int>(i);
        _slots[i].setToSetupPose();
        // The name is looked up through the current skin, then the default one. It can be assigned
        // directly because the slot's deform has just been cleared.
        _slots[i].attachment = getAttachment(static_cast<int>(i), _slots[i].data->attachmentName);
    }
}

// An unknown name returns false and changes nothing. World transforms are not updated here, so
// bones the new skin switches on need updateWorldTransform before they are used.
bool Skeleton::setSkin(const std::string& name)
{
    const Skin* skin = _data.findSkin(name);
    if (!skin)
        return false;
    if (_skin) {
        // Wherever an attachment of the old skin shows, the new skin's of the
        // same slot and name takes its place (a slot the new skin leaves out
        // keeps what it shows). Names are the skin's keys: an attachment's own
        // name may be another one.
        for (const auto& [key, attachment] : _skin->getAttachments()) {
            const int index = key.first;
            // Compared by address, so a slot showing an attachment from elsewhere, such as the
            // default skin, is left alone.
            if (index < 0 || static_cast<std::size_t>(index) >= _slots.size() || _slots[index].attachment != &attachment)
                continue;
            if (const Attachment* replacement = skin->getAttachment(index, key.second))
                setSlotAttachment(index, replacement);
        }
    } else {
        // With no earlier skin there is nothing to match against, so the setup pose's attachment
        // names are looked up in the new skin. Slots for which it has none keep what they show.
        for (std::size_t i = 0; i < _slots.size(); ++i) {
            const int index = static_cast<int>(i);
            if (const Attachment* attachment = skin->getAttachment(index, _slots[i].data->attachmentName))
                setSlotAttachment(index, attachment);
        }
    }
    // Set after the loops, which need the old skin, and before updateActive, which reads the new
    // one.
    _skin = skin;
    updateActive();
    return true;
}

// The current skin goes first, so its entries hide the default skin's of the same slot and name.
// An empty name means no attachment and gives null, as does a name found in neither skin.
const Attachment* Skeleton::getAttachment(int slotIndex, const std::string& name) const
{
    if (name.empty())
        return nullptr;
    if (_skin)
        if (const Attachment* attachment = _skin->getAttachment(slotIndex, name))
            return attachment;
    const Skin* fallback = _data.getDefaultSkin();
    return fallback ? fallback->getAttachment(slotIndex, name) : nullptr;
}

void Skeleton::setSlotAttachment(int slotIndex, const Attachment* attachment)
{
    Slot& slot = _slots[slotIndex];
    // Setting the same attachment again keeps its deform.
    if (slot.attachment == attachment)
        return;
    // Deform offsets belong to the attachment they were keyed for.
    if (!attachment || !slot.attachment || attachment->deformSource != slot.attachment->deformSource)
        slot.deform.clear();
    slot.attachment = attachment;
}

bool Skeleton::setAttachment(const std::string& slotName, const std::string& attachmentName)
{
    const int index = _data.findSlot(slotName);
    if (index < 0)
        return false;
    const Attachment* attachment = getAttachment(index, attachmentName);
    // An empty name is a valid request to clear the slot, whereas a name that is not found returns
    // false and leaves the slot as it was.
    if (!attachmentName.empty() && !attachment)
        return false;
    setSlotAttachment(index, attachment);
    return true;
}

// Attachments' vertices ---------------------------------------------------------

void Attachment::computeWorldVertices(const Skeleton& skeleton, int slotIndex, std::vector<float>& out) const
{
    // Reads the bones' world values as they stand, so updateWorldTransform must have run for the
    // current pose.
    const Slot& slot = skeleton.getSlots()[slotIndex];
    const auto& bones = skeleton.getBones();
    const Bone& bone = bones[slot.data->bone];
    out.clear();
    if (type == AttachmentType::Region) {
        out.resize(8);
        // Turns the four corners that updateRegion left in offsets into world positions.
        for (int i = 0; i < 8; i += 2) {
            out[i] = bone.a * offsets[i] + bone.b * offsets[i + 1] + bone.worldX;
            out[i + 1] = bone.c * offsets[i] + bone.d * offsets[i + 1] + bone.worldY;
        }
        return;
    }
    if (type == AttachmentType::Point) {
        out = {bone.a * x + bone.b * y + bone.worldX, bone.c * x + bone.d * y + bone.worldY};
        return;
    }
    const std::vector<float>& deform = slot.deform;
    // The vector was cleared before, so this fills it with zeros, and a vertex the stored data
    // does not reach stays at 0, 0.
    out.resize(static_cast<std::size_t>(vertexCount) * 2);
    if (!isWeighted()) {
        // Offsets are applied just when there is one for each stored value; with another size the
        // stored vertices are used unchanged.
        const bool deformed = deform.size() == vertices.size();
        for (std::size_t i = 0; i + 1 < vertices.size() && i + 1 < out.size(); i += 2) {
            const float vx = vertices[i] + (deformed ? deform[i] : 0);
            const float vy = vertices[i + 1] + (deformed ? deform[i + 1] : 0);
            out[i] = bone.a * vx + bone.b * vy + bone.worldX;
            out[i + 1] = bone.c * vx + bone.d * vy + bone.worldY;
        }
        return;
    }
    // Weighted: `bones` holds per vertex its count then the bone indexes;
    // `vertices` holds x, y, weight per bone; deform has x, y per bone.
    const bool deformed = deform.size() * 3 == vertices.size() * 2;
    // Three cursors that run on across vertices: b in the bone list, v in vertices, f in deform.
    // With a bone list of 2, 5, 7, 1, 5 the first vertex uses bones 5 and 7 with values 0 to 5,
    // the second bone 5 with values 6 to 8.
    std::size_t b = 0, v = 0, f = 0;
    for (int i = 0; i < vertexCount && b < this->bones.size(); ++i) {
        const int count = this->bones[b++];
        float wx = 0, wy = 0;
        for (int k = 0; k < count && b < this->bones.size() && v + 2 < vertices.size(); ++k, v += 3, f += 2) {
            const Bone& weighted = bones[this->bones[b++]];
            const float vx = vertices[v] + (deformed ? deform[f] : 0);
            const float vy = vertices[v + 1] + (deformed ? deform[f + 1] : 0);
            const float weight = vertices[v + 2];
            // The bone's position is weighted too, and nothing is normalised here, so the weights
            // of a vertex have to add up to 1.
            wx += (weighted.a * vx + weighted.b * vy + weighted.worldX) * weight;
            wy += (weighted.c * vx + weighted.d * vy + weighted.worldY) * weight;
        }
        out[i * 2] = wx;
        out[i * 2 + 1] = wy;
    }
}

// Works out texture coordinates and, for a region, the corner offsets that computeWorldVertices
// reads. It has to run again after the region, size or local placement changes. Without a region
// the old values stay.
void Attachment::updateRegion()
{
    if (!region)
        return;
    const AtlasRegion& r = *region;
    if (type == AttachmentType::Region) {
        // The packed image within the original, placed over the attachment's size.
        const float ow = r.originalWidth > 0 ? static_cast<float>(r.originalWidth) : static_cast<float>(r.width);
        const float oh = r.originalHeight > 0 ? static_cast<float>(r.originalHeight) : static_cast<float>(r.height);
        // Attachment units per image pixel, or 0 for an image without size. A width of 100 over an
        // original of 50 gives 2; with an offset of 5 and a packed width of 40, the image runs
        // from -40 to 40 instead of -50 to 50.
        const float rsx = ow > 0 ? width / ow * scaleX : 0, rsy = oh > 0 ? height / oh * scaleY : 0;
        const float left = -width / 2 * scaleX + r.offsetX * rsx;
        const float bottom = -height / 2 * scaleY + r.offsetY * rsy;
        const float right = left + r.width * rsx, top = bottom + r.height * rsy;
        const float radians = rotation * kDegreesToRadians;
        const float cs = std::cos(radians), sn = std::sin(radians);
        // Bottom left, top left, top right, bottom right. The texture coordinates below must keep
        // this order.
        const float corners[8] = {left, bottom, left, top, right, top, right, bottom};
        for (int i = 0; i < 8; i += 2) {
            // Scale is already in the corners, so what is left is to rotate about the attachment's
            // origin and then move to x, y.
            offsets[i] = corners[i] * cs - corners[i + 1] * sn + x;
            offsets[i + 1] = corners[i] * sn + corners[i + 1] * cs + y;
        }
        // Texture corners in the same order; a packed image turned counter-
        // clockwise has the original's top edge on its left.
        if (r.rotate)
            uvs = {r.u2, r.v2, r.u, r.v2, r.u, r.v, r.u2, r.v};
        else
            uvs = {r.u, r.v2, r.u, r.v, r.u2, r.v, r.u2, r.v2};
        return;
    }
    if (type != AttachmentType::Mesh && type != AttachmentType::LinkedMesh)
        return;
    // Computed afresh from regionUVs, which stay unchanged, so switching to another region does
    // not build on the last one's result.
    uvs.resize(regionUVs.size());
    const float du = r.u2 - r.u, dv = r.v2 - r.v;
    for (std::size_t i = 0; i + 1 < regionUVs.size(); i += 2) {
        // regionUVs have v from the image's top.
        const float ru = regionUVs[i], rv = regionUVs[i + 1];
        if (r.rotate) {
            // Turned counter-clockwise: across the page runs down the picture,
            // down the page runs back along it.
            uvs[i] = r.u + rv * du;
            // The picture's top left (0, 0) lands at u, v2, the bottom left of the packed area,
            // and its top right (1, 0) at u, v. This agrees with the turned corners of a region.
            uvs[i + 1] = r.v2 - ru * dv;
        } else {
            uvs[i] = r.u + ru * du;
            uvs[i + 1] = r.v + rv * dv;
        }
    }
}

}  // namespace spine
