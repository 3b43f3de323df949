#include "exploration/PathSpline.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

Vector3d Plus(const Vector3d& a, const Vector3d& b) {
    return {a[0] + b[0], a[1] + b[1], a[2] + b[2]};
}

Vector3d Minus(const Vector3d& a, const Vector3d& b) {
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}

Vector3d Times(double s, const Vector3d& a) {
    return {s * a[0], s * a[1], s * a[2]};
}

Vector3d Cross(const Vector3d& a, const Vector3d& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

double Length(const Vector3d& a) {
    return std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
}

Matrix3d Times(double s, Matrix3d m) {
    for (double& e : m) {
        e *= s;
    }
    return m;
}

Rotation Turned(const Rotation& a, const Rotation& b) {
    return {a[0] * b[0] - a[1] * b[1] - a[2] * b[2] - a[3] * b[3],
            a[0] * b[1] + a[1] * b[0] + a[2] * b[3] - a[3] * b[2],
            a[0] * b[2] - a[1] * b[3] + a[2] * b[0] + a[3] * b[1],
            a[0] * b[3] + a[1] * b[2] - a[2] * b[1] + a[3] * b[0]};
}

Rotation Conjugate(const Rotation& q) {
    return {q[0], -q[1], -q[2], -q[3]};
}

// The rotation vector (axis times angle) of the shorter turn q stands for.
Vector3d Log(Rotation q) {
    if (q[0] < 0.0) {
        q = {-q[0], -q[1], -q[2], -q[3]};
    }
    const Vector3d v{q[1], q[2], q[3]};
    const double sine = Length(v);
    if (sine < 1e-12) {
        return Times(2.0, v);
    }
    return Times(2.0 * std::atan2(sine, q[0]) / sine, v);
}

Rotation Exp(const Vector3d& v) {
    const double angle = Length(v);
    if (angle < 1e-12) {
        return {1.0, 0.5 * v[0], 0.5 * v[1], 0.5 * v[2]};
    }
    const double s = std::sin(0.5 * angle) / angle;
    return {std::cos(0.5 * angle), s * v[0], s * v[1], s * v[2]};
}

// The rate of the rotation vector w that turns at angular velocity `spin` while at w: the
// inverse of the left Jacobian of the rotation group, so that the turning speed is the same on
// both sides of a key.
Vector3d RateAt(const Vector3d& w, const Vector3d& spin) {
    const double angle = Length(w);
    const double c = angle < 1e-4 ? 1.0 / 12.0
                                  : 1.0 / (angle * angle) -
                                        (1.0 + std::cos(angle)) / (2.0 * angle * std::sin(angle));
    const Vector3d wxs = Cross(w, spin);
    return Plus(Minus(spin, Times(0.5, wxs)), Times(c, Cross(w, wxs)));
}

struct Hermite {
    double h00, h10, h01, h11;

    explicit Hermite(double s) {
        const double s2 = s * s, s3 = s2 * s;
        h00 = 2 * s3 - 3 * s2 + 1;
        h10 = s3 - 2 * s2 + s;
        h01 = -2 * s3 + 3 * s2;
        h11 = s3 - s2;
    }

    double Of(double p0, double m0, double p1, double m1) const {
        return h00 * p0 + h10 * m0 + h01 * p1 + h11 * m1;
    }
    Vector3d Of(const Vector3d& p0, const Vector3d& m0, const Vector3d& p1,
                const Vector3d& m1) const {
        return {Of(p0[0], m0[0], p1[0], m1[0]), Of(p0[1], m0[1], p1[1], m1[1]),
                Of(p0[2], m0[2], p1[2], m1[2])};
    }
};

// A key as the camera stands at it, seen from the frame of another node: its offset from that
// frame's reference point in units of its size, the log of its size, and its orientation as a
// rotation (mirrored back where the frame is a mirror image of the camera's).
struct Seen {
    Vector3d offset;
    double logSize;
    Rotation turn;
    bool mirrored;
    // The map of directions from the key's frame into this one, without scale.
    Matrix3d turnInto;
};

Seen SeenFrom(const PathTree& tree, const PathPose& key, std::int32_t node,
              const Vector3d& reference) {
    const AffineMap change = tree.FrameChange(key.node, node);
    const double logSize = tree.LogSizeRatio(key.node, node) + std::log(key.scale);
    const double size = std::exp(logSize);
    const Matrix3d turnInto = Times(1.0 / change.Scale(), change.linear);
    const Matrix3d orientation = Product(turnInto, key.orientation);
    const bool mirrored = Determinant(orientation) < 0.0;
    return {Times(1.0 / size, Minus(change.Apply(key.position), reference)), logSize,
            RotationOf(mirrored ? FlipFirstColumn(orientation) : orientation), mirrored, turnInto};
}

// An angular velocity carried into another frame: it turns with the frame, and a mirror turns
// it round as well.
Vector3d SpinInto(const Matrix3d& turnInto, const Vector3d& spin) {
    const Vector3d turned = Apply(turnInto, spin);
    return Determinant(turnInto) < 0.0 ? Times(-1.0, turned) : turned;
}

}  // namespace

PathPose Express(const PathTree& tree, const PathPose& pose, std::int32_t node) {
    if (pose.node == node) {
        return pose;
    }
    const AffineMap change = tree.FrameChange(pose.node, node);
    const double scale = change.Scale();
    return {node, change.Apply(pose.position),
            Times(1.0 / scale, Product(change.linear, pose.orientation)), pose.scale * scale};
}

PathSpline::PathSpline(const PathTree& tree, std::vector<PathKey> keys)
    : tree(tree), keys(std::move(keys)) {
    for (std::size_t k = 0; k < this->keys.size(); ++k) {
        tangents.push_back(Estimate(k));
    }
}

