#pragma once

#include "foundation/PotentialObject.h"
#include "world/ToolWorldDefinition.h"

#include <wx/frame.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

class ResourceManager;
class SymbolPanel;
class wxBoxSizer;
class wxCommandEvent;
class wxCloseEvent;
class wxListBox;
class wxPanel;

// The editor's main window: the one world being edited, the list of its symbols, the panel of
// the selected symbol, and the file and preview commands. There is no undo and no prompt
// before a world is replaced.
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
    };

    // Starts with a new empty world.
    explicit MainSystemFrame(ResourceManager* resources);
    ~MainSystemFrame() override;

    // Reads the world file and puts it in place of the current world. A file that cannot be
    // read throws WorldDefinition::LoadException and leaves the current world as it was.
    void OpenWorld(const std::filesystem::path& file);
    // As OpenWorld, but a file that cannot be read is reported in a message box.
    void OpenWorldShowingError(const std::filesystem::path& file);

    ToolWorldDefinition& World() { return *world; }
    // The panel of the selected symbol, or null.
    ::SymbolPanel* SymbolPanel() const { return symbolPanel; }

private:
    void BuildMenus();
    void BuildPanels();
    void ShowWorld(std::unique_ptr<ToolWorldDefinition> opened);
    void CloseWorld();
    void RemoveSymbolPanel();
    void UpdateTitle();
    // False when the file could not be written, which the user has been shown.
    bool SaveTo(const std::filesystem::path& file);
    std::string SelectedName() const;

    void OnSymbolAdded(const ToolSymbol* symbol);
    void OnSymbolRemoved(const ToolSymbol* symbol);

    void OnNew(wxCommandEvent& event);
    void OnOpen(wxCommandEvent& event);
    void OnSave(wxCommandEvent& event);
    void OnSaveAs(wxCommandEvent& event);
    void OnQuit(wxCommandEvent& event);
    void OnPreview(wxCommandEvent& event);
    void OnAddSymbol(wxCommandEvent& event);
    void OnRemoveSymbol(wxCommandEvent& event);
    void OnSelectSymbol(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);

    void SaveAs();

    ResourceManager* resources;

    // Declared so that the listeners go before the world they listen to.
    std::unique_ptr<ToolWorldDefinition> world;
    PotentialObject<ToolWorldDefinition::SymbolNotice> symbolAddedListener;
    PotentialObject<ToolWorldDefinition::SymbolNotice> symbolRemovedListener;

    wxListBox* symbolList = nullptr;
    // The names behind the list's entries, as bytes: an entry's text may not show a name that
    // is not valid UTF-8 exactly, so look-ups go by these.
    std::vector<std::string> listedNames;
    wxPanel* panelArea = nullptr;
    wxBoxSizer* panelSizer = nullptr;
    ::SymbolPanel* symbolPanel = nullptr;
};
