/*
 * Does the arithmetic of small vectors, 3x3 and 4x4 matrices, planes and 2D rays. Matrices are
 * stored column by column, element (row, col) at row + n * col, and act on column vectors, so a
 * product a * b applies b first and a translation sits in the last column. Results go through the
 * out pointer, which is also returned so that calls can nest; single-object calls read their input
 * before overwriting it, so out may be that input. A null return marks a matrix or plane that
 * cannot be made, and out is then left unwritten.
 */
#include "geometry/math3d/Math3D.h"
#include <cfloat>
#include <cmath>
#include <cstring>
#include <utility>

float squareScalar (float x) noexcept
{
    return x * x;
}

// The factor is pi / 180 to six decimals, so 180 degrees gives 3.14154.
float degreesToRadians (float x) noexcept
{
    return x * 0.017453f;
}

float radiansToDegrees (float x) noexcept
{
    return x * 57.29578f;
}

// The comparison is false when either value is NaN, so b is returned then; maxScalar does the
// same.
float minScalar (float a, float b) noexcept
{
    return a < b ? a : b;
}

float maxScalar (float a, float b) noexcept
{
    return a > b ? a : b;
}

// Widened to double so that adding the small tolerance is not lost in float rounding. Both bounds
// are strict, so NaN equals nothing, and two equal infinities also compare as different.
bool almostEqual (float a, float b) noexcept
{
    const double e = mathEpsilon;
    return (double) b + e > (double) a && (double) a > (double) b - e;
}

//==============================================================================
Vector2D* Vector2D::fill (Vector2D* out, float x, float y) noexcept
{
    out->x = x;
    out->y = y;
    return out;
}

float Vector2D::length (const Vector2D& v) noexcept
{
    return std::sqrt (lengthSq (v));
}

float Vector2D::lengthSq (const Vector2D& v) noexcept
{
    return v.x * v.x + v.y * v.y;
}

Vector2D* Vector2D::normalize (Vector2D* out, const Vector2D& v) noexcept
{
    const float l = length (v);
    // A zero vector has no direction and is passed through unchanged instead of being divided by
    // 0. Otherwise (3, 4) has length 5 and becomes (0.6, 0.8).
    if (l == 0.0f)
        return fill (out, v.x, v.y);
    return scale (out, v, 1.0f / l);
}

Vector2D* Vector2D::add (Vector2D* out, const Vector2D& v, const Vector2D& w) noexcept
{
    return fill (out, v.x + w.x, v.y + w.y);
}

Vector2D* Vector2D::subtract (Vector2D* out, const Vector2D& v, const Vector2D& w) noexcept
{
    return fill (out, v.x - w.x, v.y - w.y);
}

float Vector2D::dot (const Vector2D& v, const Vector2D& w) noexcept
{
    return v.x * w.x + v.y * w.y;
}

Vector2D* Vector2D::scale (Vector2D* out, const Vector2D& v, float s) noexcept
{
    return fill (out, v.x * s, v.y * s);
}

// Treats v as a point with third coordinate 1, so a[6] and a[7] shift it. The bottom row is
// ignored and nothing is divided, which suits affine matrices only.
Vector2D* Vector2D::transform (Vector2D* out, const Vector2D& v, const Matrix3& m) noexcept
{
    const float* a = m.m;
    return fill (out, v.x * a[0] + v.y * a[3] + a[6], v.x * a[1] + v.y * a[4] + a[7]);
}

bool Vector2D::areEqual (const Vector2D& v, const Vector2D& w) noexcept
{
    return almostEqual (v.x, w.x) && almostEqual (v.y, w.y);
}

//==============================================================================
Vector3D* Vector3D::fill (Vector3D* out, float x, float y, float z) noexcept
{
    out->x = x;
    out->y = y;
    out->z = z;
    return out;
}

Vector3D* Vector3D::zero (Vector3D* out) noexcept
{
    return fill (out, 0.0f, 0.0f, 0.0f);
}

Vector3D* Vector3D::assign (Vector3D* out, const Vector3D& v) noexcept
{
    if (out != &v)
        *out = v;
    return out;
}

float Vector3D::length (const Vector3D& v) noexcept
{
    return std::sqrt (lengthSq (v));
}

float Vector3D::lengthSq (const Vector3D& v) noexcept
{
    return v.x * v.x + v.y * v.y + v.z * v.z;
}

Vector3D* Vector3D::normalize (Vector3D* out, const Vector3D& v) noexcept
{
    const float l = length (v);
    // As in 2D, a zero vector comes back unchanged, so callers can get a result of length 0 and
    // not 1.
    if (l == 0.0f)
        return assign (out, v);
    return scale (out, v, 1.0f / l);
}

// Right-handed: x cross y gives +z, and exchanging the arguments flips the sign. Parallel inputs
// give the zero vector. The components are computed before fill stores them, so out may be v or w.
Vector3D* Vector3D::cross (Vector3D* out, const Vector3D& v, const Vector3D& w) noexcept
{
    return fill (out, v.y * w.z - v.z * w.y, v.z * w.x - v.x * w.z, v.x * w.y - v.y * w.x);
}

float Vector3D::dot (const Vector3D& v, const Vector3D& w) noexcept
{
    return v.x * w.x + v.y * w.y + v.z * w.z;
}

