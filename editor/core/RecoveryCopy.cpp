#include "editor/core/RecoveryCopy.h"

#include "foundation/Fnv1a.h"
#include "foundation/SafeFileWriter.h"
#include "world/ToolSymbol.h"
#include "world/ToolWorldDefinition.h"

#include <cstdlib>
#include <ctime>
#include <iomanip>
#include <sstream>
#include <string_view>
#include <system_error>

namespace {

constexpr const char* untitledName = "untitled.tsy";

std::filesystem::path CopyName(const std::optional<std::filesystem::path>& worldFile) {
    if (!worldFile) {
        return untitledName;
    }
    // The stem alone would let files of the same name in different folders share a copy. The
    // digest takes the path as spelled, so callers must pass the same spelling each time.
    Fnv1a digest;
    digest.Add(worldFile->string());
    std::ostringstream name;
    name << worldFile->stem().string() << "-" << std::hex << std::setw(16) << std::setfill('0')
         << digest.Value() << ".tsy";
    return name.str();
}

}  // namespace

std::filesystem::path RecoveryCopy::StateFolder() {
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state && std::filesystem::path(state).is_absolute()) {
        return std::filesystem::path(state) / "ostrevan";
    }
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home ? home : "/") / ".local" / "state" / "ostrevan";
}

// Reads the member, since the parameter has been moved from by then. This relies on `worldFile`
// being declared before `path`.
RecoveryCopy::RecoveryCopy(std::filesystem::path folder,
                           std::optional<std::filesystem::path> worldFile)
    : worldFile(std::move(worldFile)), path(folder / CopyName(this->worldFile)) {}

bool RecoveryCopy::Exists() const {
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

std::string RecoveryCopy::WrittenAt() const {
    std::error_code error;
    const auto written = std::filesystem::last_write_time(path, error);
    if (error) {
        // An empty text means the time could not be read, for instance because there is no copy.
        return {};
    }
    const std::time_t time =
        std::chrono::system_clock::to_time_t(std::chrono::file_clock::to_sys(written));
    std::tm local{};
    localtime_r(&time, &local);
    std::ostringstream text;
    text << std::put_time(&local, "%Y-%m-%d %H:%M:%S");
    return text.str();
}

void RecoveryCopy::Write(const ToolWorldDefinition& world) const {
    std::error_code error;
    // The error is left unread because a missing folder makes the write below fail, and that
    // reports it.
    std::filesystem::create_directories(path.parent_path(), error);
    const std::vector<char> bytes = world.FileBytes(path);
    SafeFileWriter::Write(path, std::string_view(bytes.data(), bytes.size()));
}

std::unique_ptr<ToolWorldDefinition> RecoveryCopy::Restore(ResourceManager* resources) const {
    auto world = std::make_unique<ToolWorldDefinition>(resources, path);
    // The world was loaded from the copy's path; without this, saving would go there instead of to
    // the original file.
    world->SetFilePath(worldFile);
    // Model paths were stored relative to the state folder and come back through it
    // ("state/ostrevan/../../worlds/models/tree.obj"); the world's own file must not depend on
    // the state folder, so they are taken straight again. Nothing listens to the world yet.
    for (const auto& symbol : world->Symbols()) {
        if (const ToolSymbol::ModelInfo* model = symbol->GetModelInfo()) {
            world->SetModel(symbol.get(), model->path.lexically_normal());
        }
    }
    return world;
}

void RecoveryCopy::Remove() const {
    std::error_code error;
    std::filesystem::remove(path, error);
}

std::filesystem::path RecoveryCopy::SetAside() const {
    // Numbered, so that a second damaged copy never replaces the first: ".damaged", then
    // ".damaged-2", ".damaged-3" and so on. A link fails where the name is taken, which a
    // rename would not.
    constexpr int mostAsides = 1000;
    for (int number = 1; number <= mostAsides; ++number) {
        std::filesystem::path aside = path;
        aside += number == 1 ? ".damaged" : ".damaged-" + std::to_string(number);
        std::error_code error;
        std::filesystem::create_hard_link(path, aside, error);
        if (!error) {
            std::filesystem::remove(path, error);
            return aside;
        }
        if (error != std::errc::file_exists) {
            break;
        }
    }
    // Where no link can be made, the copy is renamed over the oldest name rather than offered
    // for ever.
    std::filesystem::path aside = path;
    aside += ".damaged";
    std::error_code error;
    std::filesystem::rename(path, aside, error);
    return aside;
}
