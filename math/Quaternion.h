#pragma once

#include "math/Matrix.h"

#include <array>

// A rotation as x, y, z, w, the layout world files store; (0, 0, 0, 1) is no rotation.
// q and -q are the same rotation.
using Quaternion = std::array<float, 4>;

// p ⊗ r, the rotation r followed by p: w = p.w·r.w − p.v·r.v,
// vector = p.w·r.v + r.w·p.v + p.v × r.v. Computed in double, rounded to float once.
Quaternion QuaternionProduct(const Quaternion& p, const Quaternion& r);
// The inverse rotation of a unit quaternion.
Quaternion QuaternionConjugate(const Quaternion& q);
// q scaled to unit length; a zero quaternion gives the identity.
Quaternion NormalizeQuaternion(const Quaternion& q);
// The rotation matrix of q for column vectors. Child placements compare results of it, so its
// rounding is fixed: each element is computed in double from the components as stored (not
// normalised first) and rounded to float once.
Matrix4 RotationMatrix(const Quaternion& q);
