/*
 * Drives the editor's main window through its commands and checks what the user and the disk would
 * see: title, symbol list, panel, menus, files and recovery copies. Each test sends events to a
 * fresh frame inside wxTEST_DIALOG, which lists the dialogs to come in their order. An Expect
 * class checks the text and buttons of its dialog and returns the chosen answer; a listed dialog
 * that does not come fails the test, as does an unlisted one. A test that closes the frame for
 * good must set the frame pointer to null, or the fixture closes it again.
 */
#include "GuiTest.h"

#include "editor/AddSymbolDialog.h"
#include "editor/MainSystemFrame.h"
#include "editor/PreviewPanel.h"
#include "editor/PreviewWindow.h"
#include "editor/SymbolPanel.h"
#include "editor/WorldFileDialog.h"
#include "editor/core/EditHistory.h"
#include "editor/core/EditorText.h"
#include "editor/core/RecoveryCopy.h"
#include "editor/core/SymbolLabels.h"
#include "foundation/StandardAllocator.h"
#include "resources/FileFetcher.h"
#include "resources/ResourceManager.h"
#include "tests/support/SourceFolders.h"
#include "tests/world/ScratchFolder.h"
#include "tests/world/WorldReadError.h"
#include "world/WorldDefinition.h"
#include "world/WorldFolder.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/listbox.h>
#include <wx/menu.h>
#include <wx/stattext.h>
#include <wx/timer.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The add-symbol dialog, answered with this name and OK (or Cancel).
class ExpectAddSymbol : public wxExpectModalBase<AddSymbolDialog, ExpectAddSymbol> {
public:
    explicit ExpectAddSymbol(std::string name, int answer = wxID_OK)
        : name(std::move(name)), answer(answer) {}

protected:
    int OnInvoked(AddSymbolDialog* dialog) const override {
        EXPECT_EQ(dialog->GetTitle(), EditorText::addSymbolTitle);
        // The name is filled in whatever the answer is, so a test that answers wxID_CANCEL shows
        // that a cancelled name is dropped.
        dialog->SetSymbolName(name);
        return answer;
    }

private:
    std::string name;
    int answer;
};

// The question before unsaved changes go, with its three buttons, answered with `answer`:
// wxID_YES is "Save", wxID_NO "Don't Save", wxID_CANCEL "Cancel".
class ExpectSaveChanges : public wxExpectModalBase<wxMessageDialog, ExpectSaveChanges> {
public:
    // An empty world stands for an untitled one. Some tests pass the full path and others just
    // "saved.tsy" for the same kind of file, which holds as long as the question's text uses no
    // more than the file name.
    ExpectSaveChanges(std::optional<fs::path> world, int answer)
        : world(std::move(world)), answer(answer) {}

protected:
    int OnInvoked(wxMessageDialog* dialog) const override {
        EXPECT_EQ(dialog->GetMessage().utf8_string(), EditorText::SaveChangesQuestion(world));
        EXPECT_EQ(dialog->GetCaption(), EditorText::questionCaption);
        EXPECT_EQ(dialog->GetYesLabel(), MainSystemFrame::saveLabel);
        EXPECT_EQ(dialog->GetNoLabel(), MainSystemFrame::dontSaveLabel);
        EXPECT_EQ(dialog->GetCancelLabel(), MainSystemFrame::cancelLabel);
        return answer;
    }

private:
    std::optional<fs::path> world;
    int answer;
};

// The question before unsaved changes go, during which the window is asked to close again:
// the second request must neither ask nor close. Answered "Don't Save".
class ExpectSaveChangesWhileClosedAgain
    : public wxExpectModalBase<wxMessageDialog, ExpectSaveChangesWhileClosedAgain> {
public:
    explicit ExpectSaveChangesWhileClosedAgain(wxWindow* frame) : frame(frame) {}

protected:
    int OnInvoked(wxMessageDialog*) const override {
        // This runs inside the handler of the first close, while its question is still open. Close
        // returns false when the request is vetoed.
        EXPECT_FALSE(frame->Close()) << "a second close went ahead while the first asked";
        // Lets the first close go on, so the caller can check that the refused second one did not
        // stop it.
        return wxID_NO;
    }

private:
    wxWindow* frame;
};

// The preview, shown until it draws, then closed with a Quit queued behind it, as a key pressed
// just after Escape.
class ExpectPreviewQuitOnClosing
    : public wxExpectModalBase<PreviewWindow, ExpectPreviewQuitOnClosing> {
public:
    explicit ExpectPreviewQuitOnClosing(wxWindow* frame) : frame(frame) {}

protected:
    int OnInvoked(PreviewWindow* preview) const override {
        preview->Show();
        // The count of frames drawn serves as the condition: zero keeps the wait going, and the
        // first frame ends it. Closing therefore meets a render thread that has really drawn.
        EXPECT_TRUE(PumpUntil([&] { return preview->Panel()->Graphics().Thread().FramesDrawn(); }));
        wxCommandEvent quit(wxEVT_MENU, MainSystemFrame::QuitId);
        // AddPendingEvent queues a copy, so the local event may go out of scope and the Quit runs
        // when pending events are next processed, not inside this call.
        frame->GetEventHandler()->AddPendingEvent(quit);
        preview->Close();
        return wxID_CANCEL;
    }

private:
    wxWindow* frame;
};

// A question before a file is written over, with "Replace" and "Cancel", answered with
// wxID_YES (Replace) or wxID_NO (Cancel).
class ExpectReplace : public wxExpectModalBase<wxMessageDialog, ExpectReplace> {
public:
    // The whole question is passed in because two different ones share these buttons: Save As onto
    // an existing file, and Save over a file that changed on disk.
    ExpectReplace(std::string question, int answer)
        : question(std::move(question)), answer(answer) {}

protected:
    int OnInvoked(wxMessageDialog* dialog) const override {
        EXPECT_EQ(dialog->GetMessage().utf8_string(), question);
        EXPECT_EQ(dialog->GetCaption(), EditorText::questionCaption);
        EXPECT_EQ(dialog->GetYesLabel(), MainSystemFrame::replaceLabel);
        EXPECT_EQ(dialog->GetNoLabel(), MainSystemFrame::cancelLabel);
        return answer;
    }

private:
    std::string question;
    int answer;
};

