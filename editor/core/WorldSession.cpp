#include "editor/core/WorldSession.h"

#include "editor/core/EditorText.h"
#include "editor/core/SavePath.h"
#include "editor/core/SymbolLabels.h"
#include "foundation/Check.h"
#include "world/Symbol.h"
#include "world/WorldFolder.h"
#include "world/WorldFolderWriter.h"

#include <utility>

namespace {

void FireAll(const WorldSession::Notice::List& list) {
    for (const WorldSession::Notice* listener : list) {
        (*listener)();
    }
}

}  // namespace

WorldSession::WorldSession(ResourceManager* resources, std::filesystem::path stateFolder)
    : resources(resources), stateFolder(std::move(stateFolder)), recent(this->stateFolder) {
    Replace(std::make_unique<ToolWorldDefinition>(resources), std::nullopt);
}

ToolWorldDefinition& WorldSession::World() const {
    TESSARY_CHECK(world != nullptr, "the session has ended");
    return *world;
}

EditHistory& WorldSession::History() const {
    TESSARY_CHECK(history != nullptr, "the session has ended");
    return *history;
}

std::string WorldSession::Title() const {
    return EditorText::FrameTitle(ShownPath(), History().IsModified());
}

std::optional<std::filesystem::path> WorldSession::ShownPath() const {
    return World().FilePath() ? World().FilePath() : worldFolder;
}

std::filesystem::path WorldSession::DialogFolder() const {
    if (World().FilePath()) {
        return World().FilePath()->parent_path();
    }
    return recent.Paths().empty() ? std::filesystem::path() : recent.Paths().front().parent_path();
}

std::filesystem::path WorldSession::WorldFolderOf(const std::filesystem::path& file) {
    std::error_code error;
    std::filesystem::path folder;
    if (std::filesystem::is_directory(file, error)) {
        folder = std::filesystem::absolute(file, error).lexically_normal();
    } else if (file.filename() == worldFolderFile) {
        folder = std::filesystem::absolute(file, error).parent_path().lexically_normal();
    } else {
        return {};
    }
    // "forest/" names the folder "forest" as much as "forest" does: the title and the questions
    // show the folder's name.
    return folder.has_filename() ? folder : folder.parent_path();
}

void WorldSession::Open(const std::filesystem::path& file) {
    // Read first: a file that cannot be read must not cost the user the open world.
    const std::filesystem::path folder = WorldFolderOf(file);
    std::unique_ptr<ToolWorldDefinition> read;
    if (folder.empty()) {
        read = std::make_unique<ToolWorldDefinition>(resources, file);
    } else {
        read = std::make_unique<ToolWorldDefinition>(resources);
        WorldFolder(folder).BuildWorld(*read);
    }
    Replace(std::move(read),
            folder.empty() ? std::nullopt : std::optional<std::filesystem::path>(folder));
}

bool WorldSession::OpenShowingError(const std::filesystem::path& file, Prompts& prompts) {
    try {
        Open(file);
    } catch (const std::exception& error) {
        prompts.Report(error.what(), EditorText::openFailedCaption, Prompts::Severity::Error);
        return false;
    }
    AddRecent(file);
    ReportModelProblems(prompts);
    return true;
}

void WorldSession::OpenChosen(const std::filesystem::path& file, Prompts& prompts) {
    // The changes the user chose not to save go once the new world is in; a copy left by an
    // earlier session stays until it is answered for.
    const std::optional<RecoveryCopy> discarded =
        copyUnanswered ? std::nullopt : std::optional<RecoveryCopy>(*recovery);
    if (!OpenShowingError(file, prompts)) {
        return;
    }
    if (discarded) {
        discarded->Remove();
        // Reopening the same file: the copy just removed held only what was discarded.
        copyUnanswered = recovery->Exists();
    }
    OfferRecovery(prompts);
}

void WorldSession::OpenRecent(std::size_t index, Prompts& prompts) {
    if (index >= recent.Paths().size()) {
        return;
    }
    const std::filesystem::path file = recent.Paths()[index];
    std::error_code error;
    if (!std::filesystem::exists(file, error)) {
        recent.Remove(file);
        FireAll(recentChanged);
        prompts.Report(EditorText::NoLongerThere(file), EditorText::openFailedCaption,
                       Prompts::Severity::Error);
        return;
    }
    if (MayDiscardChanges(prompts)) {
        OpenChosen(file, prompts);
    }
}

