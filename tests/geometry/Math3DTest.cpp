/*
 * Checks vector, matrix, plane, ray and box functions against hand-worked numbers or against one
 * another, which pins their sign conventions, storage order, tolerances and refusals. Matrix
 * builders write through their first argument and return that pointer, so the tests can nest one
 * call inside another; a null return stands for refused input. Products act from right to left: in
 * multiply (out, t, r) the rotation reaches a vector before the translation does.
 */
#include "geometry/math3d/Math3D.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>

namespace
{
// Fills the floats in storage order, where a translation sits at m[12] to m[14]. The braces zero
// the matrix first, so a shorter list leaves zeros after it; more than sixteen values would write
// past the array.
Matrix4 matrix4Of (std::initializer_list<float> values)
{
    Matrix4 m {};
    std::copy (values.begin(), values.end(), m.m);
    return m;
}

// A random matrix that is well conditioned: a rotation times a scale in 0.5..2, plus a translation.
Matrix4 wellConditioned (std::mt19937& rng)
{
    std::uniform_real_distribution<float> angle (-3.0f, 3.0f), scale (0.5f, 2.0f), shift (-10.0f, 10.0f),
        axis (-1.0f, 1.0f);
    Matrix4 r, s, t, rs, result;
    // The draw for z is shifted into 1..3, so the axis cannot have zero length and can be
    // normalised.
    Matrix4::rotationAxisAngle (&r, Vector3D { axis (rng), axis (rng), axis (rng) + 2.0f }, angle (rng));
    Matrix4::scaling (&s, scale (rng), scale (rng), scale (rng));
    Matrix4::translation (&t, shift (rng), shift (rng), shift (rng));
    Matrix4::multiply (&rs, r, s);
    return *Matrix4::multiply (&result, t, rs);
}
} // namespace

TEST (Math3D, PerspectiveMatchesTheWorkedExampleAndRefusesDegenerateInput)
{
    Matrix4 p;
    ASSERT_EQ (Matrix4::perspective (&p, 90.0f, 1.0f, 1.0f, 3.0f), &p);
    // With near 1 and far 3 the depth terms are -(3 + 1) / (3 - 1) = -2 at m[10] and -2 * 3 * 1 /
    // (3 - 1) = -3 at m[14]. The scale 1.0000263 is what the function yields for 90 degrees; an
    // exact 1 lies too many float steps away for EXPECT_FLOAT_EQ.
    const float expected[16] = { 1.0000263f, 0, 0, 0, 0, 1.0000263f, 0, 0, 0, 0, -2, -1, 0, 0, -3, 0 };
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ (p.m[i], expected[i]) << "m" << i;

    struct Case
    {
        float fov, aspect, zNear, zFar;
    };
    // Aspect 0, near equal to far and a field of view of 0 would each put a zero in a divisor. The
    // sevens reveal a write made before the refusal.
    for (const auto c : { Case { 90, 0, 1, 3 }, Case { 90, 1, 2, 2 }, Case { 0, 1, 1, 3 } })
    {
        Matrix4 untouched = matrix4Of ({ 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7 });
        EXPECT_EQ (Matrix4::perspective (&untouched, c.fov, c.aspect, c.zNear, c.zFar), nullptr);
        EXPECT_EQ (untouched.m[0], 7.0f);
        EXPECT_EQ (untouched.m[15], 7.0f);
    }
}

