#pragma once

#include "editor/core/EditorText.h"
#include "foundation/PotentialObject.h"
#include "world/ToolWorldDefinition.h"

#include <wx/panel.h>

class EditHistory;
class Production;
class ToolProduction;
class ToolSymbol;
class wxButton;
class wxListBox;
class wxStaticText;

// The main frame's right-hand panel for one symbol: its model file and threshold, the
// productions whose left side it is and those that use it as a child. It changes the world only
// through the world's operations and follows every change, its own or another window's, through
// the world's notices. List entries carry their Production and are found by it, never by text.
class SymbolPanel : public wxPanel {
public:
    enum Id {
        modelButtonId = 200,
        clearButtonId = 201,
        thresholdButtonId = 202,
        addButtonId = 203,
        removeButtonId = 204,
        productionsListId = 205,
        usesListId = 206,
    };
    static constexpr const char* chooseModelMessage = EditorText::chooseModelTitle;
    static constexpr const char* chooseModelWildcard = "OBJ Files (*.obj)|*.obj";
    static constexpr const char* productionEditorTitle = EditorText::productionEditorTitle;

    // The symbol must belong to the history's world; the history must outlive the panel. Every
    // change goes through the history.
    SymbolPanel(wxWindow* parent, EditHistory& history, ToolSymbol& symbol);
    ~SymbolPanel() override;

    const ToolSymbol& Symbol() const { return symbol; }

    wxButton* ModelButton() const { return modelButton; }
    // Why the model cannot be drawn; hidden while there is nothing to say.
    wxStaticText* ModelProblemText() const { return modelProblem; }
    wxButton* ClearButton() const { return clearButton; }
    wxButton* ThresholdButton() const { return thresholdButton; }
    wxButton* AddButton() const { return addButton; }
    wxButton* RemoveButton() const { return removeButton; }
    wxListBox* ProductionsList() const { return productionsList; }
    wxListBox* UsesList() const { return usesList; }

private:
    void BuildControls();
    void RefreshLabels();

    void AppendEntry(wxListBox* list, const Production* production);
    void UpdateEntry(wxListBox* list, const Production* production);
    void DeleteEntry(wxListBox* list, const Production* production);
    bool IsOwnProduction(const Production* production) const;
    bool UsesSymbol(const Production* production) const;

    void OnChooseModel(wxCommandEvent& event);
    void OnClearModel(wxCommandEvent& event);
    void OnEditThreshold(wxCommandEvent& event);
    void OnAddProduction(wxCommandEvent& event);
    void OnRemoveProduction(wxCommandEvent& event);
    void OnEditProduction(wxCommandEvent& event);
    void EditProduction(ToolProduction& production);

    void OnProductionAdded(const ToolProduction* production);
    void OnProductionRemoved(const ToolProduction* production);
    // A child was added to or removed from the production.
    void OnChildrenChanged(const ToolProduction* production);
    void OnSymbolChanged(const ToolSymbol* changed);

    EditHistory& history;
    ToolWorldDefinition& world;
    ToolSymbol& symbol;
    wxButton* modelButton = nullptr;
    wxStaticText* modelProblem = nullptr;
    wxButton* clearButton = nullptr;
    wxButton* thresholdButton = nullptr;
    wxButton* addButton = nullptr;
    wxButton* removeButton = nullptr;
    wxListBox* productionsList = nullptr;
    wxListBox* usesList = nullptr;
    PotentialObject<ToolWorldDefinition::ProductionNotice> productionAdded;
    PotentialObject<ToolWorldDefinition::ProductionNotice> productionRemoved;
    PotentialObject<ToolWorldDefinition::ChildNotice> childAdded;
    PotentialObject<ToolWorldDefinition::ChildNotice> childRemoved;
    PotentialObject<ToolWorldDefinition::SymbolNotice> symbolChanged;
};