// A message box with this caption whose text holds every one of `parts`, answered with OK.
class ExpectMessageHolding : public wxExpectModalBase<wxMessageDialog, ExpectMessageHolding> {
public:
    ExpectMessageHolding(std::vector<std::string> parts, std::string caption)
        : parts(std::move(parts)), caption(std::move(caption)) {}

protected:
    int OnInvoked(wxMessageDialog* dialog) const override {
        const std::string message = dialog->GetMessage().utf8_string();
        // The parts may stand anywhere in the text and in any order, so what comes between them is
        // not pinned down.
        for (const std::string& part : parts) {
            EXPECT_NE(message.find(part), std::string::npos) << part << " not in " << message;
        }
        EXPECT_EQ(dialog->GetCaption().utf8_string(), caption);
        return wxID_OK;
    }

private:
    std::vector<std::string> parts;
    std::string caption;
};

// The question how a world read from a folder is saved, answered with wxID_YES ("Folder"),
// wxID_NO ("World File") or wxID_CANCEL.
class ExpectFolderOrFile : public wxExpectModalBase<wxMessageDialog, ExpectFolderOrFile> {
public:
    ExpectFolderOrFile(fs::path folder, int answer) : folder(std::move(folder)), answer(answer) {}

protected:
    int OnInvoked(wxMessageDialog* dialog) const override {
        EXPECT_EQ(dialog->GetMessage().utf8_string(), EditorText::FolderOrFileQuestion(folder));
        EXPECT_EQ(dialog->GetCaption(), EditorText::questionCaption);
        EXPECT_EQ(dialog->GetYesLabel(), MainSystemFrame::folderLabel);
        EXPECT_EQ(dialog->GetNoLabel(), MainSystemFrame::worldFileLabel);
        EXPECT_EQ(dialog->GetCancelLabel(), MainSystemFrame::cancelLabel);
        return answer;
    }

private:
    fs::path folder;
    int answer;
};

// The offer to restore a recovery copy, answered with wxID_YES ("Restore") or wxID_NO
// ("Discard").
class ExpectRestore : public wxExpectModalBase<wxMessageDialog, ExpectRestore> {
public:
    // The expectation is built before the tested code runs, so a time taken from WrittenAt() is
    // read while the copy is still there. An answer of wxID_CANCEL leaves the question open: the
    // copy is neither restored nor discarded.
    ExpectRestore(std::optional<fs::path> world, std::string time, int answer)
        : world(std::move(world)), time(std::move(time)), answer(answer) {}

protected:
    int OnInvoked(wxMessageDialog* dialog) const override {
        EXPECT_EQ(dialog->GetMessage().utf8_string(), EditorText::RestoreQuestion(world, time));
        EXPECT_EQ(dialog->GetCaption(), EditorText::questionCaption);
        EXPECT_EQ(dialog->GetYesLabel(), MainSystemFrame::restoreLabel);
        EXPECT_EQ(dialog->GetNoLabel(), MainSystemFrame::discardLabel);
        return answer;
    }

private:
    std::optional<fs::path> world;
    std::string time;
    int answer;
};

// The world file dialog of Open or Save As, answered with this path, or cancelled for none.
ExpectFileDialog ExpectWorldFile(WorldFileDialog::Purpose purpose, const fs::path& path) {
    const bool open = purpose == WorldFileDialog::Purpose::Open;
    // The path decides the answer too: ExpectWorldFile(saveAsFile, "") checks the title and
    // wildcard like any other, then cancels.
    return ExpectFileDialog(open ? EditorText::openTitle : EditorText::saveAsTitle,
                            open ? WorldFileDialog::openWildcard : WorldFileDialog::worldWildcard,
                            path, path.empty() ? wxID_CANCEL : wxID_OK);
}

constexpr WorldFileDialog::Purpose openFile = WorldFileDialog::Purpose::Open;
constexpr WorldFileDialog::Purpose saveAsFile = WorldFileDialog::Purpose::SaveAs;

// A file that cannot be opened gives an empty vector, the same as an empty file. Two equal results
// show an untouched file only if the file was there and had content.
std::vector<char> ReadBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Derives from testing::Test and not from GuiTest, since the frame under test is itself the
// top-level window.
class MainSystemFrameTest : public testing::Test {
protected:
    // Builds in the order of dependence: the manager works on the fetcher, and the frame on the
    // manager. The state folder lies in the scratch folder, so the window size and recovery copies
    // a frame leaves behind are found by the next frame of the same test and not taken from the
    // user's own.
    void SetUp() override {
        fetcher = std::make_unique<FileFetcher>(20000000);
        resources =
            std::make_unique<ResourceManager>(&StandardAllocator::Instance(), 100000000, *fetcher);
        // The toolkit owns the window: Close puts it on the pending-delete list and idle time
        // deletes it. The test must not delete it.
        frame = new MainSystemFrame(resources.get(), State());
        frame->Show();
        PumpFor(0.05);
    }

    void TearDown() override {
        if (frame) {
            // A forced close cannot be vetoed, so tests may end with unsaved changes without a
            // question coming up here.
            frame->Close(true);
        }
        // The world went with the close; the window itself goes at the next idle time.
        PumpFor(0.05);
        // The manager goes before the fetcher it refers to, and after the pump that deletes the
        // window. Where a test has already reset it, this does nothing.
        resources.reset();
        fetcher.reset();
    }

    // Sends the command as the menu or button would and runs its handler before returning, so
    // dialogs come up and are answered within the call. The event goes straight to the frame,
    // whether or not the menu item or button is enabled.
    void Command(MainSystemFrame::Id id) {
        // A handler bound to one event type does not see the other. The ids of buttons must be
        // named here, as any other id is sent as a menu event.
        const bool isButton =
            id == MainSystemFrame::AddSymbolId || id == MainSystemFrame::RemoveSymbolId;
        wxCommandEvent event(isButton ? wxEVT_BUTTON : wxEVT_MENU, id);
        event.SetEventObject(frame);
        frame->ProcessWindowEvent(event);
    }

    // Looks the list up afresh on each call. The other helpers use the result without checking for
    // null, so the frame must be alive and hold its list.
    wxListBox* List() const {
        return dynamic_cast<wxListBox*>(
            wxWindow::FindWindowById(MainSystemFrame::SymbolListId, frame));
    }

    // The texts come in the order of the list, so comparing the whole vector checks order, count
    // and spelling at once.
    std::vector<std::string> ListedTexts() const {
        std::vector<std::string> texts;
        for (unsigned i = 0; i < List()->GetCount(); ++i) {
            texts.push_back(List()->GetString(i).utf8_string());
        }
        return texts;
    }