void WorldSession::New(Prompts& prompts) {
    if (!MayDiscardChanges(prompts)) {
        return;
    }
    auto empty = std::make_unique<ToolWorldDefinition>(resources);
    RemoveRecoveryCopy();
    Replace(std::move(empty), std::nullopt);
    OfferRecovery(prompts);
}

void WorldSession::Replace(std::unique_ptr<ToolWorldDefinition> next,
                           std::optional<std::filesystem::path> folder) {
    if (world) {
        FireAll(closing);
        Close();
    }
    world = std::move(next);
    worldFolder = std::move(folder);
    history = std::make_unique<EditHistory>(*world);
    historyListener.Construct(history->Changed(), [this] { OnHistoryChanged(); });
    fileStamp = world->FilePath() ? FileStamp::Of(*world->FilePath()) : std::nullopt;
    FollowRecoveryCopy();
    FireAll(opened);
    FireAll(changed);
}

void WorldSession::Close() {
    historyListener.Destroy();
    history.reset();
    // The world's models are handles on the resource manager, which must outlive them.
    world.reset();
    worldFolder.reset();
}

bool WorldSession::MayDiscardChanges(Prompts& prompts) {
    if (!History().IsModified()) {
        return true;
    }
    switch (prompts.AskSaveChanges(EditorText::SaveChangesQuestion(ShownPath()))) {
        case Prompts::SaveChoice::Save:
            return Save(prompts);
        case Prompts::SaveChoice::DontSave:
            return true;
        case Prompts::SaveChoice::Cancel:
            return false;
    }
    return false;
}

bool WorldSession::Save(Prompts& prompts) {
    const auto file = World().FilePath();
    if (!file && worldFolder) {
        return SaveFromFolder(prompts);
    }
    if (!file) {
        return SaveAs(prompts);
    }
    if (RefusedAsReadOnly(*file, prompts)) {
        return false;
    }
    // Another program's save since this one read or wrote the file would be lost unseen.
    const std::optional<FileStamp> now = FileStamp::Of(*file);
    if (now && now != fileStamp && !prompts.AskReplace(EditorText::ChangedOnDiskQuestion(*file))) {
        return false;
    }
    return SaveTo(*file, prompts);
}

bool WorldSession::SaveAs(Prompts& prompts) {
    const std::optional<std::filesystem::path> chosen = prompts.ChooseSaveFile(DialogFolder());
    if (!chosen) {
        return false;
    }
    const std::filesystem::path file = SavePath::WithWorldExtension(*chosen);
    if (RefusedAsReadOnly(file, prompts)) {
        return false;
    }
    std::error_code error;
    if (std::filesystem::exists(file, error) &&
        !prompts.AskReplace(EditorText::ReplaceExistingQuestion(file))) {
        return false;
    }
    return SaveTo(file, prompts);
}

// A world read from a folder goes back to it, or into a world file, as the user chooses: the
// folder form cannot hold everything a world file can, and says so.
bool WorldSession::SaveFromFolder(Prompts& prompts) {
    switch (prompts.AskFolderOrFile(EditorText::FolderOrFileQuestion(*worldFolder))) {
        case Prompts::FolderChoice::WorldFile:
            return SaveAs(prompts);
        case Prompts::FolderChoice::Cancel:
            return false;
        case Prompts::FolderChoice::Folder:
            break;
    }
    if (RefusedAsReadOnly(*worldFolder / worldFolderFile, prompts)) {
        return false;
    }
    try {
        WriteWorldFolder(*world, *worldFolder);
    } catch (const std::exception& error) {
        prompts.Report(error.what(), EditorText::saveFailedCaption, Prompts::Severity::Error);
        return false;
    }
    history->MarkSaved();
    return true;
}

bool WorldSession::RefusedAsReadOnly(const std::filesystem::path& file, Prompts& prompts) {
    if (!SavePath::IsReadOnly(file)) {
        return false;
    }
    prompts.Report(EditorText::ReadOnlyRefusal(file), EditorText::saveFailedCaption,
                   Prompts::Severity::Error);
    return true;
}

bool WorldSession::SaveTo(const std::filesystem::path& file, Prompts& prompts) {
    try {
        world->Save(file);
    } catch (const ToolWorldDefinition::SaveException& error) {
        prompts.Report(error.what(), EditorText::saveFailedCaption, Prompts::Severity::Error);
        return false;
    }
    worldFolder.reset();
    fileStamp = FileStamp::Of(file);
    AddRecent(file);
    // The copy belongs to the path the world had; a Save As gives it a new one.
    RemoveRecoveryCopy();
    FollowRecoveryCopy();
    // Fires the history's notice, which sets the title.
    history->MarkSaved();
    return true;
}

