#pragma once
// Small value types of 2-D and 3-D geometry for a fixed-function pipeline: vectors, 3x3 and 4x4
// matrices, planes, boxes and 2-D rays. Everything is single precision.
//
// Conventions kept by every operation:
// - Matrices are column-major: element (row r, column c) is m[r + 4c] (Matrix4) or m[r + 3c]
//   (Matrix3); vectors are columns multiplied on the right (M * v); a Matrix4's translation is
//   m[12], m[13], m[14].
// - Operations are static functions of the record they make. The output comes first, by pointer,
//   and is returned; one that can fail returns null and leaves the output untouched. Inputs may be
//   the output itself: every result is computed before it is written. Scalars are returned.
// - Rotations turn counter-clockwise about an axis pointing at the viewer, except where a
//   function's comment says otherwise. Angles are radians unless a function says degrees.
// - Normalising something of length 0 returns it unchanged rather than filling it with NaNs.

constexpr float mathEpsilon = 1.0f / 64.0f;

float squareScalar (float x) noexcept;
float degreesToRadians (float x) noexcept; // x * 0.017453, a little below pi / 180
float radiansToDegrees (float x) noexcept; // x * 57.29578
float minScalar (float a, float b) noexcept;
float maxScalar (float a, float b) noexcept;
// b + epsilon > a > b - epsilon, strictly, in double.
bool almostEqual (float a, float b) noexcept;

struct Matrix3;
struct Matrix4;
struct Quaternion;

struct Vector2D
{
    float x, y;

    static Vector2D* fill (Vector2D* out, float x, float y) noexcept;
    static float length (const Vector2D& v) noexcept;
    static float lengthSq (const Vector2D& v) noexcept;
    static Vector2D* normalize (Vector2D* out, const Vector2D& v) noexcept;
    static Vector2D* add (Vector2D* out, const Vector2D& v, const Vector2D& w) noexcept;
    static Vector2D* subtract (Vector2D* out, const Vector2D& v, const Vector2D& w) noexcept;
    static float dot (const Vector2D& v, const Vector2D& w) noexcept;
    static Vector2D* scale (Vector2D* out, const Vector2D& v, float s) noexcept;
    // M as a 2-D homogeneous transform: (x m0 + y m3 + m6, x m1 + y m4 + m7).
    static Vector2D* transform (Vector2D* out, const Vector2D& v, const Matrix3& m) noexcept;
    static bool areEqual (const Vector2D& v, const Vector2D& w) noexcept;
};

struct Vector3D
{
    float x, y, z;

    static Vector3D* fill (Vector3D* out, float x, float y, float z) noexcept;
    static Vector3D* zero (Vector3D* out) noexcept;
    static Vector3D* assign (Vector3D* out, const Vector3D& v) noexcept;
    static float length (const Vector3D& v) noexcept;
    static float lengthSq (const Vector3D& v) noexcept;
    static Vector3D* normalize (Vector3D* out, const Vector3D& v) noexcept;
    static Vector3D* cross (Vector3D* out, const Vector3D& v, const Vector3D& w) noexcept;
    static float dot (const Vector3D& v, const Vector3D& w) noexcept;
    static Vector3D* add (Vector3D* out, const Vector3D& v, const Vector3D& w) noexcept;
    static Vector3D* subtract (Vector3D* out, const Vector3D& v, const Vector3D& w) noexcept;
    static Vector3D* scale (Vector3D* out, const Vector3D& v, float s) noexcept;
    // M * (v, 1).
    static Vector3D* transform (Vector3D* out, const Vector3D& v, const Matrix4& m) noexcept;
    // M * (v, 0).
    static Vector3D* transformNormal (Vector3D* out, const Vector3D& v, const Matrix4& m) noexcept;
    // M * (v, 1) divided by its w.
    static Vector3D* transformCoord (Vector3D* out, const Vector3D& v, const Matrix4& m) noexcept;
    // The inverse of a rigid transform: the transposed rotation applied to v - translation.
    static Vector3D* inverseTransform (Vector3D* out, const Vector3D& v, const Matrix4& m) noexcept;
    static Vector3D* inverseTransformNormal (Vector3D* out, const Vector3D& v, const Matrix4& m) noexcept;
    static bool areEqual (const Vector3D& v, const Vector3D& w) noexcept;
};