Vector3D* Vector3D::add (Vector3D* out, const Vector3D& v, const Vector3D& w) noexcept
{
    return fill (out, v.x + w.x, v.y + w.y, v.z + w.z);
}

Vector3D* Vector3D::subtract (Vector3D* out, const Vector3D& v, const Vector3D& w) noexcept
{
    return fill (out, v.x - w.x, v.y - w.y, v.z - w.z);
}

Vector3D* Vector3D::scale (Vector3D* out, const Vector3D& v, float s) noexcept
{
    return fill (out, v.x * s, v.y * s, v.z * s);
}

// Transforms a point, with w taken as 1, so the translation in a[12] .. a[14] is added. The
// resulting w is not computed; a projection needs transformCoord.
Vector3D* Vector3D::transform (Vector3D* out, const Vector3D& v, const Matrix4& m) noexcept
{
    const float* a = m.m;
    return fill (out, v.x * a[0] + v.y * a[4] + v.z * a[8] + a[12], v.x * a[1] + v.y * a[5] + v.z * a[9] + a[13],
                 v.x * a[2] + v.y * a[6] + v.z * a[10] + a[14]);
}

// Transforms a direction, with w taken as 0, so the translation has no effect. The result is not
// normalized again and keeps the matrix's scale.
Vector3D* Vector3D::transformNormal (Vector3D* out, const Vector3D& v, const Matrix4& m) noexcept
{
    const float* a = m.m;
    return fill (out, v.x * a[0] + v.y * a[4] + v.z * a[8], v.x * a[1] + v.y * a[5] + v.z * a[9],
                 v.x * a[2] + v.y * a[6] + v.z * a[10]);
}

// Transforms a point and divides by the resulting w, as a projection needs. With a matrix from
// perspective, w is -z, so a point in the plane z = 0 of the viewer has no finite image; w must
// not be 0.
Vector3D* Vector3D::transformCoord (Vector3D* out, const Vector3D& v, const Matrix4& m) noexcept
{
    const float* a = m.m;
    const float x = v.x * a[0] + v.y * a[4] + v.z * a[8] + a[12];
    const float y = v.x * a[1] + v.y * a[5] + v.z * a[9] + a[13];
    const float z = v.x * a[2] + v.y * a[6] + v.z * a[10] + a[14];
    const float w = v.x * a[3] + v.y * a[7] + v.z * a[11] + a[15];
    return fill (out, x / w, y / w, z / w);
}

// Undoes the steps of transform in reverse: the translation was added last, so it is taken off
// first, and then the rotation is undone.
Vector3D* Vector3D::inverseTransform (Vector3D* out, const Vector3D& v, const Matrix4& m) noexcept
{
    const Vector3D u { v.x - m.m[12], v.y - m.m[13], v.z - m.m[14] };
    return inverseTransformNormal (out, u, m);
}

// Multiplies by the transposed 3x3 block, which is its inverse only for a pure rotation. Under a
// uniform scale of 2, a length of 1 goes to 2 and would come back as 4; use Matrix4::inverse for
// such matrices.
Vector3D* Vector3D::inverseTransformNormal (Vector3D* out, const Vector3D& v, const Matrix4& m) noexcept
{
    const float* a = m.m;
    return fill (out, v.x * a[0] + v.y * a[1] + v.z * a[2], v.x * a[4] + v.y * a[5] + v.z * a[6],
                 v.x * a[8] + v.y * a[9] + v.z * a[10]);
}

bool Vector3D::areEqual (const Vector3D& v, const Vector3D& w) noexcept
{
    return almostEqual (v.x, w.x) && almostEqual (v.y, w.y) && almostEqual (v.z, w.z);
}

//==============================================================================
Vector4D* Vector4D::fill (Vector4D* out, float x, float y, float z, float w) noexcept
{
    out->x = x;
    out->y = y;
    out->z = z;
    out->w = w;
    return out;
}

Vector4D* Vector4D::assign (Vector4D* out, const Vector4D& v) noexcept
{
    if (out != &v)
        *out = v;
    return out;
}

Vector4D* Vector4D::add (Vector4D* out, const Vector4D& v, const Vector4D& w) noexcept
{
    return fill (out, v.x + w.x, v.y + w.y, v.z + w.z, v.w + w.w);
}

Vector4D* Vector4D::subtract (Vector4D* out, const Vector4D& v, const Vector4D& w) noexcept
{
    return fill (out, v.x - w.x, v.y - w.y, v.z - w.z, v.w - w.w);
}

float Vector4D::dot (const Vector4D& v, const Vector4D& w) noexcept
{
    return v.x * w.x + v.y * w.y + v.z * w.z + v.w * w.w;
}

float Vector4D::length (const Vector4D& v) noexcept
{
    return std::sqrt (lengthSq (v));
}

float Vector4D::lengthSq (const Vector4D& v) noexcept
{
    return dot (v, v);
}

Vector4D* Vector4D::normalize (Vector4D* out, const Vector4D& v) noexcept
{
    const float l = length (v);
    if (l == 0.0f)
        return assign (out, v);
    const float s = 1.0f / l;
    return fill (out, v.x * s, v.y * s, v.z * s, v.w * s);
}

