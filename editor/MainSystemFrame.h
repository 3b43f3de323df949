#pragma once

#include "editor/core/EditHistory.h"
#include "editor/core/FileStamp.h"
#include "editor/core/RecentFiles.h"
#include "editor/core/RecoveryCopy.h"
#include "editor/wx/ErrorWall.h"
#include "foundation/PotentialObject.h"
#include "world/ToolWorldDefinition.h"

#include <wx/frame.h>
#include <wx/timer.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class ResourceManager;
class SymbolPanel;
class wxBoxSizer;
class wxCommandEvent;
class wxCloseEvent;
class wxListBox;
class wxMenu;
class wxPanel;
class wxTimerEvent;

// The editor's main window: the one world being edited with its history of changes, the list
// of its symbols, the panel of the selected symbol, and the file, edit and preview commands.
// Unsaved changes are never dropped without asking: closing, Quit, New and Open offer to save
// them first.
class MainSystemFrame : public wxFrame {
public:
    enum Id {
        AddSymbolId = 100,
        RemoveSymbolId = 101,
        SymbolListId = 102,
        NewId = 103,
        SaveAsId = 104,
        SaveId = 105,
        OpenId = 106,
        QuitId = 107,
        PreviewId = 108,
        UndoId = 109,
        RedoId = 110,
        // The entries of File > Open Recent, newest first.
        RecentFirstId = 120,
        RecentLastId = RecentFirstId + static_cast<int>(RecentFiles::capacity) - 1,
    };

    static constexpr const char* saveChangesCaption = "Ostrevan";
    static constexpr const char* saveLabel = "Save";
    static constexpr const char* dontSaveLabel = "Don't Save";
    static constexpr const char* cancelLabel = "Cancel";
    static constexpr const char* restoreLabel = "Restore";
    static constexpr const char* discardLabel = "Discard";
    static constexpr const char* replaceLabel = "Replace";
    static constexpr const char* folderLabel = "Folder";
    static constexpr const char* worldFileLabel = "World File";
    // The file that makes a folder a world folder; choosing it opens its folder.
    static constexpr const char* worldFolderFile = "symbols.txt";
    static constexpr const char* recoveryFailedCaption = "Error restoring unsaved changes";

    // Starts with a new empty world. While the world has unsaved changes, a recovery copy of
    // it is kept in `stateFolder`.
    MainSystemFrame(ResourceManager* resources,
                    std::filesystem::path stateFolder = RecoveryCopy::StateFolder());
    ~MainSystemFrame() override;

    // Reads the world file, or the world folder (given as the folder or its "symbols.txt"), and
    // puts it in place of the current world. A world that cannot be read throws the reader's
    // exception and leaves the current world as it was.
    void OpenWorld(const std::filesystem::path& file);
    // As OpenWorld, but a file that cannot be read is reported in a message box, and so, in
    // one more, is every model of the world that cannot be loaded.
    void OpenWorldShowingError(const std::filesystem::path& file);

    // When a recovery copy of the open world is there (left by a crash), asks whether to
    // restore it: "Restore" opens it, modified, to be saved to the world's file; "Discard"
    // removes it. A damaged copy is reported and set aside.
    void OfferRecovery();