TEST (Math3D, InverseOfDiagonalsSingularsAndRandomMatrices)
{
    Matrix4 d = matrix4Of ({ 2, 0, 0, 0, 0, -4, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 8 }), inv;
    ASSERT_NE (Matrix4::inverse (&inv, d), nullptr);
    const float reciprocal[4] = { 0.5f, -0.25f, 2.0f, 0.125f };
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ (Matrix4::getElement (inv, i, i), reciprocal[i]);

    Matrix4 singular;
    Matrix4::identity (&singular);
    for (int c = 0; c < 4; ++c)
        Matrix4::setElement (&singular, 2, c, 0.0f); // a zero row
    Matrix4 out = d;
    EXPECT_EQ (Matrix4::inverse (&out, singular), nullptr);
    EXPECT_TRUE (std::memcmp (&out, &d, sizeof (d)) == 0) << "a failed inverse leaves the output";

    std::mt19937 rng (1234);
    Matrix4 identity;
    Matrix4::identity (&identity);
    for (int i = 0; i < 1000; ++i)
    {
        const auto a = wellConditioned (rng);
        Matrix4 ai, product;
        ASSERT_NE (Matrix4::inverse (&ai, a), nullptr) << i;
        Matrix4::multiply (&product, a, ai);
        ASSERT_TRUE (Matrix4::areEqual (product, identity)) << "matrix " << i;
        Matrix4::multiply (&product, ai, a);
        ASSERT_TRUE (Matrix4::areEqual (product, identity)) << "matrix " << i;
    }
    // The inverse may be written over its own input.
    Matrix4 self = wellConditioned (rng), copy = self, product;
    // Input and output are the same object here, so inverse has to finish reading its source
    // before overwriting it; copy keeps the original for the check.
    Matrix4::inverse (&self, self);
    EXPECT_TRUE (Matrix4::areEqual (*Matrix4::multiply (&product, copy, self), identity));
}

TEST (Math3D, Matrix3InverseAdjugateAndEquality)
{
    // The determinant is 2 * (3 * 4 - 1 * 0) - 1 * (0 * 4 - 1 * 1) = 25, whether the values are
    // read by rows or by columns.
    const float values[9] = { 2, 1, 0, 0, 3, 1, 1, 0, 4 };
    Matrix3 a, inv, product, identity;
    Matrix3::fill (&a, values);
    Matrix3::identity (&identity);
    ASSERT_NE (Matrix3::inverse (&inv, Matrix3::determinant (a), a), nullptr);
    EXPECT_TRUE (Matrix3::areEqual (*Matrix3::multiply (&product, inv, a), identity));
    Matrix3 adj;
    Matrix3::adjugate (&adj, a);
    Matrix3::multiply (&product, a, adj);
    // A matrix times its adjugate is the determinant times the identity: 25 at indices 0, 4 and 8,
    // the multiples of 4, and 0 elsewhere.
    for (int i = 0; i < 9; ++i)
        EXPECT_FLOAT_EQ (product.m[i], i % 4 == 0 ? Matrix3::determinant (a) : 0.0f) << i;
    // The determinant is taken from the caller: a is invertible, yet a passed 0 is refused.
    EXPECT_EQ (Matrix3::inverse (&inv, 0.0f, a), nullptr);

    Matrix3 negativeZero = identity;
    // -0 equals 0 under ==, so isIdentity has to tell them apart by more than a float comparison.
    negativeZero.m[3] = -0.0f;
    EXPECT_TRUE (Matrix3::isIdentity (identity));
    EXPECT_FALSE (Matrix3::isIdentity (negativeZero));
    Matrix3 off = identity;
    off.m[4] += mathEpsilon;
    EXPECT_FALSE (Matrix3::areEqual (identity, off)) << "a difference of exactly epsilon is not equal";
    off.m[4] = 1.0f + mathEpsilon * 0.5f;
    EXPECT_TRUE (Matrix3::areEqual (identity, off));
    Matrix4 i4, o4;
    Matrix4::identity (&i4);
    o4 = i4;
    o4.m[12] = mathEpsilon;
    EXPECT_FALSE (Matrix4::areEqual (i4, o4));
}

