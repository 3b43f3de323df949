/*
 * Shows and edits one symbol: its model, its threshold, the productions it owns and the
 * productions that refer to it. Data goes round in a loop: a button handler hands the change to
 * the edit history and leaves the controls alone, and the world's notices then bring the labels
 * and lists up to date. Changes that start elsewhere, such as an undo, show up the same way. Both
 * lists store engine production pointers as client data, which ties an entry back to its
 * production whatever its text says. The listeners are connected only once the controls exist and
 * are filled, and are dropped first on destruction.
 */
#include "editor/SymbolPanel.h"

#include "editor/ChosenFileDialog.h"
#include "editor/GetThresholdDialog.h"
#include "editor/ProductionEditDialog.h"
#include "editor/core/EditHistory.h"
#include "editor/core/SymbolLabels.h"
#include "editor/wx/ErrorWall.h"
#include "editor/wx/WxControls.h"
#include "editor/wx/WxText.h"
#include "world/FadeType.h"
#include "world/ToolProduction.h"
#include "world/ToolSymbol.h"

#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include <algorithm>
#include <filesystem>
#include <string>

namespace {

constexpr int border = 5;
// Small, so that the two lists share the panel's width evenly however long their entries are.
const wxSize listMinimumSize(120, 80);

// The horizontal scroll bar makes long entries readable, since the list's minimum width does not
// follow its contents.
wxListBox* ListBox(wxWindow* parent, int id) {
    return WxControls::SingleList(parent, id, listMinimumSize, wxLB_HSCROLL);
}

// The entry's Production, or null without a selection.
const Production* SelectedProduction(const wxListBox* list) {
    const int selection = list->GetSelection();
    if (selection == wxNOT_FOUND) {
        return nullptr;
    }
    // The client data is an untyped pointer, so this cast is right only because each entry is
    // stored with a Production pointer, in AppendEntry and OnProductionAdded.
    return static_cast<const Production*>(list->GetClientData(selection));
}

// Compares pointers rather than text, because an entry's text changes with its children and two
// productions may read alike. Returns wxNOT_FOUND when the production has no entry, which callers
// must check before using the index.
int FindEntry(const wxListBox* list, const Production* production) {
    for (unsigned int i = 0; i < list->GetCount(); ++i) {
        if (list->GetClientData(i) == production) {
            return static_cast<int>(i);
        }
    }
    return wxNOT_FOUND;
}

}  // namespace

// Keeps references to the history, its world and the symbol, so all three must outlive the panel.
SymbolPanel::SymbolPanel(wxWindow* parent, EditHistory& history, ToolSymbol& symbol)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER,
              "panel"),
      history(history),
      world(history.World()),
      symbol(symbol) {
    BuildControls();
    // Filled in the symbol's own order. OnProductionAdded relies on this, as it uses a place in
    // OwnProductions as an index into the list.
    for (const Production* production : symbol.EngineSymbol()->OwnProductions()) {
        AppendEntry(productionsList, production);
    }
    for (const Production* production : symbol.EngineSymbol()->ReferencingProductions()) {
        AppendEntry(usesList, production);
    }
    RefreshLabels();

    // Connected after the lists are filled and the labels set, because the handlers use those
    // controls straight away.
    productionAdded.Construct(world.ProductionAdded(),
                              [this](const ToolProduction* p) { OnProductionAdded(p); });
    productionRemoved.Construct(world.ProductionRemoved(),
                                [this](const ToolProduction* p) { OnProductionRemoved(p); });
    // The child's index is ignored: the handler describes the whole production afresh.
    childAdded.Construct(world.ChildAdded(),
                         [this](const ToolProduction* p, int) { OnChildrenChanged(p); });
    childRemoved.Construct(world.ChildRemoved(),
                           [this](const ToolProduction* p, int) { OnChildrenChanged(p); });
    symbolChanged.Construct(world.SymbolChanged(),
                            [this](const ToolSymbol* s) { OnSymbolChanged(s); });

    // Button and list events are command events, which travel up through parent windows, so
    // binding on the panel also catches controls that sit inside the static boxes. The ids tell
    // them apart.
    Bind(wxEVT_BUTTON, &SymbolPanel::OnChooseModel, this, modelButtonId);
    Bind(wxEVT_BUTTON, &SymbolPanel::OnClearModel, this, clearButtonId);
    Bind(wxEVT_BUTTON, &SymbolPanel::OnEditThreshold, this, thresholdButtonId);
    Bind(wxEVT_BUTTON, &SymbolPanel::OnAddProduction, this, addButtonId);
    Bind(wxEVT_BUTTON, &SymbolPanel::OnRemoveProduction, this, removeButtonId);
    Bind(wxEVT_LISTBOX_DCLICK, &SymbolPanel::OnEditProduction, this, productionsListId);
    Bind(wxEVT_LISTBOX_DCLICK, &SymbolPanel::OnEditProduction, this, usesListId);
}

