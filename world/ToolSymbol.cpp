#include "world/ToolSymbol.h"

#include "models/ModelFromObjFactory.h"
#include "rendering/DrawModel.h"

ToolSymbol::ToolSymbol(std::string name)
    : ToolSymbol(std::move(name), std::make_unique<Symbol>()) {}

ToolSymbol::ToolSymbol(std::string name, std::unique_ptr<Symbol> symbol)
    : name(std::move(name)), ownedSymbol(std::move(symbol)), symbol(ownedSymbol.get()) {}

void ToolSymbol::SetModel(ResourceManager* resources, const std::filesystem::path& path) {
    // The old model is released before the new one is requested.
    modelInfo.Destroy();
    ModelInfo& info = modelInfo.Construct(ModelInfo{path, {}});
    if (resources != nullptr) {
        info.model = ResourceHandle<Model>(resources, path.string());
    }
    // Both lambdas capture `this`, so the wrapper must stay at its address for as long as the
    // symbol holds them.
    symbol->SetDrawAction(
        [this](GraphicsFrame* frame, const Matrix<4, 4, 0>* modelView, float alpha, int scaleLevel,
               bool lineMode) { Draw(frame, modelView, alpha, scaleLevel, lineMode); },
        [this] { return DrawExtent(); });
}

void ToolSymbol::ClearModel() {
    // The symbol lets go of the callbacks before the model they read is destroyed.
    symbol->SetDrawAction(nullptr);
    modelInfo.Destroy();
}

std::optional<AxisBox> ToolSymbol::DrawExtent() const {
    if (!modelInfo.IsConstructed()) {
        return AxisBox{};
    }
    const ResourceHandle<Model>& model = modelInfo->model;
    // Asking must not wait: the frame thread asks for every symbol, drawn or not.
    if (!model.IsReady()) {
        return std::nullopt;
    }
    const Model* loaded = model.Get();
    return loaded != nullptr ? loaded->Bounds() : AxisBox{};
}

void ToolSymbol::Draw(GraphicsFrame* frame, const Matrix<4, 4, 0>* modelView, float alpha,
                      int scaleLevel, bool lineMode) const {
    // A model still loading draws nothing: the frame does not wait for it, a later one shows it.
    if (modelInfo.IsConstructed()) {
        DrawModel(modelInfo->model.GetIfReady(), *frame, *modelView, alpha, scaleLevel, lineMode,
                  &name);
    }
}
