#include "editor/core/Arcball.h"

#include <algorithm>
#include <cmath>

namespace {

struct BallPoint {
    double x, y, z;
};

// Onto the unit ball's front half; points beyond its rim are pulled just inside it.
BallPoint OnBall(PixelPosition position, int width, int height) {
    const double size = std::min(width, height);
    double x = (position.x - width / 2) * 2.0 / size;
    double y = -(position.y - height / 2) * 2.0 / size;
    const double length2 = x * x + y * y;
    if (length2 > 1.0) {
        constexpr double insideRim = 0.99999;
        const double length = std::sqrt(length2);
        x = x / length * insideRim;
        y = y / length * insideRim;
    }
    return {x, y, std::sqrt(std::max(0.0, 1.0 - x * x - y * y))};
}

}  // namespace

Quaternion Arcball(PixelPosition from, PixelPosition to, int width, int height) {
    constexpr double tinyMove = 0.000001;
    width = std::max(width, 1);
    height = std::max(height, 1);
    const BallPoint p0 = OnBall(from, width, height);
    const BallPoint p1 = OnBall(to, width, height);
    const double dx = p0.x - p1.x, dy = p0.y - p1.y;
    if (dx * dx + dy * dy < tinyMove) {
        return {0.0f, 0.0f, 0.0f, 1.0f};
    }
    const double dot = p0.x * p1.x + p0.y * p1.y + p0.z * p1.z;
    // r / 2 = cos(angle / 2) and |P0 × P1| / r = sin(angle / 2): the turn by the angle
    // between the two points, about the axis normal to both.
    const double r = std::sqrt(2.0 * (1.0 + dot));
    const Quaternion q{static_cast<float>((p0.y * p1.z - p0.z * p1.y) / r),
                       static_cast<float>((p0.z * p1.x - p0.x * p1.z) / r),
                       static_cast<float>((p0.x * p1.y - p0.y * p1.x) / r),
                       static_cast<float>(r / 2.0)};
    const double length2 = static_cast<double>(q[0]) * q[0] + static_cast<double>(q[1]) * q[1] +
                           static_cast<double>(q[2]) * q[2] + static_cast<double>(q[3]) * q[3];
    if (std::abs(1.0 - length2) >= tinyMove) {
        return NormalizeQuaternion(q);
    }
    return q;
}