struct Vector4D
{
    float x, y, z, w;

    static Vector4D* fill (Vector4D* out, float x, float y, float z, float w) noexcept;
    static Vector4D* assign (Vector4D* out, const Vector4D& v) noexcept;
    static Vector4D* add (Vector4D* out, const Vector4D& v, const Vector4D& w) noexcept;
    static Vector4D* subtract (Vector4D* out, const Vector4D& v, const Vector4D& w) noexcept;
    static float dot (const Vector4D& v, const Vector4D& w) noexcept;
    static float length (const Vector4D& v) noexcept;
    static float lengthSq (const Vector4D& v) noexcept;
    static Vector4D* normalize (Vector4D* out, const Vector4D& v) noexcept;
    // The unit vector of v times s.
    static Vector4D* normalizeAndScale (Vector4D* out, const Vector4D& v, float s) noexcept;
    static Vector4D* transform (Vector4D* out, const Vector4D& v, const Matrix4& m) noexcept;
    // out[i * outStride] = M * in[i * inStride] for i < count; strides count whole records.
    static Vector4D* transformArray (Vector4D* out, int outStride, const Vector4D* in, int inStride, const Matrix4& m,
                                     int count) noexcept;
    static bool areEqual (const Vector4D& v, const Vector4D& w) noexcept;
};

struct Box3
{
    Vector3D min, max;

    // Inclusive on every side.
    static bool containsPoint (const Box3& box, const Vector3D& p) noexcept;
    static Box3* assign (Box3* out, const Box3& box) noexcept;
};

struct Matrix3
{
    float m[9];

    static Matrix3* fill (Matrix3* out, const float values[9]) noexcept;
    static Matrix3* assign (Matrix3* out, const Matrix3& a) noexcept;
    static Matrix3* identity (Matrix3* out) noexcept;
    // Bitwise equal to the identity, so a -0.0 makes it false.
    static bool isIdentity (const Matrix3& a) noexcept;
    static bool areEqual (const Matrix3& a, const Matrix3& b) noexcept;
    static Matrix3* transpose (Matrix3* out, const Matrix3& a) noexcept;
    static float determinant (const Matrix3& a) noexcept;
    // The transposed cofactors: a * adjugate(a) = determinant(a) * identity.
    static Matrix3* adjugate (Matrix3* out, const Matrix3& a) noexcept;
    // adjugate(a) / determinant, with the determinant passed by the caller; null when it is 0.
    static Matrix3* inverse (Matrix3* out, float determinant, const Matrix3& a) noexcept;
    static Matrix3* multiply (Matrix3* out, const Matrix3& a, const Matrix3& b) noexcept;
    static Matrix3* scalarMultiply (Matrix3* out, const Matrix3& a, float s) noexcept;
    static Matrix3* rotationX (Matrix3* out, float angle) noexcept;
    static Matrix3* rotationY (Matrix3* out, float angle) noexcept;
    // Turns clockwise: the opposite sense of rotation2D and Matrix4::rotationZ.
    static Matrix3* rotationZ (Matrix3* out, float angle) noexcept;
    static Matrix3* rotation2D (Matrix3* out, float angle) noexcept;
    // The axis is used as given, not normalised.
    static Matrix3* rotationAxisAngle (Matrix3* out, const Vector3D& axis, float angle) noexcept;
    static Matrix3* scaling2D (Matrix3* out, float x, float y) noexcept;
    static Matrix3* translation2D (Matrix3* out, float x, float y) noexcept;
    // The rotation of the conjugate of q: the transpose of Matrix4::fromQuaternion's block.
    static Matrix3* fromQuaternion (Matrix3* out, const Quaternion& q) noexcept;
    static void toAxisAngle (const Matrix3& a, Vector3D* axis, float* angle) noexcept;
};

struct Plane;

struct Matrix4
{
    float m[16];

