// Plays camera paths headless through the explorer's flight: keys dozens of levels apart,
// reached exactly, passed smoothly, and played the same every time.

#include "exploration/CameraPath.h"

#include "exploration/Controls.h"
#include "exploration/Flight.h"
#include "foundation/Fnv1a.h"
#include "foundation/StandardAllocator.h"
#include "resources/FileFetcher.h"
#include "resources/ResourceManager.h"
#include "tests/support/ExampleWorlds.h"
#include "tests/support/RecordingGraphicsContext.h"
#include "world/ToolWorldDefinition.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The camera's smoothness is judged at the rate a rendered path has by default.
constexpr double FrameRate = 60.0;
// Flights that grow the whole tree every frame play at a third of it, which still stops on
// every key's frame (keys lie at whole twentieths of a second) and keeps the sanitizer passes
// within their time on a small machine.
constexpr double PlayRate = 20.0;
constexpr std::int64_t FetcherBudget = 10000000;
constexpr std::size_t ResourceBudget = 100000000;

std::vector<std::string> NamesOf(const ToolWorldDefinition& world) {
    std::vector<std::string> names;
    for (const Symbol* symbol : world.World().Symbols()) {
        names.push_back(world.SymbolName(world.ToolSymbolOf(symbol)));
    }
    return names;
}

// `levels` steps down from the top of self-similar.tsy through cubes, one of them by way of
// an orb, ending in a cube's own production.
std::string Descent(int levels) {
    std::string steps = "Cube 0";
    for (int level = 0; level < levels; ++level) {
        if (level % 11 == 5) {
            steps += " 8 Orb 0 0 Cube 0";
            ++level;
        } else {
            steps += " " + std::to_string(level * 3 % 8) + " Cube 0";
        }
    }
    return steps;
}

// Starts 20 levels below the top, goes 24 levels further down, comes back up to the cube beside
// the first, and ends in the top itself: an ancestor the flight has to invent again, as
// the tree holds fewer levels above the first key.
std::string DeepPath() {
    return "Tessary path 1\nseed 3\nworld self-similar.tsy\ndigest 0000000000000000\n"
           "key 0 at 0.5 0.5 0.8 turn 1 0 0 0 in " +
           Descent(20) +
           "\n"
           "key 3 at 0.4 0.55 0.6 turn 0.9238795 0 0.3826834 0 in " +
           Descent(44) +
           "\n"
           "key 6 at 0.5 0.45 0.9 turn 0.9659258 0.258819 0 0 in " +
           Descent(19) + " 6 Cube 0" +
           "\n"
           "key 9.5 at 0.5 0.6 0.95 turn 1 0 0 0 in Cube 0\n";
}

double Distance(const Vector3d& a, const Vector3d& b) {
    return std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
}

double AngleBetween(const Matrix3d& a, const Matrix3d& b) {
    const Matrix3d r = Product(Transposed(a), b);
    return std::acos(std::clamp((r[0] + r[4] + r[8] - 1.0) / 2.0, -1.0, 1.0));
}

// No frame steps more than twice as far as both its neighbours: the path has no jumps.
void ExpectNoJumps(const std::vector<double>& steps, const char* what) {
    for (std::size_t i = 1; i + 1 < steps.size(); ++i) {
        ASSERT_LE(steps[i], 2.0 * std::max(steps[i - 1], steps[i + 1]) + 1e-9)
            << what << " at frame " << i << ": " << steps[i - 1] << " " << steps[i] << " "
            << steps[i + 1];
    }
}

class CameraPathTest : public testing::Test {
protected:
    void SetUp() override {
        // Its models all in, so that the frames drawn do not depend on when they came.
        world = LoadWorld(ExampleWorldsFolder() / "self-similar.tsy", &resources);
        std::istringstream in(DeepPath());
        file = PathFile::Parse(in, "deep.path");
    }

    std::unique_ptr<CameraPath> Path() {
        auto path = std::make_unique<CameraPath>(world->World(), NamesOf(*world));
        path->Load(file, "deep.path");
        return path;
    }

