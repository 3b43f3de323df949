/*
 * Shortens an edit until the child's cube fits its parent's. FitToUnitCube measures how far each
 * corner sticks out, then applies the modifier to fresh copies of the transform at varying
 * fractions and keeps the largest one found that pushes no corner further out. The modifiers hold
 * no changing state, so they can be applied repeatedly in any order of fractions.
 */
#include "editor/core/TransformModifier.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

void TranslationTransformModifier::Apply(Transform& transform, float fraction) const {
    transform.translation[axis] += amount * fraction;
}

void UniScaleTransformModifier::Apply(Transform& transform, float fraction) const {
    // Runs linearly from 1 to the factor: a factor of 3 at fraction 0.5 scales by 2.
    transform.scale = transform.scale * ((factor - 1.0f) * fraction + 1.0f);
}

RotationTransformModifier::RotationTransformModifier(const Quaternion& q) : rotation(q) {
    // A quaternion with w < 0 turns the long way round: the partial turns below would not
    // reach it and the whole change would be a different rotation. (0, 0, 0, -1) becomes the
    // identity.
    if (rotation[3] < 0.0f) {
        rotation = {-rotation[0], -rotation[1], -rotation[2], -rotation[3]};
    }
}

void RotationTransformModifier::Apply(Transform& transform, float fraction) const {
    const double x = rotation[0], y = rotation[1], z = rotation[2];
    // This is half the turn's angle, as w is its cosine. The clamp keeps a w rounded slightly
    // above 1 from giving NaN.
    const double angle = std::acos(std::clamp(static_cast<double>(rotation[3]), -1.0, 1.0));
    const double c = std::cos(fraction * angle);
    const double axisLength2 = x * x + y * y + z * z;
    // Leaves the transform alone when there is no turn, and avoids dividing by a zero axis length
    // below.
    if (c == 1.0 || !(axisLength2 > 0.0)) {
        return;
    }
    // At fraction 1, k is 1 and the partial turn is the whole quaternion.
    const double k = (1.0 - c * c) / axisLength2;
    double vx = k * x, vy = k * y, vz = k * z;
    double length2 = vx * vx + vy * vy + vz * vz;
    // A vector part longer than 1 would make the square root below NaN, so it is cut back to unit
    // length.
    if (length2 > 1.0) {
        const double length = std::sqrt(length2);
        vx /= length;
        vy /= length;
        vz /= length;
        length2 = 1.0;
    }
    const Quaternion partial{static_cast<float>(vx), static_cast<float>(vy), static_cast<float>(vz),
                             static_cast<float>(std::sqrt(1.0 - length2))};
    transform.rotation = QuaternionProduct(partial, transform.rotation);
}

namespace {

using CornerDistances = std::array<float, 8>;

// How far each corner of the child's cube lies outside [0, 1]³, along the axis where it is
// furthest out; 0 inside, infinite for NaN.
CornerDistances OutsideDistances(const Transform& transform) {
    const Matrix4 matrix = transform.ToMatrix();
    CornerDistances distances{};
    for (int corner = 0; corner < 8; ++corner) {
        // The three bits of the index choose x, y and z: corner 5 is (1, 0, 1).
        const Vector4 point =
            matrix * Vector4{static_cast<float>(corner & 1), static_cast<float>((corner >> 1) & 1),
                             static_cast<float>((corner >> 2) & 1), 1.0f};
        for (const float coordinate : {point.x, point.y, point.z}) {
            const float outside = std::max({0.0f, -coordinate, coordinate - 1.0f});
            distances[corner] = std::isnan(coordinate) ? std::numeric_limits<float>::infinity()
                                                       : std::max(distances[corner], outside);
        }
    }
    return distances;
}

bool NoCornerFurtherOut(const Transform& trial, const CornerDistances& before) {
    const CornerDistances after = OutsideDistances(trial);
    for (int corner = 0; corner < 8; ++corner) {
        // Corners are compared one by one, so one moving in cannot make up for another moving out.
        if (!(after[corner] <= before[corner])) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool InsideUnitCube(const Transform& transform) {
    // All limits are 0 here, so a corner exactly on a face passes and one beyond it by any amount
    // fails.
    return NoCornerFurtherOut(transform, CornerDistances{});
}

Transform FitToUnitCube(const Transform& current, const TransformModifier& modifier) {
    const CornerDistances before = OutsideDistances(current);
    constexpr int bisectionSteps = 16;
    float fraction = 1.0f;
    float step = 1.0f;
    float best = 0.0f;
    bool fitted = false;
    // The first round tries the whole change. If the limit is 0.3, the fractions tried are 1, 0.5,
    // 0.25, 0.375, 0.3125, 0.28125 and so on, with 0.25 and then 0.28125 kept as `best`.
    for (int i = 0; i < bisectionSteps; ++i) {
        step /= 2.0f;
        Transform trial = current;
        modifier.Apply(trial, fraction);
        if (NoCornerFurtherOut(trial, before)) {
            if (i == 0) {
                return trial;
            }
            // Kept apart from `fraction`, which may end on a value that was not tested.
            best = fraction;
            fitted = true;
            fraction += step;
        } else {
            fraction -= step;
        }
    }
    Transform result = current;
    if (fitted) {
        modifier.Apply(result, best);
    }
    return result;
}