// The result has length s, pointing against v for a negative s. A zero vector stays zero whatever
// s is, since normalize passes it through.
Vector4D* Vector4D::normalizeAndScale (Vector4D* out, const Vector4D& v, float s) noexcept
{
    Vector4D unit;
    normalize (&unit, v);
    return fill (out, unit.x * s, unit.y * s, unit.z * s, unit.w * s);
}

// Keeps the full w and does no division, so the result of a projection stays in homogeneous form.
Vector4D* Vector4D::transform (Vector4D* out, const Vector4D& v, const Matrix4& m) noexcept
{
    const float* a = m.m;
    return fill (
        out, a[0] * v.x + a[4] * v.y + a[8] * v.z + a[12] * v.w, a[1] * v.x + a[5] * v.y + a[9] * v.z + a[13] * v.w,
        a[2] * v.x + a[6] * v.y + a[10] * v.z + a[14] * v.w, a[3] * v.x + a[7] * v.y + a[11] * v.z + a[15] * v.w);
}

// Strides count whole Vector4D elements, not bytes: an outStride of 2 fills every second element.
// A count of 0 or less writes nothing. Working in place is fine with equal strides, because each
// element is read fully before it is written.
Vector4D* Vector4D::transformArray (Vector4D* out, int outStride, const Vector4D* in, int inStride, const Matrix4& m,
                                    int count) noexcept
{
    for (int i = 0; i < count; ++i)
        transform (out + (long) i * outStride, in[(long) i * inStride], m);
    return out;
}

bool Vector4D::areEqual (const Vector4D& v, const Vector4D& w) noexcept
{
    return almostEqual (v.x, w.x) && almostEqual (v.y, w.y) && almostEqual (v.z, w.z) && almostEqual (v.w, w.w);
}

//==============================================================================
bool Box3::containsPoint (const Box3& box, const Vector3D& p) noexcept
{
    // The faces belong to the box, so a box with min equal to max still contains that one point.
    // If min exceeds max on an axis, nothing is inside.
    return box.min.x <= p.x && p.x <= box.max.x && box.min.y <= p.y && p.y <= box.max.y && box.min.z <= p.z &&
           p.z <= box.max.z;
}

Box3* Box3::assign (Box3* out, const Box3& box) noexcept
{
    if (out != &box)
        *out = box;
    return out;
}

//==============================================================================
namespace
{
const float identity3[9] = { 1, 0, 0, 0, 1, 0, 0, 0, 1 };
const float identity4[16] = { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1 };

// Writes the axis-angle rotation into a 3x3 block whose columns are `stride` floats apart.
void axisAngleBlock (float* out, int stride, float x, float y, float z, float t) noexcept
{
    // Rodrigues' formula, listed column by column. The axis must have length 1, as it is used
    // unscaled. For the z axis and a quarter turn the first column is (0, 1, 0): x turns to y.
    const float c = std::cos (t), s = std::sin (t), k = 1.0f - c;
    const float block[9] = { x * x * k + c,     y * x * k + z * s, z * x * k - y * s, x * y * k - z * s, y * y * k + c,
                             z * y * k + x * s, x * z * k + y * s, y * z * k - x * s, z * z * k + c };
    // Only three rows of three columns are written; with a stride of 4 the fourth row and column
    // keep what the caller put there.
    for (int col = 0; col < 3; ++col)
        for (int row = 0; row < 3; ++row)
            out[row + stride * col] = block[row + 3 * col];
}
} // namespace

Matrix3* Matrix3::fill (Matrix3* out, const float values[9]) noexcept
{
    // memmove and not memcpy, because assign can pass out's own elements as values.
    std::memmove (out->m, values, sizeof (out->m));
    return out;
}

Matrix3* Matrix3::assign (Matrix3* out, const Matrix3& a) noexcept
{
    return fill (out, a.m);
}

Matrix3* Matrix3::identity (Matrix3* out) noexcept
{
    return fill (out, identity3);
}

bool Matrix3::isIdentity (const Matrix3& a) noexcept
{
    // Compares bytes, without a tolerance: a -0.0 or a rounding error in the last place already
    // makes this false. areEqual against an identity is the tolerant test.
    return std::memcmp (a.m, identity3, sizeof (identity3)) == 0;
}

bool Matrix3::areEqual (const Matrix3& a, const Matrix3& b) noexcept
{
    // Besides saving time, this makes a matrix holding NaN equal to itself, which the element test
    // would deny.
    if (&a == &b)
        return true;
    for (int i = 0; i < 9; ++i)
        if (! almostEqual (a.m[i], b.m[i]))
            return false;
    return true;
}

Matrix3* Matrix3::transpose (Matrix3* out, const Matrix3& a) noexcept
{
    // Built in a local so that a matrix can be transposed onto itself without reading elements
    // already overwritten.
    Matrix3 t;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            t.m[c + 3 * r] = a.m[r + 3 * c];
    return assign (out, t);
}

// The three falling diagonals minus the three rising ones. A scaling by 2 and 3 from scaling2D
// gives 6, and 0 means that there is no inverse.
float Matrix3::determinant (const Matrix3& a) noexcept
{
    const float* m = a.m;
    return m[0] * m[4] * m[8] + m[1] * m[5] * m[6] + m[2] * m[3] * m[7] -
           (m[0] * m[5] * m[7] + m[2] * m[4] * m[6] + m[3] * m[1] * m[8]);
}