    // Plays the path at PlayRate frames a second; one digest of the draw items per frame.
    std::vector<std::uint64_t> Play(const std::function<void(Flight&, CameraPath&, int)>& look) {
        std::vector<std::uint64_t> digests;
        RecordingGraphicsContext graphics([&](GraphicsFrame& frame) {
            Fnv1a digest;
            for (std::uint32_t i = 0; i < frame.ItemCount(); ++i) {
                const DrawItem& item = frame.GetItem(i);
                digest.AddValue(reinterpret_cast<std::uintptr_t>(item.mesh));
                digest.AddValue(item.alpha);
                const Matrix4& matrix = frame.GetMatrix(item.matrixIndex);
                for (int e = 0; e < 16; ++e) {
                    digest.AddValue(matrix[e]);
                }
            }
            digest.AddValue(frame.ItemCount());
            digests.push_back(digest.Value());
        });
        const std::unique_ptr<CameraPath> path = Path();
        Flight flight(&world->World(), Flight::GeneralPoolCapacity, file.seed);
        flight.FollowPath(path.get());
        flight.PlayPath(PlayRate);
        const int frames = static_cast<int>(std::lround(path->EndTime() * PlayRate)) + 1;
        for (int frame = 0; frame < frames; ++frame) {
            EXPECT_TRUE(flight.PathPlaying()) << "frame " << frame;
            flight.Advance(FrameStep{static_cast<float>(1.0 / PlayRate), {}, 1024, 768}, graphics);
            if (look) {
                look(flight, *path, frame);
            }
        }
        EXPECT_FALSE(flight.PathPlaying()) << "the path ends at its last key";
        return digests;
    }

    FileFetcher fetcher{FetcherBudget};
    ResourceManager resources{&StandardAllocator::Instance(), ResourceBudget, fetcher};
    std::unique_ptr<ToolWorldDefinition> world;
    PathFile file;
};

TEST_F(CameraPathTest, EveryKeyIsReachedExactlyInTheNodeItNames) {
    std::vector<int> keyFrames;
    Play([&](Flight& flight, CameraPath& path, int frame) {
        for (std::size_t k = 0; k < path.Keys().size(); ++k) {
            const PathKey& key = path.Keys()[k];
            if (std::lround(key.time * PlayRate) != frame) {
                continue;
            }
            SCOPED_TRACE("key " + std::to_string(k));
            keyFrames.push_back(frame);
            const PathPose planned = path.PoseAt(static_cast<double>(frame) / PlayRate);
            EXPECT_EQ(planned.node, key.pose.node);
            // The flight's own camera, in single precision in its camera node, seen from the
            // key's node. The tree holds the key's node on the camera node's line: it grew
            // along the productions and children the key names.
            const std::vector<std::int32_t> line = path.Tree().Line(flight.PathNode());
            EXPECT_NE(std::find(line.begin(), line.end(), key.pose.node), line.end());
            PathPose flown;
            flown.node = flight.PathNode();
            const Camera& camera = flight.GetCamera();
            flown.position = {camera.position.x, camera.position.y, camera.position.z};
            for (int c = 0; c < 3; ++c) {
                for (int r = 0; r < 3; ++r) {
                    flown.orientation[static_cast<std::size_t>(3 * c + r)] =
                        camera.orientation[4 * c + r];
                }
            }
            const PathPose there = Express(path.Tree(), flown, key.pose.node);
            for (int i = 0; i < 3; ++i) {
                EXPECT_NEAR(there.position[i], key.pose.position[i], 1e-5);
            }
            for (std::size_t i = 0; i < 9; ++i) {
                EXPECT_NEAR(there.orientation[i], key.pose.orientation[i], 1e-5);
            }
        }
    });
    EXPECT_EQ(keyFrames, (std::vector<int>{0, 60, 120, 190}));
}

TEST_F(CameraPathTest, CameraMovesSmoothlyThroughTheLevels) {
    const std::unique_ptr<CameraPath> path = Path();
    const int frames = static_cast<int>(std::lround(path->EndTime() * FrameRate));
    std::vector<double> steps, turns, zooms;
    PathPose before = path->PoseAt(0.0);
    for (int frame = 1; frame <= frames; ++frame) {
        const PathPose now = path->PoseAt(frame / FrameRate);
        // Both in the frame of the node the camera was last measured in, in its size there.
        const PathPose seen = Express(path->Tree(), now, before.node);
        steps.push_back(Distance(seen.position, before.position) / before.scale);
        turns.push_back(AngleBetween(before.orientation, seen.orientation));
        zooms.push_back(std::abs(std::log(seen.scale / before.scale)));
        before = now;
    }
    const double levels =
        std::abs(path->Tree().LogSizeRatio(path->Keys()[1].pose.node, path->Keys()[0].pose.node));
    ASSERT_GT(levels, 24 * std::log(2.0)) << "the keys lie at least 24 halvings apart";
    // Less than half the camera's size per frame however deep it is (24 levels in 3 seconds
    // is a fast dive), and no jumps.
    EXPECT_LT(*std::max_element(steps.begin(), steps.end()), 0.5)
        << "frame " << std::max_element(steps.begin(), steps.end()) - steps.begin();
    EXPECT_LT(*std::max_element(turns.begin(), turns.end()), 0.02);
    EXPECT_LT(*std::max_element(zooms.begin(), zooms.end()), 0.2);
    ExpectNoJumps(steps, "step");
    ExpectNoJumps(turns, "turn");
    ExpectNoJumps(zooms, "zoom");
    // The size changes at an even pace, not all at once near the end: halfway in time, the
    // camera is about halfway between the keys' sizes, in logarithm.
    const PathPose halfway = Express(path->Tree(), path->PoseAt(1.5), path->Keys()[1].pose.node);
    EXPECT_NEAR(std::log(halfway.scale), 0.5 * levels, 0.25 * levels);
}