// Where the x axis goes under a quarter turn of each builder, read as (x, y) of the result.
TEST (Math3D, RotationSenses)
{
    const float q = 1.5707964f;
    Matrix3 m3;
    Vector2D v2;
    const Vector2D xAxis2 { 1, 0 };
    Vector2D::transform (&v2, xAxis2, *Matrix3::rotation2D (&m3, q));
    EXPECT_NEAR (v2.x, 0.0f, 1e-6f);
    EXPECT_NEAR (v2.y, 1.0f, 1e-6f) << "rotation2D turns counter-clockwise";
    Vector2D::transform (&v2, xAxis2, *Matrix3::rotationZ (&m3, q));
    EXPECT_NEAR (v2.y, -1.0f, 1e-6f) << "Matrix3::rotationZ turns clockwise";
    Matrix3 minus;
    // Matrix4::rotationZ, in the table below, turns x towards y, unlike Matrix3::rotationZ. The
    // two need opposite angles for the same turn, so one cannot stand in for the other unchanged.
    Matrix3::rotation2D (&minus, -0.7f);
    EXPECT_TRUE (Matrix3::areEqual (*Matrix3::rotationZ (&m3, 0.7f), minus));

    struct Case
    {
        const char* name;
        Matrix4* (*build) (Matrix4*, float);
        Vector3D from, to;
    };
    // Each row follows the cycle x, y, z, x: a turn about x takes y to z, one about y takes z to
    // x, and one about z takes x to y.
    const Case cases[] = {
        { "Matrix4::rotationX", Matrix4::rotationX, { 0, 1, 0 }, { 0, 0, 1 } },
        { "Matrix4::rotationY", Matrix4::rotationY, { 0, 0, 1 }, { 1, 0, 0 } },
        { "Matrix4::rotationZ", Matrix4::rotationZ, { 1, 0, 0 }, { 0, 1, 0 } },
    };
    for (const auto& c : cases)
    {
        Matrix4 m;
        Vector3D v;
        Vector3D::transform (&v, c.from, *c.build (&m, q));
        EXPECT_TRUE (Vector3D::areEqual (v, c.to)) << c.name << ": " << v.x << " " << v.y << " " << v.z;
    }
    // The axis-angle builders agree with the axis builders; the 4x4 one normalises its axis.
    Matrix4 a, b;
    Matrix4::rotationAxisAngle (&a, Vector3D { 0, 0, 5 }, 0.9f);
    EXPECT_TRUE (Matrix4::areEqual (a, *Matrix4::rotationZ (&b, 0.9f)));
    Matrix3 c3, x3;
    Matrix3::rotationAxisAngle (&c3, Vector3D { 1, 0, 0 }, 0.4f);
    EXPECT_TRUE (Matrix3::areEqual (c3, *Matrix3::rotationX (&x3, 0.4f)));
    // Pitch, yaw and roll: the transpose of Rz(roll) Ry(yaw) Rx(pitch), with no translation.
    Matrix4 pyr = matrix4Of ({ 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9 }), rx, ry, rz, t, zy, zyx;
    // pyr starts full of nines, so the checks of m[12] and m[15] fail if the builder leaves those
    // elements unwritten.
    Matrix4::rotationPitchYawRoll (&pyr, 0.3f, -0.5f, 1.1f);
    Matrix4::rotationX (&rx, 0.3f);
    Matrix4::rotationY (&ry, -0.5f);
    Matrix4::rotationZ (&rz, 1.1f);
    Matrix4::multiply (&zy, rz, ry);
    Matrix4::multiply (&zyx, zy, rx);
    EXPECT_TRUE (Matrix4::areEqual (pyr, *Matrix4::transpose (&t, zyx)));
    EXPECT_EQ (pyr.m[12], 0.0f);
    EXPECT_EQ (pyr.m[15], 1.0f);
}

