/*
 * Builds detailed models and a world to draw them in. MakeBumpyBall writes a ball as OBJ text,
 * taking points and normals from a formula, and SharedModel reads such text from disk; both pass
 * it to ModelFromText, which parses it and turns the first object into a Model. EightCopiesWorld
 * then wraps a model the caller owns in a symbol that contains itself eight times. Vertex order in
 * the generated text is a contract: the faces compute their indices from it.
 */
#include "tests/support/HeavyModels.h"

#include "models/MTLFile.h"
#include "models/ModelFromObjFactory.h"
#include "models/OBJFile.h"
#include "rendering/DrawModel.h"
#include "tests/support/SourceFolders.h"
#include "world/Production.h"

#include <cmath>
#include <fstream>
#include <numbers>
#include <sstream>

namespace {

constexpr double ballRadius = 0.4;
constexpr double bumpHeight = 0.06;

struct Point {
    double x, y, z;
};

// The ball's surface at latitude `theta` (0 at the north pole) and longitude `phi`.
Point BallPoint(double theta, double phi) {
    // The radius stays within 0.4 * (1 ± 0.06), so the ball spans at most 0.076 to 0.924 and fits
    // the unit cube. The factor on phi must be a whole number for the surface to meet itself at 2
    // pi.
    const double r = ballRadius * (1.0 + bumpHeight * std::sin(5.0 * theta) * std::sin(7.0 * phi));
    return {0.5 + r * std::sin(theta) * std::cos(phi), 0.5 + r * std::cos(theta),
            0.5 + r * std::sin(theta) * std::sin(phi)};
}

Point Minus(const Point& a, const Point& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

Point Cross(const Point& a, const Point& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// The normal at a surface point, from the surface's own slopes there; near the poles, where
// they vanish, the direction from the centre.
Point BallNormal(double theta, double phi) {
    constexpr double step = 1e-5;
    const Point p = BallPoint(theta, phi);
    // The slope along phi comes first so that the cross product points outwards. Swapping the two
    // would turn every normal inwards, except those taken from the centre.
    const Point n =
        Cross(Minus(BallPoint(theta, phi + step), p), Minus(BallPoint(theta + step, phi), p));
    const double length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    // Both differences scale with step, so lengths are tiny everywhere: about (0.4 * 1e-5)^2 =
    // 1.6e-11 at the equator of a ball without bumps. Changing step means changing this limit with
    // it.
    if (length < 1e-14) {
        const Point out = Minus(p, {0.5, 0.5, 0.5});
        const double l = std::sqrt(out.x * out.x + out.y * out.y + out.z * out.z);
        return {out.x / l, out.y / l, out.z / l};
    }
    return {n.x / length, n.y / length, n.z / length};
}

constexpr const char* twoMaterialsLibrary =
    "newmtl north\nKa 0.2 0.2 0.2\nKd 0.8 0.5 0.3\nKs 0 0 0\n"
    "newmtl south\nKa 0.2 0.2 0.2\nKd 0.3 0.5 0.8\nKs 0 0 0\n";

}  // namespace

std::unique_ptr<Model> ModelFromText(const std::string& objText, const std::string& mtlText) {
    std::unique_ptr<MTLFile> library;
    if (!mtlText.empty()) {
        library = std::make_unique<MTLFile>(mtlText);
    }
    // Whatever library name the text asks for, it gets the one given here; without material text,
    // use is never called.
    const OBJFile::LibrarySource libraries =
        [&library](const std::string&, const std::function<void(const MTLFile&)>& use) {
            if (library) {
                use(*library);
            }
        };
    const OBJFile file(objText, libraries, "model");
    return std::make_unique<Model>(ModelFromObjFactory::ModelOf(*file.Objects().front()));
}

std::unique_ptr<Model> MakeBumpyBall(const BumpyBall& shape) {
    std::ostringstream obj;
    // Nine significant digits are enough to tell any two floats apart; the stream's default is
    // six.
    obj.precision(9);
    obj << "o ball\n";
    if (shape.twoMaterials) {
        obj << "mtllib ball.mtl\n";
    }
    const auto vertex = [&](int ring, int segment) {
        // Rings run from the north pole (0) to the south pole (rings).
        const double theta = std::numbers::pi * ring / shape.rings;
        const double phi = 2.0 * std::numbers::pi * segment / shape.segments;
        const Point p = BallPoint(theta, phi);
        obj << "v " << p.x << ' ' << p.y << ' ' << p.z << '\n';
        const Point n = BallNormal(theta, phi);
        obj << "vn " << n.x << ' ' << n.y << ' ' << n.z << '\n';
    };
    // One vertex per pole, then each inner ring's segments.
    vertex(0, 0);
    for (int ring = 1; ring < shape.rings; ++ring) {
        for (int segment = 0; segment < shape.segments; ++segment) {
            vertex(ring, segment);
        }
    }
    vertex(shape.rings, 0);
    // OBJ indices start at 1, so the north pole is 1, the inner rings start at 2 and the south
    // pole comes last. With 100 rings of 100 segments it is 2 + 99 * 100 = 9902.
    const int south = 2 + (shape.rings - 1) * shape.segments;
    const auto index = [&](int ring, int segment) {
        if (ring == 0) {
            return 1;
        }
        if (ring == shape.rings) {
            return south;
        }
        // The remainder joins the last segment to the first: with 100 segments, segment 100 of
        // ring 1 is vertex 2 again.
        return 2 + (ring - 1) * shape.segments + segment % shape.segments;
    };
    const auto corner = [&](int i) {
        obj << ' ' << i;
        // Each vertex was written with its normal, so one index serves both. A faceted ball leaves
        // the normals in the text but does not refer to them.
        if (shape.smooth) {
            obj << "//" << i;
        }
    };
    for (int ring = 0; ring < shape.rings; ++ring) {
        // A material holds until the next usemtl, so two lines are enough: of 100 rings, 0 to 49
        // are north and 50 to 99 south.
        if (shape.twoMaterials && (ring == 0 || ring == shape.rings / 2)) {
            obj << "usemtl " << (ring == 0 ? "north" : "south") << '\n';
        }
        for (int segment = 0; segment < shape.segments; ++segment) {
            // Counter-clockwise seen from outside.
            const int a = index(ring, segment), b = index(ring, segment + 1);
            const int c = index(ring + 1, segment), d = index(ring + 1, segment + 1);
            // In the first ring a and b are both the north pole, and in the last c and d are both
            // the south pole, so one of the pair is dropped to leave a triangle.
            if (ring == 0) {
                obj << 'f';
                corner(a), corner(d), corner(c);
            } else if (ring == shape.rings - 1) {
                obj << 'f';
                corner(a), corner(b), corner(c);
            } else {
                obj << 'f';
                corner(a), corner(b), corner(d), corner(c);
            }
            obj << '\n';
        }
    }
    return ModelFromText(obj.str(), shape.twoMaterials ? twoMaterialsLibrary : "");
}

std::unique_ptr<Model> SharedModel(const std::filesystem::path& relativePath) {
    const std::filesystem::path path = SharedModelsFolder() / relativePath;
    std::ifstream in(path, std::ios::binary);
    // Callers have to check for null before using the model; EightCopiesWorld, for one, reads its
    // bounds at once.
    if (!in) {
        return nullptr;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return ModelFromText(text.str());
}

std::unique_ptr<WorldDefinition> EightCopiesWorld(const Model* model, float threshold) {
    auto world = std::make_unique<WorldDefinition>(nullptr);
    auto symbol = std::make_unique<Symbol>();
    symbol->SetThreshold(threshold);
    // The draw action holds the bare pointer, while the bounds are copied now and do not follow
    // later changes to the model.
    symbol->SetDrawAction(
        [model](GraphicsFrame* frame, const Matrix4* modelView, float alpha, int scaleLevel,
                bool asLines) { DrawModel(model, *frame, *modelView, alpha, scaleLevel, asLines); },
        [bounds = model->Bounds()] { return std::optional<AxisBox>(bounds); });
    // The same symbol is both the production's parent and its child, which makes the world repeat
    // without end.
    Symbol* ball = world->AddSymbol(std::move(symbol));
    auto production = std::make_unique<Production>(ball, NoFade);
    // Apart from each other, so that the copies thin out towards the small ones.
    constexpr float childScale = 0.35f;
    constexpr float far = 1.0f - childScale;
    for (int corner = 0; corner < 8; ++corner) {
        Matrix4 placement = Matrix4::UniformScale(childScale);
        // Elements 12 to 14 are the translation, and each bit of corner picks the near or far side
        // of one axis: corner 5 goes to (0.65, 0, 0.65). Copies fill 0 to 0.35 or 0.65 to 1,
        // leaving a gap of 0.3.
        placement[12] = (corner & 1) ? far : 0.0f;
        placement[13] = (corner & 2) ? far : 0.0f;
        placement[14] = (corner & 4) ? far : 0.0f;
        production->AddChild(placement, ball);
    }
    world->AddProduction(std::move(production));
    return world;
}