void WorldSession::AddRecent(const std::filesystem::path& file) {
    recent.Add(file);
    FireAll(recentChanged);
}

void WorldSession::ReportModelProblems(Prompts& prompts) const {
    // Waits for the models to load: the world opens once, and its failures are said together
    // rather than one by one as each panel, editor or preview comes across them.
    const std::string problems = SymbolLabels::ModelProblems(*world);
    if (!problems.empty()) {
        prompts.Report(problems, EditorText::modelsFailedCaption, Prompts::Severity::Warning);
    }
}

void WorldSession::OnHistoryChanged() {
    if (!history->IsModified()) {
        RemoveRecoveryCopy();
    }
    FireAll(changed);
}

void WorldSession::OfferRecovery(Prompts& prompts) {
    const RecoveryCopy copy = *recovery;
    if (!copy.Exists()) {
        return;
    }
    const Prompts::RestoreChoice answer =
        prompts.AskRestore(EditorText::RestoreQuestion(copy.WorldFile(), copy.WrittenAt()));
    if (answer == Prompts::RestoreChoice::Discard) {
        copy.Remove();
        copyUnanswered = false;
    }
    if (answer != Prompts::RestoreChoice::Restore) {
        return;
    }
    std::unique_ptr<ToolWorldDefinition> restored;
    try {
        restored = copy.Restore(resources);
    } catch (const std::exception& error) {
        const std::filesystem::path aside = copy.SetAside();
        copyUnanswered = false;
        prompts.Report(EditorText::RecoveryUnreadable(error.what(), aside),
                       EditorText::recoveryFailedCaption, Prompts::Severity::Error);
        return;
    }
    Replace(std::move(restored), std::nullopt);
    // The copy is this session's now: its next writes carry the restored work on.
    copyUnanswered = false;
    history->MarkModified();
    ReportModelProblems(prompts);
}

bool WorldSession::RecoveryCopyDue() const {
    return world && history->IsModified() && !copyUnanswered;
}

void WorldSession::KeepRecoveryCopy() const {
    if (RecoveryCopyDue()) {
        recovery->Write(*world);
    }
}

void WorldSession::FollowRecoveryCopy() {
    recovery.emplace(stateFolder, world->FilePath());
    // A copy already there was left by an earlier session (a crash, or a question nobody
    // answered): it is not this session's to overwrite or remove until the user has said.
    copyUnanswered = recovery->Exists();
}

void WorldSession::RemoveRecoveryCopy() {
    if (!copyUnanswered) {
        recovery->Remove();
    }
}

bool WorldSession::MayClose(Prompts& prompts, bool mayRefuse) {
    if (!world) {
        return false;
    }
    if (!mayRefuse) {
        return true;
    }
    if (!MayDiscardChanges(prompts)) {
        return false;
    }
    RemoveRecoveryCopy();
    return true;
}

void WorldSession::End() {
    if (!world) {
        return;
    }
    FireAll(closing);
    Close();
}

bool WorldSession::AddSymbol(const std::string& name, Prompts& prompts) {
    // A nameless symbol would be a blank list entry that shows no panel.
    if (name.empty()) {
        prompts.Report(EditorText::emptyName, EditorText::addSymbolFailedCaption,
                       Prompts::Severity::Plain);
        return false;
    }
    if (World().FindSymbol(name)) {
        prompts.Report(EditorText::duplicateName, EditorText::addSymbolFailedCaption,
                       Prompts::Severity::Plain);
        return false;
    }
    History().AddSymbol(name);
    return true;
}

bool WorldSession::RemoveSymbol(const std::string& name, Prompts& prompts) {
    ToolSymbol* symbol = World().FindSymbol(name);
    if (!symbol) {
        return false;
    }
    const Symbol* engineSymbol = symbol->EngineSymbol();
    if (!engineSymbol->OwnProductions().empty() ||
        !engineSymbol->ReferencingProductions().empty()) {
        prompts.Report(EditorText::symbolInUse, EditorText::removeSymbolFailedCaption,
                       Prompts::Severity::Plain);
        return false;
    }
    History().RemoveSymbol(symbol);
    return true;
}

bool WorldSession::MayPreview(Prompts& prompts) {
    if (World().World().Symbols().empty()) {
        prompts.Report(EditorText::previewRefusal, EditorText::previewFailedCaption,
                       Prompts::Severity::Plain);
        return false;
    }
    return true;
}
