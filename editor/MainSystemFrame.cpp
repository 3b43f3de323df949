#include "editor/MainSystemFrame.h"

#include "editor/AddSymbolDialog.h"
#include "editor/PreviewWindow.h"
#include "editor/SymbolPanel.h"
#include "editor/WorldFileDialog.h"
#include "editor/core/EditorText.h"
#include "editor/core/SavePath.h"
#include "editor/core/SymbolLabels.h"
#include "editor/core/WindowPlace.h"
#include "editor/wx/ErrorWall.h"
#include "editor/wx/WxControls.h"
#include "editor/wx/WxText.h"
#include "world/Symbol.h"
#include "world/WorldFolder.h"
#include "world/WorldFolderWriter.h"

#include <wx/accel.h>
#include <wx/display.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/sizer.h>

#include <algorithm>
#include <chrono>
#include <iostream>

namespace {

const wxSize frameSize(800, 600);
// How much of the window's top left corner must lie on a screen for its place to be restored.
constexpr int placeGrip = 40;
constexpr int border = 5;

constexpr const char* previewRefusal =
    "You must have at least one symbol in your world definition to preview.";
constexpr const char* previewRefusalCaption = "Error opening preview";
constexpr const char* duplicateName = "A symbol by that name already exists";
constexpr const char* duplicateNameCaption = "Error adding symbol";
constexpr const char* emptyName = "A symbol needs a name.";
constexpr const char* symbolInUse =
    "Symbols cannot be deleted if they are on the left or right side of a production.  Delete "
    "them there first.";
constexpr const char* symbolInUseCaption = "Error removing symbol";
constexpr const char* openFailedCaption = "Error opening world";
constexpr const char* saveFailedCaption = "Error saving world";
constexpr const char* modelsFailedCaption = "Error loading models";

}  // namespace

MainSystemFrame::MainSystemFrame(ResourceManager* resources, std::filesystem::path stateFolder)
    : wxFrame(nullptr, wxID_ANY, "Ostrevan", wxDefaultPosition, frameSize, wxDEFAULT_FRAME_STYLE,
              "frame"),
      resources(resources),
      stateFolder(std::move(stateFolder)),
      recent(this->stateFolder),
      recoveryTimer(this) {
    BuildMenus();
    BuildPanels();
    RestorePlace();
    Bind(wxEVT_CLOSE_WINDOW, &MainSystemFrame::OnClose, this);
    Bind(wxEVT_TIMER, &MainSystemFrame::OnRecoveryTimer, this);
    ShowWorld(std::make_unique<ToolWorldDefinition>(resources));
}

MainSystemFrame::~MainSystemFrame() {
    RemoveSymbolPanel();
    CloseWorld();
}

void MainSystemFrame::BuildMenus() {
    auto* file = new wxMenu;
    file->Append(NewId, "&New\tCtrl+N", "");
    file->Append(OpenId, "&Open...\tCtrl+O", "");
    recentMenu = new wxMenu;
    file->AppendSubMenu(recentMenu, "Open &Recent");
    file->AppendSeparator();
    file->Append(SaveId, "&Save\tCtrl+S", "");
    file->Append(SaveAsId, "Save &As...\tCtrl+Shift+S", "");
    file->AppendSeparator();
    file->Append(QuitId, "&Quit\tCtrl+Q", "");
    auto* edit = new wxMenu;
    edit->Append(UndoId, "Undo\tCtrl+Z", "");
    edit->Append(RedoId, "Redo\tCtrl+Shift+Z", "");
    auto* view = new wxMenu;
    view->Append(PreviewId, "&Preview", "");
    auto* menus = new wxMenuBar;
    menus->Append(file, "&File");
    menus->Append(edit, "&Edit");
    menus->Append(view, "&View");
    SetMenuBar(menus);
    UpdateRecentMenu();
    // The second key for Redo, which a menu item cannot show.
    wxAcceleratorEntry redoKey(wxACCEL_CTRL, 'Y', RedoId);
    SetAcceleratorTable(wxAcceleratorTable(1, &redoKey));

    Bind(wxEVT_MENU, &MainSystemFrame::OnNew, this, NewId);
    Bind(wxEVT_MENU, &MainSystemFrame::OnSaveAs, this, SaveAsId);
    Bind(wxEVT_MENU, &MainSystemFrame::OnSave, this, SaveId);
    Bind(wxEVT_MENU, &MainSystemFrame::OnOpen, this, OpenId);
    Bind(wxEVT_MENU, &MainSystemFrame::OnOpenRecent, this, RecentFirstId, RecentLastId);
    Bind(wxEVT_MENU, &MainSystemFrame::OnQuit, this, QuitId);
    Bind(wxEVT_MENU, &MainSystemFrame::OnUndo, this, UndoId);
    Bind(wxEVT_MENU, &MainSystemFrame::OnRedo, this, RedoId);
    Bind(wxEVT_MENU, &MainSystemFrame::OnPreview, this, PreviewId);
}