// The transposed cofactors, signs already worked into the order of each difference. Multiplying a
// by the result gives the determinant times the identity. Nothing is divided, so it exists for
// singular matrices too.
Matrix3* Matrix3::adjugate (Matrix3* out, const Matrix3& a) noexcept
{
    const float* m = a.m;
    const float r[9] = { m[4] * m[8] - m[5] * m[7], m[2] * m[7] - m[1] * m[8], m[1] * m[5] - m[2] * m[4],
                         m[5] * m[6] - m[3] * m[8], m[0] * m[8] - m[2] * m[6], m[2] * m[3] - m[0] * m[5],
                         m[3] * m[7] - m[4] * m[6], m[1] * m[6] - m[0] * m[7], m[0] * m[4] - m[1] * m[3] };
    return fill (out, r);
}

// det has to be the determinant of a; it is taken on trust, and a different value scales the
// result wrongly. Only an exact 0 is refused, and out is then untouched.
Matrix3* Matrix3::inverse (Matrix3* out, float det, const Matrix3& a) noexcept
{
    if (det == 0.0f)
        return nullptr;
    Matrix3 adj;
    adjugate (&adj, a);
    // The reciprocal is formed in double and rounded once to float.
    return scalarMultiply (out, adj, (float) (1.0 / (double) det));
}

Matrix3* Matrix3::multiply (Matrix3* out, const Matrix3& a, const Matrix3& b) noexcept
{
    Matrix3 p;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            p.m[r + 3 * c] = a.m[r] * b.m[3 * c] + a.m[r + 3] * b.m[1 + 3 * c] + a.m[r + 6] * b.m[2 + 3 * c];
    return assign (out, p);
}

Matrix3* Matrix3::scalarMultiply (Matrix3* out, const Matrix3& a, float s) noexcept
{
    for (int i = 0; i < 9; ++i)
        out->m[i] = a.m[i] * s;
    return out;
}

// Turns y towards z: the second column is (0, c, s), so a quarter turn takes (0, 1, 0) to (0, 0,
// 1).
Matrix3* Matrix3::rotationX (Matrix3* out, float angle) noexcept
{
    const float c = std::cos (angle), s = std::sin (angle);
    const float r[9] = { 1, 0, 0, 0, c, s, 0, -s, c };
    return fill (out, r);
}

// Turns z towards x, the right-handed sense about y, which is why the minus sign stands in the
// first column.
Matrix3* Matrix3::rotationY (Matrix3* out, float angle) noexcept
{
    const float c = std::cos (angle), s = std::sin (angle);
    const float r[9] = { c, 0, -s, 0, 1, 0, s, 0, c };
    return fill (out, r);
}

Matrix3* Matrix3::rotationZ (Matrix3* out, float angle) noexcept
{
    const float c = std::cos (angle), s = std::sin (angle);
    const float r[9] = { c, -s, 0, s, c, 0, 0, 0, 1 };
    return fill (out, r);
}

// For use with Vector2D::transform: turns +x towards +y, so a quarter turn takes (1, 0) to (0, 1).
// The last column is that of the identity, so nothing is shifted.
Matrix3* Matrix3::rotation2D (Matrix3* out, float angle) noexcept
{
    const float c = std::cos (angle), s = std::sin (angle);
    const float r[9] = { c, s, 0, -s, c, 0, 0, 0, 1 };
    return fill (out, r);
}

// The axis goes in as given and must already have length 1; Matrix4::rotationAxisAngle normalizes
// its axis itself.
Matrix3* Matrix3::rotationAxisAngle (Matrix3* out, const Vector3D& axis, float angle) noexcept
{
    axisAngleBlock (out->m, 3, axis.x, axis.y, axis.z, angle);
    return out;
}

Matrix3* Matrix3::scaling2D (Matrix3* out, float x, float y) noexcept
{
    const float r[9] = { x, 0, 0, 0, y, 0, 0, 0, 1 };
    return fill (out, r);
}

// Elements 6 and 7 are the top of the last column, the ones Vector2D::transform adds to a point.
Matrix3* Matrix3::translation2D (Matrix3* out, float x, float y) noexcept
{
    identity (out);
    out->m[6] = x;
    out->m[7] = y;
    return out;
}

//==============================================================================
Matrix4* Matrix4::fill (Matrix4* out, const float values[16]) noexcept
{
    std::memmove (out->m, values, sizeof (out->m));
    return out;
}

Matrix4* Matrix4::assign (Matrix4* out, const Matrix4& a) noexcept
{
    return fill (out, a.m);
}

Matrix4* Matrix4::identity (Matrix4* out) noexcept
{
    return fill (out, identity4);
}

bool Matrix4::isIdentity (const Matrix4& a) noexcept
{
    // An exact byte comparison, as for the 3x3 matrix, so -0.0 does not pass for 0.
    return std::memcmp (a.m, identity4, sizeof (identity4)) == 0;
}

bool Matrix4::areEqual (const Matrix4& a, const Matrix4& b) noexcept
{
    for (int i = 0; i < 16; ++i)
        if (! almostEqual (a.m[i], b.m[i]))
            return false;
    return true;
}