    static Matrix4* fill (Matrix4* out, const float values[16]) noexcept;
    static Matrix4* assign (Matrix4* out, const Matrix4& a) noexcept;
    static Matrix4* identity (Matrix4* out) noexcept;
    static bool isIdentity (const Matrix4& a) noexcept;
    static bool areEqual (const Matrix4& a, const Matrix4& b) noexcept;
    static Matrix4* transpose (Matrix4* out, const Matrix4& a) noexcept;
    static Matrix4* multiply (Matrix4* out, const Matrix4& a, const Matrix4& b) noexcept;
    // Gauss-Jordan with full pivoting; null when a pivot is exactly 0.
    static Matrix4* inverse (Matrix4* out, const Matrix4& a) noexcept;
    static float getElement (const Matrix4& a, int row, int col) noexcept;
    static void setElement (Matrix4* a, int row, int col, float value) noexcept;
    static void swapElements (Matrix4* a, int row1, int col1, int row2, int col2) noexcept;
    static Matrix4* rotationX (Matrix4* out, float angle) noexcept;
    static Matrix4* rotationY (Matrix4* out, float angle) noexcept;
    static Matrix4* rotationZ (Matrix4* out, float angle) noexcept;
    // The axis is normalised first.
    static Matrix4* rotationAxisAngle (Matrix4* out, const Vector3D& axis, float angle) noexcept;
    // The transpose of Rz(roll) * Ry(yaw) * Rx(pitch): the inverse sense of the three turns.
    static Matrix4* rotationPitchYawRoll (Matrix4* out, float pitch, float yaw, float roll) noexcept;
    static Matrix4* rotationTranslation (Matrix4* out, const Matrix3& rotation, const Vector3D& t) noexcept;
    static Matrix4* scaling (Matrix4* out, float x, float y, float z) noexcept;
    static Matrix4* translation (Matrix4* out, float x, float y, float z) noexcept;
    static Matrix3* extractRotation (Matrix3* out, const Matrix4& a) noexcept;
    static Vector3D* getUpVector (Vector3D* out, const Matrix4& a) noexcept;
    static Vector3D* getRightVector (Vector3D* out, const Matrix4& a) noexcept;
    static Vector3D* getForwardVector (Vector3D* out, const Matrix4& a) noexcept;
    // Field of view in degrees; null when zFar == zNear, aspect == 0 or the half angle's sine is 0.
    static Matrix4* perspective (Matrix4* out, float fovYDegrees, float aspect, float zNear, float zFar) noexcept;
    static Matrix4* orthographic (Matrix4* out, float left, float right, float bottom, float top, float zNear,
                                  float zFar) noexcept;
    static Matrix4* lookAt (Matrix4* out, const Vector3D& eye, const Vector3D& centre, const Vector3D& up) noexcept;
    // Clip planes of a projection: kind 0..5 is left, right, bottom, top, near, far, normals
    // pointing inside; null for another kind.
    static Plane* extractPlane (Plane* out, const Matrix4& a, int kind) noexcept;
    static Matrix4* fromQuaternion (Matrix4* out, const Quaternion& q) noexcept;
    static void toAxisAngle (const Matrix4& a, Vector3D* axis, float* angle) noexcept;
};

struct Plane
{
    float a, b, c, d;

    static float dot (const Plane& plane, const Vector4D& q) noexcept;
    static float dotCoord (const Plane& plane, const Vector3D& p) noexcept;
    static float dotNormal (const Plane& plane, const Vector3D& p) noexcept;
    static Plane* fromPointNormal (Plane* out, const Vector3D& point, const Vector3D& normal) noexcept;
    static Plane* fromPoints (Plane* out, const Vector3D& p1, const Vector3D& p2, const Vector3D& p3) noexcept;
    static Plane* normalize (Plane* out, const Plane& plane) noexcept;
    // 0 in front (beyond 0.001), 1 behind (below -0.001), 2 on the plane.
    static int classifyPoint (const Plane& plane, const Vector3D& p) noexcept;
};

struct Ray2
{
    Vector2D start, dir; // the segment from start to start + dir

    // Crossings up to epsilon beyond either segment's ends count; parallel lines never cross.
    static bool intersectSegment (const Ray2& ray, const Vector2D& p1, const Vector2D& p2, Vector2D* point) noexcept;
    // The crossing with the triangle's edges nearest the ray's start, and that edge's left-hand
    // normal when normal is given.
    static bool intersectTriangle (const Ray2& ray, const Vector2D& p1, const Vector2D& p2, const Vector2D& p3,
                                   Vector2D* point, Vector2D* normal) noexcept;
    static Vector2D* edgeNormal (Vector2D* out, const Vector2D& p1, const Vector2D& p2) noexcept;
};
