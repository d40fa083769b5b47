/*
 * Does the arithmetic of rotation quaternions and converts them to and from axis and angle, Euler
 * angles and matrices. The functions hold no state; those that produce a quaternion finish in
 * fill, directly or through another function, and return the output so that calls can be nested.
 * Conversions out of a matrix go through fromMatrix3 and then the quaternion's own toAxisAngle.
 * The rotation formulas expect unit quaternions and do not check for them, so a caller that adds
 * or scales has to normalize before rotating with the result.
 */
#include "geometry/math3d/Quaternion.h"
#include <cmath>

// The parts arrive by value, so a caller's arithmetic is finished before the first write and out
// may be the same record as an operand.
Quaternion* Quaternion::fill (Quaternion* out, float x, float y, float z, float w) noexcept
{
    out->x = x;
    out->y = y;
    out->z = z;
    out->w = w;
    return out;
}

Quaternion* Quaternion::identity (Quaternion* out) noexcept
{
    return fill (out, 0.0f, 0.0f, 0.0f, 1.0f);
}

bool Quaternion::isIdentity (const Quaternion& q) noexcept
{
    // An exact test: a rounding error fails it, and so does (0, 0, 0, -1), although that turns
    // nothing either.
    return q.x == 0.0f && q.y == 0.0f && q.z == 0.0f && q.w == 1.0f;
}

Quaternion* Quaternion::assign (Quaternion* out, const Quaternion& q) noexcept
{
    return fill (out, q.x, q.y, q.z, q.w);
}

Quaternion* Quaternion::add (Quaternion* out, const Quaternion& q, const Quaternion& r) noexcept
{
    return fill (out, q.x + r.x, q.y + r.y, q.z + r.z, q.w + r.w);
}

Quaternion* Quaternion::scale (Quaternion* out, const Quaternion& q, float s) noexcept
{
    return fill (out, q.x * s, q.y * s, q.z * s, q.w * s);
}

float Quaternion::dot (const Quaternion& q, const Quaternion& r) noexcept
{
    return q.w * r.w + q.x * r.x + q.y * r.y + q.z * r.z;
}

float Quaternion::length (const Quaternion& q) noexcept
{
    return std::sqrt (lengthSq (q));
}

float Quaternion::lengthSq (const Quaternion& q) noexcept
{
    return q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
}

Quaternion* Quaternion::normalize (Quaternion* out, const Quaternion& q) noexcept
{
    const float l = length (q);
    // Only an exact zero is kept from the division; a tiny but non-zero length is still scaled up
    // to 1.
    if (l == 0.0f)
        return assign (out, q);
    return scale (out, q, 1.0f / l);
}

Quaternion* Quaternion::conjugate (Quaternion* out, const Quaternion& q) noexcept
{
    return fill (out, -q.x, -q.y, -q.z, q.w);
}

Quaternion* Quaternion::inverse (Quaternion* out, const Quaternion& q) noexcept
{
    const float l = length (q);
    if (std::fabs ((double) l) <= mathEpsilon)
        return fill (out, 0.0f, 0.0f, 0.0f, 0.0f);
    Quaternion c;
    conjugate (&c, q);
    return scale (out, c, 1.0f / l);
}

// As rotations, q * r turns by r first and then by q.
Quaternion* Quaternion::multiply (Quaternion* out, const Quaternion& q, const Quaternion& r) noexcept
{
    const float w = q.w * r.w - q.x * r.x - q.y * r.y - q.z * r.z;
    const float x = q.w * r.x + q.x * r.w + q.y * r.z - q.z * r.y;
    const float y = q.w * r.y + q.y * r.w + q.z * r.x - q.x * r.z;
    const float z = q.w * r.z + q.z * r.w + q.x * r.y - q.y * r.x;
    return fill (out, x, y, z, w);
}

Quaternion* Quaternion::fromAxisAngle (Quaternion* out, const Vector3D& axis, float angle) noexcept
{
    // Half the angle goes in because rotating a vector applies the quaternion twice. A quarter
    // turn about (0, 0, 1) gives (0, 0, 0.7071, 0.7071). The result has unit length only if the
    // axis has.
    const float s = std::sin (angle / 2.0f);
    return fill (out, axis.x * s, axis.y * s, axis.z * s, std::cos (angle / 2.0f));
}

