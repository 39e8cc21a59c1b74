// 4x4 float matrix stored column-major as GL expects: m[column * 4 + row],
// the translation in m[12], m[13], m[14].
#pragma once

#include "math/Quaternion.h"
#include "math/Vec3.h"
#include "math/Vec4.h"

namespace cc {

class Mat4 {
public:
    float m[16];

    // The identity.
    Mat4();
    // Elements in row-major reading order (m11 m12 m13 m14 is the first row).
    Mat4(float m11, float m12, float m13, float m14, float m21, float m22, float m23, float m24,
         float m31, float m32, float m33, float m34, float m41, float m42, float m43, float m44);
    // Sixteen floats in column-major order.
    explicit Mat4(const float* mat);

    static void createLookAt(const Vec3& eye, const Vec3& target, const Vec3& up, Mat4* dst);
    // fieldOfView in degrees.
    static void createPerspective(float fieldOfView, float aspectRatio, float zNear, float zFar, Mat4* dst);
    static void createOrthographic(float width, float height, float zNear, float zFar, Mat4* dst);
    static void createOrthographicOffCenter(float left, float right, float bottom, float top,
                                            float zNear, float zFar, Mat4* dst);
    static void createScale(const Vec3& scale, Mat4* dst);
    static void createScale(float xScale, float yScale, float zScale, Mat4* dst);
    static void createRotation(const Quaternion& q, Mat4* dst);
    // angle in radians about axis (normalised here).
    static void createRotation(const Vec3& axis, float angle, Mat4* dst);
    static void createRotationX(float angle, Mat4* dst);
    static void createRotationY(float angle, Mat4* dst);
    static void createRotationZ(float angle, Mat4* dst);
    static void createTranslation(const Vec3& translation, Mat4* dst);
    static void createTranslation(float xTranslation, float yTranslation, float zTranslation, Mat4* dst);

    void set(float m11, float m12, float m13, float m14, float m21, float m22, float m23, float m24,
             float m31, float m32, float m33, float m34, float m41, float m42, float m43, float m44);
    void set(const float* mat);
    void setIdentity();
    void setZero();
    bool isIdentity() const;

    void add(float scalar);
    void add(const Mat4& mat);
    void subtract(const Mat4& mat);
    void negate();
    Mat4 getNegated() const { Mat4 r(*this); r.negate(); return r; }

    float determinant() const;
    // Splits an affine matrix into scale, rotation and translation; any out
    // pointer may be null. False when the matrix has a zero scale axis
    // (translation and scale are still written).
    bool decompose(Vec3* scale, Quaternion* rotation, Vec3* translation) const;
    void getScale(Vec3* scale) const { decompose(scale, nullptr, nullptr); }
    bool getRotation(Quaternion* rotation) const { return decompose(nullptr, rotation, nullptr); }
    void getTranslation(Vec3* translation) const { decompose(nullptr, nullptr, translation); }
    void getUpVector(Vec3* dst) const { dst->set(m[4], m[5], m[6]); }
    void getDownVector(Vec3* dst) const { dst->set(-m[4], -m[5], -m[6]); }
    void getLeftVector(Vec3* dst) const { dst->set(-m[0], -m[1], -m[2]); }
    void getRightVector(Vec3* dst) const { dst->set(m[0], m[1], m[2]); }
    void getForwardVector(Vec3* dst) const { dst->set(-m[8], -m[9], -m[10]); }
    void getBackVector(Vec3* dst) const { dst->set(m[8], m[9], m[10]); }

    // False, leaving the matrix unchanged, when its determinant is (near) zero.
    bool inverse();
    // The inverse, or a copy of this matrix when it has none.
    Mat4 getInversed() const { Mat4 r(*this); r.inverse(); return r; }
    void transpose();
    Mat4 getTransposed() const { Mat4 r(*this); r.transpose(); return r; }

    void multiply(float scalar) { multiply(*this, scalar, this); }
    void multiply(float scalar, Mat4* dst) const { multiply(*this, scalar, dst); }
    static void multiply(const Mat4& mat, float scalar, Mat4* dst);
    // this = this * mat (mat applied first to a vector).
    void multiply(const Mat4& mat) { multiply(*this, mat, this); }
    static void multiply(const Mat4& m1, const Mat4& m2, Mat4* dst);

    void rotate(const Quaternion& q);
    void rotate(const Vec3& axis, float angle);
    void rotateX(float angle);
    void rotateY(float angle);
    void rotateZ(float angle);
    void scale(float value) { scale(value, value, value); }
    void scale(float xScale, float yScale, float zScale);
    void scale(const Vec3& s) { scale(s.x, s.y, s.z); }
    void translate(float x, float y, float z);
    void translate(const Vec3& t) { translate(t.x, t.y, t.z); }

    // Points take w = 1 (translation applies), vectors w = 0.
    void transformPoint(Vec3* point) const { transformVector(point->x, point->y, point->z, 1.0f, point); }
    void transformPoint(const Vec3& point, Vec3* dst) const { transformVector(point.x, point.y, point.z, 1.0f, dst); }
    void transformVector(Vec3* vector) const { transformVector(vector->x, vector->y, vector->z, 0.0f, vector); }
    void transformVector(const Vec3& vector, Vec3* dst) const { transformVector(vector.x, vector.y, vector.z, 0.0f, dst); }
    void transformVector(float x, float y, float z, float w, Vec3* dst) const;
    void transformVector(Vec4* vector) const { transformVector(*vector, vector); }
    void transformVector(const Vec4& vector, Vec4* dst) const;

    Mat4 operator+(const Mat4& mat) const { Mat4 r(*this); r.add(mat); return r; }
    Mat4& operator+=(const Mat4& mat) { add(mat); return *this; }
    Mat4 operator-(const Mat4& mat) const { Mat4 r(*this); r.subtract(mat); return r; }
    Mat4& operator-=(const Mat4& mat) { subtract(mat); return *this; }
    Mat4 operator-() const { return getNegated(); }
    Mat4 operator*(const Mat4& mat) const { Mat4 r; multiply(*this, mat, &r); return r; }
    Mat4& operator*=(const Mat4& mat) { multiply(mat); return *this; }
    Mat4 operator*(float scalar) const { Mat4 r; multiply(*this, scalar, &r); return r; }
    bool operator==(const Mat4& mat) const;
    bool operator!=(const Mat4& mat) const { return !(*this == mat); }

    static const Mat4 ZERO;
    static const Mat4 IDENTITY;
};

// Matrix times a direction (w = 0) and times a 4-vector.
inline Vec3 operator*(const Mat4& m, const Vec3& v) { Vec3 r; m.transformVector(v, &r); return r; }
inline Vec4 operator*(const Mat4& m, const Vec4& v) { Vec4 r; m.transformVector(v, &r); return r; }

} // namespace cc
