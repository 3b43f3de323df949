/*
 * Shows one production's children, transform and view options, and turns the controls' events into
 * edits. Handlers run behind ErrorWall::Run and pass edits to `commands`, while selection, preview
 * mode and bounding boxes go straight to `scene`. The handlers do not update the list or the
 * fields themselves: notices from `world` and `scene` do that, through OnChildAdded,
 * OnChildRemoved, OnSelectionChanged and RefreshFields. A row of the list has the same index as
 * the child it stands for, and that index is also what the scene's selection holds.
 */
#include "editor/ProductionControlPanel.h"

#include "editor/AddRSSymbolDialog.h"
#include "editor/core/SymbolLabels.h"
#include "editor/wx/ErrorWall.h"
#include "editor/wx/WxControls.h"
#include "editor/wx/WxText.h"

#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <optional>
#include <string>

namespace {

constexpr int border = 5;
// Around and inside the transform boxes, which share the column's width.
constexpr int narrowBorder = 2;
constexpr const char* axisLabels[3] = {"X:", "Y:", "Z:"};
// In the order of ProductionEditScene::PreviewMode and of the button ids from
// `approximationsButtonId` on; all three must be changed together.
constexpr const char* modeLabels[3] = {"Approximations", "Wireframe", "None"};
// The list of children shows at least this many rows before the column starts to scroll (at
// the dialog's first size the whole column fits with three), each a line of text and its
// padding high.
constexpr int childRowsShown = 3;
constexpr int rowPadding = 6;
constexpr int minimumVisibleHeight = 200;
constexpr int scrollStep = 10;

// Bad input comes back from the commands as a value, not as an exception, so the wall around the
// handler would not report it. The caption comes with the error.
void ShowInputError(const ProductionEditCommands::InputError& error) {
    ErrorWall::ShowError(nullptr, error.message, error.caption.c_str());
}

}  // namespace

ProductionControlPanel::ProductionControlPanel(wxWindow* parent, ToolWorldDefinition& world,
                                               ToolProduction& production,
                                               ProductionEditScene& scene)
    : wxScrolled<wxPanel>(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                          wxTAB_TRAVERSAL | wxNO_BORDER | wxVSCROLL, "panel"),
      world(world),
      production(production),
      scene(scene),
      commands(world, production, scene) {
    // RefreshFields works on the controls, so the scene must not announce a change before
    // BuildControls has run.
    sceneChanged.Construct(scene.Changed(), [this] { RefreshFields(); });
    BuildControls();
    RefreshFields();
    RefreshMissingModels();
    ShowPreviewOptions();
    // The list is filled before the child listeners are connected, so it starts from the whole set
    // of children and later notices only adjust it.
    for (const std::string& name : commands.ChildNames()) {
        childList->Append(WxText::ToWx(name));
    }
    childAdded.Construct(world.ChildAdded(),
                         [this](const ToolProduction* p, int index) { OnChildAdded(p, index); });
    childRemoved.Construct(world.ChildRemoved(), [this](const ToolProduction* p, int index) {
        OnChildRemoved(p, index);
    });
    selectionChanged.Construct(scene.SelectionChanged(), [this] { OnSelectionChanged(); });

    // Command events travel up from a control through its parents, so binding by id on the panel
    // also catches the buttons nested in the static boxes.
    Bind(wxEVT_LISTBOX, &ProductionControlPanel::OnChildSelected, this, childListId);
    Bind(wxEVT_BUTTON, &ProductionControlPanel::OnAddChild, this, addButtonId);
    Bind(wxEVT_BUTTON, &ProductionControlPanel::OnDuplicateChild, this, duplicateButtonId);
    Bind(wxEVT_BUTTON, &ProductionControlPanel::OnRemoveChild, this, removeButtonId);
    Bind(wxEVT_BUTTON, &ProductionControlPanel::OnSetPosition, this, setPositionButtonId);
    Bind(wxEVT_BUTTON, &ProductionControlPanel::OnSetScale, this, setScaleButtonId);
    // Return in a field applies it, as its "Set" does.
    for (wxTextCtrl* field : positionFields) {
        field->Bind(wxEVT_TEXT_ENTER, &ProductionControlPanel::OnSetPosition, this);
    }
    scaleField->Bind(wxEVT_TEXT_ENTER, &ProductionControlPanel::OnSetScale, this);
    Bind(wxEVT_BUTTON, &ProductionControlPanel::OnResetRotation, this, resetRotationButtonId);
    // One handler serves the range of ids from the first mode button to the last, which must
    // therefore be consecutive.
    Bind(wxEVT_RADIOBUTTON, &ProductionControlPanel::OnMode, this, approximationsButtonId,
         noModelsButtonId);
    Bind(wxEVT_COMBOBOX, &ProductionControlPanel::OnFade, this, fadeBoxId);
    Bind(wxEVT_CHECKBOX, &ProductionControlPanel::OnBoxes, this, boxesCheckId);
}