Quaternion* Quaternion::fromYawPitchRoll (Quaternion* out, float yaw, float pitch, float roll) noexcept
{
    // Yaw turns about y, pitch about x and roll about z. With yaw 90 and the others 0, hy is 45
    // degrees and the result is (0, 0.7071, 0, 0.7071).
    const float hy = degreesToRadians (yaw) * 0.5f;
    const float hp = degreesToRadians (pitch) * 0.5f;
    const float hr = degreesToRadians (roll) * 0.5f;
    const float cy = std::cos (hy), sy = std::sin (hy);
    const float cp = std::cos (hp), sp = std::sin (hp);
    const float cr = std::cos (hr), sr = std::sin (hr);
    const float x = cr * cy * sp - sr * sy * cp;
    const float y = sp * cy * sr + sy * cp * cr;
    const float z = cy * cp * sr - sy * sp * cr;
    const float w = sr * sy * sp + cr * cy * cp;
    // The products already have length 1 apart from rounding, so this takes out only the drift and
    // cannot divide by zero for finite angles.
    const float s = 1.0f / std::sqrt (x * x + y * y + z * z + w * w);
    return fill (out, x * s, y * s, z * s, w * s);
}

Quaternion* Quaternion::fromMatrix3 (Quaternion* out, const Matrix3& a) noexcept
{
    const float* m = a.m;
    // For a pure rotation this sum is 4 * w * w, so s below is 4 * w and the differences of
    // mirrored elements, each 4 * w times a vector part, divide out. The identity gives t = 4, s =
    // 4 and w = 1.
    const float t = m[0] + m[4] + m[8] + 1.0f;
    if (t > mathEpsilon)
    {
        const float s = 2.0f * (float) std::sqrt ((double) t);
        return fill (out, (m[5] - m[7]) / s, (m[6] - m[2]) / s, (m[1] - m[3]) / s, s * 0.25f);
    }
    // Here w is close to 0 and dividing by it would lose all precision, so the largest diagonal
    // element picks the largest vector part as divisor instead. A half turn about z has the
    // diagonal -1, -1, 1: t is 0, both tests fail, and the last case gets s = 4, z = 1 and w = 0.
    if (m[0] > m[4] && m[0] > m[8])
    {
        const float s = 2.0f * std::sqrt (m[0] + 1.0f - m[4] - m[8]);
        return fill (out, s * 0.25f, (m[1] + m[3]) / s, (m[2] + m[6]) / s, (m[5] - m[7]) / s);
    }
    if (m[4] > m[8])
    {
        const float s = 2.0f * std::sqrt (m[4] + 1.0f - m[0] - m[8]);
        return fill (out, (m[1] + m[3]) / s, s * 0.25f, (m[5] + m[7]) / s, (m[6] - m[2]) / s);
    }
    const float s = 2.0f * std::sqrt (m[8] + 1.0f - m[0] - m[4]);
    return fill (out, (m[2] + m[6]) / s, (m[5] + m[7]) / s, s * 0.25f, (m[1] - m[3]) / s);
}

Quaternion* Quaternion::slerp (Quaternion* out, const Quaternion& q, const Quaternion& r, float t) noexcept
{
    if (q.x == r.x && q.y == r.y && q.z == r.z && q.w == r.w)
        return assign (out, q);
    // The cosine of the angle between the two, provided both have unit length. Rounding can push
    // it just past 1, which makes acos and the root NaN; the test below catches that.
    const float c = q.w * r.w + r.x * q.x + q.y * r.y + r.z * q.z;
    const float theta = std::acos (c);
    const float st = std::sqrt ((float) (1.0 - (double) c * (double) c));
    // Nearly equal or opposite quaternions have no arc to follow.
    if (st == 0.0f || std::isnan (st) || std::isnan (theta))
        return assign (out, q);
    // a weighs r and b weighs q, so t = 0 gives q and t = 1 gives r. For quaternions at right
    // angles and t = 0.5, theta is 1.5708 and both weights are 0.7071.
    const float a = std::sin (theta * t) / st;
    const float b = std::sin ((float) ((1.0 - (double) t) * (double) theta)) / st;
    return fill (out, r.x * a + q.x * b, r.y * a + q.y * b, r.z * a + q.z * b, r.w * a + q.w * b);
}

void Quaternion::toAxisAngle (const Quaternion& q, Vector3D* axis, float* angle) noexcept
{
    // Half the rotation angle. The scalar part must lie within -1 to 1, or acos returns NaN.
    const float a = std::acos (q.w);
    // For a unit quaternion this is the sine of the half angle; near 0 the vector part has no
    // usable direction to divide out.
    const float l = std::sqrt (q.x * q.x + q.y * q.y + q.z * q.z);
    if ((-mathEpsilon < l && l < mathEpsilon) || (6.267559f < l && l < 6.298809f))
    {
        *angle = 0.0f;
        Vector3D::fill (axis, 0.0f, 0.0f, 1.0f);
        return;
    }
    *angle = 2.0f * a;
    const Vector3D v { q.x / l, q.y / l, q.z / l };
    Vector3D::normalize (axis, v);
}

