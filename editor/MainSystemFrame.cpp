/*
 * Runs the editor's main window around a session that owns the open world. Menu and button
 * handlers pass their request to the session, most through RunOnWorld, and the session calls back
 * into this frame for questions, file choices and messages. Results return as notices: Closing and
 * Opened take the old world out of the window and put the new one in, while symbol notices update
 * the list. The list control and listedNames are kept entry for entry alike, so that an index in
 * one is valid in the other. A symbol panel must go before its symbol or world does.
 */
#include "editor/MainSystemFrame.h"

#include "editor/AddSymbolDialog.h"
#include "editor/PreviewWindow.h"
#include "editor/SymbolPanel.h"
#include "editor/WorldFileDialog.h"
#include "editor/core/EditorText.h"
#include "editor/core/WindowPlace.h"
#include "editor/wx/ErrorWall.h"
#include "editor/wx/WxControls.h"
#include "editor/wx/WxText.h"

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

}  // namespace

// The parameter has been moved from by the time the session is made, so the session gets the
// member, written with "this->". Members are initialized in the order of their declaration, so
// stateFolder must be declared before session.
MainSystemFrame::MainSystemFrame(ResourceManager* resources, std::filesystem::path stateFolder)
    : wxFrame(nullptr, wxID_ANY, "Ostrevan", wxDefaultPosition, frameSize, wxDEFAULT_FRAME_STYLE,
              "frame"),
      stateFolder(std::move(stateFolder)),
      session(resources, this->stateFolder),
      recoveryTimer(this) {
    // The menus and panels must exist before the calls below that fill them: ShowWorld writes into
    // the list, OnSessionChanged into the Edit menu.
    BuildMenus();
    BuildPanels();
    RestorePlace();
    Bind(wxEVT_CLOSE_WINDOW, &MainSystemFrame::OnClose, this);
    Bind(wxEVT_TIMER, &MainSystemFrame::OnRecoveryTimer, this);
    // The listeners hear later notices alone, so the world the session already has is shown by the
    // two direct calls that follow.
    ListenToSession();
    ShowWorld();
    OnSessionChanged();
}

MainSystemFrame::~MainSystemFrame() {
    // Ended here, while the members and controls still exist for any notice this sends. After
    // OnClose it is the second End, so the session must put up with being ended twice.
    session.End();
}

void MainSystemFrame::BuildMenus() {
    auto* file = new wxMenu;
    file->Append(NewId, "&New\tCtrl+N", "");
    file->Append(OpenId, "&Open...\tCtrl+O", "");
    recentMenu = new wxMenu;
    // The File menu owns the submenu from here on; the pointer is kept so that UpdateRecentMenu
    // can refill it.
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
    // One handler serves the whole range of ids, and the distance from RecentFirstId is the index
    // of the path. The recent list must therefore not grow longer than the range.
    Bind(wxEVT_MENU, &MainSystemFrame::OnOpenRecent, this, RecentFirstId, RecentLastId);
    Bind(wxEVT_MENU, &MainSystemFrame::OnQuit, this, QuitId);
    Bind(wxEVT_MENU, &MainSystemFrame::OnUndo, this, UndoId);
    Bind(wxEVT_MENU, &MainSystemFrame::OnRedo, this, RedoId);
    Bind(wxEVT_MENU, &MainSystemFrame::OnPreview, this, PreviewId);
}

void MainSystemFrame::BuildPanels() {
    // As the frame's one child window, this panel is resized by the toolkit to fill the client
    // area, so the frame needs no sizer of its own.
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
    buttonSizer->Add(WxControls::Button(buttons, AddSymbolId, addSymbolLabel), 1,
                     wxALL | wxALIGN_CENTER_VERTICAL, border);
    buttonSizer->Add(WxControls::Button(buttons, RemoveSymbolId, removeSymbolLabel), 1,
                     wxALL | wxALIGN_CENTER_VERTICAL, border);
    buttons->SetSizer(buttonSizer);
    leftSizer->Add(buttons, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, border);
    left->SetSizer(leftSizer);
    topSizer->Add(left, 0, wxEXPAND | wxALL, border);

    // Empty until a symbol is selected. Its proportion of 1 gives it all the spare width, while
    // the symbol column, with 0, keeps its own.
    panelArea = new wxPanel(top);
    panelSizer = new wxBoxSizer(wxVERTICAL);
    panelArea->SetSizer(panelSizer);
    topSizer->Add(panelArea, 1, wxEXPAND | wxALL, border);
    top->SetSizer(topSizer);
    // HoldControls measures through topPanel's sizer, so both must be set before it is called.
    topPanel = top;
    HoldControls();

    Bind(wxEVT_BUTTON, &MainSystemFrame::OnAddSymbol, this, AddSymbolId);
    Bind(wxEVT_BUTTON, &MainSystemFrame::OnRemoveSymbol, this, RemoveSymbolId);
    Bind(wxEVT_LISTBOX, &MainSystemFrame::OnSelectSymbol, this, SymbolListId);
}