// The listeners' functions hold `this`, so they are cut off before the controls they touch are
// destroyed.
ProductionControlPanel::~ProductionControlPanel() {
    DisconnectWorldListeners();
    DisconnectSceneListener();
}

// Drops the scene's selection listener as well as the two of the world; `sceneChanged` stays
// connected until DisconnectSceneListener.
void ProductionControlPanel::DisconnectWorldListeners() {
    selectionChanged.Destroy();
    childRemoved.Destroy();
    childAdded.Destroy();
}

void ProductionControlPanel::DisconnectSceneListener() {
    sceneChanged.Destroy();
}

// Needs `commands` to be constructed already, for the fade label. It makes the controls without
// filling the transform fields, the missing models line or the view options; the constructor does
// that next.
void ProductionControlPanel::BuildControls() {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    // Cut short in the narrow column; the tip holds the whole text.
    missingModels = new wxStaticText(this, wxID_ANY, "", wxDefaultPosition, wxDefaultSize,
                                     wxST_ELLIPSIZE_END, "staticText");
    missingModels->SetForegroundColour(*wxRED);
    sizer->Add(missingModels, 0, wxEXPAND | wxALL, border);
    sizer->Add(WxControls::Label(this, "Fade Type:"), 0, wxALL | wxALIGN_CENTER_HORIZONTAL, border);
    wxArrayString fades;
    for (const auto& entry : ProductionEditCommands::fadeEntries) {
        fades.Add(entry.label);
    }
    fadeBox = new wxComboBox(this, fadeBoxId, WxText::ToWx(commands.FadeLabel()), wxDefaultPosition,
                             wxDefaultSize, fades, wxCB_READONLY, wxDefaultValidator, "comboBox");
    sizer->Add(fadeBox, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, border);
    // The one part of the column with a proportion, so spare height goes to the list of children.
    sizer->Add(BuildChildControls(), 1, wxEXPAND | wxALL, border);
    sizer->Add(BuildTransformControls(), 0, wxEXPAND | wxALL, border);
    sizer->Add(BuildViewOptions(), 0, wxEXPAND | wxALL, border);
    SetSizer(sizer);
    // As wide as the controls (the toolkit's scroll bar lies over the edge while it is used);
    // as low as the dialog makes it, scrolling what does not fit.
    SetMinSize(wxSize(sizer->GetMinSize().x, minimumVisibleHeight));
    // A horizontal rate of zero leaves the column without sideways scrolling.
    SetScrollRate(0, scrollStep);
    // Takes the scrolled area from the sizer's minimum size and leaves the panel's own size alone,
    // so the sizer must be set first.
    FitInside();
}