Matrix4* Matrix4::transpose (Matrix4* out, const Matrix4& a) noexcept
{
    Matrix4 t;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            t.m[c + 4 * r] = a.m[r + 4 * c];
    return assign (out, t);
}

// To a vector, the product acts as b followed by a. lookAt relies on this order to move the eye to
// the origin before it rotates.
Matrix4* Matrix4::multiply (Matrix4* out, const Matrix4& a, const Matrix4& b) noexcept
{
    Matrix4 p;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            p.m[r + 4 * c] = a.m[r] * b.m[4 * c] + a.m[r + 4] * b.m[1 + 4 * c] + a.m[r + 8] * b.m[2 + 4 * c] +
                             a.m[r + 12] * b.m[3 + 4 * c];
    return assign (out, p);
}

// Gauss-Jordan elimination with full pivoting: each of four passes takes the largest element left,
// brings it to the diagonal, scales its row to make it 1 and clears the rest of its column. The
// inverse builds up in w in the places the elimination frees. A singular matrix returns null and
// leaves out alone.
Matrix4* Matrix4::inverse (Matrix4* out, const Matrix4& a) noexcept
{
    Matrix4 w = a, inv;
    identity (&inv);
    auto at = [] (Matrix4& m, int row, int col) -> float& { return m.m[row + 4 * col]; };
    // Marks the indices that have had their pivot. One array serves rows and columns, because the
    // pivot row is moved to the row numbered like its column.
    int used[4] = { 0, 0, 0, 0 };
    int pivotRows[4] = {}, pivotCols[4] = {};
    for (int pass = 0; pass < 4; ++pass)
    {
        double best = 0.0;
        int pr = 0, pc = 0;
        bool found = false;
        for (int r = 0; r < 4; ++r)
        {
            if (used[r] == 1)
                continue;
            for (int c = 0; c < 4; ++c)
            {
                if (used[c] != 0)
                    continue;
                const double v = std::fabs ((double) at (w, r, c));
                // The first candidate is taken unconditionally; after it, a tie goes to the later
                // element. Choosing the largest keeps the multipliers small and limits rounding
                // error.
                if (! found || v >= best)
                {
                    best = v;
                    pr = r;
                    pc = c;
                    found = true;
                }
            }
        }
        ++used[pc];
        // Brings the pivot onto the diagonal by exchanging whole rows in both matrices; the pair
        // is recorded below, as the columns of w must be exchanged back at the end.
        if (pr != pc)
            for (int c = 0; c < 4; ++c)
            {
                std::swap (at (w, pr, c), at (w, pc, c));
                std::swap (at (inv, pr, c), at (inv, pc, c));
            }
        pivotRows[pass] = pr;
        pivotCols[pass] = pc;
        const float pivot = at (w, pc, pc);
        // The pivot is the largest element left, so 0 here means that all the remaining ones are 0
        // and the matrix is singular. The test is exact: a nearly singular matrix still gets a
        // result.
        if (pivot == 0.0f)
            return nullptr;
        const float p = 1.0f / pivot;
        // Setting the cell to 1 before the row is scaled leaves 1 / pivot in it, the inverse's
        // entry: a pivot of 4 ends as 0.25.
        at (w, pc, pc) = 1.0f;
        for (int c = 0; c < 4; ++c)
        {
            at (w, pc, c) *= p;
            at (inv, pc, c) *= p;
        }
        for (int r = 0; r < 4; ++r)
        {
            if (r == pc)
                continue;
            // f has to be saved before its cell is cleared. Starting from 0, the subtraction then
            // leaves -f / pivot there, which belongs to the inverse, where plain elimination would
            // leave 0.
            const float f = at (w, r, pc);
            at (w, r, pc) = 0.0f;
            for (int c = 0; c < 4; ++c)
            {
                at (w, r, c) -= f * at (w, pc, c);
                at (inv, r, c) -= f * at (inv, pc, c);
            }
        }
    }
    // The elimination ran on w in place, so w holds the inverse with its columns permuted by the
    // row exchanges (inv, the identity carried alongside, holds it unpermuted); undo the exchanges
    // from the last pass to the first.
    for (int pass = 3; pass >= 0; --pass)
        if (pivotRows[pass] != pivotCols[pass])
            for (int r = 0; r < 4; ++r)
                std::swap (at (w, r, pivotRows[pass]), at (w, r, pivotCols[pass]));
    return assign (out, w);
}

float Matrix4::getElement (const Matrix4& a, int row, int col) noexcept
{
    return a.m[row + 4 * col];
}

void Matrix4::setElement (Matrix4* a, int row, int col, float value) noexcept
{
    a->m[row + 4 * col] = value;
}

void Matrix4::swapElements (Matrix4* a, int row1, int col1, int row2, int col2) noexcept
{
    std::swap (a->m[row1 + 4 * col1], a->m[row2 + 4 * col2]);
}

Matrix4* Matrix4::rotationX (Matrix4* out, float angle) noexcept
{
    const float c = std::cos (angle), s = std::sin (angle);
    const float r[16] = { 1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, 0, 1 };
    return fill (out, r);
}

Matrix4* Matrix4::rotationY (Matrix4* out, float angle) noexcept
{
    const float c = std::cos (angle), s = std::sin (angle);
    const float r[16] = { c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1 };
    return fill (out, r);
}

