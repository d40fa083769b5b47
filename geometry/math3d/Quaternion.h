#pragma once
// Rotation quaternions for the vector and matrix module (Math3D.h), with its conventions: single
// precision, column-major matrices, the output record first and returned.
#include "geometry/math3d/Math3D.h"

struct Quaternion
{
    float x, y, z; // the vector part
    float w;       // the scalar part

    static Quaternion* fill (Quaternion* out, float x, float y, float z, float w) noexcept;
    static Quaternion* identity (Quaternion* out) noexcept;
    static bool isIdentity (const Quaternion& q) noexcept;
    static Quaternion* assign (Quaternion* out, const Quaternion& q) noexcept;
    static Quaternion* add (Quaternion* out, const Quaternion& q, const Quaternion& r) noexcept;
    static Quaternion* scale (Quaternion* out, const Quaternion& q, float s) noexcept;
    static float dot (const Quaternion& q, const Quaternion& r) noexcept;
    static float length (const Quaternion& q) noexcept;
    static float lengthSq (const Quaternion& q) noexcept;
    // The zero quaternion comes back unchanged.
    static Quaternion* normalize (Quaternion* out, const Quaternion& q) noexcept;
    static Quaternion* conjugate (Quaternion* out, const Quaternion& q) noexcept;
    // conjugate(q) / length(q); zero when the length is at most mathEpsilon.
    static Quaternion* inverse (Quaternion* out, const Quaternion& q) noexcept;
    // The Hamilton product q * r (the output may be an operand).
    static Quaternion* multiply (Quaternion* out, const Quaternion& q, const Quaternion& r) noexcept;
    // The axis is used as given; the angle in radians.
    static Quaternion* fromAxisAngle (Quaternion* out, const Vector3D& axis, float angle) noexcept;
    // Degrees: Rz(roll) * Ry(yaw) * Rx(pitch), normalised.
    static Quaternion* fromYawPitchRoll (Quaternion* out, float yaw, float pitch, float roll) noexcept;
    static Quaternion* fromMatrix3 (Quaternion* out, const Matrix3& a) noexcept;
    // Spherical interpolation, without a shortest-arc correction; equal q and r give q. Quaternions
    // so close (or so opposite) that the arc's sine is 0 give q as well.
    static Quaternion* slerp (Quaternion* out, const Quaternion& q, const Quaternion& r, float t) noexcept;
    // Angle in radians; (0, 0, 1) and 0 for no rotation.
    static void toAxisAngle (const Quaternion& q, Vector3D* axis, float* angle) noexcept;
    // The rotation that turns from onto to; opposite directions turn half way round the fallback
    // axis, or an axis at right angles to from when the fallback is (nearly) zero.
    static Quaternion* rotationBetween (Quaternion* out, const Vector3D& from, const Vector3D& to,
                                        const Vector3D& fallback) noexcept;
    static Vector3D* rotateVector (Vector3D* out, const Quaternion& q, const Vector3D& v) noexcept;
};