void MainSystemFrame::BuildPanels() {
    auto* top = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                            wxTAB_TRAVERSAL | wxNO_BORDER, "panel");
    auto* topSizer = new wxBoxSizer(wxHORIZONTAL);

    auto* left = new wxPanel(top);
    auto* leftSizer = new wxBoxSizer(wxVERTICAL);
    leftSizer->Add(WxControls::Label(left, "Symbols:"), 0, wxALL | wxALIGN_CENTER_HORIZONTAL,
                   border);
    symbolList = WxControls::SingleList(left, SymbolListId);
    leftSizer->Add(symbolList, 1, wxEXPAND | wxALL, border);

    auto* buttons = new wxPanel(left);
    auto* buttonSizer = new wxBoxSizer(wxHORIZONTAL);
    buttonSizer->Add(WxControls::Button(buttons, AddSymbolId, "Add Symbol"), 1,
                     wxALL | wxALIGN_CENTER_VERTICAL, border);
    buttonSizer->Add(WxControls::Button(buttons, RemoveSymbolId, "Remove Symbol"), 1,
                     wxALL | wxALIGN_CENTER_VERTICAL, border);
    buttons->SetSizer(buttonSizer);
    leftSizer->Add(buttons, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, border);
    left->SetSizer(leftSizer);
    topSizer->Add(left, 0, wxEXPAND | wxALL, border);

    panelArea = new wxPanel(top);
    panelSizer = new wxBoxSizer(wxVERTICAL);
    panelArea->SetSizer(panelSizer);
    topSizer->Add(panelArea, 1, wxEXPAND | wxALL, border);
    top->SetSizer(topSizer);
    topPanel = top;
    HoldControls();

    Bind(wxEVT_BUTTON, &MainSystemFrame::OnAddSymbol, this, AddSymbolId);
    Bind(wxEVT_BUTTON, &MainSystemFrame::OnRemoveSymbol, this, RemoveSymbolId);
    Bind(wxEVT_LISTBOX, &MainSystemFrame::OnSelectSymbol, this, SymbolListId);
}

void MainSystemFrame::OpenWorld(const std::filesystem::path& file) {
    // Read first: a file that cannot be read must not cost the user the open world.
    const std::filesystem::path folder = WorldFolderOf(file);
    std::unique_ptr<ToolWorldDefinition> opened;
    if (folder.empty()) {
        opened = std::make_unique<ToolWorldDefinition>(resources, file);
    } else {
        opened = std::make_unique<ToolWorldDefinition>(resources);
        WorldFolder(folder).BuildWorld(*opened);
    }
    RemoveSymbolPanel();
    CloseWorld();
    worldFolder = folder.empty() ? std::nullopt : std::optional<std::filesystem::path>(folder);
    ShowWorld(std::move(opened));
}

std::filesystem::path MainSystemFrame::WorldFolderOf(const std::filesystem::path& file) {
    std::error_code error;
    if (std::filesystem::is_directory(file, error)) {
        return std::filesystem::absolute(file).lexically_normal();
    }
    if (file.filename() == worldFolderFile) {
        return std::filesystem::absolute(file).parent_path().lexically_normal();
    }
    return {};
}