SymbolPanel::~SymbolPanel() {
    // The world outlives the panel; it must not call into a half-destroyed window.
    symbolChanged.Destroy();
    // The rest follow in the reverse of the order they were connected.
    childRemoved.Destroy();
    childAdded.Destroy();
    productionRemoved.Destroy();
    productionAdded.Destroy();
}

void SymbolPanel::BuildControls() {
    auto* sizer = new wxBoxSizer(wxVERTICAL);

    auto* modelRow = new wxBoxSizer(wxHORIZONTAL);
    modelRow->Add(WxControls::Label(this, "Approximate with:"), 0, wxALL | wxALIGN_CENTER_VERTICAL,
                  border);
    // Created without text; RefreshLabels fills it in once all the controls exist.
    modelButton = WxControls::Button(this, modelButtonId, "");
    modelRow->Add(modelButton, 1, wxEXPAND | wxALL, border);
    clearButton = WxControls::Button(this, clearButtonId, "Clear");
    modelRow->Add(clearButton, 0, wxEXPAND | wxALL, border);
    sizer->Add(modelRow, 0, wxEXPAND | wxALL, border);
    // Cut short rather than widening the panel; the tip holds the whole text.
    modelProblem = new wxStaticText(this, wxID_ANY, "", wxDefaultPosition, wxDefaultSize,
                                    wxST_ELLIPSIZE_END, "staticText");
    modelProblem->SetForegroundColour(*wxRED);
    // Twice the border lines the text up with the labels in the rows: a row is inset by 5 and its
    // label by another 5, which makes 10.
    sizer->Add(modelProblem, 0, wxEXPAND | wxLEFT | wxRIGHT, 2 * border);

    auto* thresholdRow = new wxBoxSizer(wxHORIZONTAL);
    thresholdRow->Add(WxControls::Label(this, "Approximation Threshold:"), 0,
                      wxALL | wxALIGN_CENTER_VERTICAL, border);
    thresholdButton = WxControls::Button(this, thresholdButtonId, "");
    thresholdRow->Add(thresholdButton, 1, wxEXPAND | wxALL, border);
    sizer->Add(thresholdRow, 0, wxEXPAND | wxALL, border);

    auto* listsRow = new wxBoxSizer(wxHORIZONTAL);
    auto* productionsBox = new wxStaticBoxSizer(wxVERTICAL, this, "Productions");
    // The static box, not the panel, is the parent of the controls laid out inside it.
    productionsList = ListBox(productionsBox->GetStaticBox(), productionsListId);
    productionsBox->Add(productionsList, 1, wxEXPAND | wxALL, border);
    productionsBox->Add(
        WxControls::Label(productionsBox->GetStaticBox(), "Double-click a production to edit it"),
        0, wxALL | wxALIGN_CENTER_HORIZONTAL, border);
    auto* buttonRow = new wxBoxSizer(wxHORIZONTAL);
    addButton = WxControls::Button(productionsBox->GetStaticBox(), addButtonId, "Add");
    buttonRow->Add(addButton, 1, wxALL | wxALIGN_CENTER_VERTICAL, border);
    removeButton = WxControls::Button(productionsBox->GetStaticBox(), removeButtonId, "Remove");
    buttonRow->Add(removeButton, 1, wxALL | wxALIGN_CENTER_VERTICAL, border);
    productionsBox->Add(buttonRow, 0, wxALIGN_CENTER_HORIZONTAL, 0);
    listsRow->Add(productionsBox, 1, wxEXPAND | wxALL, border);

    auto* usesBox = new wxStaticBoxSizer(wxVERTICAL, this, "Productions Apart Of");
    usesList = ListBox(usesBox->GetStaticBox(), usesListId);
    usesBox->Add(usesList, 1, wxEXPAND | wxALL, border);
    listsRow->Add(usesBox, 1, wxEXPAND | wxALL, border);
    // The only item with a stretch factor, so the lists take the height that the rows above leave
    // over.
    sizer->Add(listsRow, 1, wxEXPAND | wxALL, border);

    SetSizer(sizer);
}