Matrix4* Matrix4::rotationZ (Matrix4* out, float angle) noexcept
{
    const float c = std::cos (angle), s = std::sin (angle);
    const float r[16] = { c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1 };
    return fill (out, r);
}

// The axis may have any length, as it is normalized first. A zero axis stays zero, and the 3x3
// block is then cos (angle) times the identity.
Matrix4* Matrix4::rotationAxisAngle (Matrix4* out, const Vector3D& axis, float angle) noexcept
{
    Vector3D n;
    Vector3D::normalize (&n, axis);
    Matrix4 r;
    identity (&r);
    axisAngleBlock (r.m, 4, n.x, n.y, n.z, angle);
    return assign (out, r);
}

// The result equals rotationX (-a) * rotationY (-b) * rotationZ (-c), so a vector is turned about
// z first and about x last. With b = c = 0, m[6] is -sin (a), where rotationX (a) has +sin (a).
Matrix4* Matrix4::rotationPitchYawRoll (Matrix4* out, float a, float b, float c) noexcept
{
    const double ca = std::cos ((double) a), sa = std::sin ((double) a);
    const double cb = std::cos ((double) b), sb = std::sin ((double) b);
    const double cc = std::cos ((double) c), sc = std::sin ((double) c);
    const float cbf = (float) cb, sbsa = (float) (sb * sa), sbca = (float) (sb * ca);
    Matrix4 r;
    // The identity supplies the fourth row and column, which the assignments below leave alone.
    identity (&r);
    r.m[0] = (float) (cbf * cc);
    r.m[1] = (float) (sbsa * cc - sc * ca);
    r.m[2] = (float) (sbca * cc + sc * sa);
    r.m[4] = (float) (cbf * sc);
    r.m[5] = (float) (sbsa * sc + cc * ca);
    r.m[6] = (float) (sbca * sc - cc * sa);
    r.m[8] = (float) -sb;
    r.m[9] = (float) (sa * cbf);
    r.m[10] = (float) (ca * cbf);
    return assign (out, r);
}

// The rotation's columns each get a 0 below them and t becomes the last column, so a point is
// rotated first and shifted afterwards.
Matrix4* Matrix4::rotationTranslation (Matrix4* out, const Matrix3& rotation, const Vector3D& t) noexcept
{
    const float* q = rotation.m;
    const float r[16] = { q[0], q[1], q[2], 0, q[3], q[4], q[5], 0, q[6], q[7], q[8], 0, t.x, t.y, t.z, 1 };
    return fill (out, r);
}

Matrix4* Matrix4::scaling (Matrix4* out, float x, float y, float z) noexcept
{
    const float r[16] = { x, 0, 0, 0, 0, y, 0, 0, 0, 0, z, 0, 0, 0, 0, 1 };
    return fill (out, r);
}

Matrix4* Matrix4::translation (Matrix4* out, float x, float y, float z) noexcept
{
    identity (out);
    out->m[12] = x;
    out->m[13] = y;
    out->m[14] = z;
    return out;
}

// Copies the upper left 3x3 block as it is: the translation is dropped, but any scale or shear in
// the matrix stays in the result.
Matrix3* Matrix4::extractRotation (Matrix3* out, const Matrix4& a) noexcept
{
    const float* m = a.m;
    const float r[9] = { m[0], m[1], m[2], m[4], m[5], m[6], m[8], m[9], m[10] };
    return Matrix3::fill (out, r);
}

// The second column is where the matrix sends the y axis; normalizing takes its scale off. A
// column of zeros comes back as zeros.
Vector3D* Matrix4::getUpVector (Vector3D* out, const Matrix4& a) noexcept
{
    const Vector3D v { a.m[4], a.m[5], a.m[6] };
    return Vector3D::normalize (out, v);
}

Vector3D* Matrix4::getRightVector (Vector3D* out, const Matrix4& a) noexcept
{
    const Vector3D v { a.m[0], a.m[1], a.m[2] };
    return Vector3D::normalize (out, v);
}

// The direction the z axis is sent to, that is +z, while the views built by lookAt look along -z.
Vector3D* Matrix4::getForwardVector (Vector3D* out, const Matrix4& a) noexcept
{
    const Vector3D v { a.m[8], a.m[9], a.m[10] };
    return Vector3D::normalize (out, v);
}

// Projects a view along -z so that, after division by w, depth runs from -1 at zNear to 1 at zFar.
// With planes 1 and 3, m[10] is -2 and m[14] is -3: z = -1 gives -1 / 1 and z = -3 gives 3 / 3.
// Equal planes, a field of view of 0 or an aspect of 0 return null.
Matrix4* Matrix4::perspective (Matrix4* out, float fovYDegrees, float aspect, float zNear, float zFar) noexcept
{
    const float h = degreesToRadians (fovYDegrees * 0.5f);
    const float d = zFar - zNear;
    if (d == 0.0f)
        return nullptr;
    const float s = (float) std::sin ((double) h);
    if (s == 0.0f || aspect == 0.0f)
        return nullptr;
    // The cotangent of half the angle, about 1 for 90 degrees: a point as high as it is far then
    // lands on the edge of the picture.
    const float f = (float) (std::cos ((double) h) / s);
    Matrix4 p;
    std::memset (p.m, 0, sizeof (p.m));
    p.m[0] = f / aspect;
    p.m[5] = f;
    p.m[10] = -((zNear + zFar) / d);
    // Copies -z into w, so that the later division makes distant things smaller.
    p.m[11] = -1.0f;
    p.m[14] = zNear * -2.0f * zFar / d;
    return assign (out, p);
}