void MainSystemFrame::ListenToSession() {
    changedListener.Construct(session.Changed(), [this] { OnSessionChanged(); });
    // HideWorld has to run while the old world still exists, because it takes down listeners and a
    // panel that refer to it.
    closingListener.Construct(session.Closing(), [this] { HideWorld(); });
    openedListener.Construct(session.Opened(), [this] { ShowWorld(); });
    recentListener.Construct(session.RecentChanged(), [this] { UpdateRecentMenu(); });
}

// Leaves a failure to the caller as an exception, whereas OpenWorldShowingError has the session
// show it in this window.
void MainSystemFrame::OpenWorld(const std::filesystem::path& file) {
    session.Open(file);
}

void MainSystemFrame::OpenWorldShowingError(const std::filesystem::path& file) {
    RunOnWorld([&] { session.OpenShowingError(file, *this); });
}

void MainSystemFrame::OfferRecovery() {
    RunOnWorld([&] { session.OfferRecovery(*this); });
}

void MainSystemFrame::UpdateRecentMenu() {
    while (recentMenu->GetMenuItemCount() > 0) {
        // Destroy deletes the item as well; Remove would hand it back to be deleted here.
        recentMenu->Destroy(recentMenu->FindItemByPosition(0));
    }
    const auto& paths = session.Recent().Paths();
    // Index 0 becomes "&1 ", index 8 "&9 " and index 9 "1&0 ", whose key is 0. OnOpenRecent gets
    // the index back from the id.
    for (std::size_t i = 0; i < paths.size(); ++i) {
        // "&1 /worlds/forest.tsy": a path's own "&" is no mnemonic.
        const wxString mnemonic = i < 9 ? wxString::Format("&%zu ", i + 1) : wxString("1&0 ");
        recentMenu->Append(RecentFirstId + static_cast<int>(i),
                           mnemonic + wxControl::EscapeMnemonics(WxText::PathToWx(paths[i])));
    }
    if (paths.empty()) {
        // The placeholder borrows the first path's id. Being disabled, it cannot be chosen and ask
        // for path 0 of an empty list.
        recentMenu->Append(RecentFirstId, "No Recent Worlds")->Enable(false);
    }
}

// Expects an empty list and no symbol listeners, as at the start or after HideWorld; otherwise the
// names would stand in the list twice.
void MainSystemFrame::ShowWorld() {
    ToolWorldDefinition& world = session.World();
    for (const ToolSymbol* symbol : world.SymbolsByName()) {
        listedNames.push_back(symbol->Name());
        symbolList->Append(WxText::ToWx(symbol->Name()));
    }
    symbolAddedListener.Construct(world.SymbolAdded(),
                                  [this](const ToolSymbol* symbol) { OnSymbolAdded(symbol); });
    symbolRemovedListener.Construct(world.SymbolRemoved(),
                                    [this](const ToolSymbol* symbol) { OnSymbolRemoved(symbol); });
}

void MainSystemFrame::HideWorld() {
    // The panel holds on to a symbol of the world, and the listeners to the world itself.
    RemoveSymbolPanel();
    symbolRemovedListener.Destroy();
    symbolAddedListener.Destroy();
    // The copy stays: it is removed when the changes are saved or discarded, not when the
    // world merely goes.
    recoveryTimer.Stop();
    // Cleared together, so that the indexes still agree when the next world is shown.
    symbolList->Clear();
    listedNames.clear();
}

