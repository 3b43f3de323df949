#include "editor/core/TransformModifier.h"

#include <algorithm>
#include <cmath>

void TranslationTransformModifier::Apply(Transform& transform, float fraction) const {
    transform.translation[axis] += amount * fraction;
}

void UniScaleTransformModifier::Apply(Transform& transform, float fraction) const {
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
    const double angle = std::acos(std::clamp(static_cast<double>(rotation[3]), -1.0, 1.0));
    const double c = std::cos(fraction * angle);
    const double axisLength2 = x * x + y * y + z * z;
    if (c == 1.0 || !(axisLength2 > 0.0)) {
        return;
    }
    // At fraction 1, k is 1 and the partial turn is the whole quaternion.
    const double k = (1.0 - c * c) / axisLength2;
    double vx = k * x, vy = k * y, vz = k * z;
    double length2 = vx * vx + vy * vy + vz * vz;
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

bool InsideUnitCube(const Transform& transform) {
    const Matrix4 matrix = transform.ToMatrix();
    for (int corner = 0; corner < 8; ++corner) {
        const Vector4 point =
            matrix * Vector4{static_cast<float>(corner & 1), static_cast<float>((corner >> 1) & 1),
                             static_cast<float>((corner >> 2) & 1), 1.0f};
        for (const float coordinate : {point.x, point.y, point.z}) {
            // Written so that NaN counts as outside.
            if (!(coordinate >= 0.0f && coordinate <= 1.0f)) {
                return false;
            }
        }
    }
    return true;
}

Transform FitToUnitCube(const Transform& current, const TransformModifier& modifier) {
    constexpr int bisectionSteps = 16;
    float fraction = 1.0f;
    float step = 1.0f;
    float best = 0.0f;
    bool fitted = false;
    for (int i = 0; i < bisectionSteps; ++i) {
        step /= 2.0f;
        Transform trial = current;
        modifier.Apply(trial, fraction);
        if (InsideUnitCube(trial)) {
            if (i == 0) {
                return trial;
            }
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