// Maps the given box linearly to -1 .. 1 on each axis, with w staying 1. For left = 0 and right =
// 200, m[0] is 0.01 and m[12] is -1, so x = 200 lands on 1. The two values of each pair must
// differ, as their difference is a divisor.
Matrix4* Matrix4::orthographic (Matrix4* out, float left, float right, float bottom, float top, float zNear,
                                float zFar) noexcept
{
    Matrix4 p;
    std::memset (p.m, 0, sizeof (p.m));
    p.m[0] = 2.0f / (right - left);
    p.m[5] = 2.0f / (top - bottom);
    p.m[10] = -2.0f / (zFar - zNear);
    p.m[12] = -((left + right) / (right - left));
    p.m[13] = -((bottom + top) / (top - bottom));
    p.m[14] = -((zNear + zFar) / (zFar - zNear));
    p.m[15] = 1.0f;
    return assign (out, p);
}

// Builds the view matrix that puts eye at the origin and centre on the -z axis. For eye (0, 0, 5),
// centre at the origin and up along y, the axes stay as they are and the origin moves to (0, 0,
// -5). eye and centre must differ, and up must not be parallel to the line between them, or s is
// the zero vector.
Matrix4* Matrix4::lookAt (Matrix4* out, const Vector3D& eye, const Vector3D& centre, const Vector3D& up) noexcept
{
    Vector3D f, u0, s, u;
    Vector3D::subtract (&f, centre, eye);
    Vector3D::normalize (&f, f);
    Vector3D::normalize (&u0, up);
    Vector3D::cross (&s, f, u0);
    // up need not be at right angles to f, so their cross product can be shorter than 1. u needs
    // no such step, being the product of two perpendicular unit vectors.
    Vector3D::normalize (&s, s);
    Vector3D::cross (&u, s, f);
    Matrix4 r, t;
    std::memset (r.m, 0, sizeof (r.m));
    // The three axes go in as rows, not columns: this is the transpose, and so the inverse, of the
    // rotation that would place the viewer.
    r.m[0] = s.x;
    r.m[4] = s.y;
    r.m[8] = s.z;
    r.m[1] = u.x;
    r.m[5] = u.y;
    r.m[9] = u.z;
    r.m[2] = -f.x;
    r.m[6] = -f.y;
    r.m[10] = -f.z;
    r.m[15] = 1.0f;
    translation (&t, -eye.x, -eye.y, -eye.z);
    return multiply (out, r, t);
}