std::optional<std::filesystem::path> MainSystemFrame::ShownPath() const {
    return world->FilePath() ? world->FilePath() : worldFolder;
}

void MainSystemFrame::OpenWorldShowingError(const std::filesystem::path& file) {
    try {
        OpenWorld(file);
    } catch (const std::exception& error) {
        ErrorWall::ShowError(this, error.what(), openFailedCaption);
        return;
    }
    recent.Add(file);
    UpdateRecentMenu();
    ShowModelProblems();
}

void MainSystemFrame::UpdateRecentMenu() {
    while (recentMenu->GetMenuItemCount() > 0) {
        recentMenu->Destroy(recentMenu->FindItemByPosition(0));
    }
    const auto& paths = recent.Paths();
    for (std::size_t i = 0; i < paths.size(); ++i) {
        // "&1 /worlds/forest.tsy": a path's own "&" is no mnemonic.
        const wxString mnemonic = i < 9 ? wxString::Format("&%zu ", i + 1) : wxString("1&0 ");
        recentMenu->Append(RecentFirstId + static_cast<int>(i),
                           mnemonic + wxControl::EscapeMnemonics(WxText::PathToWx(paths[i])));
    }
    if (paths.empty()) {
        recentMenu->Append(RecentFirstId, "No Recent Worlds")->Enable(false);
    }
}

std::filesystem::path MainSystemFrame::DialogFolder() const {
    if (world && world->FilePath()) {
        return world->FilePath()->parent_path();
    }
    return recent.Paths().empty() ? std::filesystem::path() : recent.Paths().front().parent_path();
}

void MainSystemFrame::ShowModelProblems() {
    // Waits for the models to load: the world opens once, and its failures are said together
    // rather than one by one as each panel, editor or preview comes across them.
    const std::string problems = SymbolLabels::ModelProblems(*world);
    if (!problems.empty()) {
        wxMessageBox(WxText::ToWx(problems), modelsFailedCaption, wxOK | wxICON_WARNING, this);
    }
}

void MainSystemFrame::ShowWorld(std::unique_ptr<ToolWorldDefinition> opened) {
    world = std::move(opened);
    history = std::make_unique<EditHistory>(*world);
    historyListener.Construct(history->Changed(), [this] { OnHistoryChanged(); });
    fileStamp = world->FilePath() ? FileStamp::Of(*world->FilePath()) : std::nullopt;
    FollowRecoveryCopy();
    for (const ToolSymbol* symbol : world->SymbolsByName()) {
        listedNames.push_back(symbol->Name());
        symbolList->Append(WxText::ToWx(symbol->Name()));
    }
    symbolAddedListener.Construct(world->SymbolAdded(),
                                  [this](const ToolSymbol* symbol) { OnSymbolAdded(symbol); });
    symbolRemovedListener.Construct(world->SymbolRemoved(),
                                    [this](const ToolSymbol* symbol) { OnSymbolRemoved(symbol); });
    UpdateTitle();
    UpdateEditMenu();
}

void MainSystemFrame::CloseWorld() {
    if (!world) {
        return;
    }
    symbolRemovedListener.Destroy();
    symbolAddedListener.Destroy();
    // The copy stays: it is removed when the changes are saved or discarded, not when the
    // world merely goes.
    recoveryTimer.Stop();
    historyListener.Destroy();
    history.reset();
    symbolList->Clear();
    listedNames.clear();
    // The world's models are handles on the resource manager, which must outlive them.
    world.reset();
    worldFolder.reset();
}

void MainSystemFrame::RemoveSymbolPanel() {
    if (!symbolPanel) {
        return;
    }
    panelSizer->Detach(symbolPanel);
    symbolPanel->Destroy();
    symbolPanel = nullptr;
    panelArea->Layout();
}