void SymbolPanel::RefreshLabels() {
    thresholdButton->SetLabel(SymbolLabels::Threshold(symbol));
    // A file name is shown as it is: "&" would otherwise mark a mnemonic.
    modelButton->SetLabel(wxControl::EscapeMnemonics(WxText::ToWx(SymbolLabels::Model(symbol))));
    // Waits for a model still loading: a model that will not draw is said at once, where the
    // person chose it, rather than found out later from a picture without it.
    const std::string problem = SymbolLabels::ModelProblem(symbol);
    modelProblem->SetLabel(wxControl::EscapeMnemonics(WxText::ToWx(problem)));
    modelProblem->SetToolTip(WxText::ToWx(problem));
    // Showing or hiding the text changes the space the sizer must give it, hence the Layout call
    // that follows.
    modelProblem->Show(!problem.empty());
    Layout();
}

// The list takes a plain void pointer as client data, so const is cast away here;
// SelectedProduction puts it back on reading. The list does not own or delete what the pointer
// refers to.
void SymbolPanel::AppendEntry(wxListBox* list, const Production* production) {
    list->Append(WxText::ToWx(world.DescribeProduction(production)),
                 const_cast<Production*>(production));
}

// Rewrites an existing entry where it stands, keeping its place and its pointer; a production not
// yet listed goes to the end.
void SymbolPanel::UpdateEntry(wxListBox* list, const Production* production) {
    const int entry = FindEntry(list, production);
    if (entry == wxNOT_FOUND) {
        AppendEntry(list, production);
        return;
    }
    list->SetString(entry, WxText::ToWx(world.DescribeProduction(production)));
}

// Does nothing when the production is not listed, so callers need not check first.
void SymbolPanel::DeleteEntry(wxListBox* list, const Production* production) {
    const int entry = FindEntry(list, production);
    if (entry != wxNOT_FOUND) {
        list->Delete(entry);
    }
}

bool SymbolPanel::IsOwnProduction(const Production* production) const {
    return production->Lhs() == symbol.EngineSymbol();
}

bool SymbolPanel::UsesSymbol(const Production* production) const {
    // The set's keys are non-const pointers, so the cast is needed for the lookup alone; nothing
    // is changed through it.
    return symbol.EngineSymbol()->ReferencingProductionSet().count(
               const_cast<Production*>(production)) != 0;
}

void SymbolPanel::OnChooseModel(wxCommandEvent&) {
    ErrorWall::Run(this, [&] {
        ChosenFileDialog dialog(this, chooseModelMessage, "", "", chooseModelWildcard, wxFD_OPEN,
                                wxDefaultPosition, wxDefaultSize, "filedlg");
        // Cancelling the file dialog leaves the model as it was and records nothing in the
        // history.
        if (dialog.ShowModal() == wxID_OK) {
            history.SetModel(&symbol, dialog.ChosenPath());
        }
    });
}

void SymbolPanel::OnClearModel(wxCommandEvent&) {
    ErrorWall::Run(this, [&] { history.ClearModel(&symbol); });
}

