#pragma once

#include "math/Quaternion.h"
#include "world/Transform.h"

// A change of a child's transform that can be applied in part, by any fraction from 0 (no
// change) to 1 (the whole change), so that an edit can be shortened until the child still fits
// its parent's cube.
class TransformModifier {
public:
    virtual ~TransformModifier() = default;
    virtual void Apply(Transform& transform, float fraction) const = 0;
};

class TranslationTransformModifier final : public TransformModifier {
public:
    TranslationTransformModifier(int axis, float amount) : axis(axis), amount(amount) {}
    void Apply(Transform& transform, float fraction) const override;

private:
    int axis;
    float amount;
};

class UniScaleTransformModifier final : public TransformModifier {
public:
    explicit UniScaleTransformModifier(float factor) : factor(factor) {}
    void Apply(Transform& transform, float fraction) const override;

private:
    float factor;
};

// Turns the child about its centre, after its current rotation.
class RotationTransformModifier final : public TransformModifier {
public:
    // q and -q are the same rotation; the modifier keeps the one with w >= 0, whose partial
    // turns run from no turn to q the short way round.
    explicit RotationTransformModifier(const Quaternion& rotation);
    void Apply(Transform& transform, float fraction) const override;

private:
    Quaternion rotation;
};

// True when every corner of the child's cube lies within [0, 1] on every axis.
bool InsideUnitCube(const Transform& transform);

// The largest part of the modifier's change (to within 2^-16) that keeps the child inside its
// parent's cube, found by bisection over the fraction. When no part fits, `current` comes back
// unchanged: applying a fraction of 0 would turn an infinite amount into NaN.
// A child that already sticks out (from a world made elsewhere) may take any part after which
// no corner is further outside than it was, so that it can be brought back in; for a child
// inside, that is the same as staying inside.
Transform FitToUnitCube(const Transform& current, const TransformModifier& modifier);