void MainSystemFrame::RestorePlace() {
    const std::optional<WindowPlace> place = WindowPlace::Read(stateFolder);
    if (!place) {
        return;
    }
    const wxRect rect(place->x, place->y, place->width, place->height);
    // A screen that has gone since (a second monitor unplugged) must not hide the window.
    if (wxDisplay::GetFromPoint(rect.GetTopLeft() + wxPoint(placeGrip, placeGrip)) == wxNOT_FOUND) {
        SetSize(rect.GetSize());
    } else {
        SetSize(rect);
    }
    if (place->maximized) {
        Maximize();
    }
}

void MainSystemFrame::KeepPlace() const {
    const wxRect rect = GetRect();
    WindowPlace{rect.x, rect.y, rect.width, rect.height, IsMaximized()}.Write(stateFolder);
}

void MainSystemFrame::HoldControls() {
    // The symbol panel's controls set the least the frame may be; it is never made smaller
    // than what the panels shown so far needed, so its size does not jump between symbols.
    const wxSize needed = topPanel->GetSizer()->GetMinSize();
    const wxSize least(std::max(needed.x, GetMinClientSize().x),
                       std::max(needed.y, GetMinClientSize().y));
    SetMinClientSize(least);
    const wxSize client = GetClientSize();
    if (client.x < least.x || client.y < least.y) {
        SetClientSize(std::max(client.x, least.x), std::max(client.y, least.y));
    }
}

void MainSystemFrame::UpdateTitle() {
    SetTitle(WxText::ToWx(EditorText::FrameTitle(ShownPath(), history->IsModified())));
}

void MainSystemFrame::OnHistoryChanged() {
    UpdateTitle();
    UpdateEditMenu();
    if (!history->IsModified()) {
        recoveryTimer.Stop();
        RemoveRecoveryCopy();
    } else if (!recoveryTimer.IsRunning()) {
        recoveryTimer.StartOnce(
            static_cast<int>(std::chrono::milliseconds(RecoveryCopy::writeDelay).count()));
    }
}

void MainSystemFrame::OnRecoveryTimer(wxTimerEvent&) {
    if (!world || !history->IsModified() || copyUnanswered) {
        return;
    }
    // Not shown in a window: it would come back every few seconds. The work itself is intact.
    try {
        recovery->Write(*world);
    } catch (const std::exception& error) {
        std::cerr << "Cannot keep a recovery copy: " << error.what() << "\n";
    }
}

void MainSystemFrame::OfferRecovery() {
    RunOnWorld([&] {
        const RecoveryCopy copy = *recovery;
        if (!copy.Exists()) {
            return;
        }
        wxMessageDialog question(
            this, WxText::ToWx(EditorText::RestoreQuestion(copy.WorldFile(), copy.WrittenAt())),
            saveChangesCaption, wxYES_NO | wxICON_QUESTION);
        question.SetYesNoLabels(restoreLabel, discardLabel);
        const int answer = question.ShowModal();
        // Neither answer (Escape, the close box): the copy stays, to be offered again.
        if (answer == wxID_NO) {
            copy.Remove();
            copyUnanswered = false;
        }
        if (answer != wxID_YES) {
            return;
        }
        std::unique_ptr<ToolWorldDefinition> restored;
        try {
            restored = copy.Restore(resources);
        } catch (const std::exception& error) {
            const std::filesystem::path aside = copy.SetAside();
            copyUnanswered = false;
            ErrorWall::ShowError(
                this,
                "The recovery copy could not be read: " + std::string(error.what()) +
                    "\nIt was set aside as " + aside.string() + ".",
                recoveryFailedCaption);
            return;
        }
        RemoveSymbolPanel();
        CloseWorld();
        ShowWorld(std::move(restored));
        // The copy is this session's now: its next writes carry the restored work on.
        copyUnanswered = false;
        history->MarkModified();
        ShowModelProblems();
    });
}

void MainSystemFrame::FollowRecoveryCopy() {
    recovery.emplace(stateFolder, world->FilePath());
    // A copy already there was left by an earlier session (a crash, or a question nobody
    // answered): it is not this session's to overwrite or remove until the user has said.
    copyUnanswered = recovery->Exists();
}

void MainSystemFrame::RemoveRecoveryCopy() {
    if (!copyUnanswered) {
        recovery->Remove();
    }
}