    // Selects the entry as a user's click does: the selection changes and the list reports it.
    void Select(int index) {
        List()->SetSelection(index);
        // SetSelection sends no event when called from code; without this one the frame would not
        // learn of the choice and the panel would stay as it was.
        wxCommandEvent event(wxEVT_LISTBOX, MainSystemFrame::SymbolListId);
        event.SetEventObject(List());
        event.SetInt(index);
        // The event starts at the list, and as a command event it travels up to the parent windows
        // if the list does not handle it.
        List()->ProcessWindowEvent(event);
    }

    // For names that must be accepted: only the name dialog is expected, so a refusal's message
    // box would fail the test.
    void AddSymbol(const std::string& name) {
        wxTEST_DIALOG(Command(MainSystemFrame::AddSymbolId), ExpectAddSymbol(name));
    }

    // Builds the world apart from the frame, without a resource manager as no models are needed.
    // The file is "saved.tsy" on every call, so a second call in one test writes over the first.
    fs::path SavedWorld(const std::vector<std::string>& names) {
        ToolWorldDefinition world(nullptr);
        for (const std::string& name : names) {
            world.AddSymbol(name);
        }
        const fs::path file = folder.Path() / "saved.tsy";
        world.Save(file);
        return file;
    }

    std::string Title() const { return frame->GetTitle().utf8_string(); }
    // Tests build their own RecoveryCopy on this folder to reach the same copies as the frame
    // does.
    fs::path State() const { return folder.Path() / "state"; }

    // Declared first and so destroyed last, after the objects that may still use files in it.
    ScratchFolder folder{"ostrevan-frame"};
    std::unique_ptr<FileFetcher> fetcher;
    std::unique_ptr<ResourceManager> resources;
    // Null tells TearDown that the test has closed the window itself.
    MainSystemFrame* frame = nullptr;
};

TEST_F(MainSystemFrameTest, AFreshFrameShowsAnUntitledEmptyWorld) {
    EXPECT_EQ(Title(), EditorText::FrameTitle(std::nullopt));
    // The default size, which holds because the new state folder has no size remembered from an
    // earlier frame.
    EXPECT_EQ(frame->GetSize(), wxSize(800, 600));
    EXPECT_EQ(List()->GetCount(), 0u);
    EXPECT_EQ(frame->SymbolPanel(), nullptr);
    EXPECT_TRUE(frame->World().Symbols().empty());
}

TEST_F(MainSystemFrameTest, TheFrameIsNeverSmallerThanItsControls) {
    AddSymbol("Tree");
    // The selection brings up the symbol's panel, whose controls then take part in the minimum
    // size and in the overlap check.
    Select(0);
    ASSERT_NE(frame->SymbolPanel(), nullptr);
    const wxSize least = frame->GetMinClientSize();
    // Asks for far less than the minimum; the size that results must be the minimum itself.
    frame->SetClientSize(wxSize(1, 1));
    ASSERT_TRUE(PumpUntil([&] { return frame->GetClientSize() == least; }))
        << frame->GetClientSize().x << "x" << frame->GetClientSize().y;
    PumpFor(0.3);
    const std::vector<wxWindow*> controls = LeafControls(frame);
    // FirstOverlap finds nothing wrong with an empty list, so this makes sure that there is enough
    // on the frame to compare.
    ASSERT_GT(controls.size(), 10u);
    EXPECT_EQ(FirstOverlap(controls), "");
}

TEST_F(MainSystemFrameTest, TheNextFrameOpensAtTheSizeTheLastWasClosedAt) {
    // Differs from the default of 800 by 600, so a second frame of this size can only have it from
    // the first.
    const wxSize chosen(700, 520);
    frame->SetSize(chosen);
    // The X server resizes in its own time; closing earlier could record the old size.
    ASSERT_TRUE(PumpUntil([&] { return frame->GetSize() == chosen; }));
    frame->Close(true);
    PumpFor(0.05);
    // Replaces the pointer to the closed window, so TearDown closes this frame. The same state
    // folder is what links the two.
    frame = new MainSystemFrame(resources.get(), State());
    frame->Show();
    EXPECT_TRUE(PumpUntil([&] { return frame->GetSize() == chosen; }))
        << frame->GetSize().x << "x" << frame->GetSize().y;
}

TEST_F(MainSystemFrameTest, NamesAreAddedAsTypedAndADuplicateIsRefused) {
    AddSymbol("Tree");
    AddSymbol("tree");
    AddSymbol(" Tree ");
    // The name dialog comes first and the refusal follows it. Names are compared byte for byte:
    // "Tree", "tree" and " Tree " are three symbols, and only the exact repeat is a duplicate.
    wxTEST_DIALOG(Command(MainSystemFrame::AddSymbolId), ExpectAddSymbol("Tree"),
                  ExpectMessage(EditorText::duplicateName, EditorText::addSymbolFailedCaption));
    wxTEST_DIALOG(Command(MainSystemFrame::AddSymbolId), ExpectAddSymbol(""),
                  ExpectMessage(EditorText::emptyName, EditorText::addSymbolFailedCaption));
    wxTEST_DIALOG(Command(MainSystemFrame::AddSymbolId), ExpectAddSymbol("Rock", wxID_CANCEL));

    EXPECT_EQ(ListedTexts(), (std::vector<std::string>{"Tree", "tree", " Tree "}));
    EXPECT_EQ(frame->World().Symbols().size(), 3u);
    EXPECT_FLOAT_EQ(frame->World().FindSymbol("Tree")->EngineSymbol()->Threshold(), 0.02f);
}

TEST_F(MainSystemFrameTest, TheAddButtonOpensTheDialogOnARealClick) {
    wxButton* add =
        dynamic_cast<wxButton*>(wxWindow::FindWindowById(MainSystemFrame::AddSymbolId, frame));
    ASSERT_NE(add, nullptr);
    // Click aims at the button's place on the screen, so the button has to be there first.
    ASSERT_TRUE(PumpUntil([&] { return add->IsShownOnScreen(); }));
    // The wait for the new entry belongs to the tested code: the click comes back through the X
    // server, and the dialog opens while events are pumped. The expectation must still be in force
    // then.
    wxTEST_DIALOG(
        {
            Click(add);
            PumpUntil([&] { return List()->GetCount() == 1; });
        },
        ExpectAddSymbol("Clicked"));
    EXPECT_EQ(ListedTexts(), (std::vector<std::string>{"Clicked"}));
}