    ToolWorldDefinition& World() { return *world; }
    EditHistory& History() { return *history; }
    // The panel of the selected symbol, or null.
    ::SymbolPanel* SymbolPanel() const { return symbolPanel; }
    const RecentFiles& Recent() const { return recent; }

private:
    void BuildMenus();
    void BuildPanels();
    void ShowWorld(std::unique_ptr<ToolWorldDefinition> opened);
    void CloseWorld();
    void RemoveSymbolPanel();
    // Where the last session's frame was, and keeping it for the next.
    void RestorePlace();
    void KeepPlace() const;
    // Keeps the frame at least as large as its controls need.
    void HoldControls();
    void UpdateTitle();
    // The folder of a world folder's path, empty for a world file's.
    static std::filesystem::path WorldFolderOf(const std::filesystem::path& file);
    // The world's file, or the folder it was read from.
    std::optional<std::filesystem::path> ShownPath() const;
    bool SaveFromFolder();
    void ShowModelProblems();
    void UpdateEditMenu();
    void UpdateRecentMenu();
    // Where the file dialogs start: the world's folder, or the newest recent world's.
    std::filesystem::path DialogFolder() const;
    // Open, once the user has chosen a file: the world it holds replaces the current one.
    void OpenChosen(const std::filesystem::path& file);
    void OnHistoryChanged();
    void OnRecoveryTimer(wxTimerEvent& event);
    // Asks whether to save unsaved changes; true when the world may go (saved, or the user
    // chose not to save), false when the user cancelled or the save failed. The caller removes
    // the recovery copy once the world has really gone.
    bool MayDiscardChanges();
    // Save, or Save As for a world without a file; false when nothing was written.
    bool Save();
    bool SaveAs();
    // False when the file could not be written, which the user has been shown.
    bool SaveTo(const std::filesystem::path& file);
    // Shows why a read-only file is not replaced; true when it is read-only.
    bool RefusedAsReadOnly(const std::filesystem::path& file);
    // Asks `question` with "Replace" and "Cancel"; true for Replace.
    bool MayReplace(const std::string& question);
    // The recovery copy of the world's file as it is now, and whether one from an earlier
    // session is already there.
    void FollowRecoveryCopy();
    // Removes this session's recovery copy; one from an earlier session stays until answered.
    void RemoveRecoveryCopy();
    std::string SelectedName() const;
    // Every command runs through here, behind the handler's wall: a command still queued when
    // the world has gone with a close (a key or menu event behind Quit) finds nothing to do.
    template <typename Action>
    void RunOnWorld(Action&& action) {
        ErrorWall::Run(this, [&] {
            if (world && history) {
                action();
            }
        });
    }

    void OnSymbolAdded(const ToolSymbol* symbol);
    void OnSymbolRemoved(const ToolSymbol* symbol);

    void OnNew(wxCommandEvent& event);
    void OnOpen(wxCommandEvent& event);
    void OnOpenRecent(wxCommandEvent& event);
    void OnSave(wxCommandEvent& event);
    void OnSaveAs(wxCommandEvent& event);
    void OnQuit(wxCommandEvent& event);
    void OnUndo(wxCommandEvent& event);
    void OnRedo(wxCommandEvent& event);
    void OnPreview(wxCommandEvent& event);
    void OnAddSymbol(wxCommandEvent& event);
    void OnRemoveSymbol(wxCommandEvent& event);
    void OnSelectSymbol(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);

    ResourceManager* resources;
    std::filesystem::path stateFolder;
    RecentFiles recent;
    wxMenu* recentMenu = nullptr;

    // Declared so that the listeners go before the history and the world they listen to.
    std::unique_ptr<ToolWorldDefinition> world;
    std::unique_ptr<EditHistory> history;
    PotentialObject<EditHistory::Notice> historyListener;
    // The open world's copy, written a little after each change while it is modified.
    std::optional<RecoveryCopy> recovery;
    // The copy in place was written by an earlier session and has not been restored or
    // discarded: nothing of this session writes or removes it.
    bool copyUnanswered = false;
    // The folder the world was read from while it has no world file.
    std::optional<std::filesystem::path> worldFolder;
    // The world's file as this session last read or wrote it.
    std::optional<FileStamp> fileStamp;
    wxTimer recoveryTimer;
    PotentialObject<ToolWorldDefinition::SymbolNotice> symbolAddedListener;
    PotentialObject<ToolWorldDefinition::SymbolNotice> symbolRemovedListener;

    wxListBox* symbolList = nullptr;
    // The names behind the list's entries, as bytes: an entry's text may not show a name that
    // is not valid UTF-8 exactly, so look-ups go by these.
    std::vector<std::string> listedNames;
    wxPanel* topPanel = nullptr;
    wxPanel* panelArea = nullptr;
    wxBoxSizer* panelSizer = nullptr;
    ::SymbolPanel* symbolPanel = nullptr;
    // Set while a close asks whether to save, so a second close cannot ask again meanwhile.
    bool closing = false;
};
