#include "ExampleFrames.h"

#include "exploration/Flight.h"
#include "rendering/GraphicsContext.h"
#include "world/ToolWorldDefinition.h"
#include "world/WorldFolder.h"

#include <algorithm>

namespace {

constexpr float frameSeconds = 1.0f / 60.0f;
constexpr int windowWidth = 1024;
constexpr int windowHeight = 768;

// Copies the frames it is asked to keep; draws nothing.
class KeepingContext : public GraphicsContext {
public:
    explicit KeepingContext(std::vector<ExampleFrames::Recorded>& kept) : kept(kept) {}

    void RenderFrame(GraphicsFrame* frame, const Matrix4& projection) override {
        if (keepNext) {
            kept.push_back({Copy(*frame), projection});
        }
    }
    void EmptyHook() override {}
    int GetWidth() const override { return windowWidth; }
    int GetHeight() const override { return windowHeight; }
    void ResizeViewport(int, int) override {}

    bool keepNext = false;

private:
    static std::unique_ptr<GraphicsFrame> Copy(const GraphicsFrame& source) {
        auto copy = std::make_unique<GraphicsFrame>(std::max(source.MatrixCount(), 1u),
                                                    std::max(source.ItemCount(), 1u));
        for (std::uint32_t i = 0; i < source.MatrixCount(); ++i) {
            copy->AddMatrix(source.GetMatrix(i));
        }
        for (std::uint32_t i = 0; i < source.ItemCount(); ++i) {
            copy->AddDrawItem(source.GetItem(i));
        }
        copy->SetLight(source.Light());
        copy->SetClearColour(source.ClearColour());
        copy->OrderedItems();
        return copy;
    }

    std::vector<ExampleFrames::Recorded>& kept;
};

std::unique_ptr<ToolWorldDefinition> LoadWorld(const std::filesystem::path& path,
                                               ResourceManager& resources) {
    if (!std::filesystem::is_directory(path)) {
        return std::make_unique<ToolWorldDefinition>(&resources, path);
    }
    auto world = std::make_unique<ToolWorldDefinition>(&resources);
    WorldFolder(path).BuildWorld(*world);
    return world;
}

}  // namespace

std::vector<std::filesystem::path> ExampleWorlds() {
    std::vector<std::filesystem::path> worlds;
    const auto folder = std::filesystem::path(TESSARY_SOURCE_DIR) / "examples" / "worlds";
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const bool isFolderWorld =
            entry.is_directory() && std::filesystem::exists(entry.path() / "symbols.txt");
        if (entry.path().extension() == ".tsy" || isFolderWorld) {
            worlds.push_back(entry.path());
        }
    }
    std::sort(worlds.begin(), worlds.end());
    return worlds;
}

ExampleFrames::ExampleFrames(const std::filesystem::path& path, ResourceManager& resources,
                             int flown, int first, int every)
    : world(LoadWorld(path, resources)) {
    KeepingContext keeping(frames);
    Flight flight(&world->World());
    FrameStep step;
    step.dt = frameSeconds;
    step.input.forward = true;
    step.input.mouseX = 2;
    step.input.mouseY = 1;
    step.width = windowWidth;
    step.height = windowHeight;
    for (int frame = 0; frame < flown; ++frame) {
        keeping.keepNext = frame >= first && (frame - first) % every == 0;
        flight.Advance(step, keeping);
    }
}

ExampleFrames::~ExampleFrames() = default;
