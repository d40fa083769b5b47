/*
 * Checks the quaternion functions against algebraic identities and against the matrix and vector
 * code that must agree with them. Results come back through the first pointer argument, so one
 * variable is often written again by the next call. Random inputs come from generators with fixed
 * seeds, which makes a failing case repeat from run to run. Conversions are compared through
 * sameRotation, which ignores the sign of the quaternion, while the slerp test takes the plain dot
 * product because there the sign matters.
 */
#include "geometry/math3d/Quaternion.h"
#include <gtest/gtest.h>
#include <cmath>
#include <random>

namespace
{
// Both arguments must have unit length, since only then is the absolute dot product the cosine of
// half the angle between the rotations. That cosine is flat near 1, so a tolerance of 1e-5 still
// admits about 0.009 radians and 1e-4 about 0.028. A NaN makes the comparison false.
bool sameRotation (const Quaternion& a, const Quaternion& b, float tolerance = 1e-5f)
{
    const float d = std::fabs (Quaternion::dot (a, b));
    return std::fabs (d - 1.0f) < tolerance; // q and -q are one rotation
}

// Four independent normal draws, scaled to length 1, favour no direction, so all rotations are
// equally likely. The braces fix the order of the draws. normalize reads and writes the same
// object here.
Quaternion randomUnitQuaternion (std::mt19937& rng)
{
    std::normal_distribution<float> n (0.0f, 1.0f);
    Quaternion q { n (rng), n (rng), n (rng), n (rng) };
    return *Quaternion::normalize (&q, q);
}
} // namespace

TEST (Quaternions, ProductsConjugatesAndInverses)
{
    std::mt19937 rng (77);
    Quaternion identity, product;
    Quaternion::identity (&identity);
    for (int i = 0; i < 50; ++i)
    {
        const auto q = randomUnitQuaternion (rng);
        Quaternion::multiply (&product, q, identity);
        // Multiplying by 1 and adding zeros rounds nothing, so exact equality is right here.
        EXPECT_TRUE (product.x == q.x && product.y == q.y && product.z == q.z && product.w == q.w);
        Quaternion c, inv;
        Quaternion::conjugate (&c, q);
        Quaternion::multiply (&product, q, c);
        // With w and the length both near 1, x, y and z must be near 0: the product is the
        // identity.
        EXPECT_NEAR (product.w, 1.0f, 1e-5f);
        EXPECT_NEAR (Quaternion::length (product), 1.0f, 1e-5f);
        Quaternion::inverse (&inv, q);
        EXPECT_NEAR (inv.x, c.x, 1e-6f);
        EXPECT_NEAR (inv.w, c.w, 1e-6f);
    }
    // The squared length is only 0.0002. For so short an input the inverse is expected to be the
    // zero quaternion, not the large (-50, 0, 0, 50) that the division would give.
    const Quaternion tiny { 0.01f, 0, 0, 0.01f };
    Quaternion inv;
    Quaternion::inverse (&inv, tiny);
    EXPECT_EQ (Quaternion::lengthSq (inv), 0.0f);
    const Quaternion zero { 0, 0, 0, 0 };
    Quaternion::normalize (&inv, zero);
    EXPECT_EQ (inv.w, 0.0f) << "the zero quaternion normalises to itself, not NaN";
    // -0 equals 0 as a value but not bit for bit, so isIdentity has to compare values.
    const Quaternion negativeZero { -0.0f, 0, 0, 1 };
    EXPECT_TRUE (Quaternion::isIdentity (negativeZero));
}

TEST (Quaternions, AxisAngleAndMatrixRoundTrips)
{
    Quaternion q;
    Vector3D axis;
    float angle = -1.0f;
    // The identity has no axis of its own; the z axis and angle 0 are expected. The angle starts
    // at -1 so that the 0 proves it was written.
    Quaternion::toAxisAngle (*Quaternion::identity (&q), &axis, &angle);
    EXPECT_EQ (angle, 0.0f);
    EXPECT_TRUE (Vector3D::areEqual (axis, Vector3D { 0, 0, 1 }));
    Quaternion::fromAxisAngle (&q, Vector3D { 0, 1, 0 }, 1.0f);
    Quaternion::toAxisAngle (q, &axis, &angle);
    EXPECT_NEAR (angle, 1.0f, 1e-5f);
    EXPECT_TRUE (Vector3D::areEqual (axis, Vector3D { 0, 1, 0 }));

    std::mt19937 rng (5);
    for (int i = 0; i < 200; ++i)
    {
        SCOPED_TRACE (i);
        const auto r = randomUnitQuaternion (rng);
        Matrix4 m4;
        Matrix3 m3, block, transposed;
        Matrix4::fromQuaternion (&m4, r);
        Matrix3::fromQuaternion (&m3, r);
        // The block cut from the 4x4 matrix is the transpose of what Matrix3::fromQuaternion
        // writes. fromMatrix3 expects the block's layout; given m3 it would return the inverse
        // rotation.
        Matrix4::extractRotation (&block, m4);
        EXPECT_TRUE (Matrix3::areEqual (m3, *Matrix3::transpose (&transposed, block)));
        Quaternion back;
        Quaternion::fromMatrix3 (&back, block);
        // Where w is small the matrix's trace is near 0 and the square root loses a few bits.
        EXPECT_TRUE (sameRotation (back, r, 1e-4f))
            << Quaternion::dot (back, r) << " for " << r.x << " " << r.y << " " << r.z << " " << r.w;
        // The matrix turns vectors as the quaternion does.
        const Vector3D v { 0.3f, -1.2f, 2.0f };
        Vector3D byMatrix, byQuaternion;
        Vector3D::transformNormal (&byMatrix, v, m4);
        Quaternion::rotateVector (&byQuaternion, r, v);
        EXPECT_TRUE (Vector3D::areEqual (byMatrix, byQuaternion));
        // Through axis and angle and back.
        Matrix4::toAxisAngle (m4, &axis, &angle);
        Quaternion::fromAxisAngle (&back, axis, angle);
        // An axis n with angle a and the axis -n with angle 2 pi - a are one rotation but give
        // quaternions of opposite sign, hence sameRotation.
        EXPECT_TRUE (sameRotation (back, r, 1e-4f));
    }
}