void MainSystemFrame::RemoveSymbolPanel() {
    // Callers need not know whether a panel is shown: the pointer is set to null below, and a
    // further call does nothing.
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
        // Without a kept place the window stays at the size and position it was created with.
        return;
    }
    // With a kept corner at (1930, 10) the point tested is (1970, 50). If the one screen left is
    // 1920 wide and starts at 0, no display has that point, and the size alone is restored.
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
    // Width and height are held separately: a need of 700 x 500 after an earlier minimum of 640 x
    // 520 gives 700 x 520.
    const wxSize least(std::max(needed.x, GetMinClientSize().x),
                       std::max(needed.y, GetMinClientSize().y));
    SetMinClientSize(least);
    const wxSize client = GetClientSize();
    // The window is enlarged only where it falls short: a client area of 800 x 500 with a minimum
    // of 700 x 520 becomes 800 x 520.
    if (client.x < least.x || client.y < least.y) {
        SetClientSize(std::max(client.x, least.x), std::max(client.y, least.y));
    }
}

void MainSystemFrame::OnSessionChanged() {
    SetTitle(WxText::ToWx(session.Title()));
    UpdateEditMenu();
    // A running timer is left alone. Starting it afresh with each change would put the copy off
    // for as long as the user keeps working; this way it is written about one writeDelay after the
    // first change that made it due.
    if (!session.RecoveryCopyDue()) {
        recoveryTimer.Stop();
    } else if (!recoveryTimer.IsRunning()) {
        recoveryTimer.StartOnce(
            static_cast<int>(std::chrono::milliseconds(RecoveryCopy::writeDelay).count()));
    }
}

void MainSystemFrame::OnRecoveryTimer(wxTimerEvent&) {
    // The timer fires once per start; OnSessionChanged starts it again when another copy is due.
    KeepRecoveryCopy();
}

void MainSystemFrame::KeepRecoveryCopy() {
    // Not shown in a window: it would come back every few seconds. The work itself is intact.
    try {
        if (session.IsOpen()) {
            session.KeepRecoveryCopy();
        }
    } catch (const std::exception& error) {
        std::cerr << "Cannot keep a recovery copy: " << error.what() << "\n";
    }
}

void MainSystemFrame::UpdateEditMenu() {
    wxMenuBar* menus = GetMenuBar();
    // SetLabel replaces the whole text, shortcut included, so the part after the tab is added
    // again each time; without it the item would lose its key.
    menus->SetLabel(
        UndoId,
        WxText::ToWx(EditorText::StepLabel(undoLabel, session.History().UndoName()) + "\tCtrl+Z"));
    menus->SetLabel(RedoId,
                    WxText::ToWx(EditorText::StepLabel(redoLabel, session.History().RedoName()) +
                                 "\tCtrl+Shift+Z"));
    menus->Enable(UndoId, session.History().CanUndo());
    menus->Enable(RedoId, session.History().CanRedo());
}

MainSystemFrame::SaveChoice MainSystemFrame::AskSaveChanges(const std::string& question) {
    wxMessageDialog dialog(this, WxText::ToWx(question), EditorText::questionCaption,
                           wxYES_NO | wxCANCEL | wxICON_WARNING);
    // Only the captions change: the buttons still answer with wxID_YES, wxID_NO and wxID_CANCEL.
    dialog.SetYesNoCancelLabels(saveLabel, dontSaveLabel, cancelLabel);
    switch (dialog.ShowModal()) {
        case wxID_YES:
            return SaveChoice::Save;
        case wxID_NO:
            return SaveChoice::DontSave;
        // Escape or closing the dialog counts as Cancel, so changes are not dropped without an
        // explicit answer.
        default:
            return SaveChoice::Cancel;
    }
}

MainSystemFrame::FolderChoice MainSystemFrame::AskFolderOrFile(const std::string& question) {
    wxMessageDialog dialog(this, WxText::ToWx(question), EditorText::questionCaption,
                           wxYES_NO | wxCANCEL | wxICON_QUESTION);
    // "Yes" stands for the folder and "No" for the world file; the switch below depends on this
    // order of the labels.
    dialog.SetYesNoCancelLabels(folderLabel, worldFileLabel, cancelLabel);
    switch (dialog.ShowModal()) {
        case wxID_YES:
            return FolderChoice::Folder;
        case wxID_NO:
            return FolderChoice::WorldFile;
        default:
            return FolderChoice::Cancel;
    }
}