// Reads a bounding plane of the visible volume off a projection matrix. A visible point has -w <=
// x <= w, and likewise y and z, so row 3 plus or minus another row gives a value that is not
// negative inside. Kinds 0 and 1 bound x, 2 and 3 y, 4 and 5 z, the lower bound first. For the
// identity, kind 0 gives (1, 0, 0, 1), that is x + 1 >= 0.
Plane* Matrix4::extractPlane (Plane* out, const Matrix4& a, int kind) noexcept
{
    if (kind < 0 || kind > 5)
        return nullptr;
    const int row = kind / 2;
    const float sign = (kind % 2 == 0) ? 1.0f : -1.0f;
    float v[4];
    for (int k = 0; k < 4; ++k)
        v[k] = a.m[3 + 4 * k] + sign * a.m[row + 4 * k];
    const float l = std::sqrt (v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    // All four values are divided, d included, so that Plane::dotCoord gives a true distance. A
    // plane without a normal is left unscaled.
    if (l != 0.0f)
        for (float& x : v)
            x /= l;
    out->a = v[0];
    out->b = v[1];
    out->c = v[2];
    out->d = v[3];
    return out;
}

//==============================================================================
float Plane::dot (const Plane& p, const Vector4D& q) noexcept
{
    return p.a * q.x + p.b * q.y + p.c * q.z + p.d * q.w;
}

// The signed distance of v from the plane if the normal has length 1, otherwise that distance
// times the normal's length. Positive on the side the normal points to.
float Plane::dotCoord (const Plane& p, const Vector3D& v) noexcept
{
    return p.a * v.x + p.b * v.y + p.c * v.z + p.d;
}

// Leaves d out, so it compares a direction with the normal: 0 means that v runs parallel to the
// plane.
float Plane::dotNormal (const Plane& p, const Vector3D& v) noexcept
{
    return p.a * v.x + p.b * v.y + p.c * v.z;
}

Plane* Plane::fromPointNormal (Plane* out, const Vector3D& point, const Vector3D& normal) noexcept
{
    // Chosen so that dotCoord is 0 at the given point. The normal is stored as it comes, not
    // normalized.
    const float d = -Vector3D::dot (normal, point);
    out->a = normal.x;
    out->b = normal.y;
    out->c = normal.z;
    out->d = d;
    return out;
}

// The normal points to the side from which p1, p2, p3 run counter-clockwise: (0, 0, 0), (1, 0, 0),
// (0, 1, 0) give +z. Points on one line give a zero normal and d = 0, and classifyPoint then
// answers 2 for any finite point.
Plane* Plane::fromPoints (Plane* out, const Vector3D& p1, const Vector3D& p2, const Vector3D& p3) noexcept
{
    Vector3D e1, e2, n;
    Vector3D::subtract (&e1, p2, p1);
    Vector3D::subtract (&e2, p3, p1);
    Vector3D::cross (&n, e1, e2);
    Vector3D::normalize (&n, n);
    return fromPointNormal (out, p1, n);
}

Plane* Plane::normalize (Plane* out, const Plane& plane) noexcept
{
    const Vector3D n { plane.a, plane.b, plane.c };
    const float l = Vector3D::length (n);
    if (l == 0.0f)
    {
        *out = plane;
        return out;
    }
    const float s = 1.0f / l;
    // d is scaled with the normal, so the plane stays in the same place. Scaling the normal alone
    // would move it.
    const Plane r { n.x * s, n.y * s, n.z * s, plane.d * s };
    *out = r;
    return out;
}

// 0 is the side the normal points to, 1 the side behind it, 2 on the plane to within 0.001. That
// margin is a distance only when the normal has length 1.
int Plane::classifyPoint (const Plane& plane, const Vector3D& p) noexcept
{
    const float s = dotCoord (plane, p);
    if ((double) s > (double) 0.001f)
        return 0;
    if ((double) s < -(double) 0.001f)
        return 1;
    return 2;
}

//==============================================================================
namespace
{
// The ends may come in either order. The tolerance matters for upright or level segments, whose
// range on one axis has no width and would reject a point that is off by rounding.
bool outsideRange (float v, float a, float b) noexcept
{
    const double lo = (double) minScalar (a, b) - mathEpsilon;
    const double hi = (double) maxScalar (a, b) + mathEpsilon;
    return (double) v < lo || (double) v > hi;
}
} // namespace

// The ray reaches only from start to start + dir, so the length of dir matters. For start (0, 0),
// dir (10, 0) and the segment (4, -2)-(4, 2), den is 40 and u is 16 / 40 = 0.4, which gives (4,
// 0). point may be null and is written only on a hit.
bool Ray2::intersectSegment (const Ray2& ray, const Vector2D& p1, const Vector2D& p2, Vector2D* point) noexcept
{
    const Vector2D s = ray.start;
    const Vector2D e { s.x + ray.dir.x, s.y + ray.dir.y };
    const float den = (e.x - s.x) * (p2.y - p1.y) - (e.y - s.y) * (p2.x - p1.x);
    // den is the cross product of the two directions: near 0 when they are parallel, and also when
    // either is very short. Lines lying on each other thus count as a miss.
    if (-mathEpsilon < den && den < mathEpsilon)
        return false;
    const float u = ((s.y - p1.y) * (p2.x - p1.x) - (s.x - p1.x) * (p2.y - p1.y)) / den;
    const float x = s.x + (e.x - s.x) * u;
    const float y = s.y + (e.y - s.y) * u;
    // Both segments are checked by the extent of their coordinates rather than by u, so the
    // tolerance is the same distance for each of them.
    if (outsideRange (x, p1.x, p2.x) || outsideRange (y, p1.y, p2.y) || outsideRange (x, s.x, e.x) ||
        outsideRange (y, s.y, e.y))
        return false;
    if (point != nullptr)
        Vector2D::fill (point, x, y);
    return true;
}

bool Ray2::intersectTriangle (const Ray2& ray, const Vector2D& p1, const Vector2D& p2, const Vector2D& p3,
                              Vector2D* point, Vector2D* normal) noexcept
{
    // Every crossing counts, however far: the nearest is always recorded.
    float best = FLT_MAX;
    bool any = false;
    Vector2D nearest {}, nearestNormal {};
    // The three edges in the order of the corners; this order decides which way the reported
    // normal points.
    const Vector2D* edges[3][2] = { { &p1, &p2 }, { &p2, &p3 }, { &p3, &p1 } };
    for (const auto& edge : edges)
    {
        Vector2D crossing;
        if (! intersectSegment (ray, *edge[0], *edge[1], &crossing))
            continue;
        any = true;
        Vector2D d;
        Vector2D::subtract (&d, crossing, ray.start);
        const float distance = Vector2D::length (d);
        // The first crossing is taken whatever its distance. With equal distances, as at a shared
        // corner, the earlier edge keeps its place.
        if (distance < best || best == FLT_MAX)
        {
            best = distance;
            nearest = crossing;
            // The normal follows the edge's direction and is not turned to face the ray, so
            // reversing the corner order flips it.
            edgeNormal (&nearestNormal, *edge[0], *edge[1]);
        }
    }
    if (any)
    {
        // Either output may be null when the caller does not want it; on a miss neither is
        // written.
        if (point != nullptr)
            *point = nearest;
        if (normal != nullptr)
            *normal = nearestNormal;
    }
    return any;
}

Vector2D* Ray2::edgeNormal (Vector2D* out, const Vector2D& p1, const Vector2D& p2) noexcept
{
    const Vector2D e { p2.x - p1.x, p2.y - p1.y };
    // The edge turned a quarter from +x towards +y: an edge along (1, 0) gives (0, 1). Two equal
    // points give a zero normal.
    const Vector2D n { -e.y, e.x };
    return Vector2D::normalize (out, n);
}