TEST_F(MainSystemFrameTest, ASymbolInAProductionIsNotRemoved) {
    AddSymbol("Parent");
    AddSymbol("Child");
    AddSymbol("Loose");
    ToolWorldDefinition& world = frame->World();
    // Gives each of the first two symbols a role, Parent at index 0 as the one replaced and Child
    // at index 1 as a part of the result, so the loop below tries both.
    ToolProduction* production =
        world.CreateProduction(world.FindSymbol("Parent"), FadeType::NoFade);
    world.AddChild(production, world.FindSymbol("Child"));

    for (int index : {0, 1}) {
        Select(index);
        wxTEST_DIALOG(
            Command(MainSystemFrame::RemoveSymbolId),
            ExpectMessage(EditorText::symbolInUse, EditorText::removeSymbolFailedCaption));
    }
    EXPECT_EQ(world.Symbols().size(), 3u);

    Select(2);
    wxTEST_DIALOG(Command(MainSystemFrame::RemoveSymbolId), ExpectNoDialog());
    EXPECT_EQ(ListedTexts(), (std::vector<std::string>{"Parent", "Child"}));
    EXPECT_EQ(world.FindSymbol("Loose"), nullptr);

    // Without a selection nothing happens.
    List()->SetSelection(wxNOT_FOUND);
    // Runs outside wxTEST_DIALOG, where the hook registered by the test program turns any dialog
    // into a failure.
    Command(MainSystemFrame::RemoveSymbolId);
    EXPECT_EQ(world.Symbols().size(), 2u);
}

TEST_F(MainSystemFrameTest, PreviewIsRefusedForAWorldWithoutSymbols) {
    wxTEST_DIALOG(Command(MainSystemFrame::PreviewId),
                  ExpectMessage(EditorText::previewRefusal, EditorText::previewFailedCaption));
}

TEST_F(MainSystemFrameTest, SaveOfAnUntitledWorldAsksForAPathThenSavesThereWithoutAsking) {
    AddSymbol("Tree");
    const fs::path file = folder.Path() / "first.tsy";
    // The world has no path yet, so Save goes the way of Save As and asks for one.
    wxTEST_DIALOG(Command(MainSystemFrame::SaveId), ExpectWorldFile(saveAsFile, file));
    EXPECT_EQ(Title(), EditorText::FrameTitle(file));
    ASSERT_TRUE(fs::exists(file));
    const auto firstBytes = ReadBytes(file);

    AddSymbol("Rock");
    // Any dialog shown now would be unexpected.
    wxTEST_DIALOG(Command(MainSystemFrame::SaveId), ExpectNoDialog());
    // A second symbol makes the file longer, which shows that the silent save did write.
    EXPECT_GT(ReadBytes(file).size(), firstBytes.size());
    EXPECT_EQ(ToolWorldDefinition(nullptr, file).Symbols().size(), 2u);
}

TEST_F(MainSystemFrameTest, ASaveThatFailsIsShownAndTheTitleStays) {
    AddSymbol("Tree");
    // The parent folder does not exist, so the file cannot be created.
    const fs::path unwritable = folder.Path() / "no-such-folder" / "world.tsy";
    std::string message;
    // Provokes the same failure outside the frame to learn the exact text that the message box has
    // to show. If nothing were thrown, the message would stay empty and the check after this would
    // end the test.
    try {
        ToolWorldDefinition(nullptr).Save(unwritable);
    } catch (const ToolWorldDefinition::SaveException& error) {
        message = error.what();
    }
    ASSERT_FALSE(message.empty());
    wxTEST_DIALOG(Command(MainSystemFrame::SaveAsId), ExpectWorldFile(saveAsFile, unwritable),
                  ExpectMessage(message, EditorText::saveFailedCaption));
    // The second argument asks for the title of a world with unsaved changes: the failed save
    // neither names the world nor counts as saving it.
    EXPECT_EQ(Title(), EditorText::FrameTitle(std::nullopt, true));
    EXPECT_FALSE(fs::exists(unwritable));
}

TEST_F(MainSystemFrameTest, OpenListsTheSymbolsInByteOrderAndNewOnesAfterThem) {
    const fs::path file = SavedWorld({"b", "Zebra", "a", "B"});
    wxTEST_DIALOG(Command(MainSystemFrame::OpenId), ExpectWorldFile(openFile, file));
    EXPECT_EQ(Title(), EditorText::FrameTitle(file));
    // Byte order puts capitals before small letters: B is 0x42, Z 0x5A, a 0x61 and b 0x62. The "A"
    // added next, 0x41, would sort first but is appended, so adding does not move the entries
    // already shown.
    EXPECT_EQ(ListedTexts(), (std::vector<std::string>{"B", "Zebra", "a", "b"}));
    AddSymbol("A");
    EXPECT_EQ(ListedTexts(), (std::vector<std::string>{"B", "Zebra", "a", "b", "A"}));

    // The added "A" is an unsaved change, so New has to ask before it drops the opened world.
    wxTEST_DIALOG(Command(MainSystemFrame::NewId), ExpectSaveChanges("saved.tsy", wxID_NO));
    EXPECT_EQ(Title(), EditorText::FrameTitle(std::nullopt));
    EXPECT_EQ(List()->GetCount(), 0u);
}

TEST_F(MainSystemFrameTest, ADamagedFileIsReportedAndTheOpenWorldStays) {
    AddSymbol("Kept");
    const fs::path damaged = folder.Path() / "damaged.tsy";
    {
        std::ofstream out(damaged, std::ios::binary);
        const char bytes[] = {1, 0, 0, 0, char(0xFF), char(0xFF), char(0xFF), 0x7F, 4, 0, 0, 0};
        out.write(bytes, sizeof bytes);
    }
    const std::string message = WorldReadError(damaged);
    ASSERT_FALSE(message.empty());
    const fs::path missing = folder.Path() / "missing.tsy";
    std::string missingMessage;
    try {
        ToolWorldDefinition(nullptr, missing);
    } catch (const std::exception& error) {
        missingMessage = error.what();
    }

    // The question comes before the file dialog, yet "Don't Save" gives nothing up by itself: the
    // open world is replaced only once the new file has been read. That is why the second attempt
    // has to ask again.
    wxTEST_DIALOG(Command(MainSystemFrame::OpenId), ExpectSaveChanges(std::nullopt, wxID_NO),
                  ExpectWorldFile(openFile, damaged),
                  ExpectMessage(message, EditorText::openFailedCaption));
    wxTEST_DIALOG(Command(MainSystemFrame::OpenId), ExpectSaveChanges(std::nullopt, wxID_NO),
                  ExpectWorldFile(openFile, missing),
                  ExpectMessage(missingMessage, EditorText::openFailedCaption));
    EXPECT_EQ(Title(), EditorText::FrameTitle(std::nullopt, true));
    EXPECT_EQ(ListedTexts(), (std::vector<std::string>{"Kept"}));
    EXPECT_NE(frame->World().FindSymbol("Kept"), nullptr);
}

