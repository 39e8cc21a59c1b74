// Node geometry: the node-to-parent matrix and everything derived from it,
// and the visit of the tree.
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "2d/Camera.h"
#include "2d/Director.h"
#include "2d/Node.h"
#include "base/Touch.h"

namespace cc {

namespace {

float degreesToRadians(float degrees) { return degrees * 3.14159265358979323846f / 180.0f; }

// The point enters at z 0 and the z of the result is dropped, so a node turned in 3D gives the
// flat x and y of the turned point, without perspective.
Vec2 applyToPoint(const Mat4& m, const Vec2& point)
{
    Vec3 v(point.x, point.y, 0.0f);
    m.transformPoint(&v);
    return Vec2(v.x, v.y);
}

AffineTransform toAffine(const Mat4& m)
{
    AffineTransform t;
    GLToCGAffine(m.m, &t);
    return t;
}

} // namespace

void Node::setPosition(const Vec2& position) { setPosition(position.x, position.y); }

void Node::setPosition(float x, float y)
{
    // Cleared before the equality check: setting the position the node already has must still stop
    // it from following its parent's size.
    _usingNormalizedPosition = false;
    if (_position.x == x && _position.y == y)
        return;
    _position.x = x;
    _position.y = y;
    markTransformDirty();
}

void Node::getPosition(float* x, float* y) const
{
    if (x)
        *x = _position.x;
    if (y)
        *y = _position.y;
}

// Goes through setPosition, so setting one coordinate also ends normalized positioning, with the
// other coordinate fixed at its current value.
void Node::setPositionX(float x) { setPosition(x, _position.y); }

void Node::setPositionY(float y) { setPosition(_position.x, y); }

void Node::setPositionZ(float z)
{
    _positionZ = z;
    markTransformDirty();
}

void Node::setPosition3D(const Vec3& position)
{
    setPositionZ(position.z);
    setPosition(position.x, position.y);
}

void Node::setPositionNormalized(const Vec2& position)
{
    _normalizedPosition = position;
    _usingNormalizedPosition = true;
    // Without a parent this changes nothing yet. The fraction is kept and applied when the
    // parent's size is set or the node is visited under a parent.
    updateNormalizedPosition();
}

// Turns the fraction into parent units: (0.5, 0.25) in a parent of 400 by 200 gives (200, 50). It
// writes _position directly because setPosition would switch the normalized mode off.
void Node::updateNormalizedPosition()
{
    if (!_usingNormalizedPosition || !_parent)
        return;
    const Size& size = _parent->getContentSize();
    _position.x = _normalizedPosition.x * size.width;
    _position.y = _normalizedPosition.y * size.height;
    markTransformDirty();
}

// Sets z as well, unlike the overload with two factors: after setScale(2), setScaleX(3) leaves y
// and z at 2.
void Node::setScale(float scale)
{
    _scaleZ = scale;
    setScale(scale, scale);
}

void Node::setScale(float scaleX, float scaleY)
{
    _scaleX = scaleX;
    _scaleY = scaleY;
    markTransformDirty();
}

void Node::setScaleX(float scaleX) { setScale(scaleX, _scaleY); }

void Node::setScaleY(float scaleY) { setScale(_scaleX, scaleY); }

void Node::setScaleZ(float scaleZ)
{
    _scaleZ = scaleZ;
    markTransformDirty();
}

void Node::setRotation(float rotation)
{
    // Equal values on both axes make a plain rotation. Different values, set through the two skew
    // setters, turn the axes by different angles and so shear the node.
    _rotationZ_X = _rotationZ_Y = rotation;
    markTransformDirty();
}

void Node::setRotationSkewX(float rotationX)
{
    _rotationZ_X = rotationX;
    markTransformDirty();
}

void Node::setRotationSkewY(float rotationY)
{
    _rotationZ_Y = rotationY;
    markTransformDirty();
}

void Node::setRotation3D(const Vec3& rotation)
{
    _rotationX = rotation.x;
    _rotationY = rotation.y;
    _rotationZ_X = _rotationZ_Y = rotation.z;
    markTransformDirty();
}

// The quaternion does not replace the angles set by the other setters; getNodeToParentTransform
// applies it on top of them.
void Node::setRotationQuat(const Quaternion& quat)
{
    _rotationQuat = quat;
    markTransformDirty();
}

void Node::setSkewX(float skewX)
{
    _skewX = skewX;
    markTransformDirty();
}

void Node::setSkewY(float skewY)
{
    _skewY = skewY;
    markTransformDirty();
}

void Node::setAnchorPoint(const Vec2& anchorPoint)
{
    _anchorPoint = anchorPoint;
    // The anchor is stored both as a fraction and in the node's units: (0.5, 0.5) of a 200 by 100
    // node is (100, 50). setContentSize works out the second form again, so the two must be
    // changed together.
    _anchorPointInPoints.x = _contentSize.width * anchorPoint.x;
    _anchorPointInPoints.y = _contentSize.height * anchorPoint.y;
    markTransformDirty();
}

void Node::setIgnoreAnchorPointForPosition(bool ignore)
{
    _ignoreAnchorPointForPosition = ignore;
    markTransformDirty();
}

void Node::setContentSize(const Size& contentSize)
{
    _contentSize = contentSize;
    _anchorPointInPoints.x = contentSize.width * _anchorPoint.x;
    _anchorPointInPoints.y = contentSize.height * _anchorPoint.y;
    _contentSizeDirty = true;
    markTransformDirty();
    // Children placed by fraction depend on this size and move with it; for the others the call
    // returns at once.
    for (Node* child : _children)
        child->updateNormalizedPosition();
}

// parent <- node: translate(position) * rotate/scale * skew * translate(-anchor),
// with the anchor added to the position when the node ignores it.
const Mat4& Node::getNodeToParentTransform() const
{
    if (!_transformDirty)
        return _transform;

    float x = _position.x;
    float y = _position.y;
    // Cancels the anchor shift made further down. With position 10, anchor 50 and scale 1, x
    // becomes 60 and the translation 60 - 50 = 10, so the node's origin lands on its position
    // while turning and scaling still go around the anchor.
    if (_ignoreAnchorPointForPosition) {
        x += _anchorPointInPoints.x;
        y += _anchorPointInPoints.y;
    }
    // Clockwise degrees: the x axis turns by the y rotation skew, the y axis by the x one.
    const float radiansX = -degreesToRadians(_rotationZ_X);
    const float radiansY = -degreesToRadians(_rotationZ_Y);

    if (_rotationX == 0.0f && _rotationY == 0.0f && _rotationQuat.isIdentity()) {
        // The 2D case written out: [a c; b d] = rotation and scale times the
        // skew, then the anchor moved back through it. Unturned and
        // unskewed nodes need no trigonometry.
        float a = _scaleX, b = 0, c = 0, d = _scaleY;
        // At scale 1 a rotation of 90 gives a = 0, b = -1, c = 1, d = 0: the node's x axis points
        // down and its y axis right, a clockwise quarter turn.
        if (radiansX != 0.0f || radiansY != 0.0f) {
            a = std::cos(radiansY) * _scaleX;
            b = std::sin(radiansY) * _scaleX;
            c = -std::sin(radiansX) * _scaleY;
            d = std::cos(radiansX) * _scaleY;
        }
        if (_skewX != 0.0f || _skewY != 0.0f) {
            const float tanX = std::tan(degreesToRadians(_skewX));
            const float tanY = std::tan(degreesToRadians(_skewY));
            // The new a and b wait in a2 and b2 because the lines for c and d still need the old
            // ones. For an unturned node with _skewX 45, c becomes 1, so the point (0, 10) moves
            // to (10, 10).
            const float a2 = a + c * tanY, b2 = b + d * tanY;
            c = a * tanX + c;
            d = b * tanX + d;
            a = a2;
            b = b2;
        }
        float* m = _transform.m;
        m[0] = a;
        m[1] = b;
        m[2] = 0;
        m[3] = 0;
        m[4] = c;
        m[5] = d;
        m[6] = 0;
        m[7] = 0;
        m[8] = 0;
        m[9] = 0;
        m[10] = _scaleZ;
        m[11] = 0;
        // Chosen so that the anchor lands exactly on (x, y): with x 100, scale 2 and anchor 50 the
        // translation is 100 - 2 * 50 = 0, and the anchor maps to 2 * 50 + 0 = 100.
        m[12] = x - (a * _anchorPointInPoints.x + c * _anchorPointInPoints.y);
        m[13] = y - (b * _anchorPointInPoints.x + d * _anchorPointInPoints.y);
        m[14] = _positionZ;
        m[15] = 1;
    } else {
        // Turned about x first, then y (counter-clockwise seen from the
        // positive end of each axis), then clockwise about z as above.
        Mat4 turnZ;
        turnZ.m[0] = std::cos(radiansY);
        turnZ.m[1] = std::sin(radiansY);
        turnZ.m[4] = -std::sin(radiansX);
        turnZ.m[5] = std::cos(radiansX);
        Mat4 turnX, turnY, scale;
        Mat4::createRotationX(degreesToRadians(_rotationX), &turnX);
        Mat4::createRotationY(degreesToRadians(_rotationY), &turnY);
        Mat4::createScale(_scaleX, _scaleY, _scaleZ, &scale);
        Mat4 rotateScale = turnZ * turnY * turnX * scale;
        if (!_rotationQuat.isIdentity()) {
            Mat4 turn;
            Mat4::createRotation(_rotationQuat, &turn);
            // Multiplied from the left, so the quaternion turns the node after its scale and its
            // three angles. Matrices here act on a point from right to left.
            rotateScale = turn * rotateScale;
        }
        Mat4 skew;
        skew.m[1] = std::tan(degreesToRadians(_skewY));
        skew.m[4] = std::tan(degreesToRadians(_skewX));
        Mat4 translate;
        Mat4::createTranslation(x, y, _positionZ, &translate);
        Mat4 anchor;
        Mat4::createTranslation(-_anchorPointInPoints.x, -_anchorPointInPoints.y, 0.0f, &anchor);
        _transform = translate * rotateScale * skew * anchor;
    }
    // Multiplied from the right, so the extra matrix acts on points in the node's own space before
    // the node's anchor, skew, scale, rotation and position do.
    if (_useAdditionalTransform)
        _transform = _transform * _additionalTransform;
    _transformDirty = false;
    return _transform;
}

Mat4 Node::getNodeToParentTransform(Node* ancestor) const
{
    Mat4 t = getNodeToParentTransform();
    // Each parent's matrix goes on the left, and the walk stops before ancestor's own, so the
    // result is in ancestor's space. A null ancestor, or one that is not above this node, takes
    // the walk up to the root and gives world space.
    for (const Node* p = _parent; p && p != ancestor; p = p->_parent)
        t = p->getNodeToParentTransform() * t;
    return t;
}

AffineTransform Node::getNodeToParentAffineTransform() const { return toAffine(getNodeToParentTransform()); }

AffineTransform Node::getNodeToParentAffineTransform(Node* ancestor) const
{
    return toAffine(getNodeToParentTransform(ancestor));
}

// Replaces the cached matrix but not the position, scale and other fields. It therefore lasts
// until the transform is next marked dirty, when the matrix is built from the fields again.
// _transformUpdated makes the next visit pass the change on to the children.
void Node::setNodeToParentTransform(const Mat4& transform)
{
    _transform = transform;
    _transformDirty = false;
    _inverseDirty = true;
    _transformUpdated = true;
}

const Mat4& Node::getParentToNodeTransform() const
{
    // Both flags count: with _transformDirty set, the stored inverse belongs to an outdated
    // matrix. The getter called here rebuilds that matrix first.
    if (_inverseDirty || _transformDirty) {
        _inverse = getNodeToParentTransform().getInversed();
        _inverseDirty = false;
    }
    return _inverse;
}

AffineTransform Node::getParentToNodeAffineTransform() const { return toAffine(getParentToNodeTransform()); }

Mat4 Node::getNodeToWorldTransform() const { return getNodeToParentTransform(nullptr); }

AffineTransform Node::getNodeToWorldAffineTransform() const { return toAffine(getNodeToWorldTransform()); }

// Nothing is cached here: each call multiplies the matrices up to the root and inverts the
// product, so convert many points with one fetched matrix.
Mat4 Node::getWorldToNodeTransform() const { return getNodeToWorldTransform().getInversed(); }

AffineTransform Node::getWorldToNodeAffineTransform() const { return toAffine(getWorldToNodeTransform()); }

void Node::setAdditionalTransform(const Mat4* additionalTransform)
{
    // Null switches the extra matrix off. Otherwise it is copied, so the caller's matrix need not
    // outlive the call.
    _useAdditionalTransform = additionalTransform != nullptr;
    if (additionalTransform)
        _additionalTransform = *additionalTransform;
    markTransformDirty();
}

void Node::setAdditionalTransform(const AffineTransform& additionalTransform)
{
    Mat4 m;
    CGAffineToGL(additionalTransform, m.m);
    setAdditionalTransform(&m);
}

Vec2 Node::convertToNodeSpace(const Vec2& worldPoint) const { return applyToPoint(getWorldToNodeTransform(), worldPoint); }

Vec2 Node::convertToWorldSpace(const Vec2& nodePoint) const { return applyToPoint(getNodeToWorldTransform(), nodePoint); }

Vec2 Node::convertToNodeSpaceAR(const Vec2& worldPoint) const
{
    // Measured from the anchor instead of the node's origin: in a 100 by 100 node anchored at its
    // middle, a touch on the middle gives (0, 0).
    return convertToNodeSpace(worldPoint) - _anchorPointInPoints;
}

Vec2 Node::convertToWorldSpaceAR(const Vec2& nodePoint) const
{
    return convertToWorldSpace(nodePoint + _anchorPointInPoints);
}

Vec2 Node::convertTouchToNodeSpace(Touch* touch) const
{
    return touch ? convertToNodeSpace(touch->getLocation()) : Vec2();
}

Vec2 Node::convertTouchToNodeSpaceAR(Touch* touch) const
{
    return touch ? convertToNodeSpaceAR(touch->getLocation()) : Vec2();
}

Vec2 Node::transformPoint(Vec2 point) const { return applyToPoint(getNodeToParentTransform(), point); }

// The box is in the parent's space and covers the node's own content size, not its children. All
// four corners are needed because a turn can make any of them the outermost: 100 by 50, turned by
// 90 around an anchor at the origin, spans x 0 to 50 and y -100 to 0.
Rect Node::getBoundingBox() const
{
    const Mat4& t = getNodeToParentTransform();
    const Vec2 corners[4] = {
        applyToPoint(t, Vec2(0, 0)),
        applyToPoint(t, Vec2(_contentSize.width, 0)),
        applyToPoint(t, Vec2(0, _contentSize.height)),
        applyToPoint(t, Vec2(_contentSize.width, _contentSize.height)),
    };
    float minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
    for (const Vec2& c : corners) {
        minX = std::min(minX, c.x);
        maxX = std::max(maxX, c.x);
        minY = std::min(minY, c.y);
        maxY = std::max(maxY, c.y);
    }
    return Rect(minX, minY, maxX - minX, maxY - minY);
}

// Drawing ------------------------------------------------------------------

// Never freed: nodes may change their children while static objects are
// destroyed at exit.
std::vector<Node::ChildrenWalk*>& Node::ChildrenWalk::walks()
{
    static auto* list = new std::vector<ChildrenWalk*>();
    return *list;
}

// _list stays the identity of the walked list, which willChange compares, while _data is what the
// walk reads. Walks must end in the reverse order of their start, as nested locals do, because the
// destructor just removes the last entry.
Node::ChildrenWalk::ChildrenWalk(const Vector<Node*>& children) : _list(&children), _data(&children)
{
    walks().push_back(this);
}

// The kept copy releases its children after this, once the walk is off the list.
Node::ChildrenWalk::~ChildrenWalk() { walks().pop_back(); }

// Must be called before the list changes, as the copy has to show the old state. Each walk over
// this list without a copy gets one and reads on from it, so indices stay valid: if the first of
// three children removes the second, the walk still visits all three. Later changes leave the copy
// alone.
void Node::ChildrenWalk::willChange(const Vector<Node*>& children)
{
    for (ChildrenWalk* walk : walks())
        if (walk->_list == &children && !walk->_kept) {
            walk->_kept = std::make_unique<Vector<Node*>>(children);
            walk->_data = walk->_kept.get();
        }
}

void Node::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    // Leaves before the update marks are cleared, so a change made while the node is hidden is
    // still reported by the first visit after it is shown.
    if (!_visible)
        return;
    uint32_t flags = parentFlags;
    if (_transformUpdated)
        flags |= FLAGS_TRANSFORM_DIRTY;
    if (_contentSizeDirty)
        flags |= FLAGS_CONTENT_SIZE_DIRTY;
    // Has to come before the matrix is fetched, so that a position given as a fraction of the
    // parent's size is current in it.
    updateNormalizedPosition();
    Mat4::multiply(parentTransform, getNodeToParentTransform(), &_modelViewTransform);
    _transformUpdated = false;
    _contentSizeDirty = false;