wxSizer* ProductionControlPanel::BuildChildControls() {
    auto* box = new wxStaticBoxSizer(wxVERTICAL, this, "Productions");
    // Controls inside a static box are made as children of the box, not of the panel; the other
    // Build methods do the same.
    wxWindow* inside = box->GetStaticBox();
    childList = WxControls::SingleList(inside, childListId);
    // With a character height of 16 this is (16 + 6) * 3 = 66 pixels. The -1 leaves the width to
    // the sizer.
    childList->SetMinSize(wxSize(-1, (childList->GetCharHeight() + rowPadding) * childRowsShown));
    box->Add(childList, 1, wxEXPAND | wxALL, border);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    addButton = WxControls::Button(inside, addButtonId, "Add");
    duplicateButton = WxControls::Button(inside, duplicateButtonId, "Dup");
    removeButton = WxControls::Button(inside, removeButtonId, "Remove");
    for (wxButton* button : {addButton, duplicateButton, removeButton}) {
        buttons->Add(button, 0, wxALIGN_CENTER_VERTICAL, border);
    }
    // Nothing has been selected in the list yet; OnSelectionChanged enables both once `commands`
    // has a selection.
    duplicateButton->Disable();
    removeButton->Disable();
    box->Add(buttons, 0, 0, 0);
    return box;
}

wxSizer* ProductionControlPanel::BuildTransformControls() {
    auto* outer = new wxStaticBoxSizer(wxVERTICAL, this, "");
    wxWindow* outerBox = outer->GetStaticBox();
    auto* row = new wxBoxSizer(wxHORIZONTAL);

    auto* translation = new wxStaticBoxSizer(wxVERTICAL, outerBox, "Translation");
    wxWindow* translationBox = translation->GetStaticBox();
    // Three rows of two columns, a label and its field for each axis, with a gap of one pixel
    // between the columns.
    auto* grid = new wxFlexGridSizer(3, 2, 0, 1);
    for (int axis = 0; axis < 3; ++axis) {
        grid->Add(WxControls::Label(translationBox, axisLabels[axis]), 0, wxEXPAND | wxALL, border);
        // Without wxTE_PROCESS_ENTER the field would not send the wxEVT_TEXT_ENTER that the
        // constructor binds.
        positionFields[axis] =
            WxControls::TextField(translationBox, "", wxDefaultSize, wxTE_PROCESS_ENTER);
        grid->Add(positionFields[axis], 0, wxEXPAND | wxALL, border);
    }
    translation->Add(grid, 0, wxEXPAND | wxALL, narrowBorder);
    setPositionButton = WxControls::Button(translationBox, setPositionButtonId, "Set");
    translation->Add(setPositionButton, 0, wxEXPAND | wxALL, narrowBorder);
    row->Add(translation, 1, wxEXPAND | wxALL, narrowBorder);

    auto* column = new wxBoxSizer(wxVERTICAL);
    auto* scaleBox = new wxStaticBoxSizer(wxVERTICAL, outerBox, "Scale");
    scaleField =
        WxControls::TextField(scaleBox->GetStaticBox(), "", wxDefaultSize, wxTE_PROCESS_ENTER);
    scaleBox->Add(scaleField, 0, wxEXPAND | wxALL, border);
    setScaleButton = WxControls::Button(scaleBox->GetStaticBox(), setScaleButtonId, "Set");
    scaleBox->Add(setScaleButton, 0, wxEXPAND | wxALL, border);
    column->Add(scaleBox, 0, wxALL, narrowBorder);
    auto* rotationBox = new wxStaticBoxSizer(wxVERTICAL, outerBox, "Rotation");
    resetRotationButton =
        WxControls::Button(rotationBox->GetStaticBox(), resetRotationButtonId, "Reset");
    rotationBox->Add(resetRotationButton, 0, wxEXPAND | wxALL, border);
    column->Add(rotationBox, 0, wxALL, narrowBorder);
    row->Add(column, 0, wxEXPAND | wxALL, narrowBorder);

    outer->Add(row, 1, wxEXPAND | wxALL, border);
    return outer;
}