TEST_F(MainSystemFrameTest, NamesThatAreNotUtf8AreShownReadablyAndStillFound) {
    // The byte 0xFF occurs nowhere in valid UTF-8. In the list it shows as U+FFFD, the replacement
    // character, whose UTF-8 form is EF BF BD.
    const std::string odd = "rock\xFF";
    const fs::path file = SavedWorld({odd, "tree"});
    frame->OpenWorld(file);
    EXPECT_EQ(ListedTexts(), (std::vector<std::string>{"rock\xEF\xBF\xBD", "tree"}));
    Select(0);
    // The shown text no longer equals the name, so the removal succeeds only if the frame gets
    // from the entry to the symbol by the original bytes.
    wxTEST_DIALOG(Command(MainSystemFrame::RemoveSymbolId), ExpectNoDialog());
    EXPECT_EQ(frame->World().FindSymbol(odd), nullptr);
    EXPECT_EQ(ListedTexts(), (std::vector<std::string>{"tree"}));
}

TEST_F(MainSystemFrameTest, ClosingTheFrameLetsGoOfTheWorldsModelsBeforeTheWindowGoes) {
    frame->OpenWorld(ExampleWorldsFolder() / "self-similar.tsy");
    // Makes sure that the world really holds a loaded model; without one the rest would pass and
    // show nothing.
    ASSERT_NE(frame->World().FindSymbol("Cube")->GetModelInfo(), nullptr);
    // As the application does after its last window has closed: the resource manager goes
    // while the window still waits for its deferred deletion. Model handles still alive in
    // the window would outlive their manager here.
    frame->Close(true);
    frame = nullptr;
    resources.reset();
    // Deletes the window at idle time, now that the manager is gone.
    PumpFor(0.1);
}

TEST_F(MainSystemFrameTest, SelectionShowsTheSymbolsPanelAndRemovalTakesItAway) {
    AddSymbol("a");
    AddSymbol("b");
    // Not typed (that is refused), but a world file may hold one.
    frame->World().AddSymbol("");

    Select(0);
    SymbolPanel* panelOfA = frame->SymbolPanel();
    ASSERT_NE(panelOfA, nullptr);
    EXPECT_EQ(panelOfA->Symbol().Name(), "a");
    Select(0);
    // Compares the pointers: a rebuilt panel for the same symbol would fail even if it looked
    // alike.
    EXPECT_EQ(frame->SymbolPanel(), panelOfA) << "selecting the same symbol keeps its panel";

    Select(2);
    EXPECT_EQ(frame->SymbolPanel(), nullptr) << "the empty name shows no panel";

    Select(1);
    ASSERT_NE(frame->SymbolPanel(), nullptr);
    EXPECT_EQ(frame->SymbolPanel()->Symbol().Name(), "b");

    // Removing another symbol leaves the panel; removing the selected one takes it away.
    frame->World().RemoveSymbol(frame->World().FindSymbol("a"));
    // The removal went straight to the world, not through the command, and the panel of "b" has to
    // outlast it.
    EXPECT_NE(frame->SymbolPanel(), nullptr);
    Select(0);  // "b", now first
    wxTEST_DIALOG(Command(MainSystemFrame::RemoveSymbolId), ExpectNoDialog());
    EXPECT_EQ(frame->SymbolPanel(), nullptr);
    EXPECT_EQ(ListedTexts(), (std::vector<std::string>{""}));
}

TEST_F(MainSystemFrameTest, NewAndOpenTakeThePanelAway) {
    AddSymbol("a");
    Select(0);
    ASSERT_NE(frame->SymbolPanel(), nullptr);
    wxTEST_DIALOG(Command(MainSystemFrame::NewId), ExpectSaveChanges(std::nullopt, wxID_NO));
    EXPECT_EQ(frame->SymbolPanel(), nullptr);

    AddSymbol("a");
    Select(0);
    // The "a" just added is unsaved, but OpenWorld asks nothing: the question belongs to the Open
    // command, not to this method.
    frame->OpenWorld(SavedWorld({"x"}));
    EXPECT_EQ(frame->SymbolPanel(), nullptr);
}

TEST_F(MainSystemFrameTest, TheEditMenuNamesTheStepAndUndoesItToTheSavedState) {
    wxMenuBar* menus = frame->GetMenuBar();
    // The menu bar returns the label with its mnemonic mark and accelerator; GetLabelText strips
    // them so that the plain words can be compared.
    const auto label = [&](int id) {
        return wxMenuItem::GetLabelText(menus->GetLabel(id)).utf8_string();
    };
    const auto undoing = [](const char* step) {
        return EditorText::StepLabel(MainSystemFrame::undoLabel, step);
    };
    const auto redoing = [](const char* step) {
        return EditorText::StepLabel(MainSystemFrame::redoLabel, step);
    };
    EXPECT_EQ(label(MainSystemFrame::UndoId), MainSystemFrame::undoLabel);
    EXPECT_FALSE(menus->IsEnabled(MainSystemFrame::UndoId));
    EXPECT_FALSE(menus->IsEnabled(MainSystemFrame::RedoId));

    AddSymbol("Tree");
    EXPECT_EQ(label(MainSystemFrame::UndoId), undoing(EditHistory::addSymbolStep));
    EXPECT_TRUE(menus->IsEnabled(MainSystemFrame::UndoId));
    EXPECT_EQ(Title(), EditorText::FrameTitle(std::nullopt, true));

    Command(MainSystemFrame::UndoId);
    EXPECT_TRUE(ListedTexts().empty());
    // The modified mark follows the distance from the saved state, not whether there were edits:
    // one step made and one undone leaves nothing to save.
    EXPECT_EQ(Title(), EditorText::FrameTitle(std::nullopt))
        << "back to the state the world started in";
    EXPECT_FALSE(menus->IsEnabled(MainSystemFrame::UndoId));
    EXPECT_EQ(label(MainSystemFrame::RedoId), redoing(EditHistory::addSymbolStep));
    EXPECT_TRUE(menus->IsEnabled(MainSystemFrame::RedoId));

    Command(MainSystemFrame::RedoId);
    EXPECT_EQ(ListedTexts(), (std::vector<std::string>{"Tree"}));
    // Changes the history directly and not through a command, and the menu must follow all the
    // same. Redo has its plain label because the only undone step was redone above.
    frame->History().SetThreshold(frame->World().FindSymbol("Tree"), 0.5f);
    EXPECT_EQ(label(MainSystemFrame::UndoId), undoing(EditHistory::setThresholdStep));
    EXPECT_EQ(label(MainSystemFrame::RedoId), MainSystemFrame::redoLabel);

    // New starts a new history.
    wxTEST_DIALOG(Command(MainSystemFrame::NewId), ExpectSaveChanges(std::nullopt, wxID_NO));
    EXPECT_FALSE(menus->IsEnabled(MainSystemFrame::UndoId));
}