TEST_F(CameraPathTest, PlayingTwiceDrawsTheSameFrames) {
    const std::vector<std::uint64_t> first = Play(nullptr);
    const std::vector<std::uint64_t> second = Play(nullptr);
    ASSERT_EQ(first.size(), 191u);
    EXPECT_EQ(first, second);
    EXPECT_NE(first.front(), first.back());
}

// Keys set while flying by hand, out of the start into ancestors the flight invents: every
// key is named from the same top, the newest ancestor, and reads back into the same nodes.
TEST_F(CameraPathTest, KeysSetWhileFlyingOutNameOneTree) {
    CameraPath path(world->World(), NamesOf(*world));
    RecordingGraphicsContext graphics;
    Controls controls;
    Flight flight(&world->World());
    flight.FollowPath(&path);
    path.AddKey(flight.PathNode(), flight.GetCamera());
    controls.OnKey({KeyboardInput::S, true});
    for (int frame = 0; frame < 400; ++frame) {
        flight.Advance(0.1f, controls, graphics);
        if (frame % 100 == 99) {
            path.AddKey(flight.PathNode(), flight.GetCamera());
        }
    }
    const std::vector<PathFile::Key> keys = path.FileKeys();
    ASSERT_EQ(keys.size(), 5u);
    EXPECT_GT(keys.front().steps.size(), 3u) << "the first key is named from invented ancestors";
    EXPECT_EQ(keys[1].time, CameraPath::KeySpacing);

    PathFile written;
    written.worldName = "self-similar.tsy";
    written.keys = keys;
    std::istringstream in(written.Text());
    CameraPath read(world->World(), NamesOf(*world));
    read.Load(PathFile::Parse(in, "flown.path"), "flown.path");
    EXPECT_EQ(read.FileKeys(), keys);
    // The same nodes: each key's pose seen from the first key's node is where it was.
    for (std::size_t k = 0; k < keys.size(); ++k) {
        const PathPose a = Express(path.Tree(), path.Keys()[k].pose, path.Keys()[0].pose.node);
        const PathPose b = Express(read.Tree(), read.Keys()[k].pose, read.Keys()[0].pose.node);
        EXPECT_LT(Distance(a.position, b.position), 1e-9 * a.scale) << "key " << k;
    }
}

// A camera in a node that is a mirror image of its frame: the file holds the turn of the
// mirrored-back orientation and says "mirrored", and reads back as the same orientation.
TEST_F(CameraPathTest, AMirroredOrientationIsKeptThroughTheFile) {
    CameraPath path(world->World(), NamesOf(*world));
    Flight flight(&world->World());
    flight.FollowPath(&path);
    Matrix4 m = Multiply(Matrix4::Rotation(0.6f, 'y'), Matrix4::Rotation(0.3f, 'x'));
    for (int i = 0; i < 3; ++i) {
        m[i] = -m[i];
    }
    m[12] = 0.25f;
    ASSERT_TRUE(path.AddKey(flight.PathNode(), Camera(m)));
    PathFile written;
    written.worldName = "self-similar.tsy";
    written.keys = path.FileKeys();
    ASSERT_TRUE(written.keys[0].mirrored);
    std::istringstream in(written.Text());
    CameraPath read(world->World(), NamesOf(*world));
    read.Load(PathFile::Parse(in, "mirrored.path"), "mirrored.path");
    for (std::size_t i = 0; i < 9; ++i) {
        EXPECT_NEAR(read.Keys()[0].pose.orientation[i], m[static_cast<int>(4 * (i / 3) + i % 3)],
                    1e-6)
            << i;
    }
    EXPECT_EQ(read.Keys()[0].pose.position[0], 0.25);
}

}  // namespace