void MainSystemFrame::UpdateEditMenu() {
    wxMenuBar* menus = GetMenuBar();
    menus->SetLabel(UndoId,
                    WxText::ToWx(EditorText::StepLabel("Undo", history->UndoName()) + "\tCtrl+Z"));
    menus->SetLabel(RedoId, WxText::ToWx(EditorText::StepLabel("Redo", history->RedoName()) +
                                         "\tCtrl+Shift+Z"));
    menus->Enable(UndoId, history->CanUndo());
    menus->Enable(RedoId, history->CanRedo());
}

bool MainSystemFrame::MayDiscardChanges() {
    if (!history->IsModified()) {
        return true;
    }
    wxMessageDialog question(this, WxText::ToWx(EditorText::SaveChangesQuestion(ShownPath())),
                             saveChangesCaption, wxYES_NO | wxCANCEL | wxICON_WARNING);
    question.SetYesNoCancelLabels(saveLabel, dontSaveLabel, cancelLabel);
    switch (question.ShowModal()) {
        case wxID_YES:
            return Save();
        case wxID_NO:
            return true;
        default:
            return false;
    }
}

std::string MainSystemFrame::SelectedName() const {
    const int selection = symbolList->GetSelection();
    if (selection == wxNOT_FOUND || static_cast<std::size_t>(selection) >= listedNames.size()) {
        return {};
    }
    return listedNames[static_cast<std::size_t>(selection)];
}

void MainSystemFrame::OnSymbolAdded(const ToolSymbol* symbol) {
    // Added symbols stand after the sorted ones until the world is opened again.
    listedNames.push_back(symbol->Name());
    symbolList->Append(WxText::ToWx(symbol->Name()));
}

void MainSystemFrame::OnSymbolRemoved(const ToolSymbol* symbol) {
    // The panel holds on to its symbol, so it goes with it whichever entry is selected.
    if (symbolPanel && &symbolPanel->Symbol() == symbol) {
        RemoveSymbolPanel();
    }
    for (std::size_t index = 0; index < listedNames.size(); ++index) {
        if (listedNames[index] != symbol->Name()) {
            continue;
        }
        listedNames.erase(listedNames.begin() + static_cast<std::ptrdiff_t>(index));
        symbolList->Delete(static_cast<unsigned>(index));
        return;
    }
}

void MainSystemFrame::OnNew(wxCommandEvent&) {
    RunOnWorld([&] {
        if (!MayDiscardChanges()) {
            return;
        }
        auto opened = std::make_unique<ToolWorldDefinition>(resources);
        RemoveRecoveryCopy();
        RemoveSymbolPanel();
        CloseWorld();
        ShowWorld(std::move(opened));
        OfferRecovery();
    });
}

void MainSystemFrame::OnOpen(wxCommandEvent&) {
    RunOnWorld([&] {
        if (!MayDiscardChanges()) {
            return;
        }
        WorldFileDialog dialog(this, WorldFileDialog::Purpose::Open, DialogFolder());
        if (dialog.ShowModal() != wxID_OK) {
            return;
        }
        OpenChosen(dialog.ChosenPath());
    });
}

void MainSystemFrame::OnOpenRecent(wxCommandEvent& event) {
    RunOnWorld([&] {
        const auto index = static_cast<std::size_t>(event.GetId() - RecentFirstId);
        if (index >= recent.Paths().size()) {
            return;
        }
        const std::filesystem::path file = recent.Paths()[index];
        std::error_code error;
        if (!std::filesystem::exists(file, error)) {
            recent.Remove(file);
            UpdateRecentMenu();
            wxMessageBox(
                WxText::ToWx(EditorText::WorldName(file) + " is no longer there: " + file.string()),
                openFailedCaption, wxOK | wxICON_ERROR, this);
            return;
        }
        if (MayDiscardChanges()) {
            OpenChosen(file);
        }
    });
}