bool MainSystemFrame::AskReplace(const std::string& question) {
    // wxNO_DEFAULT puts Return on the refusing button, so a hasty key press does not replace
    // anything.
    wxMessageDialog dialog(this, WxText::ToWx(question), EditorText::questionCaption,
                           wxYES_NO | wxNO_DEFAULT | wxICON_WARNING);
    dialog.SetYesNoLabels(replaceLabel, cancelLabel);
    return dialog.ShowModal() == wxID_YES;
}

MainSystemFrame::RestoreChoice MainSystemFrame::AskRestore(const std::string& question) {
    wxMessageDialog dialog(this, WxText::ToWx(question), EditorText::questionCaption,
                           wxYES_NO | wxICON_QUESTION);
    dialog.SetYesNoLabels(restoreLabel, discardLabel);
    switch (dialog.ShowModal()) {
        case wxID_YES:
            return RestoreChoice::Restore;
        case wxID_NO:
            return RestoreChoice::Discard;
        // An end of the dialog without either answer is kept apart from Discard, so it is not
        // taken as leave to throw the copy away.
        default:
            return RestoreChoice::Neither;
    }
}

// Returns no path when the user cancels, which the session must tell from a chosen one.
std::optional<std::filesystem::path> MainSystemFrame::ChooseSaveFile(
    const std::filesystem::path& folder) {
    WorldFileDialog dialog(this, WorldFileDialog::Purpose::SaveAs, folder);
    if (dialog.ShowModal() != wxID_OK) {
        return std::nullopt;
    }
    return dialog.ChosenPath();
}

void MainSystemFrame::Report(const std::string& message, const char* caption, Severity severity) {
    switch (severity) {
        case Severity::Plain:
            wxMessageBox(WxText::ToWx(message), caption, wxOK, this);
            return;
        case Severity::Warning:
            wxMessageBox(WxText::ToWx(message), caption, wxOK | wxICON_WARNING, this);
            return;
        case Severity::Error:
            ErrorWall::ShowError(this, message, caption);
            return;
    }
}

// Takes the name from listedNames rather than from the control's text, so it is the symbol's name
// as the world gave it. An empty result means either no selection or a symbol with an empty name;
// a caller that must tell them apart checks the selection itself, as OnRemoveSymbol does.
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

// Reads the symbol's name, so the notice has to come while the symbol still exists.
void MainSystemFrame::OnSymbolRemoved(const ToolSymbol* symbol) {
    // The panel holds on to its symbol, so it goes with it whichever entry is selected.
    if (symbolPanel && &symbolPanel->Symbol() == symbol) {
        RemoveSymbolPanel();
    }
    for (std::size_t index = 0; index < listedNames.size(); ++index) {
        if (listedNames[index] != symbol->Name()) {
            continue;
        }
        // The index found in listedNames also names the entry in the control, which is why both
        // are removed here. The loop ends at once, as the erasure has shifted the names behind it.
        listedNames.erase(listedNames.begin() + static_cast<std::ptrdiff_t>(index));
        symbolList->Delete(static_cast<unsigned>(index));
        return;
    }
}

void MainSystemFrame::OnNew(wxCommandEvent&) {
    RunOnWorld([&] { session.New(*this); });
}

void MainSystemFrame::OnOpen(wxCommandEvent&) {
    RunOnWorld([&] {
        // Unsaved changes are settled before a file is picked, so a cancelled question brings up
        // no file dialog. Cancelling the file dialog afterwards leaves the world open.
        if (!session.MayDiscardChanges(*this)) {
            return;
        }
        WorldFileDialog dialog(this, WorldFileDialog::Purpose::Open, session.DialogFolder());
        if (dialog.ShowModal() != wxID_OK) {
            return;
        }
        session.OpenChosen(dialog.ChosenPath(), *this);
    });
}

void MainSystemFrame::OnOpenRecent(wxCommandEvent& event) {
    RunOnWorld([&] {
        // The third entry has the id RecentFirstId + 2 and gives index 2.
        session.OpenRecent(static_cast<std::size_t>(event.GetId() - RecentFirstId), *this);
    });
}

void MainSystemFrame::OnSave(wxCommandEvent&) {
    RunOnWorld([&] { session.Save(*this); });
}

