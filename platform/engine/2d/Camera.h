// The camera node: a perspective or orthographic projection, a view matrix
// from its world transform, projection of points between world and screen,
// frustum tests against boxes, and the brush that clears behind the scene.
#pragma once

#include <cstdint>

#include "2d/Node.h"
#include "base/RefPtr.h"
#include "math/AABB.h"
#include "math/Vec4.h"

namespace cc {

class CameraBackgroundBrush;
class Scene;

namespace experimental {
// A viewport in parts of the window: left, bottom, width, height.
struct Viewport {
    float _left = 0.0f;
    float _bottom = 0.0f;
    float _width = 0.0f;
    float _height = 0.0f;
};
// A frame buffer a camera draws into; no script can make one.
class FrameBuffer : public Ref {};
} // namespace experimental

// The default camera's distance from the z = 0 plane of a window `height`
// points tall: its 60 degree field of view then shows exactly `height`
// points there, so that plane maps point for point onto the window
// (height / (2 tan 30 degrees)).
float defaultEyeDistance(float height);

enum class CameraFlag : uint16_t {
    DEFAULT = 1,
    USER1 = 1 << 1,
    USER2 = 1 << 2,
    USER3 = 1 << 3,
    USER4 = 1 << 4,
    USER5 = 1 << 5,
    USER6 = 1 << 6,
    USER7 = 1 << 7,
    USER8 = 1 << 8,
};

class Camera : public Node {
public:
    enum class Type { PERSPECTIVE = 1, ORTHOGRAPHIC = 2 };

    static Camera* create();
    static Camera* createPerspective(float fieldOfView, float aspectRatio, float nearPlane, float farPlane);
    static Camera* createOrthographic(float zoomX, float zoomY, float nearPlane, float farPlane);
    // The default camera of the running scene; null without one.
    static Camera* getDefaultCamera();
    // The camera whose scene is being drawn; null between draws.
    static Camera* getVisitingCamera() { return _visitingCamera; }
    static const experimental::Viewport& getDefaultViewport() { return _defaultViewport; }
    static void setDefaultViewport(const experimental::Viewport& viewport) { _defaultViewport = viewport; }

    Camera();
    ~Camera() override;

    // The director's projection: 60 degrees perspective at the eye distance
    // of the window, looking at its centre.
    bool initDefault();
    bool initPerspective(float fieldOfView, float aspectRatio, float nearPlane, float farPlane);
    bool initOrthographic(float zoomX, float zoomY, float nearPlane, float farPlane);

    Type getType() const { return _type; }
    CameraFlag getCameraFlag() const { return _cameraFlag; }
    void setCameraFlag(CameraFlag flag) { _cameraFlag = flag; }
    int8_t getDepth() const { return _depth; }
    void setDepth(int8_t depth);
    int getRenderOrder() const;
    float getNearPlane() const { return _nearPlane; }
    float getFarPlane() const { return _farPlane; }

    // Turns the node so that it looks at target, up as given.
    void lookAt(const Vec3& target, const Vec3& up = Vec3::UNIT_Y);
    const Mat4& getProjectionMatrix() const { return _projection; }
    const Mat4& getViewMatrix() const;
    const Mat4& getViewProjectionMatrix() const;
    // Multiplied onto the projection (the projection becomes mat x projection).
    void setAdditionalProjection(const Mat4& mat);
    bool isViewProjectionUpdated() const { return _viewProjectionUpdated; }

    // World position to screen: origin at the top left, y downward.
    Vec2 project(const Vec3& src) const;
    // World position to GL window coordinates: origin at the bottom left.
    Vec2 projectGL(const Vec3& src) const;
    // Screen position (x, y, depth 0..1 on z) back to the world.
    Vec3 unproject(const Vec3& src) const;
    void unproject(const Size& size, const Vec3* src, Vec3* dst) const;
    void unprojectGL(const Size& size, const Vec3* src, Vec3* dst) const;
    // Whether the box touches the view frustum; false for a null box.
    bool isVisibleInFrustum(const AABB* aabb) const;
    // Distance along the view direction from the camera to the transform's origin.
    float getDepthInView(const Mat4& transform) const;

    void setScene(Scene* scene);
    CameraBackgroundBrush* getBackgroundBrush() const { return _brush; }
    // A null brush is ignored.
    void setBackgroundBrush(CameraBackgroundBrush* brush);
    bool isBrushValid() const;
    void clearBackground();

    void setViewport(const experimental::Viewport& viewport) { _viewport = viewport; }
    void setFrameBufferObject(experimental::FrameBuffer* fbo) { _fbo = fbo; }
    experimental::FrameBuffer* getFrameBufferObject() const { return _fbo; }
    // Applies the frame buffer and the viewport; the camera becomes the visiting one.
    void apply();
    void restore();
    void applyFrameBufferObject() {}
    void applyViewport();
    void restoreFrameBufferObject() {}
    void restoreViewport();

    void onEnter() override;
    void onExit() override;

private:
    void updateFrustum() const;

    static Camera* _visitingCamera;
    static experimental::Viewport _defaultViewport;

    Type _type = Type::PERSPECTIVE;
    Mat4 _projection;
    mutable Mat4 _view;
    mutable Mat4 _viewInv;
    mutable Mat4 _viewProjection;
    mutable Vec4 _planes[6];
    mutable bool _viewProjectionDirty = true;
    mutable bool _viewProjectionUpdated = false;
    float _fieldOfView = 0.0f;
    float _zoom[2] = {0.0f, 0.0f};
    float _aspectRatio = 0.0f;
    float _nearPlane = 0.0f;
    float _farPlane = 0.0f;
    CameraFlag _cameraFlag = CameraFlag::DEFAULT;
    int8_t _depth = -1;
    Scene* _scene = nullptr;
    RefPtr<CameraBackgroundBrush> _brush;
    experimental::Viewport _viewport;
    experimental::FrameBuffer* _fbo = nullptr;
};

} // namespace cc