    if (_children.empty()) {
        // A leaf (most sprites): nothing to order or walk, and nothing of
        // the node is read after its draw, which may let go of it.
        const Camera* camera = Camera::getVisitingCamera();
        if (!camera || (getCameraMask() & static_cast<unsigned short>(camera->getCameraFlag())) != 0)
            draw(renderer, _modelViewTransform, flags);
        return;
    }
    // The walk goes on after the draw, which may let go of this node's last
    // holder (not always a list under walk: a clipper's stencil, the
    // director's notification node): held until the walk ends.
    const RefPtr<Node> held(this);
    // Sorted before the walk begins, since the loops below rely on children with negative z order
    // coming first.
    sortAllChildren();
    {
        const ChildrenWalk children(_children);
        size_t i = 0;
        auto visitChild = [&](Node* child) {
            if (Node* next = children.at(i + 1))
                prefetchVisit(next);
            child->visit(renderer, _modelViewTransform, flags);
        };
        Node* child = children.at(0);
        for (; child && child->_localZOrder < 0; child = children.at(++i))
            visitChild(child);
        // In a camera's pass only the nodes whose mask holds its flag draw.
        const Camera* camera = Camera::getVisitingCamera();
        if (!camera || (getCameraMask() & static_cast<unsigned short>(camera->getCameraFlag())) != 0)
            draw(renderer, _modelViewTransform, flags);
        // Carries on at the index where the first loop stopped. With z orders -1, 0 and 2, the
        // first loop visits one child and leaves i at 1, the node draws itself, and this loop
        // visits the other two.
        for (child = children.at(i); child; child = children.at(++i))
            visitChild(child);
    }
}

// Queues the node's drawing on the director's renderer (drawn at the next
// render, or at once by a render texture between its begin and end).
void Node::visit()
{
    // Starting from the parent's world matrix puts a node visited on its own where it would be in
    // a visit from the root.
    visit(Director::getInstance()->getRenderer(), _parent ? _parent->getNodeToWorldTransform() : Mat4::IDENTITY, 0);
}

void Node::draw(Renderer* /*renderer*/, const Mat4& /*transform*/, uint32_t /*flags*/) {}

// Reuses the matrix of the last visit and passes a null renderer, so an override reached this way
// must cope with null.
void Node::draw() { draw(nullptr, _modelViewTransform, FLAGS_TRANSFORM_DIRTY); }

void Node::updateTransform()
{
    for (Node* child : _children)
        child->updateTransform();
}

} // namespace cc