TEST (Quaternions, YawPitchRollIsRollYawPitchInThatOrder)
{
    Quaternion q, roll, yaw, pitch, ry, expected;
    Quaternion::fromYawPitchRoll (&q, 30.0f, -50.0f, 110.0f);
    Quaternion::fromAxisAngle (&roll, Vector3D { 0, 0, 1 }, degreesToRadians (110.0f));
    Quaternion::fromAxisAngle (&yaw, Vector3D { 0, 1, 0 }, degreesToRadians (30.0f));
    Quaternion::fromAxisAngle (&pitch, Vector3D { 1, 0, 0 }, degreesToRadians (-50.0f));
    // The product does not commute, so the factors must stay in the order roll, yaw, pitch.
    // fromYawPitchRoll takes degrees, fromAxisAngle radians.
    Quaternion::multiply (&ry, roll, yaw);
    Quaternion::multiply (&expected, ry, pitch);
    EXPECT_TRUE (sameRotation (q, expected));
}

TEST (Quaternions, SlerpEndsAndRotationBetween)
{
    std::mt19937 rng (9);
    for (int i = 0; i < 50; ++i)
    {
        const auto q = randomUnitQuaternion (rng);
        auto r = randomUnitQuaternion (rng);
        const float c = Quaternion::dot (q, r);
        if (std::fabs (c) > 0.99f)
            continue;
        Quaternion s;
        Quaternion::slerp (&s, q, r, 0.0f);
        EXPECT_NEAR (Quaternion::dot (s, q), 1.0f, 1e-4f);
        Quaternion::slerp (&s, q, r, 1.0f);
        // No absolute value here: the arc must end at r itself even where c is negative. Turning r
        // round to take the shorter way would give -1.
        EXPECT_NEAR (Quaternion::dot (s, r), 1.0f, 1e-4f);
        Quaternion::slerp (&s, q, q, 0.37f);
        EXPECT_TRUE (s.x == q.x && s.w == q.w);
        Quaternion::slerp (&s, q, r, 0.5f);
        EXPECT_NEAR (Quaternion::length (s), 1.0f, 1e-4f);
        EXPECT_NEAR (Quaternion::dot (s, q), Quaternion::dot (s, r), 1e-4f) << "half way";
    }
    // Opposite quaternions have no arc: q comes back instead of NaNs.
    const Quaternion q { 0, 0, 0, 1 }, opposite { 0, 0, 0, -1 };
    Quaternion s;
    Quaternion::slerp (&s, q, opposite, 0.5f);
    EXPECT_EQ (s.w, 1.0f);

    // With a zero fallback axis rotationBetween has to find an axis by itself when the vectors are
    // opposite.
    const Vector3D zero { 0, 0, 0 };
    struct Case
    {
        Vector3D from, to;
    };
    for (const auto& c :
         { Case { { 1, 0, 0 }, { 0, 3, 0 } }, Case { { 1, 2, 3 }, { -2, 0.5f, 1 } }, Case { { 2, 0, 0 }, { -1, 0, 0 } },
           Case { { 0, 1, 1 }, { 0, -2, -2 } }, Case { { 1, 1, 0 }, { 2, 2, 0 } } })
    {
        Quaternion turn;
        Quaternion::rotationBetween (&turn, c.from, c.to, zero);
        Vector3D a, b, turned;
        Vector3D::normalize (&a, c.from);
        Vector3D::normalize (&b, c.to);
        Quaternion::rotateVector (&turned, turn, a);
        EXPECT_TRUE (Vector3D::areEqual (turned, b)) << turned.x << " " << turned.y << " " << turned.z;
        if (Vector3D::dot (a, b) < -0.99f)
        {
            // A half turn has w = cos 90 degrees = 0 and sin 90 degrees = 1, so x, y and z are the
            // axis itself.
            const Vector3D axis { turn.x, turn.y, turn.z };
            EXPECT_NEAR (Vector3D::dot (axis, a), 0.0f, 1e-5f) << "turns about an axis at right angles";
            EXPECT_NEAR (Vector3D::length (axis), 1.0f, 1e-5f);
        }
    }
    Quaternion same;
    Quaternion::rotationBetween (&same, Vector3D { 0, 0, 2 }, Vector3D { 0, 0, 5 }, zero);
    EXPECT_TRUE (Quaternion::isIdentity (same));
    Quaternion::rotationBetween (&same, Vector3D { 1, 0, 0 }, Vector3D { -1, 0, 0 }, Vector3D { 0, 0, 1 });
    EXPECT_NEAR (same.z, 1.0f, 1e-6f) << "the fallback axis is used as given";
}