TEST (Math3D, CameraBuildersAndClipPlanes)
{
    Matrix4 view, proj, both;
    Matrix4::lookAt (&view, Vector3D { 0, 0, 5 }, Vector3D { 0, 0, 0 }, Vector3D { 0, 2, 0 });
    Vector3D v;
    Vector3D::transform (&v, Vector3D { 0, 0, 0 }, view);
    EXPECT_TRUE (Vector3D::areEqual (v, Vector3D { 0, 0, -5 })) << "the centre lies ahead, on -z";
    Vector3D::transform (&v, Vector3D { 1, 0, 5 }, view);
    EXPECT_TRUE (Vector3D::areEqual (v, Vector3D { 1, 0, 0 }));

    Matrix4::perspective (&proj, 90.0f, 1.0f, 1.0f, 3.0f);
    // view acts first and proj second, so planes taken from the product are in world space. Depths
    // 1 to 3 from the eye at z = 5 span z = 4 down to z = 2, with the test point at z = 3 halfway.
    Matrix4::multiply (&both, proj, view);
    // Points inside the volume are in front of all six planes; the near plane lies at z = 4.
    for (int kind = 0; kind < 6; ++kind)
    {
        Plane plane;
        ASSERT_NE (Matrix4::extractPlane (&plane, both, kind), nullptr);
        EXPECT_EQ (Plane::classifyPoint (plane, Vector3D { 0.1f, -0.2f, 3.0f }), 0) << kind;
        EXPECT_NEAR (std::sqrt (plane.a * plane.a + plane.b * plane.b + plane.c * plane.c), 1.0f, 1e-5f);
    }
    Plane nearPlane;
    Matrix4::extractPlane (&nearPlane, both, 4);
    EXPECT_NEAR (Plane::dotCoord (nearPlane, Vector3D { 0, 0, 4 }), 0.0f, 1e-4f);
    Plane none { 1, 2, 3, 4 };
    EXPECT_EQ (Matrix4::extractPlane (&none, both, 6), nullptr);

    // Orthographic: the box's corners go to the unit cube's.
    Matrix4 ortho;
    Matrix4::orthographic (&ortho, -2, 6, -1, 3, 1, 11);
    // Near and far are distances along -z, so the far face lies at z = -11, which maps to -11 *
    // (-2 / 10) - 12 / 10 = 1.
    Vector3D::transformCoord (&v, Vector3D { 6, 3, -11 }, ortho);
    EXPECT_TRUE (Vector3D::areEqual (v, Vector3D { 1, 1, 1 }));
}

TEST (Math3D, PlanesClassifyAndRaysCrossWithinEpsilon)
{
    Plane p;
    // (1, 0, 0) cross (0, 1, 0) points along +z, so this order of points puts z = 3 in front.
    // classifyPoint answers 0 for in front, 1 for behind and 2 for on the plane within a
    // tolerance.
    Plane::fromPoints (&p, Vector3D { 0, 0, 2 }, Vector3D { 1, 0, 2 }, Vector3D { 0, 1, 2 });
    EXPECT_EQ (Plane::classifyPoint (p, Vector3D { 5, 5, 3 }), 0);
    EXPECT_EQ (Plane::classifyPoint (p, Vector3D { 5, 5, 1 }), 1);
    const Plane unit { 0, 0, 1, 0 };
    EXPECT_EQ (Plane::classifyPoint (unit, Vector3D { 0, 0, 0.001f }), 2);
    Plane scaled { 0, 0, 4, 8 }, normal;
    // The normal's length, 4, divides d as well: 8 / 4 = 2. Scaling the normal alone would move
    // the plane.
    Plane::normalize (&normal, scaled);
    EXPECT_FLOAT_EQ (normal.c, 1.0f);
    EXPECT_FLOAT_EQ (normal.d, 2.0f);
    const Plane zero { 0, 0, 0, 3 };
    Plane::normalize (&normal, zero);
    EXPECT_EQ (normal.d, 3.0f) << "a plane without a normal comes back unchanged";

    const Ray2 ray { { 0, 0 }, { 4, 0 } };
    Vector2D hit;
    EXPECT_TRUE (Ray2::intersectSegment (ray, Vector2D { 2, -1 }, Vector2D { 2, 1 }, &hit));
    EXPECT_TRUE (Vector2D::areEqual (hit, Vector2D { 2, 0 }));
    EXPECT_TRUE (Ray2::intersectSegment (ray, Vector2D { 2, 0.01f }, Vector2D { 2, 1 }, &hit)) << "within epsilon";
    EXPECT_FALSE (Ray2::intersectSegment (ray, Vector2D { 2, 0.05f }, Vector2D { 2, 1 }, &hit));
    EXPECT_FALSE (Ray2::intersectSegment (ray, Vector2D { 5, -1 }, Vector2D { 5, 1 }, &hit)) << "beyond the ray";
    EXPECT_FALSE (Ray2::intersectSegment (ray, Vector2D { 0, 1 }, Vector2D { 4, 1 }, &hit)) << "parallel";

    Vector2D n;
    EXPECT_TRUE (Ray2::intersectTriangle (ray, Vector2D { 3, -1 }, Vector2D { 3, 1 }, Vector2D { 1, 0.5f }, &hit, &n));
    // Edges (3,-1)-(3,1) at x = 3 and (1,0.5)-(3,-1) at x = 1.667: the nearer wins, with its normal.
    EXPECT_NEAR (hit.x, 5.0f / 3.0f, 1e-5f);
    Vector2D expectedNormal;
    Ray2::edgeNormal (&expectedNormal, Vector2D { 1, 0.5f }, Vector2D { 3, -1 });
    EXPECT_TRUE (Vector2D::areEqual (n, expectedNormal));
    Ray2::edgeNormal (&n, Vector2D { 0, 0 }, Vector2D { 2, 0 });
    EXPECT_TRUE (Vector2D::areEqual (n, Vector2D { 0, 1 })) << "left-hand normal";
}

