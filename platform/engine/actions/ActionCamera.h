// Camera actions of the engine stand-in: an eye, a centre and an up vector
// that a camera action moves; OrbitCamera turns the eye around the centre
// on a sphere.
#pragma once

#include "actions/ActionInterval.h"

namespace cc {

class ActionCamera : public ActionInterval {
public:
    // Each setter applies the camera's look-at transform to the target.
    void setEye(const Vec3& eye);
    void setEye(float x, float y, float z);
    const Vec3& getEye() const { return _eye; }
    void setCenter(const Vec3& center);
    const Vec3& getCenter() const { return _center; }
    void setUp(const Vec3& up);
    const Vec3& getUp() const { return _up; }

    ActionCamera* clone() const override;
    ActionInterval* reverse() const override;

protected:
    void updateTransform();

    Vec3 _center{0, 0, 0};
    Vec3 _eye{0, 0, 1e-7f};
    Vec3 _up{0, 1, 0};
};

class OrbitCamera : public ActionCamera {
public:
    static OrbitCamera* create(float duration, float radius, float deltaRadius, float angleZ, float deltaAngleZ,
                               float angleX, float deltaAngleX);
    bool initWithDuration(float duration, float radius, float deltaRadius, float angleZ, float deltaAngleZ,
                          float angleX, float deltaAngleX);
    // The eye's distance from the centre, and its angles (radians).
    void sphericalRadius(float* newRadius, float* zenith, float* azimuth);

    OrbitCamera* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float time) override;

protected:
    float _radius = 0.0f;
    float _deltaRadius = 0.0f;
    float _angleZ = 0.0f;
    float _deltaAngleZ = 0.0f;
    float _angleX = 0.0f;
    float _deltaAngleX = 0.0f;
    float _radZ = 0.0f;
    float _radDeltaZ = 0.0f;
    float _radX = 0.0f;
    float _radDeltaX = 0.0f;
};

} // namespace cc
