#pragma once

#include "exploration/PathTree.h"
#include "math/AffineMap.h"

#include <cstdint>
#include <vector>

// A camera pose in the unit cube of a node the path tree knows. The orientation's columns are
// the camera's axes in the node's coordinates (a mirror image where the node's frame is one);
// the scale is the camera's size in units of the node, 1 at a key in its own node.
struct PathPose {
    std::int32_t node = PathTree::None;
    Vector3d position{0, 0, 0};
    Matrix3d orientation{1, 0, 0, 0, 1, 0, 0, 0, 1};
    double scale = 1.0;
};

struct PathKey {
    double time = 0.0;
    PathPose pose;
};

// The same pose in the unit cube of `node`.
PathPose Express(const PathTree& tree, const PathPose& pose, std::int32_t node);

// One smooth flight through keys at any depths, continuous in position, velocity, scale and
// turning at every key. Between two keys the camera moves in the frame of the smaller one's
// node, as an offset from it measured in the camera's own size, with the logarithm of that size
// and the offset each following a cubic Hermite curve whose tangents come from the neighbouring
// keys (Catmull-Rom, one-sided at the ends). Zooming from one key to another many levels below
// thus passes the levels at an even pace on screen, closing in on the deep key as it shrinks,
// and no number carries the size of the whole range: the rounding of every position is a
// fraction of the camera's size where it is. Orientation follows a Hermite curve of rotation
// vectors, with the same angular velocity on both sides of each key.
class PathSpline {
public:
    // `keys` in order of time, each later than the one before; `tree` must outlive the spline.
    PathSpline(const PathTree& tree, std::vector<PathKey> keys);

    // Clamped to the first and the last key; exactly the key at a key's time.
    PathPose At(double time) const;
    const std::vector<PathKey>& Keys() const { return keys; }

private:
    // Per key, in the key's own frame: velocity over the camera's size, rate of the log of the
    // size, angular velocity.
    struct Tangent {
        Vector3d velocity{0, 0, 0};
        double zoomRate = 0.0;
        Vector3d spin{0, 0, 0};
    };
    // The straight run from key k to key j, measured as the curve between them is: in the
    // frame of the smaller of the two, as offsets from it in the camera's size.
    struct Secant {
        double zoomRate;
        Vector3d offsetRate;
        // Key k's offset, zero where key k is the reference.
        Vector3d offset;
        // Directions of the reference's frame in key k's.
        Matrix3d back;
        Vector3d spin;
        bool reference;

        // Key k's velocity that runs this way while zooming at `atZoomRate`.
        Vector3d Velocity(double atZoomRate) const;
    };
    Secant RunTo(std::size_t k, std::size_t j) const;
    Tangent Estimate(std::size_t k) const;
    const PathPose& Smaller(const PathPose& a, const PathPose& b) const;
    PathPose Between(std::size_t a, double time) const;

    const PathTree& tree;
    std::vector<PathKey> keys;
    std::vector<Tangent> tangents;
};