void MainSystemFrame::OnSaveAs(wxCommandEvent&) {
    RunOnWorld([&] { session.SaveAs(*this); });
}

void MainSystemFrame::OnQuit(wxCommandEvent&) {
    // Close sends the close event, so Quit passes through the same questions and the same clean-up
    // in OnClose as the window's close button.
    ErrorWall::Run(this, [&] { Close(); });
}

void MainSystemFrame::OnUndo(wxCommandEvent&) {
    RunOnWorld([&] { session.History().Undo(); });
}

void MainSystemFrame::OnRedo(wxCommandEvent&) {
    RunOnWorld([&] { session.History().Redo(); });
}

void MainSystemFrame::OnPreview(wxCommandEvent&) {
    RunOnWorld([&] {
        if (!session.MayPreview(*this)) {
            return;
        }
        // The preview works on the session's own world, not a copy. It is modal and local, so it
        // is gone before this handler returns.
        PreviewWindow preview(this, &session.World());
        preview.ShowModal();
    });
}

void MainSystemFrame::OnAddSymbol(wxCommandEvent&) {
    RunOnWorld([&] {
        AddSymbolDialog dialog(this);
        if (dialog.ShowModal() != wxID_OK) {
            return;
        }
        // The list entry comes from the symbol-added notice.
        session.AddSymbol(dialog.GetSymbolName(), *this);
    });
}

void MainSystemFrame::OnRemoveSymbol(wxCommandEvent&) {
    RunOnWorld([&] {
        // Tests the selection, not the name, so that a symbol with an empty name can be removed
        // too.
        if (symbolList->GetSelection() == wxNOT_FOUND) {
            return;
        }
        // The entry goes with the symbol-removed notice, and with it the symbol's panel.
        session.RemoveSymbol(SelectedName(), *this);
    });
}

void MainSystemFrame::OnSelectSymbol(wxCommandEvent&) {
    RunOnWorld([&] {
        const std::string name = SelectedName();
        // The symbol with the empty name shows no panel.
        ToolSymbol* symbol = name.empty() ? nullptr : session.World().FindSymbol(name);
        // Selecting the shown symbol again keeps its panel, with whatever state its controls have.
        // A null symbol does not match, so the old panel is removed below.
        if (symbolPanel && &symbolPanel->Symbol() == symbol) {
            return;
        }
        RemoveSymbolPanel();
        if (!symbol) {
            return;
        }
        // panelArea is the parent and deletes the panel with itself; RemoveSymbolPanel destroys it
        // earlier when the symbol changes or goes.
        symbolPanel = new ::SymbolPanel(panelArea, session.History(), *symbol);
        panelSizer->Add(symbolPanel, 1, wxEXPAND, 0);
        // Measured after the panel has joined the sizer, so its needs count, and before Layout,
        // which then spreads the controls over the final size.
        HoldControls();
        panelArea->Layout();
    });
}

void MainSystemFrame::OnClose(wxCloseEvent& event) {
    // A close asked for again while the first is asking its question, or after the world has
    // gone with the first (a window manager's close queued behind Quit), has nothing to do.
    if (closing || !session.IsOpen()) {
        if (event.CanVeto()) {
            event.Veto();
        }
        return;
    }
    // A close that cannot be refused (the session ends, or the program forces it) does not ask.
    bool mayClose = false;
    // The question runs an event loop of its own, in which another close can arrive; the flag
    // makes the check above turn that one away.
    closing = true;
    // If MayClose fails with an exception, mayClose remains false, and a close that can be refused
    // is refused.
    ErrorWall::Run(this, [&] { mayClose = session.MayClose(*this, event.CanVeto()); });
    closing = false;
    if (!mayClose && event.CanVeto()) {
        event.Veto();
        return;
    }
    // Nobody was asked, so the changes of the last few seconds go into the recovery copy now
    // rather than with the world.
    if (!event.CanVeto()) {
        // Must come before the session ends, since KeepRecoveryCopy does nothing without an open
        // world.
        KeepRecoveryCopy();
    }
    // Read while the window still has its size and position, and reached only once the close is
    // certain, so a refused close writes nothing.
    KeepPlace();
    // The world goes here rather than with the window, whose deletion the toolkit defers until
    // after the application has destroyed the resource manager.
    ErrorWall::Run(this, [&] { session.End(); });
    Destroy();
}
