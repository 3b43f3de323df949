#pragma once

#include "editor/core/ProductionEditCommands.h"
#include "editor/core/ProductionEditScene.h"
#include "foundation/PotentialObject.h"
#include "world/ToolWorldDefinition.h"

#include <wx/panel.h>
#include <wx/scrolwin.h>

#include <array>

class wxButton;
class wxCheckBox;
class wxComboBox;
class wxListBox;
class wxRadioButton;
class wxStaticText;
class wxTextCtrl;

// The production editor's column of controls beside its views: the fade, the list of
// children with Add, Dup and Remove, the selected child's typed transform and the views'
// options. It shares the selection with the views through the scene and follows the world's
// notices, so it shows every change, its own or the views'.
//
// The scene must outlive the panel's listeners: its owner calls DisconnectWorldListeners and
// DisconnectSceneListener before the scene goes (a child window outlives its parent's members).
//
// The column scrolls up and down when the dialog is too low for it, rather than squeezing its
// controls over one another; the list of children takes the height left over.
class ProductionControlPanel : public wxScrolled<wxPanel> {
public:
    enum Id {
        childListId = 300,
        addButtonId = 301,
        duplicateButtonId = 302,
        removeButtonId = 303,
        setPositionButtonId = 304,
        setScaleButtonId = 305,
        resetRotationButtonId = 306,
        approximationsButtonId = 307,
        wireframeButtonId = 308,
        noModelsButtonId = 309,
        fadeBoxId = 310,
        boxesCheckId = 311,
    };

    ProductionControlPanel(wxWindow* parent, ToolWorldDefinition& world, ToolProduction& production,
                           ProductionEditScene& scene);
    ~ProductionControlPanel() override;

    // The world's child notices and the scene's selection notice.
    void DisconnectWorldListeners();
    // The scene's rebuild notice.
    void DisconnectSceneListener();

    wxComboBox* FadeBox() const { return fadeBox; }
    wxListBox* ChildList() const { return childList; }
    wxButton* AddButton() const { return addButton; }
    wxButton* DuplicateButton() const { return duplicateButton; }
    wxButton* RemoveButton() const { return removeButton; }
    // X, Y and Z.
    wxTextCtrl* PositionField(int axis) const { return positionFields[axis]; }
    wxButton* SetPositionButton() const { return setPositionButton; }
    wxTextCtrl* ScaleField() const { return scaleField; }
    wxButton* SetScaleButton() const { return setScaleButton; }
    wxButton* ResetRotationButton() const { return resetRotationButton; }
    // Approximations, Wireframe, None.
    wxRadioButton* ModeButton(int mode) const { return modeButtons[mode]; }
    wxCheckBox* BoxesCheck() const { return boxesCheck; }
    // Which children are drawn without their models, and why; hidden when all are drawn.
    wxStaticText* MissingModelsText() const { return missingModels; }

private:
    void BuildControls();
    wxSizer* BuildChildControls();
    wxSizer* BuildTransformControls();
    wxSizer* BuildViewOptions();
    void ShowPreviewOptions();
    void RefreshFields();
    void RefreshMissingModels();

    void OnChildSelected(wxCommandEvent& event);
    void OnAddChild(wxCommandEvent& event);
    void OnDuplicateChild(wxCommandEvent& event);
    void OnRemoveChild(wxCommandEvent& event);
    void OnSetPosition(wxCommandEvent& event);
    void OnSetScale(wxCommandEvent& event);
    void OnResetRotation(wxCommandEvent& event);
    void OnMode(wxCommandEvent& event);
    void OnFade(wxCommandEvent& event);
    void OnBoxes(wxCommandEvent& event);

    void OnChildAdded(const ToolProduction* changed, int index);
    void OnChildRemoved(const ToolProduction* changed, int index);
    void OnSelectionChanged();

    ToolWorldDefinition& world;
    ToolProduction& production;
    ProductionEditScene& scene;
    ProductionEditCommands commands;

    wxStaticText* missingModels = nullptr;
    wxComboBox* fadeBox = nullptr;
    wxListBox* childList = nullptr;
    wxButton* addButton = nullptr;
    wxButton* duplicateButton = nullptr;
    wxButton* removeButton = nullptr;
    std::array<wxTextCtrl*, 3> positionFields{};
    wxButton* setPositionButton = nullptr;
    wxTextCtrl* scaleField = nullptr;
    wxButton* setScaleButton = nullptr;
    wxButton* resetRotationButton = nullptr;
    std::array<wxRadioButton*, 3> modeButtons{};
    wxCheckBox* boxesCheck = nullptr;

    PotentialObject<ProductionEditScene::Notice> sceneChanged;
    PotentialObject<ToolWorldDefinition::ChildNotice> childAdded;
    PotentialObject<ToolWorldDefinition::ChildNotice> childRemoved;
    PotentialObject<ProductionEditScene::Notice> selectionChanged;
};
