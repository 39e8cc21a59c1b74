/*
 * Builds a camera's projection, takes its view from the node's world transform and caches their
 * product together with six frustum planes. The init methods, lookAt and setAdditionalProjection
 * set a dirty flag, and getViewMatrix sets it when the node's transform has changed;
 * getViewProjectionMatrix then rebuilds product and planes in one go. Projecting, unprojecting and
 * box tests go through that getter, so they follow the node without being told of a move. Entering
 * and leaving the tree registers the camera with its scene and removes it, while apply and restore
 * bracket its drawing through the static visiting camera and the viewport.
 */
#include "2d/Camera.h"

#include <GL/glew.h>

#include <cmath>
#include <cstring>

#include "2d/CameraBackgroundBrush.h"
#include "2d/Director.h"
#include "2d/GLView.h"
#include "2d/Scene.h"
#include "math/CheckedNumbers.h"

namespace cc {

Camera* Camera::_visitingCamera = nullptr;
// A zero width or height means that no default is set, and applyViewport then passes over it.
experimental::Viewport Camera::_defaultViewport;

namespace {

// Autorelease comes after a successful init, so a failed camera can be deleted at once without the
// pool releasing it again. A caller that keeps the result has to retain it.
template <class Init>
Camera* made(Init init)
{
    auto* camera = new Camera();
    if (!init(camera)) {
        delete camera;
        return nullptr;
    }
    camera->autorelease();
    return camera;
}

} // namespace

Camera* Camera::create()
{
    return made([](Camera* c) { return c->initDefault(); });
}

Camera* Camera::createPerspective(float fieldOfView, float aspectRatio, float nearPlane, float farPlane)
{
    return made([&](Camera* c) { return c->initPerspective(fieldOfView, aspectRatio, nearPlane, farPlane); });
}

Camera* Camera::createOrthographic(float zoomX, float zoomY, float nearPlane, float farPlane)
{
    return made([&](Camera* c) { return c->initOrthographic(zoomX, zoomY, nearPlane, farPlane); });
}

float defaultEyeDistance(float height)
{
    // Computed once. A height of 640 gives 640 / 1.1547, about 554.3.
    static const float kTwiceTan30 = static_cast<float>(2.0 * std::tan(3.14159265358979323846 / 6.0));
    return height / kTwiceTan30;
}

Camera* Camera::getDefaultCamera()
{
    Scene* scene = Director::getInstance()->getRunningScene();
    return scene ? scene->getDefaultCamera() : nullptr;
}

Camera::Camera()
{
    _brush = CameraBackgroundBrush::createDepthBrush(1.0f);
}

Camera::~Camera()
{
    // Removes the camera from its scene first; the static pointer is cleared next so that
    // getVisitingCamera can't return a destroyed camera.
    setScene(nullptr);
    if (_visitingCamera == this)
        _visitingCamera = nullptr;
}

bool Camera::initDefault()
{
    const Size size = Director::getInstance()->getWinSize();
    // A window without a size counts as 1 by 1, which keeps the aspect ratio and the eye distance
    // finite and above zero.
    const float width = size.width > 0 ? size.width : 1.0f;
    const float height = size.height > 0 ? size.height : 1.0f;
    const float zeye = defaultEyeDistance(height);
    // With a height of 640 the far plane lies at 554.3 + 320 = 874.3, so content up to 320 points
    // behind z = 0 still shows.
    initPerspective(60.0f, width / height, 10.0f, zeye + height / 2.0f);
    const Vec3 eye(width / 2.0f, height / 2.0f, zeye);
    // The position has to be set before lookAt, which reads it as the eye.
    setPosition3D(eye);
    lookAt(Vec3(width / 2.0f, height / 2.0f, 0.0f), Vec3::UNIT_Y);
    return true;
}

bool Camera::initPerspective(float fieldOfView, float aspectRatio, float nearPlane, float farPlane)
{
    _type = Type::PERSPECTIVE;
    _fieldOfView = fieldOfView;
    _aspectRatio = aspectRatio;
    _nearPlane = nearPlane;
    _farPlane = farPlane;
    Mat4::createPerspective(fieldOfView, aspectRatio, nearPlane, farPlane, &_projection);
    _viewProjectionDirty = true;
    return true;
}

bool Camera::initOrthographic(float zoomX, float zoomY, float nearPlane, float farPlane)
{
    _type = Type::ORTHOGRAPHIC;
    _zoom[0] = zoomX;
    _zoom[1] = zoomY;
    _nearPlane = nearPlane;
    _farPlane = farPlane;
    // The volume begins at the camera's own position instead of being centred on it: an unturned
    // camera at the origin shows x from 0 to zoomX and y from 0 to zoomY.
    Mat4::createOrthographicOffCenter(0, zoomX, 0, zoomY, nearPlane, farPlane, &_projection);
    _viewProjectionDirty = true;
    return true;
}

void Camera::setDepth(int8_t depth)
{
    if (_depth == depth)
        return;
    _depth = depth;
    if (_scene)
        _scene->setCameraOrderDirty();
}

// The sibling part stays within 0..255, so it can't cross into the next depth: depth -1 with local
// order 3 gives -253, still below the 0 of depth 0 with order 0.
int Camera::getRenderOrder() const
{
    // Depth first, then the order among siblings.
    // A multiplication: the depth may be negative, and shifting it is undefined.
    return static_cast<int>(_depth) * 256 + (getLocalZOrder() & 0xff);
}

void Camera::lookAt(const Vec3& target, const Vec3& up)
{
    const Vec3 eye = getPosition3D();
    Mat4 view;
    Mat4::createLookAt(eye, target, up, &view);
    // The look-at matrix leads from world to camera; its inverse is the camera's placement, whose
    // rotation the node needs. If no rotation can be extracted, the node keeps its old one.
    Mat4 world = view.getInversed();
    Quaternion rotation;
    if (world.getRotation(&rotation))
        setRotationQuat(rotation);
    _viewProjectionDirty = true;
}

const Mat4& Camera::getViewMatrix() const
{
    Mat4 view = getNodeToWorldTransform().getInversed();
    // The view is worked out anew on each call and compared bit by bit, so a change of this node
    // or of a parent is noticed here without a notification.
    if (std::memcmp(view.m, _view.m, sizeof(view.m)) != 0) {
        _view = view;
        _viewProjectionDirty = true;
    }
    return _view;
}

const Mat4& Camera::getViewProjectionMatrix() const
{
    getViewMatrix();
    // Records whether this very call rebuilds the product; a second call with nothing changed sets
    // it back to false.
    _viewProjectionUpdated = _viewProjectionDirty;
    if (_viewProjectionDirty) {
        Mat4::multiply(_projection, _view, &_viewProjection);
        updateFrustum();
        _viewProjectionDirty = false;
    }
    return _viewProjection;
}

void Camera::setAdditionalProjection(const Mat4& mat)
{
    // The extra matrix acts after the projection. Repeated calls pile up, and only another init
    // replaces the result.
    _projection = mat * _projection;
    _viewProjectionDirty = true;
}

Vec2 Camera::projectGL(const Vec3& src) const
{
    const Size size = Director::getInstance()->getWinSize();
    Vec4 clip(src.x, src.y, src.z, 1.0f);
    getViewProjectionMatrix().transformVector(&clip);
    // The perspective divide maps visible points to -1..1, which the return scales to the window:
    // at a width of 960, x = 0 lands on 480.
    if (clip.w != 0.0f) {
        clip.x /= clip.w;
        clip.y /= clip.w;
    }
    return Vec2((clip.x + 1.0f) * 0.5f * size.width, (clip.y + 1.0f) * 0.5f * size.height);
}

Vec2 Camera::project(const Vec3& src) const
{
    const Size size = Director::getInstance()->getWinSize();
    Vec2 gl = projectGL(src);
    return Vec2(gl.x, size.height - gl.y);
}

Vec3 Camera::unproject(const Vec3& src) const
{
    Vec3 dst;
    unproject(Director::getInstance()->getWinSize(), &src, &dst);
    return dst;
}

void Camera::unproject(const Size& size, const Vec3* src, Vec3* dst) const
{
    if (!src || !dst)
        return;
    // Turns the top-left origin into GL's bottom-left one: at a height of 640, y = 40 becomes 600.
    Vec3 gl(src->x, size.height - src->y, src->z);
    unprojectGL(size, &gl, dst);
}

void Camera::unprojectGL(const Size& size, const Vec3* src, Vec3* dst) const
{
    // On a null pointer or an empty size dst is left as it was, which also avoids dividing by zero
    // below.
    if (!src || !dst || size.width == 0 || size.height == 0)
        return;
    // Undoes the scaling of projectGL and takes depth from 0..1 to -1..1, so z = 0 is a point on
    // the near plane and z = 1 one on the far plane.
    Vec4 ndc(2.0f * src->x / size.width - 1.0f, 2.0f * src->y / size.height - 1.0f, 2.0f * src->z - 1.0f, 1.0f);
    getViewProjectionMatrix().getInversed().transformVector(&ndc);
    if (ndc.w != 0.0f) {
        ndc.x /= ndc.w;
        ndc.y /= ndc.w;
        ndc.z /= ndc.w;
    }
    dst->set(ndc.x, ndc.y, ndc.z);
}

void Camera::updateFrustum() const
{
    // Gribb-Hartmann planes of the view-projection (rows of the matrix).
    const float* m = _viewProjection.m;
    // Matrices are stored by column, so the elements of a row lie four apart.
    auto row = [m](int r) { return Vec4(m[r], m[4 + r], m[8 + r], m[12 + r]); };
    const Vec4 r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
    // Left, right, bottom, top, near, far. A visible point has -w <= x <= w, hence w + x >= 0 and
    // w - x >= 0, and likewise for y and z. The planes aren't normalised; they serve for sign
    // tests, not for distances.
    const Vec4 planes[6] = {
        Vec4(r3.x + r0.x, r3.y + r0.y, r3.z + r0.z, r3.w + r0.w), Vec4(r3.x - r0.x, r3.y - r0.y, r3.z - r0.z, r3.w - r0.w),
        Vec4(r3.x + r1.x, r3.y + r1.y, r3.z + r1.z, r3.w + r1.w), Vec4(r3.x - r1.x, r3.y - r1.y, r3.z - r1.z, r3.w - r1.w),
        Vec4(r3.x + r2.x, r3.y + r2.y, r3.z + r2.z, r3.w + r2.w), Vec4(r3.x - r2.x, r3.y - r2.y, r3.z - r2.z, r3.w - r2.w),
    };
    for (int i = 0; i < 6; ++i)
        _planes[i] = planes[i];
}

bool Camera::isVisibleInFrustum(const AABB* aabb) const
{
    if (!aabb)
        return false;
    // Called for its side effect: it brings _planes up to date before they are read.
    getViewProjectionMatrix();
    for (const Vec4& p : _planes) {
        // The corner farthest along the plane's normal.
        const Vec3 corner(p.x >= 0 ? aabb->_max.x : aabb->_min.x, p.y >= 0 ? aabb->_max.y : aabb->_min.y,
                          p.z >= 0 ? aabb->_max.z : aabb->_min.z);
        // If even this corner is behind the plane, the whole box is.
        if (p.x * corner.x + p.y * corner.y + p.z * corner.z + p.w < 0)
            return false;
    }
    return true;
}

float Camera::getDepthInView(const Mat4& transform) const
{
    const Mat4& view = getViewMatrix();
    const Vec3 origin(transform.m[12], transform.m[13], transform.m[14]);
    // This is the view-space z, negated because the camera looks along -z: an origin 5 units ahead
    // has z = -5 and yields 5.
    return -(view.m[2] * origin.x + view.m[6] * origin.y + view.m[10] * origin.z + view.m[14]);
}

void Camera::setScene(Scene* scene)
{
    if (_scene == scene)
        return;
    // The old scene lets go before the new one takes the camera, so it isn't registered with two
    // at once.
    if (_scene)
        _scene->removeCamera(this);
    _scene = scene;
    if (_scene)
        _scene->addCamera(this);
}

void Camera::setBackgroundBrush(CameraBackgroundBrush* brush)
{
    // Ignoring null keeps the previous brush, at first the depth brush from the constructor.
    if (brush)
        _brush = brush;
}

bool Camera::isBrushValid() const { return _brush && _brush->isValid(); }

void Camera::clearBackground()
{
    if (_brush)
        _brush->drawBackground(const_cast<Camera*>(this));
}

void Camera::apply()
{
    _visitingCamera = this;
    applyFrameBufferObject();
    applyViewport();
}

void Camera::restore()
{
    restoreFrameBufferObject();
    restoreViewport();
    // Another camera may have been applied in between; its claim is left alone.
    if (_visitingCamera == this)
        _visitingCamera = nullptr;
}

// Without a viewport of its own or a default one, a camera draws into the GL
// view's viewport: the design resolution scaled onto the frame by its policy.
void Camera::applyViewport()
{
    Director* director = Director::getInstance();
    // The camera's own viewport wins if both its sides are positive, then the default one. Failing
    // both, the GL view's rectangle is used, and without a view or with an empty rectangle the
    // window's size in pixels.
    const experimental::Viewport& v = (_viewport._width > 0 && _viewport._height > 0) ? _viewport : _defaultViewport;
    if (v._width > 0 && v._height > 0) {
        glViewport(saturatedInt(v._left), saturatedInt(v._bottom), saturatedInt(v._width), saturatedInt(v._height));
    } else if (const GLView* view = director->getOpenGLView(); view && view->getViewPortRect().size.width > 0) {
        const Rect& r = view->getViewPortRect();
        glViewport(saturatedInt(r.origin.x), saturatedInt(r.origin.y), saturatedInt(r.size.width),
                   saturatedInt(r.size.height));
    } else {
        const Size size = director->getWinSizeInPixels();
        glViewport(0, 0, saturatedInt(size.width), saturatedInt(size.height));
    }
}

void Camera::restoreViewport() { applyViewport(); }

void Camera::onEnter()
{
    Node::onEnter();
    setScene(getScene());
}

void Camera::onExit()
{
    setScene(nullptr);
    Node::onExit();
}

} // namespace cc