wxSizer* ProductionControlPanel::BuildViewOptions() {
    auto* options = new wxStaticBoxSizer(wxVERTICAL, this, "View Options");
    wxWindow* optionsBox = options->GetStaticBox();
    auto* modes = new wxStaticBoxSizer(wxVERTICAL, optionsBox, "Preview Mode");
    for (int mode = 0; mode < 3; ++mode) {
        // The id carries the mode: button 1, "Wireframe", gets `approximationsButtonId` + 1, and
        // OnMode subtracts the base again. Only the first button has wxRB_GROUP, which starts the
        // group that the next two join, so that choosing one clears the others.
        modeButtons[mode] =
            new wxRadioButton(modes->GetStaticBox(), approximationsButtonId + mode,
                              modeLabels[mode], wxDefaultPosition, wxDefaultSize,
                              mode == 0 ? wxRB_GROUP : 0, wxDefaultValidator, "radioButton");
        modes->Add(modeButtons[mode], 0, wxEXPAND | wxALL, narrowBorder);
    }
    options->Add(modes, 0, wxEXPAND | wxALL, border);
    boxesCheck = new wxCheckBox(optionsBox, boxesCheckId, "Draw Bounding Boxes", wxDefaultPosition,
                                wxDefaultSize, 0, wxDefaultValidator, "check");
    options->Add(boxesCheck, 0, wxEXPAND | wxALL, border);
    return options;
}

// Setting these values from code sends no command event, so showing the scene's options does not
// run OnMode or OnBoxes.
void ProductionControlPanel::ShowPreviewOptions() {
    modeButtons[static_cast<int>(scene.Mode())]->SetValue(true);
    boxesCheck->SetValue(scene.BoundingBoxes());
}

// Brings the transform fields and the fade box in line with `commands`. It runs at construction,
// on a scene change and on a selection change, and replaces text that was typed but not yet set.
void ProductionControlPanel::RefreshFields() {
    const std::optional<ProductionEditCommands::Fields> fields = commands.CurrentFields();
    const bool enabled = fields.has_value();
    // The list's type is spelled out because the controls are of different classes, from which no
    // common element type could be deduced.
    for (wxWindow* control : std::initializer_list<wxWindow*>{
             positionFields[0], positionFields[1], positionFields[2], setPositionButton, scaleField,
             setScaleButton, resetRotationButton}) {
        control->Enable(enabled);
    }
    // An undone fade change comes back through the scene's rebuild too.
    const wxString fade = WxText::ToWx(commands.FadeLabel());
    if (fadeBox->GetValue() != fade) {
        fadeBox->ChangeValue(fade);
    }
    // Without current fields the controls are disabled above and keep their last text.
    if (!fields) {
        return;
    }
    for (int axis = 0; axis < 3; ++axis) {
        // ChangeValue, unlike SetValue, sends no text event, so a refresh does not look like
        // typing.
        positionFields[axis]->ChangeValue(WxText::ToWx(fields->position[axis]));
    }
    scaleField->ChangeValue(WxText::ToWx(fields->scale));
}

void ProductionControlPanel::RefreshMissingModels() {
    const std::string line = SymbolLabels::MissingModelsLine(commands.ChildSymbols());
    // A label reads "&" as the mark of a shortcut key, so it is doubled: "A & B" is passed as "A
    // && B" and shown as "A & B". The tip takes the text as it is.
    missingModels->SetLabel(wxControl::EscapeMnemonics(WxText::ToWx(line)));
    missingModels->SetToolTip(WxText::ToWx(line));
    missingModels->Show(!line.empty());
    // Showing or hiding a control does not move its neighbours; the sizer closes or opens the gap
    // when it lays the column out again.
    Layout();
}

void ProductionControlPanel::OnChildSelected(wxCommandEvent&) {
    // wxNOT_FOUND is the scene's "none".
    ErrorWall::Run(this, [&] { scene.Select(childList->GetSelection()); });
}

// Leaves the production alone when the dialog is cancelled or closes without a chosen symbol. The
// new row is not added here but in OnChildAdded, once the world announces the child.
void ProductionControlPanel::OnAddChild(wxCommandEvent&) {
    ErrorWall::Run(this, [&] {
        AddRSSymbolDialog dialog(wxGetTopLevelParent(this), world);
        if (dialog.ShowModal() != wxID_OK) {
            return;
        }
        if (ToolSymbol* symbol = dialog.ChosenSymbol()) {
            commands.AddChild(*symbol);
        }
    });
}

void ProductionControlPanel::OnDuplicateChild(wxCommandEvent&) {
    ErrorWall::Run(this, [&] { commands.DuplicateSelected(); });
}