void MainSystemFrame::OpenChosen(const std::filesystem::path& file) {
    // The changes the user chose not to save go once the new world is in; a copy left by an
    // earlier session stays until it is answered for.
    const std::optional<RecoveryCopy> discarded =
        copyUnanswered ? std::nullopt : std::optional<RecoveryCopy>(*recovery);
    const ToolWorldDefinition* before = world.get();
    OpenWorldShowingError(file);
    if (world.get() == before) {
        return;
    }
    if (discarded) {
        discarded->Remove();
        // Reopening the same file: the copy just removed held only what was discarded.
        copyUnanswered = recovery->Exists();
    }
    OfferRecovery();
}

void MainSystemFrame::OnSave(wxCommandEvent&) {
    RunOnWorld([&] { Save(); });
}

void MainSystemFrame::OnSaveAs(wxCommandEvent&) {
    RunOnWorld([&] { SaveAs(); });
}

bool MainSystemFrame::Save() {
    const auto file = world->FilePath();
    if (!file && worldFolder) {
        return SaveFromFolder();
    }
    if (!file) {
        return SaveAs();
    }
    if (RefusedAsReadOnly(*file)) {
        return false;
    }
    // Another program's save since this one read or wrote the file would be lost unseen.
    const std::optional<FileStamp> now = FileStamp::Of(*file);
    if (now && now != fileStamp && !MayReplace(EditorText::ChangedOnDiskQuestion(*file))) {
        return false;
    }
    return SaveTo(*file);
}

bool MainSystemFrame::SaveAs() {
    WorldFileDialog dialog(this, WorldFileDialog::Purpose::SaveAs, DialogFolder());
    if (dialog.ShowModal() != wxID_OK) {
        return false;
    }
    const std::filesystem::path file = SavePath::WithWorldExtension(dialog.ChosenPath());
    if (RefusedAsReadOnly(file)) {
        return false;
    }
    std::error_code error;
    if (std::filesystem::exists(file, error) &&
        !MayReplace(EditorText::ReplaceExistingQuestion(file))) {
        return false;
    }
    return SaveTo(file);
}

// A world read from a folder goes back to it, or into a world file, as the user chooses: the
// folder form cannot hold everything a world file can, and says so.
bool MainSystemFrame::SaveFromFolder() {
    wxMessageDialog question(this,
                             WxText::ToWx("Save \u201c" + EditorText::WorldName(worldFolder) +
                                          "\u201d back into its world folder, or as a world file?"),
                             saveChangesCaption, wxYES_NO | wxCANCEL | wxICON_QUESTION);
    question.SetYesNoCancelLabels(folderLabel, worldFileLabel, cancelLabel);
    const int answer = question.ShowModal();
    if (answer == wxID_NO) {
        return SaveAs();
    }
    if (answer != wxID_YES || RefusedAsReadOnly(*worldFolder / worldFolderFile)) {
        return false;
    }
    try {
        WriteWorldFolder(*world, *worldFolder);
    } catch (const std::exception& error) {
        ErrorWall::ShowError(this, error.what(), saveFailedCaption);
        return false;
    }
    history->MarkSaved();
    return true;
}

bool MainSystemFrame::RefusedAsReadOnly(const std::filesystem::path& file) {
    if (!SavePath::IsReadOnly(file)) {
        return false;
    }
    wxMessageBox(WxText::ToWx(EditorText::ReadOnlyRefusal(file)), saveFailedCaption,
                 wxOK | wxICON_ERROR, this);
    return true;
}

bool MainSystemFrame::MayReplace(const std::string& question) {
    wxMessageDialog dialog(this, WxText::ToWx(question), saveChangesCaption,
                           wxYES_NO | wxNO_DEFAULT | wxICON_WARNING);
    dialog.SetYesNoLabels(replaceLabel, cancelLabel);
    return dialog.ShowModal() == wxID_YES;
}

bool MainSystemFrame::SaveTo(const std::filesystem::path& file) {
    try {
        world->Save(file);
        worldFolder.reset();
        fileStamp = FileStamp::Of(file);
        recent.Add(file);
        UpdateRecentMenu();
        // The copy belongs to the path the world had; a Save As gives it a new one.
        RemoveRecoveryCopy();
        FollowRecoveryCopy();
        // Fires the history's notice, which sets the title.
        history->MarkSaved();
        return true;
    } catch (const ToolWorldDefinition::SaveException& error) {
        ErrorWall::ShowError(this, error.what(), saveFailedCaption);
        return false;
    }
}