TEST_F(MainSystemFrameTest, ThePromptGuardsUnsavedChangesAndEachAnswerDoesItsPart) {
    // Nothing to lose, nothing asked.
    wxTEST_DIALOG(Command(MainSystemFrame::NewId), ExpectNoDialog());

    AddSymbol("Tree");
    // Cancel stops the whole command, so the world stays as it is.
    wxTEST_DIALOG(Command(MainSystemFrame::NewId), ExpectSaveChanges(std::nullopt, wxID_CANCEL));
    EXPECT_EQ(ListedTexts(), (std::vector<std::string>{"Tree"}));
    // "Save" on an untitled world asks for a path; cancelling that keeps the world too.
    wxTEST_DIALOG(Command(MainSystemFrame::NewId), ExpectSaveChanges(std::nullopt, wxID_YES),
                  ExpectWorldFile(saveAsFile, ""));
    EXPECT_EQ(ListedTexts(), (std::vector<std::string>{"Tree"}));

    const fs::path file = folder.Path() / "kept.tsy";
    wxTEST_DIALOG(Command(MainSystemFrame::NewId), ExpectSaveChanges(std::nullopt, wxID_YES),
                  ExpectWorldFile(saveAsFile, file));
    // Once the save succeeds, New goes on by itself: the old world is in the file and the window
    // shows an empty one.
    EXPECT_TRUE(ListedTexts().empty());
    EXPECT_EQ(ToolWorldDefinition(nullptr, file).Symbols().size(), 1u);

    frame->OpenWorld(file);
    AddSymbol("Rock");
    // Closing is refused by Cancel and goes on after "Don't Save", leaving the file alone.
    const auto saved = ReadBytes(file);
    wxTEST_DIALOG(frame->Close(), ExpectSaveChanges(file, wxID_CANCEL));
    // Gives a close that went ahead by mistake the time to take effect before the window is
    // checked.
    PumpFor(0.05);
    EXPECT_TRUE(frame->IsShown());
    EXPECT_TRUE(frame->History().IsModified());
    wxTEST_DIALOG(Command(MainSystemFrame::QuitId), ExpectSaveChanges(file, wxID_NO));
    // The window is marked for deletion but not yet deleted, so the pointer may still be compared
    // here. It is set to null before events are pumped again.
    EXPECT_TRUE(wxPendingDelete.Member(frame)) << "the frame goes";
    frame = nullptr;
    EXPECT_EQ(ReadBytes(file), saved);
}

// A window manager's close can arrive after Quit has already let the world go, while the
// window waits for its deletion, and a close can be asked for while the first one asks.
TEST_F(MainSystemFrameTest, ASecondCloseEndsNothingTwice) {
    // Opened and left unchanged, so the Quit to come has no question to ask.
    frame->OpenWorld(SavedWorld({"a"}));
    wxTEST_DIALOG(Command(MainSystemFrame::PreviewId), ExpectPreviewQuitOnClosing(frame));
    // The queued Quit, but not yet the idle time that deletes the window.
    wxTheApp->ProcessPendingEvents();
    // Shows that the queued Quit has run. The window object still exists until idle time, which
    // lets the next lines send it events.
    ASSERT_TRUE(wxPendingDelete.Member(frame));
    wxCloseEvent late(wxEVT_CLOSE_WINDOW, frame->GetId());
    late.SetEventObject(frame);
    // Makes this a close that may be refused, like the one a window manager sends. The frame must
    // veto it, having already closed.
    late.SetCanVeto(true);
    frame->ProcessWindowEvent(late);
    EXPECT_TRUE(late.GetVeto());
    // Commands still queued behind the close find no world and do nothing.
    wxTEST_DIALOG(Command(MainSystemFrame::SaveId), ExpectNoDialog());
    frame = nullptr;
    PumpFor(0.1);
}

TEST_F(MainSystemFrameTest, ACloseAskedForDuringTheSaveQuestionIsIgnored) {
    AddSymbol("Tree");
    // The outer close succeeds while the one made inside the question fails, so exactly one of the
    // two ends the window.
    wxTEST_DIALOG(EXPECT_TRUE(frame->Close()), ExpectSaveChangesWhileClosedAgain(frame));
    EXPECT_TRUE(wxPendingDelete.Member(frame));
    frame = nullptr;
}

TEST_F(MainSystemFrameTest, ModelsThatCannotLoadAreListedOnOpeningAndShownInThePanel) {
    const fs::path garbage = folder.Path() / "garbage.obj";
    // This file exists but cannot be read as a model, while the one named next is never created:
    // two different ways to fail.
    std::ofstream(garbage, std::ios::binary) << "\x01\x02 this is no model\n";
    const fs::path missing = folder.Path() / "missing.obj";
    const fs::path file = folder.Path() / "models.tsy";
    {
        ToolWorldDefinition world(nullptr);
        world.SetModel(world.AddSymbol("Garbage"), garbage);
        world.SetModel(world.AddSymbol("Good"), ExampleWorldsFolder() / "models" / "cube.obj");
        world.SetModel(world.AddSymbol("Missing"), missing);
        world.Save(file);
    }
    // Expects the name and path of each failing symbol, and also the full list of problems. That
    // list comes from a second world read from the same file with the same manager, so both meet
    // the same load errors.
    wxTEST_DIALOG(frame->OpenWorldShowingError(file),
                  ExpectMessageHolding(
                      {"Garbage: " + garbage.string() + ": ", "Missing: " + missing.string() + ": ",
                       SymbolLabels::ModelProblems(ToolWorldDefinition(resources.get(), file))},
                      EditorText::modelsFailedCaption));

    // Selects an entry and returns the problem its panel shows, or an empty text if the label is
    // hidden. In byte order the entries are Garbage 0, Good 1 and Missing 2.
    const auto problemShown = [&](int entry) {
        Select(entry);
        EXPECT_NE(frame->SymbolPanel(), nullptr);
        const wxStaticText* text = frame->SymbolPanel()->ModelProblemText();
        return text->IsShown() ? text->GetLabelText().utf8_string() : "";
    };
    const auto problemOf = [&](const char* name) {
        return SymbolLabels::ModelProblem(*frame->World().FindSymbol(name));
    };
    // Without this check, two empty texts would satisfy the comparison that follows.
    EXPECT_NE(problemOf("Garbage"), "");
    EXPECT_EQ(problemShown(0), problemOf("Garbage"));
    EXPECT_EQ(problemShown(1), "");
    EXPECT_NE(problemOf("Missing"), "");
    EXPECT_EQ(problemShown(2), problemOf("Missing"));
    // A good world opens without a word.
    wxTEST_DIALOG(frame->OpenWorldShowingError(ExampleWorldsFolder() / "sponge.tsy"),
                  ExpectNoDialog());
}