void SymbolPanel::OnEditThreshold(wxCommandEvent&) {
    ErrorWall::Run(this, [&] {
        // The dialog is given the threshold as the button currently shows it.
        GetThresholdDialog dialog(this, thresholdButton->GetLabel());
        if (dialog.ShowModal() != wxID_OK) {
            return;
        }
        // Confirming without a value leaves the threshold unchanged.
        if (const std::optional<float> value = dialog.Value()) {
            history.SetThreshold(&symbol, *value);
        }
    });
}

void SymbolPanel::OnAddProduction(wxCommandEvent&) {
    // The new entry is not inserted here; OnProductionAdded does that when the world announces the
    // production.
    ErrorWall::Run(this, [&] { history.CreateProduction(&symbol, FadeType::NoFade); });
}

void SymbolPanel::OnRemoveProduction(wxCommandEvent&) {
    ErrorWall::Run(this, [&] {
        const Production* production = SelectedProduction(productionsList);
        if (!production) {
            return;
        }
        // The list holds engine productions while the history works on tool productions, so the
        // world translates. A production without a tool counterpart is passed over.
        if (ToolProduction* toolProduction = world.ToolProductionOf(production)) {
            history.RemoveProduction(toolProduction);
        }
    });
}

void SymbolPanel::OnEditProduction(wxCommandEvent& event) {
    ErrorWall::Run(this, [&] {
        // Both lists share this handler, so the selection is read from whichever list sent the
        // event.
        const auto* list = static_cast<const wxListBox*>(event.GetEventObject());
        const Production* production = SelectedProduction(list);
        if (!production) {
            return;
        }
        if (ToolProduction* toolProduction = world.ToolProductionOf(production)) {
            EditProduction(*toolProduction);
        }
    });
}

// Returns only when the dialog has closed. The panel's listeners stay connected meanwhile, so its
// lists follow the edits as they are made. The production can be taken out of the world while the
// dialog is open, so the reference must not be used after ShowModal.
void SymbolPanel::EditProduction(ToolProduction& production) {
    ProductionEditDialog dialog(this, history, production, productionEditorTitle);
    dialog.ShowModal();
}

void SymbolPanel::OnProductionAdded(const ToolProduction* production) {
    // An undone removal brings a production back to its old place among the symbol's own.
    const Production* added = production->EngineProduction();
    // The notice covers the whole world, and this search also filters out other symbols'
    // productions. With own productions A, B and C, bringing back B finds place 1, so it is
    // inserted between A and C.
    const auto& own = symbol.EngineSymbol()->OwnProductions();
    const auto place = std::find(own.begin(), own.end(), added);
    if (place != own.end()) {
        productionsList->Insert(WxText::ToWx(world.DescribeProduction(added)),
                                static_cast<unsigned>(place - own.begin()),
                                const_cast<Production*>(added));
    }
}

void SymbolPanel::OnProductionRemoved(const ToolProduction* production) {
    // A production can be in both lists, when the symbol is on its left side and also among its
    // children, so both are cleared.
    DeleteEntry(productionsList, production->EngineProduction());
    DeleteEntry(usesList, production->EngineProduction());
}

void SymbolPanel::OnChildrenChanged(const ToolProduction* production) {
    const Production* engineProduction = production->EngineProduction();
    // The two tests are independent, not alternatives: a symbol's own production that also refers
    // to the symbol needs both entries rewritten, since both show its description.
    if (IsOwnProduction(engineProduction)) {
        UpdateEntry(productionsList, engineProduction);
    }
    // A change of children may start or end the production's use of the symbol.
    if (UsesSymbol(engineProduction)) {
        // Adds the entry if the use has just begun, or rewrites it if the production was already
        // listed.
        UpdateEntry(usesList, engineProduction);
    } else {
        DeleteEntry(usesList, engineProduction);
    }
}

void SymbolPanel::OnSymbolChanged(const ToolSymbol* changed) {
    // The world reports changes to any symbol; those to others do not affect these labels.
    if (changed == &symbol) {
        RefreshLabels();
    }
}