void ProductionControlPanel::OnRemoveChild(wxCommandEvent&) {
    ErrorWall::Run(this, [&] { commands.RemoveSelected(); });
}

// Serves the "Set" button and Return in any of the three fields alike: all three texts are read
// and passed on together, whichever field had the focus. On an error this handler leaves the
// fields as typed, so the entry can be corrected.
void ProductionControlPanel::OnSetPosition(wxCommandEvent&) {
    ErrorWall::Run(this, [&] {
        std::array<std::string, 3> texts;
        for (int axis = 0; axis < 3; ++axis) {
            texts[axis] = WxText::FromWx(positionFields[axis]->GetValue());
        }
        if (const auto error = commands.SetPosition(texts)) {
            ShowInputError(*error);
        }
    });
}

void ProductionControlPanel::OnSetScale(wxCommandEvent&) {
    ErrorWall::Run(this, [&] {
        if (const auto error = commands.SetScale(WxText::FromWx(scaleField->GetValue()))) {
            ShowInputError(*error);
        }
    });
}

void ProductionControlPanel::OnResetRotation(wxCommandEvent&) {
    ErrorWall::Run(this, [&] { commands.ResetRotation(); });
}

void ProductionControlPanel::OnMode(wxCommandEvent& event) {
    ErrorWall::Run(this, [&] {
        // The reverse of the numbering in BuildViewOptions: the id of "None",
        // `approximationsButtonId` + 2, gives mode 2.
        scene.SetMode(
            static_cast<ProductionEditScene::PreviewMode>(event.GetId() - approximationsButtonId));
    });
}

void ProductionControlPanel::OnFade(wxCommandEvent&) {
    // The fade is passed by its label, not its index. The box is read-only, so a person can choose
    // only from the labels of `fadeEntries`.
    ErrorWall::Run(this, [&] { commands.SetFade(WxText::FromWx(fadeBox->GetValue())); });
}

void ProductionControlPanel::OnBoxes(wxCommandEvent&) {
    ErrorWall::Run(this, [&] { scene.SetBoundingBoxes(boxesCheck->GetValue()); });
}

void ProductionControlPanel::OnChildAdded(const ToolProduction* changed, int index) {
    // The world announces children with the production they belong to, and one of another
    // production must not touch this list.
    if (changed != &production) {
        return;
    }
    // The row goes in before the selection is followed, because the index to select counts the new
    // child. Inserting at 1 into three rows moves the old rows 1 and 2 to 2 and 3.
    childList->Insert(WxText::ToWx(commands.ChildName(index)), static_cast<unsigned>(index));
    RefreshMissingModels();
    const int selection = commands.FollowChildInsertion(index);
    if (selection != ProductionEditScene::noSelection) {
        // Selecting a row from code sends no wxEVT_LISTBOX, so this does not come back through
        // OnChildSelected.
        childList->SetSelection(selection);
    }
}

void ProductionControlPanel::OnChildRemoved(const ToolProduction* changed, int index) {
    if (changed != &production) {
        return;
    }
    // Delete needs an existing row; an index outside the list removes none, and the steps below
    // still run.
    if (index >= 0 && index < static_cast<int>(childList->GetCount())) {
        childList->Delete(index);
    }
    RefreshMissingModels();
    // Asked after the row is gone, so the index it returns is applied to the shortened list. With
    // no selection the list is left as it is.
    const int selection = commands.FollowChildRemoval();
    if (selection != ProductionEditScene::noSelection) {
        childList->SetSelection(selection);
    }
}

// Runs for selections made in the list and for those made elsewhere through the scene.
void ProductionControlPanel::OnSelectionChanged() {
    const int selected = scene.Selected();
    // After a click in the list the row is already the selected one, and there is nothing to set.
    // For the scene's "none", setting wxNOT_FOUND clears the list's selection.
    if (childList->GetSelection() != selected) {
        childList->SetSelection(selected);
    }
    duplicateButton->Enable(commands.HasSelection());
    removeButton->Enable(commands.HasSelection());
    RefreshFields();
}
