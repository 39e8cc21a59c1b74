// Mat4 operations. Element (row r, column c) is m[c * 4 + r].
#include "math/Mat4.h"

#include <cmath>
#include <cstring>

namespace cc {

// Symmetric, so it reads the same by rows or by columns. Its values are constants, in place before
// the constructor of any static Mat4 runs.
static const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

const Mat4 Mat4::IDENTITY;
const Mat4 Mat4::ZERO(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);

Mat4::Mat4()
{
    setIdentity();
}

Mat4::Mat4(float m11, float m12, float m13, float m14, float m21, float m22, float m23, float m24,
           float m31, float m32, float m33, float m34, float m41, float m42, float m43, float m44)
{
    set(m11, m12, m13, m14, m21, m22, m23, m24, m31, m32, m33, m34, m41, m42, m43, m44);
}

Mat4::Mat4(const float* mat)
{
    set(mat);
}

// Arguments come row by row, the digits being row and column from 1, and are stored by column: m12
// lands in m[4], and m14, the x translation, in m[12].
void Mat4::set(float m11, float m12, float m13, float m14, float m21, float m22, float m23, float m24,
               float m31, float m32, float m33, float m34, float m41, float m42, float m43, float m44)
{
    const float rows[16] = {m11, m12, m13, m14, m21, m22, m23, m24, m31, m32, m33, m34, m41, m42, m43, m44};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            m[c * 4 + r] = rows[r * 4 + c];
}

void Mat4::set(const float* mat)
{
    // A non-null pointer must lead to 16 floats already in column order; null gives the identity.
    std::memcpy(m, mat ? mat : kIdentity, sizeof m);
}

void Mat4::setIdentity()
{
    std::memcpy(m, kIdentity, sizeof m);
}

void Mat4::setZero()
{
    std::memset(m, 0, sizeof m);
}

bool Mat4::isIdentity() const
{
    // Compares bytes, so an element of -0.0 makes this false even though operator== takes -0.0 and
    // 0.0 as equal.
    return std::memcmp(m, kIdentity, sizeof m) == 0;
}

bool Mat4::operator==(const Mat4& mat) const
{
    for (int i = 0; i < 16; ++i)
        if (m[i] != mat.m[i])
            return false;
    return true;
}

void Mat4::createLookAt(const Vec3& eye, const Vec3& target, const Vec3& up, Mat4* dst)
{
    // The z axis points from the target back to the eye, so the view looks along negative z. The
    // axes form the rows, which inverts the camera's rotation, and the dot products bring the eye
    // to the origin. With the eye at (0, 0, 5), the target at the origin and up along y, the
    // target lands at z = -5. An up vector parallel to the line of sight has a zero cross product
    // and defines no x axis.
    Vec3 zaxis = (eye - target).getNormalized();
    Vec3 xaxis = Vec3::cross(up, zaxis).getNormalized();
    Vec3 yaxis = Vec3::cross(zaxis, xaxis).getNormalized();
    dst->set(xaxis.x, xaxis.y, xaxis.z, -xaxis.dot(eye),
             yaxis.x, yaxis.y, yaxis.z, -yaxis.dot(eye),
             zaxis.x, zaxis.y, zaxis.z, -zaxis.dot(eye),
             0, 0, 0, 1);
}

void Mat4::createPerspective(float fieldOfView, float aspectRatio, float zNear, float zFar, Mat4* dst)
{
    // The field of view is vertical and in degrees: 90 gives f = 1, and the aspect ratio then
    // narrows or widens x alone.
    float f = 1.0f / std::tan(MATH_DEG_TO_RAD(fieldOfView) * 0.5f);
    float depth = zNear - zFar;
    dst->setZero();
    dst->m[0] = aspectRatio != 0.0f ? f / aspectRatio : 0.0f;
    dst->m[5] = f;
    dst->m[10] = depth != 0.0f ? (zFar + zNear) / depth : 0.0f;
    // Copies -z into w, so the later division by w shrinks distant points. With near 1 and far 3,
    // m[10] is -2 and m[14] is -3: z = -1 gives -1 / 1 = -1, and z = -3 gives 3 / 3 = 1.
    dst->m[11] = -1.0f;
    dst->m[14] = depth != 0.0f ? 2.0f * zFar * zNear / depth : 0.0f;
}

void Mat4::createOrthographic(float width, float height, float zNear, float zFar, Mat4* dst)
{
    createOrthographicOffCenter(-width / 2, width / 2, -height / 2, height / 2, zNear, zFar, dst);
}

void Mat4::createOrthographicOffCenter(float left, float right, float bottom, float top,
                                       float zNear, float zFar, Mat4* dst)
{
    // Written before the check so that a range of zero extent leaves dst as the identity instead
    // of dividing by zero.
    dst->setIdentity();
    if (right == left || top == bottom || zFar == zNear)
        return;
    dst->m[0] = 2.0f / (right - left);
    dst->m[5] = 2.0f / (top - bottom);
    dst->m[10] = 2.0f / (zNear - zFar);
    // Shifts the middle of the range to 0. For left 0 and right 800 the scale is 0.0025 and the
    // shift -1, so x = 0 maps to -1 and x = 800 to 1.
    dst->m[12] = (left + right) / (left - right);
    dst->m[13] = (top + bottom) / (bottom - top);
    dst->m[14] = (zNear + zFar) / (zNear - zFar);
}

void Mat4::createScale(const Vec3& scale, Mat4* dst)
{
    createScale(scale.x, scale.y, scale.z, dst);
}

void Mat4::createScale(float xScale, float yScale, float zScale, Mat4* dst)
{
    dst->setIdentity();
    dst->m[0] = xScale;
    dst->m[5] = yScale;
    dst->m[10] = zScale;
}

void Mat4::createRotation(const Quaternion& q, Mat4* dst)
{
    // The formulas hold for a unit quaternion; another length would add scaling and skew. A
    // quarter turn about z has z and w near 0.7071, so zz and wz are both 1 and the first row
    // becomes 0, -1, 0.
    float x2 = q.x + q.x, y2 = q.y + q.y, z2 = q.z + q.z;
    float xx = q.x * x2, yy = q.y * y2, zz = q.z * z2;
    float xy = q.x * y2, xz = q.x * z2, yz = q.y * z2;
    float wx = q.w * x2, wy = q.w * y2, wz = q.w * z2;
    dst->set(1 - yy - zz, xy - wz, xz + wy, 0,
             xy + wz, 1 - xx - zz, yz - wx, 0,
             xz - wy, yz + wx, 1 - xx - yy, 0,
             0, 0, 0, 1);
}

void Mat4::createRotation(const Vec3& axis, float angle, Mat4* dst)
{
    // The matrix below is a pure rotation only for an axis of length 1, hence the normalising. The
    // angle is in radians.
    Vec3 n = axis.getNormalized();
    float c = std::cos(angle);
    float s = std::sin(angle);
    float t = 1.0f - c;
    float x = n.x, y = n.y, z = n.z;
    dst->set(t * x * x + c, t * x * y - s * z, t * x * z + s * y, 0,
             t * x * y + s * z, t * y * y + c, t * y * z - s * x, 0,
             t * x * z - s * y, t * y * z + s * x, t * z * z + c, 0,
             0, 0, 0, 1);
}

void Mat4::createRotationX(float angle, Mat4* dst)
{
    float c = std::cos(angle), s = std::sin(angle);
    // A positive angle turns +y toward +z.
    dst->set(1, 0, 0, 0, 0, c, -s, 0, 0, s, c, 0, 0, 0, 0, 1);
}

void Mat4::createRotationY(float angle, Mat4* dst)
{
    float c = std::cos(angle), s = std::sin(angle);
    // The sines have the opposite signs from the X and Z versions because a positive angle turns
    // +z toward +x, keeping the same handedness.
    dst->set(c, 0, s, 0, 0, 1, 0, 0, -s, 0, c, 0, 0, 0, 0, 1);
}

void Mat4::createRotationZ(float angle, Mat4* dst)
{
    float c = std::cos(angle), s = std::sin(angle);
    dst->set(c, -s, 0, 0, s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
}

void Mat4::createTranslation(const Vec3& translation, Mat4* dst)
{
    createTranslation(translation.x, translation.y, translation.z, dst);
}

void Mat4::createTranslation(float xTranslation, float yTranslation, float zTranslation, Mat4* dst)
{
    dst->setIdentity();
    dst->m[12] = xTranslation;
    dst->m[13] = yTranslation;
    dst->m[14] = zTranslation;
}

void Mat4::add(float scalar)
{
    for (float& v : m)
        v += scalar;
}

void Mat4::add(const Mat4& mat)
{
    for (int i = 0; i < 16; ++i)
        m[i] += mat.m[i];
}

void Mat4::subtract(const Mat4& mat)
{
    for (int i = 0; i < 16; ++i)
        m[i] -= mat.m[i];
}

void Mat4::negate()
{
    for (float& v : m)
        v = -v;
}

// Laplace expansion by 2x2 minors of the upper and lower row pairs. The same
// formulas serve either storage order, since inverse and transpose commute.
namespace {
// The 2x2 determinants shared by determinant and inverse: s comes from the first eight floats and
// c from the last eight. In the determinant, s[i] is paired with c[5 - i], the minor of the two
// positions it leaves out.
struct Minors {
    float s[6];
    float c[6];
    float det;
};

Minors minorsOf(const float* a)
{
    Minors r;
    r.s[0] = a[0] * a[5] - a[4] * a[1];
    r.s[1] = a[0] * a[6] - a[4] * a[2];
    r.s[2] = a[0] * a[7] - a[4] * a[3];
    r.s[3] = a[1] * a[6] - a[5] * a[2];
    r.s[4] = a[1] * a[7] - a[5] * a[3];
    r.s[5] = a[2] * a[7] - a[6] * a[3];
    r.c[5] = a[10] * a[15] - a[14] * a[11];
    r.c[4] = a[9] * a[15] - a[13] * a[11];
    r.c[3] = a[9] * a[14] - a[13] * a[10];
    r.c[2] = a[8] * a[15] - a[12] * a[11];
    r.c[1] = a[8] * a[14] - a[12] * a[10];
    r.c[0] = a[8] * a[13] - a[12] * a[9];
    r.det = r.s[0] * r.c[5] - r.s[1] * r.c[4] + r.s[2] * r.c[3] + r.s[3] * r.c[2] - r.s[4] * r.c[1]
          + r.s[5] * r.c[0];
    return r;
}
} // namespace

float Mat4::determinant() const
{
    return minorsOf(m).det;
}

bool Mat4::inverse()
{
    Minors k = minorsOf(m);
    // The test is on the absolute size of the determinant, which falls with the cube of a uniform
    // scale: 0.01 gives 0.000001. On false the matrix is unchanged.
    if (std::fabs(k.det) <= MATH_TOLERANCE)
        return false;
    const float* a = m;
    const float* s = k.s;
    const float* c = k.c;
    // Built apart from m because a still points at m, and elements written early would spoil the
    // later ones.
    float inv[16] = {
        a[5] * c[5] - a[6] * c[4] + a[7] * c[3],
        -a[1] * c[5] + a[2] * c[4] - a[3] * c[3],
        a[13] * s[5] - a[14] * s[4] + a[15] * s[3],
        -a[9] * s[5] + a[10] * s[4] - a[11] * s[3],
        -a[4] * c[5] + a[6] * c[2] - a[7] * c[1],
        a[0] * c[5] - a[2] * c[2] + a[3] * c[1],
        -a[12] * s[5] + a[14] * s[2] - a[15] * s[1],
        a[8] * s[5] - a[10] * s[2] + a[11] * s[1],
        a[4] * c[4] - a[5] * c[2] + a[7] * c[0],
        -a[0] * c[4] + a[1] * c[2] - a[3] * c[0],
        a[12] * s[4] - a[13] * s[2] + a[15] * s[0],
        -a[8] * s[4] + a[9] * s[2] - a[11] * s[0],
        -a[4] * c[3] + a[5] * c[1] - a[6] * c[0],
        a[0] * c[3] - a[1] * c[1] + a[2] * c[0],
        -a[12] * s[3] + a[13] * s[1] - a[14] * s[0],
        a[8] * s[3] - a[9] * s[1] + a[10] * s[0],
    };
    float scale = 1.0f / k.det;
    for (int i = 0; i < 16; ++i)
        m[i] = inv[i] * scale;
    return true;
}

void Mat4::transpose()
{
    // Visits just the pairs above the diagonal; going over all of them would swap each pair twice
    // and restore the original.
    for (int r = 0; r < 4; ++r)
        for (int c = r + 1; c < 4; ++c)
            std::swap(m[c * 4 + r], m[r * 4 + c]);
}

// Reads the matrix as scale, then rotation, then translation, and each output may be null. Outputs
// are written as they become known, so translation and scale are already set when a failed
// rotation returns false.
bool Mat4::decompose(Vec3* scale, Quaternion* rotation, Vec3* translation) const
{
    if (translation)
        translation->set(m[12], m[13], m[14]);
    if (!scale && !rotation)
        return true;

    Vec3 xaxis(m[0], m[1], m[2]);
    Vec3 yaxis(m[4], m[5], m[6]);
    Vec3 zaxis(m[8], m[9], m[10]);
    // Each of the first three columns is a rotated axis stretched by its scale, so its length is
    // that scale. Lengths carry no sign, which is why mirroring has to be found from the
    // determinant.
    float scaleX = xaxis.length();
    float scaleY = yaxis.length();
    float scaleZ = zaxis.length();
    // A mirroring matrix is read as a negative z scale.
    if (determinant() < 0)
        scaleZ = -scaleZ;
    if (scale)
        scale->set(scaleX, scaleY, scaleZ);
    if (!rotation)
        return true;

    // Needed only for the rotation, which divides by the scales; asking for the scale alone
    // succeeds even when one is zero.
    if (std::fabs(scaleX) < MATH_TOLERANCE || std::fabs(scaleY) < MATH_TOLERANCE
        || std::fabs(scaleZ) < MATH_TOLERANCE)
        return false;
    Mat4 basis;
    xaxis *= 1.0f / scaleX;
    yaxis *= 1.0f / scaleY;
    // For a mirroring matrix scaleZ is negative, so this also flips the axis. The basis is then a
    // proper rotation, the only kind a quaternion can express.
    zaxis *= 1.0f / scaleZ;
    basis.set(xaxis.x, yaxis.x, zaxis.x, 0,
              xaxis.y, yaxis.y, zaxis.y, 0,
              xaxis.z, yaxis.z, zaxis.z, 0,
              0, 0, 0, 1);
    Quaternion::createFromRotationMatrix(basis, rotation);
    rotation->normalize();
    return true;
}

void Mat4::multiply(const Mat4& mat, float scalar, Mat4* dst)
{
    for (int i = 0; i < 16; ++i)
        dst->m[i] = mat.m[i] * scalar;
}

void Mat4::multiply(const Mat4& m1, const Mat4& m2, Mat4* dst)
{
    // Collected in a local array so that dst may be m1 or m2. For column vectors the product
    // applies m2 first, then m1.
    float product[16];
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            product[c * 4 + r] = m1.m[r] * m2.m[c * 4] + m1.m[4 + r] * m2.m[c * 4 + 1]
                               + m1.m[8 + r] * m2.m[c * 4 + 2] + m1.m[12 + r] * m2.m[c * 4 + 3];
    std::memcpy(dst->m, product, sizeof product);
}

// q is used at the length it has, so it must be a unit quaternion; the overload with an axis
// normalises its axis.
void Mat4::rotate(const Quaternion& q)
{
    Mat4 r;
    createRotation(q, &r);
    multiply(r);
}

void Mat4::rotate(const Vec3& axis, float angle)
{
    Mat4 r;
    createRotation(axis, angle, &r);
    multiply(r);
}

void Mat4::rotateX(float angle)
{
    Mat4 r;
    createRotationX(angle, &r);
    multiply(r);
}

void Mat4::rotateY(float angle)
{
    Mat4 r;
    createRotationY(angle, &r);
    multiply(r);
}

void Mat4::rotateZ(float angle)
{
    Mat4 r;
    createRotationZ(angle, &r);
    multiply(r);
}

void Mat4::scale(float xScale, float yScale, float zScale)
{
    Mat4 s;
    createScale(xScale, yScale, zScale, &s);
    multiply(s);
}

void Mat4::translate(float x, float y, float z)
{
    Mat4 t;
    createTranslation(x, y, z, &t);
    multiply(t);
}

// With w = 1 the translation is added, as for a point; with w = 0 it is left out, as for a
// direction. The fourth row is not used, so there is no perspective division.
void Mat4::transformVector(float x, float y, float z, float w, Vec3* dst) const
{
    dst->set(x * m[0] + y * m[4] + z * m[8] + w * m[12],
             x * m[1] + y * m[5] + z * m[9] + w * m[13],
             x * m[2] + y * m[6] + z * m[10] + w * m[14]);
}

// Also computes w and leaves the division to the caller: after createPerspective the resulting w
// is -z.
void Mat4::transformVector(const Vec4& v, Vec4* dst) const
{
    dst->set(v.x * m[0] + v.y * m[4] + v.z * m[8] + v.w * m[12],
             v.x * m[1] + v.y * m[5] + v.z * m[9] + v.w * m[13],
             v.x * m[2] + v.y * m[6] + v.z * m[10] + v.w * m[14],
             v.x * m[3] + v.y * m[7] + v.z * m[11] + v.w * m[15]);
}

} // namespace cc