Quaternion* Quaternion::rotationBetween (Quaternion* out, const Vector3D& from, const Vector3D& to,
                                         const Vector3D& fallback) noexcept
{
    Vector3D a, b;
    Vector3D::normalize (&a, from);
    Vector3D::normalize (&b, to);
    const float d = Vector3D::dot (a, b);
    // Rounding can bring the dot product of two unit vectors slightly above 1, so the test is not
    // for equality.
    if (d >= 1.0f)
        return identity (out);
    if (d >= -0.999999f)
    {
        // s is twice the cosine of the half angle and the cross product has the sine of the whole
        // angle as its length, so c / s has the sine of the half angle. From x to y: d = 0, s =
        // 1.4142, c = (0, 0, 1), giving (0, 0, 0.7071, 0.7071). Closer to opposite, s nears 0 and
        // the division breaks down, hence the limit above.
        const float s = std::sqrt ((d + 1.0f) * 2.0f);
        Vector3D c;
        Vector3D::cross (&c, a, b);
        const float inv = 1.0f / s;
        const Quaternion q { c.x * inv, c.y * inv, c.z * inv, s * 0.5f };
        return normalize (out, q);
    }
    Vector3D n;
    // The fallback is taken as it is, so it should have unit length and stand at right angles to
    // from.
    if (std::fabs ((double) Vector3D::lengthSq (fallback)) >= mathEpsilon)
        n = fallback;
    else
    {
        const Vector3D xAxis { 1.0f, 0.0f, 0.0f }, yAxis { 0.0f, 1.0f, 0.0f };
        Vector3D::cross (&n, xAxis, from);
        // A from along x has no cross product with the x axis; y is then certain to be at an angle
        // to it.
        if (std::fabs ((double) Vector3D::lengthSq (n)) < mathEpsilon)
            Vector3D::cross (&n, yAxis, from);
        Vector3D::normalize (&n, n);
    }
    // Half of a half turn: the sine is about 1 and the cosine about 0, so the axis itself becomes
    // the vector part.
    const float s = std::sin (1.570796f);
    return fill (out, n.x * s, n.y * s, n.z * s, std::cos (1.570796f));
}

Vector3D* Quaternion::rotateVector (Vector3D* out, const Quaternion& q, const Vector3D& v) noexcept
{
    const Vector3D u { q.x, q.y, q.z };
    Vector3D a, b;
    // Expands q * v * conjugate(q) for a unit q into v + 2w(u x v) + 2u x (u x v), which needs no
    // quaternion products. With q = (0, 0, 0.7071, 0.7071) and v = (1, 0, 0), a is (0, 0.7071, 0)
    // and b is (-0.5, 0, 0), so the result is (0, 1, 0).
    Vector3D::cross (&a, u, v);
    Vector3D::cross (&b, u, a);
    const float w2 = 2.0f * q.w;
    return Vector3D::fill (out, v.x + a.x * w2 + b.x * 2.0f, v.y + a.y * w2 + b.y * 2.0f, v.z + a.z * w2 + b.z * 2.0f);
}

//==============================================================================
Matrix4* Matrix4::fromQuaternion (Matrix4* out, const Quaternion& q) noexcept
{
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    // Each group of four is one column. A quarter turn about z puts 1 in r[1] and -1 in r[4]. The
    // formula holds for unit q only; another length would mix scale and skew into the matrix.
    const float r[16] = { 1.0f - 2.0f * (y * y + z * z),
                          2.0f * (w * z + x * y),
                          2.0f * (x * z - w * y),
                          0.0f,
                          2.0f * (x * y - w * z),
                          1.0f - 2.0f * (x * x + z * z),
                          2.0f * (w * x + z * y),
                          0.0f,
                          2.0f * (w * y + x * z),
                          2.0f * (z * y - w * x),
                          1.0f - 2.0f * (x * x + y * y),
                          0.0f,
                          0.0f,
                          0.0f,
                          0.0f,
                          1.0f };
    return fill (out, r);
}

Matrix3* Matrix3::fromQuaternion (Matrix3* out, const Quaternion& q) noexcept
{
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    const float r[9] = { 1.0f - 2.0f * (y * y + z * z), 2.0f * (x * y - w * z),        2.0f * (x * z + w * y),
                         2.0f * (x * y + w * z),        1.0f - 2.0f * (x * x + z * z), 2.0f * (y * z - w * x),
                         2.0f * (x * z - w * y),        2.0f * (y * z + w * x),        1.0f - 2.0f * (x * x + y * y) };
    return fill (out, r);
}

void Matrix3::toAxisAngle (const Matrix3& a, Vector3D* axis, float* angle) noexcept
{
    Quaternion q;
    Quaternion::fromMatrix3 (&q, a);
    Quaternion::toAxisAngle (q, axis, angle);
}

void Matrix4::toAxisAngle (const Matrix4& a, Vector3D* axis, float* angle) noexcept
{
    Matrix3 block;
    extractRotation (&block, a);
    Matrix3::toAxisAngle (block, axis, angle);
}