TEST_F(MainSystemFrameTest, AWorldFolderOpensByItsSymbolsFileAndSavesAsFolderOrFile) {
    const fs::path folderCopy = folder.Path() / "spiral";
    // Works on a copy because the test saves into the folder and must leave the example world as
    // it was.
    fs::copy(ExampleWorldsFolder() / "spiral", folderCopy, fs::copy_options::recursive);
    wxTEST_DIALOG(Command(MainSystemFrame::OpenId),
                  ExpectWorldFile(openFile, folderCopy / WorldSession::worldFolderFile));
    ASSERT_FALSE(ListedTexts().empty());
    // The file picked lies inside the folder, but the world is named after the folder itself.
    EXPECT_EQ(Title(), EditorText::FrameTitle(folderCopy));

    AddSymbol("Added");
    wxTEST_DIALOG(Command(MainSystemFrame::SaveId), ExpectFolderOrFile(folderCopy, wxID_CANCEL));
    EXPECT_TRUE(frame->History().IsModified());
    wxTEST_DIALOG(Command(MainSystemFrame::SaveId), ExpectFolderOrFile(folderCopy, wxID_YES));
    EXPECT_FALSE(frame->History().IsModified());
    EXPECT_NE(ReadBytes(folderCopy / WorldSession::worldFolderFile).size(), 0u);
    {
        // Reads the folder back from disk, apart from the frame, to show that the new symbol was
        // written there.
        WorldFolder reread(folderCopy);
        ToolWorldDefinition world(nullptr);
        reread.BuildWorld(world);
        EXPECT_NE(world.FindSymbol("Added"), nullptr);
    }

    AddSymbol("More");
    const fs::path file = folder.Path() / "spiral.tsy";
    // "World File" leads on to the Save As dialog, and from then on the world belongs to that
    // file, as the title shows.
    wxTEST_DIALOG(Command(MainSystemFrame::SaveId), ExpectFolderOrFile(folderCopy, wxID_NO),
                  ExpectWorldFile(saveAsFile, file));
    EXPECT_EQ(Title(), EditorText::FrameTitle(file));
    EXPECT_NE(ToolWorldDefinition(nullptr, file).FindSymbol("More"), nullptr);
}

TEST_F(MainSystemFrameTest, SaveAsAsksBeforeReplacingAFileAndAddsTheExtension) {
    AddSymbol("Tree");
    const fs::path other = folder.Path() / "other.tsy";
    // The temporary stream closes at the end of the statement, so the text is on disk before it is
    // read back.
    std::ofstream(other, std::ios::binary) << "someone else's";
    const auto theirs = ReadBytes(other);
    const std::string replaceOther = EditorText::ReplaceExistingQuestion(other);

    wxTEST_DIALOG(Command(MainSystemFrame::SaveAsId), ExpectWorldFile(saveAsFile, other),
                  ExpectReplace(replaceOther, wxID_NO));
    EXPECT_EQ(ReadBytes(other), theirs);
    // A refused replacement must not change the world's path either, or the next Save would write
    // over the other file.
    EXPECT_EQ(frame->World().FilePath(), std::nullopt);

    // The extension is added to the chosen name, giving "new1.tsy". As no such file exists,
    // nothing more is asked.
    wxTEST_DIALOG(Command(MainSystemFrame::SaveAsId),
                  ExpectWorldFile(saveAsFile, folder.Path() / "new1"));
    EXPECT_EQ(frame->World().FilePath(), folder.Path() / "new1.tsy");
    EXPECT_FALSE(fs::exists(folder.Path() / "new1"));

    wxTEST_DIALOG(Command(MainSystemFrame::SaveAsId), ExpectWorldFile(saveAsFile, other),
                  ExpectReplace(replaceOther, wxID_YES));
    EXPECT_EQ(ToolWorldDefinition(nullptr, other).Symbols().size(), 1u);
}

TEST_F(MainSystemFrameTest, SaveAsksWhenTheFileChangedOnDiskAndRefusesAReadOnlyFile) {
    const fs::path file = SavedWorld({"a"});
    frame->OpenWorld(file);
    AddSymbol("mine");
    // Another program saves the file meanwhile.
    ToolWorldDefinition theirs(nullptr, file);
    theirs.AddSymbol("theirs");
    theirs.Save(file);
    const std::string changed = EditorText::ChangedOnDiskQuestion(file);

    // Cancel is the No button in this question, hence wxID_NO. The other program's symbol must
    // still be in the file afterwards.
    wxTEST_DIALOG(Command(MainSystemFrame::SaveId), ExpectReplace(changed, wxID_NO));
    EXPECT_NE(ToolWorldDefinition(nullptr, file).FindSymbol("theirs"), nullptr);
    EXPECT_TRUE(frame->History().IsModified());
    wxTEST_DIALOG(Command(MainSystemFrame::SaveId), ExpectReplace(changed, wxID_YES));
    EXPECT_NE(ToolWorldDefinition(nullptr, file).FindSymbol("mine"), nullptr);
    // The editor's own save is no change by another program.
    AddSymbol("more");
    // Saving must renew what the frame remembers of the file; otherwise its own last write would
    // look like a foreign change.
    wxTEST_DIALOG(Command(MainSystemFrame::SaveId), ExpectNoDialog());

    AddSymbol("refused");
    fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const auto before = ReadBytes(file);
    wxTEST_DIALOG(Command(MainSystemFrame::SaveId),
                  ExpectMessage(EditorText::ReadOnlyRefusal(file), EditorText::saveFailedCaption));
    EXPECT_EQ(ReadBytes(file), before);
    EXPECT_TRUE(frame->History().IsModified());
    // Adds the owner's write permission back and leaves the other permissions alone.
    fs::permissions(file, fs::perms::owner_write, fs::perm_options::add);
}