void MainSystemFrame::OnQuit(wxCommandEvent&) {
    ErrorWall::Run(this, [&] { Close(); });
}

void MainSystemFrame::OnUndo(wxCommandEvent&) {
    RunOnWorld([&] { history->Undo(); });
}

void MainSystemFrame::OnRedo(wxCommandEvent&) {
    RunOnWorld([&] { history->Redo(); });
}

void MainSystemFrame::OnPreview(wxCommandEvent&) {
    RunOnWorld([&] {
        if (world->World().Symbols().empty()) {
            wxMessageBox(previewRefusal, previewRefusalCaption, wxOK, this);
            return;
        }
        PreviewWindow preview(this, world.get());
        preview.ShowModal();
    });
}

void MainSystemFrame::OnAddSymbol(wxCommandEvent&) {
    RunOnWorld([&] {
        AddSymbolDialog dialog(this);
        if (dialog.ShowModal() != wxID_OK) {
            return;
        }
        const std::string name = dialog.GetSymbolName();
        // A nameless symbol would be a blank list entry that shows no panel.
        if (name.empty()) {
            wxMessageBox(emptyName, duplicateNameCaption, wxOK, this);
            return;
        }
        if (world->FindSymbol(name)) {
            wxMessageBox(duplicateName, duplicateNameCaption, wxOK, this);
            return;
        }
        // The list entry comes from the symbol-added notice.
        history->AddSymbol(name);
    });
}

void MainSystemFrame::OnRemoveSymbol(wxCommandEvent&) {
    RunOnWorld([&] {
        if (symbolList->GetSelection() == wxNOT_FOUND) {
            return;
        }
        ToolSymbol* symbol = world->FindSymbol(SelectedName());
        if (!symbol) {
            return;
        }
        const Symbol* engineSymbol = symbol->EngineSymbol();
        if (!engineSymbol->OwnProductions().empty() ||
            !engineSymbol->ReferencingProductions().empty()) {
            wxMessageBox(symbolInUse, symbolInUseCaption, wxOK, this);
            return;
        }
        history->RemoveSymbol(symbol);
    });
}

void MainSystemFrame::OnSelectSymbol(wxCommandEvent&) {
    RunOnWorld([&] {
        const std::string name = SelectedName();
        // The symbol with the empty name shows no panel.
        ToolSymbol* symbol = name.empty() ? nullptr : world->FindSymbol(name);
        if (symbolPanel && &symbolPanel->Symbol() == symbol) {
            return;
        }
        RemoveSymbolPanel();
        if (!symbol) {
            return;
        }
        symbolPanel = new ::SymbolPanel(panelArea, *history, *symbol);
        panelSizer->Add(symbolPanel, 1, wxEXPAND, 0);
        HoldControls();
        panelArea->Layout();
    });
}

void MainSystemFrame::OnClose(wxCloseEvent& event) {
    // A close asked for again while the first is asking its question, or after the world has
    // gone with the first (a window manager's close queued behind Quit), has nothing to do.
    if (closing || !world) {
        if (event.CanVeto()) {
            event.Veto();
        }
        return;
    }
    // A close that cannot be refused (the session ends, or the program forces it) does not ask.
    if (event.CanVeto()) {
        bool mayClose = false;
        closing = true;
        ErrorWall::Run(this, [&] { mayClose = MayDiscardChanges(); });
        closing = false;
        if (!mayClose) {
            event.Veto();
            return;
        }
        RemoveRecoveryCopy();
    }
    KeepPlace();
    // The world goes here rather than with the window, whose deletion the toolkit defers until
    // after the application has destroyed the resource manager.
    ErrorWall::Run(this, [&] {
        RemoveSymbolPanel();
        CloseWorld();
    });
    Destroy();
}