TEST (Math3D, VectorsTransformAndNormalise)
{
    Vector4D v { 3, 0, 4, 0 }, out;
    for (const float s : { 2.0f, -5.0f })
        EXPECT_NEAR (Vector4D::length (*Vector4D::normalizeAndScale (&out, v, s)), std::fabs (s), 1e-5f);
    const Vector3D zero { 0, 0, 0 };
    Vector3D z3;
    Vector3D::normalize (&z3, zero);
    EXPECT_EQ (z3.x, 0.0f) << "no NaN from a zero vector";
    EXPECT_FALSE (std::isnan (z3.y));

    // A rigid transform and its inverse transform undo each other.
    Matrix4 r, t, m;
    Matrix4::rotationAxisAngle (&r, Vector3D { 1, 2, 3 }, 0.8f);
    Matrix4::translation (&t, 4, -5, 6);
    Matrix4::multiply (&m, t, r);
    const Vector3D p { 0.5f, 7, -2 };
    Vector3D q, back;
    Vector3D::transform (&q, p, m);
    // inverseTransform takes the forward matrix m, not its inverse. The round trip is shown for a
    // rotation with a translation, with no scale in it.
    Vector3D::inverseTransform (&back, q, m);
    EXPECT_TRUE (Vector3D::areEqual (back, p));

    Vector4D in[3] = { { 1, 0, 0, 1 }, { 0, 1, 0, 1 }, { 0, 0, 1, 1 } }, outs[6] = {};
    // Strides count records, 2 for the output and 1 for the input, so the results land in outs[0],
    // outs[2] and outs[4]. The last is (0, 0, 1, 1) moved by (4, -5, 6). outs[1] keeps its initial
    // w of 0, where a written record would hold 1.
    Vector4D::transformArray (outs, 2, in, 1, t, 3);
    EXPECT_TRUE (Vector4D::areEqual (outs[4], Vector4D { 4, -5, 7, 1 }));
    EXPECT_EQ (outs[1].w, 0.0f) << "the stride skips records";
    const Box3 box { { 0, 0, 0 }, { 1, 1, 1 } };
    EXPECT_TRUE (Box3::containsPoint (box, Vector3D { 1, 0, 1 }));
    EXPECT_FALSE (Box3::containsPoint (box, Vector3D { 1.01f, 0, 1 }));
}