// A copy left by an earlier session belongs to the user until they answer Restore or Discard:
// edits, saves and quitting leave it alone, and File > Open offers it again.
TEST_F(MainSystemFrameTest, AnUnansweredRecoveryCopyIsKeptAndOfferedAgainOnOpen) {
    const fs::path file = SavedWorld({"a"});
    // The state folder and the world's path together pick the copy, so this object and the frame
    // speak of the same file.
    const RecoveryCopy copy(State(), file);
    ToolWorldDefinition changed(nullptr, file);
    changed.AddSymbol("b");
    copy.Write(changed);
    const auto left = ReadBytes(copy.Path());

    frame->OpenWorld(file);
    // OpenWorld did not offer the copy; OfferRecovery does so as a separate step. The Open command
    // further down does both.
    wxTEST_DIALOG(frame->OfferRecovery(), ExpectRestore(file, copy.WrittenAt(), wxID_CANCEL));
    AddSymbol("c");
    // The recovery timer's moment, without waiting for it.
    wxTimer timer;
    wxTimerEvent due(timer);
    // Delivers a timer event made by hand, so the frame acts at once as if its timer had run out,
    // with the unsaved "c" in the world.
    frame->ProcessWindowEvent(due);
    EXPECT_EQ(ReadBytes(copy.Path()), left) << "this session's copy replaced the earlier one";
    wxTEST_DIALOG(Command(MainSystemFrame::QuitId), ExpectSaveChanges("saved.tsy", wxID_NO));
    EXPECT_TRUE(copy.Exists()) << "Quit removed a copy nobody answered for";
    PumpFor(0.05);

    frame = new MainSystemFrame(resources.get(), State());
    frame->Show();
    wxTEST_DIALOG(Command(MainSystemFrame::OpenId), ExpectWorldFile(openFile, file),
                  ExpectRestore(file, copy.WrittenAt(), wxID_YES));
    // The symbols come from the earlier session's copy. The "c" added in between is gone, as
    // "Don't Save" gave it up.
    EXPECT_EQ(ListedTexts(), (std::vector<std::string>{"a", "b"}));
}

TEST_F(MainSystemFrameTest, ACopyIsKeptWhileChangesAreUnsavedAndGoesWithTheSave) {
    const RecoveryCopy untitled(State(), std::nullopt);
    AddSymbol("Tree");
    // Waits up to 15 seconds, longer than the 10 within which the copy is due, so a slow machine
    // does not fail the test.
    EXPECT_TRUE(PumpUntil([&] { return untitled.Exists(); }, 15.0))
        << "no recovery copy within 10 seconds of the change";
    const fs::path file = folder.Path() / "tree.tsy";
    wxTEST_DIALOG(Command(MainSystemFrame::SaveId), ExpectWorldFile(saveAsFile, file));
    EXPECT_FALSE(untitled.Exists());
    // The save moved the world from untitled to a path, so a copy must be left under neither.
    EXPECT_FALSE(RecoveryCopy(State(), file).Exists());
}

// A close nobody may refuse (the desktop session ends) asks nothing, so it must not take the
// last changes with it, even before the recovery timer has come.
TEST_F(MainSystemFrameTest, ACloseThatCannotBeRefusedKeepsTheChangesInTheRecoveryCopy) {
    const RecoveryCopy untitled(State(), std::nullopt);
    AddSymbol("Tree");
    // Rules out the timer as the source: a copy found after the close can then only have been
    // written by the close.
    ASSERT_FALSE(untitled.Exists());
    wxTEST_DIALOG(frame->Close(true), ExpectNoDialog());
    frame = nullptr;
    ASSERT_TRUE(untitled.Exists());
    EXPECT_NE(untitled.Restore(nullptr)->FindSymbol("Tree"), nullptr);
}

TEST_F(MainSystemFrameTest, ARecoveryCopyIsRestoredModifiedOrDiscardedOrSetAsideWhenDamaged) {
    const fs::path file = SavedWorld({"a"});
    const RecoveryCopy copy(State(), file);
    ToolWorldDefinition changed(nullptr, file);
    changed.AddSymbol("b");

    copy.Write(changed);
    frame->OpenWorld(file);
    wxTEST_DIALOG(frame->OfferRecovery(), ExpectRestore(file, copy.WrittenAt(), wxID_YES));
    EXPECT_EQ(ListedTexts(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(frame->World().FilePath(), file);
    // The title names the original file but marks the world as changed, because the restored "b"
    // is not in that file yet.
    EXPECT_EQ(Title(), EditorText::FrameTitle(file, true));

    // Writes the copy again, and opening the file anew drops the restored state, so Discard starts
    // from the same point as Restore did.
    copy.Write(changed);
    frame->OpenWorld(file);
    wxTEST_DIALOG(frame->OfferRecovery(), ExpectRestore(file, copy.WrittenAt(), wxID_NO));
    EXPECT_FALSE(copy.Exists());
    EXPECT_EQ(ListedTexts(), (std::vector<std::string>{"a"}));
    // Without a copy nothing is asked.
    wxTEST_DIALOG(frame->OfferRecovery(), ExpectNoDialog());

    std::ofstream(copy.Path(), std::ios::binary) << "damaged";
    const std::string damage = WorldReadError(copy.Path());
    fs::path aside = copy.Path();
    // Appends to the file name itself without a separator, so the damaged copy is expected next to
    // its old place.
    aside += ".damaged";
    // Restore is chosen, but the copy cannot be read: the message gives the reason and the new
    // place, and the open world stays.
    wxTEST_DIALOG(frame->OfferRecovery(), ExpectRestore(file, copy.WrittenAt(), wxID_YES),
                  ExpectMessage(EditorText::RecoveryUnreadable(damage, aside),
                                EditorText::recoveryFailedCaption));
    EXPECT_FALSE(copy.Exists());
    EXPECT_TRUE(fs::exists(aside));
    EXPECT_EQ(ListedTexts(), (std::vector<std::string>{"a"}));
}

}  // namespace