PathSpline::Secant PathSpline::RunTo(std::size_t k, std::size_t j) const {
    const PathPose& own = keys[k].pose;
    const PathPose& other = keys[j].pose;
    const PathPose& reference = Smaller(own, other);
    const Seen here = SeenFrom(tree, own, reference.node, reference.position);
    const Seen there = SeenFrom(tree, other, reference.node, reference.position);
    const double h = keys[j].time - keys[k].time;
    Secant run;
    run.zoomRate = (there.logSize - here.logSize) / h;
    run.offsetRate = Times(1.0 / h, Minus(there.offset, here.offset));
    run.offset = here.offset;
    run.back = Transposed(here.turnInto);
    const Vector3d spin = Times(1.0 / h, Log(Turned(there.turn, Conjugate(here.turn))));
    run.spin = SpinInto(run.back, spin);
    run.reference = &reference == &own;
    return run;
}

Vector3d PathSpline::Secant::Velocity(double atZoomRate) const {
    // velocity = d(offset)/dt + zoom rate · offset, in the reference's frame, then in the key's.
    return Apply(back, Plus(offsetRate, Times(atZoomRate, offset)));
}

PathSpline::Tangent PathSpline::Estimate(std::size_t k) const {
    if (keys.size() < 2) {
        return {};
    }
    if (k == 0 || k + 1 == keys.size()) {
        const Secant run = RunTo(k, k == 0 ? 1 : k - 1);
        return {run.Velocity(run.zoomRate), run.zoomRate, run.spin};
    }
    // Each side weighted by its length, as Catmull-Rom does for keys unevenly apart.
    const Secant before = RunTo(k, k - 1);
    const Secant after = RunTo(k, k + 1);
    const double h0 = keys[k].time - keys[k - 1].time;
    const double h1 = keys[k + 1].time - keys[k].time;
    const double w0 = h0 / (h0 + h1), w1 = h1 / (h0 + h1);
    Tangent tangent;
    tangent.zoomRate = w0 * before.zoomRate + w1 * after.zoomRate;
    tangent.spin = Plus(Times(w0, before.spin), Times(w1, after.spin));
    if (before.reference != after.reference) {
        // Where the curve on one side is measured from this key and on the other from its
        // neighbour, the key's offset from that neighbour turns every bit of zoom into
        // sideways motion: the velocity is the one that side runs at, which the side
        // measured from this key takes up from rest in its own size.
        // The zoom slows there as far as the neighbour lies out of view, so that the side
        // measured from this key does not swing out to take up the sideways speed.
        const Secant& measured = before.reference ? after : before;
        tangent.zoomRate /= 1.0 + Length(measured.offset);
        tangent.velocity = measured.Velocity(tangent.zoomRate);
    } else {
        tangent.velocity = Plus(Times(w0, before.Velocity(tangent.zoomRate)),
                                Times(w1, after.Velocity(tangent.zoomRate)));
    }
    return tangent;
}

const PathPose& PathSpline::Smaller(const PathPose& a, const PathPose& b) const {
    return tree.LogSizeRatio(a.node, b.node) + std::log(a.scale / b.scale) < 0.0 ? a : b;
}

PathPose PathSpline::At(double time) const {
    if (keys.empty()) {
        return {};
    }
    if (time <= keys.front().time) {
        return keys.front().pose;
    }
    if (time >= keys.back().time) {
        return keys.back().pose;
    }
    const auto next = std::upper_bound(keys.begin(), keys.end(), time,
                                       [](double t, const PathKey& key) { return t < key.time; });
    const auto a = static_cast<std::size_t>(next - keys.begin()) - 1;
    if (time == keys[a].time) {
        return keys[a].pose;
    }
    return Between(a, time);
}

PathPose PathSpline::Between(std::size_t a, double time) const {
    const std::size_t b = a + 1;
    const PathPose& first = keys[a].pose;
    const PathPose& second = keys[b].pose;
    // The smaller key's node: near it the camera is small, and there the numbers must be exact.
    const PathPose& reference = Smaller(first, second);
    const Seen p = SeenFrom(tree, first, reference.node, reference.position);
    const Seen q = SeenFrom(tree, second, reference.node, reference.position);

    const double h = keys[b].time - keys[a].time;
    const Hermite curve((time - keys[a].time) / h);
    const Tangent& tp = tangents[a];
    const Tangent& tq = tangents[b];
    // d(offset)/dt = velocity turned into this frame - zoom rate · offset.
    const Vector3d rateP = Minus(Apply(p.turnInto, tp.velocity), Times(tp.zoomRate, p.offset));
    const Vector3d rateQ = Minus(Apply(q.turnInto, tq.velocity), Times(tq.zoomRate, q.offset));
    const Vector3d offset = curve.Of(p.offset, Times(h, rateP), q.offset, Times(h, rateQ));
    const double logSize = curve.Of(p.logSize, h * tp.zoomRate, q.logSize, h * tq.zoomRate);
    const double size = std::exp(logSize);

    const Vector3d toSecond = Log(Turned(q.turn, Conjugate(p.turn)));
    const Vector3d w =
        curve.Of(Vector3d{0, 0, 0}, Times(h, SpinInto(p.turnInto, tp.spin)), toSecond,
                 Times(h, RateAt(toSecond, SpinInto(q.turnInto, tq.spin))));
    const Matrix3d turned = MatrixOf(Turned(Exp(w), p.turn));

    PathPose pose;
    pose.node = reference.node;
    pose.position = Plus(reference.position, Times(size, offset));
    pose.orientation = p.mirrored ? FlipFirstColumn(turned) : turned;
    pose.scale = size;
    return pose;
}
