#pragma once

#include "editor/core/EditHistory.h"
#include "editor/core/RecentFiles.h"
#include "editor/core/RecoveryCopy.h"
#include "editor/core/WorldSession.h"
#include "editor/wx/ErrorWall.h"
#include "foundation/PotentialObject.h"
#include "world/ToolWorldDefinition.h"

#include <wx/frame.h>
#include <wx/timer.h>

#include <filesystem>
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

// The editor's main window over its world session: the list of the world's symbols, the panel
// of the selected symbol, the file, edit and preview commands, and the dialogs in which the
// session asks its questions. Unsaved changes are never dropped without asking: closing, Quit,
// New and Open offer to save them first.
class MainSystemFrame : public wxFrame, private WorldSession::Prompts {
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

    static constexpr const char* addSymbolLabel = "Add Symbol";
    static constexpr const char* removeSymbolLabel = "Remove Symbol";
    // The Edit menu's entries, followed by the step they take ("Undo Set Threshold").
    static constexpr const char* undoLabel = "Undo";
    static constexpr const char* redoLabel = "Redo";
    static constexpr const char* saveLabel = "Save";
    static constexpr const char* dontSaveLabel = "Don't Save";
    static constexpr const char* cancelLabel = "Cancel";
    static constexpr const char* restoreLabel = "Restore";
    static constexpr const char* discardLabel = "Discard";
    static constexpr const char* replaceLabel = "Replace";
    static constexpr const char* folderLabel = "Folder";
    static constexpr const char* worldFileLabel = "World File";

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

    ToolWorldDefinition& World() { return session.World(); }
    EditHistory& History() { return session.History(); }
    // The panel of the selected symbol, or null.
    ::SymbolPanel* SymbolPanel() const { return symbolPanel; }
    const RecentFiles& Recent() const { return session.Recent(); }

private:
    void BuildMenus();
    void BuildPanels();
    void ListenToSession();
    // Lists the open world's symbols and follows its additions and removals.
    void ShowWorld();
    void HideWorld();
    void RemoveSymbolPanel();
    // Where the last session's frame was, and keeping it for the next.
    void RestorePlace();
    void KeepPlace() const;
    // Keeps the frame at least as large as its controls need.
    void HoldControls();
    void OnSessionChanged();
    void UpdateEditMenu();
    void UpdateRecentMenu();
    void OnRecoveryTimer(wxTimerEvent& event);
    // Writes the recovery copy now if it is due; a failure is said on the console only.
    void KeepRecoveryCopy();
    std::string SelectedName() const;
    // Every command runs through here, behind the handler's wall: a command still queued when
    // the world has gone with a close (a key or menu event behind Quit) finds nothing to do.
    template <typename Action>
    void RunOnWorld(Action&& action) {
        ErrorWall::Run(this, [&] {
            if (session.IsOpen()) {
                action();
            }
        });
    }

    // The session's questions, asked in message boxes and file dialogs over the frame.
    SaveChoice AskSaveChanges(const std::string& question) override;
    FolderChoice AskFolderOrFile(const std::string& question) override;
    bool AskReplace(const std::string& question) override;
    RestoreChoice AskRestore(const std::string& question) override;
    std::optional<std::filesystem::path> ChooseSaveFile(
        const std::filesystem::path& folder) override;
    void Report(const std::string& message, const char* caption, Severity severity) override;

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

    std::filesystem::path stateFolder;
    wxMenu* recentMenu = nullptr;

    // Declared so that the listeners go before the session they listen to.
    WorldSession session;
    PotentialObject<WorldSession::Notice> changedListener;
    PotentialObject<WorldSession::Notice> closingListener;
    PotentialObject<WorldSession::Notice> openedListener;
    PotentialObject<WorldSession::Notice> recentListener;
    // Writes the recovery copy a little after a change while the world is modified.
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
