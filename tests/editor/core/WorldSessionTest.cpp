/*
 * Drives an editing session the way a window would, from opening and editing a world to saving,
 * closing and recovering it, with scripted answers in place of dialogs. A test queues the answers,
 * calls the session, then compares what was asked and reported, the files on disk and the
 * session's own state. World files, the recent list and recovery copies share one scratch folder,
 * so a second session in the same test finds what the first one left. Worlds that stand for other
 * programs or earlier sessions are built directly, without going through the session.
 */
#include "editor/core/WorldSession.h"

#include "editor/core/EditorText.h"
#include "foundation/StandardAllocator.h"
#include "resources/FileFetcher.h"
#include "resources/ResourceManager.h"
#include "tests/support/SourceFolders.h"
#include "tests/world/ScratchFolder.h"
#include "tests/world/WorldReadError.h"
#include "world/WorldDefinition.h"
#include "world/WorldFolder.h"

#include <gtest/gtest.h>

#include <deque>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Prompts = WorldSession::Prompts;

// Answers the session's questions from a script, in order, and keeps everything it was asked
// or told. A question the script has no answer for fails the test and is answered as cancelled.
class ScriptedPrompts : public Prompts {
public:
    // Comparing message and caption together lets a test check a whole conversation, in order,
    // with one EXPECT_EQ.
    struct Said {
        std::string message;
        std::string caption;
        bool operator==(const Said&) const = default;
    };

    // Each kind of question has its own queue, used from the front. The queues do not fix the
    // order between different kinds of question; that shows in said.
    std::deque<SaveChoice> saveChoices;
    std::deque<FolderChoice> folderChoices;
    std::deque<bool> replaceChoices;
    std::deque<RestoreChoice> restoreChoices;
    std::deque<std::optional<fs::path>> saveFiles;
    // Questions carry the questions caption; reports their own.
    std::vector<Said> said;
    // Holds reports only, while said holds questions too, so an index into one does not fit the
    // other once a question has been asked.
    std::vector<Severity> severities;

    // True once the script is used up. Tests check it at the end to catch an expected question
    // that was never asked, which Next cannot notice.
    bool Answered() const {
        return saveChoices.empty() && folderChoices.empty() && replaceChoices.empty() &&
               restoreChoices.empty() && saveFiles.empty();
    }

    SaveChoice AskSaveChanges(const std::string& question) override {
        return Next(saveChoices, question, SaveChoice::Cancel);
    }
    FolderChoice AskFolderOrFile(const std::string& question) override {
        return Next(folderChoices, question, FolderChoice::Cancel);
    }
    bool AskReplace(const std::string& question) override {
        return Next(replaceChoices, question, false);
    }
    RestoreChoice AskRestore(const std::string& question) override {
        return Next(restoreChoices, question, RestoreChoice::Neither);
    }
    // The proposed path is ignored and a fixed text is logged, so tests can find this question in
    // said like the others. An empty optional in the queue stands for a dialog closed without a
    // choice.
    std::optional<fs::path> ChooseSaveFile(const fs::path&) override {
        return Next(saveFiles, "choose a file to save as", std::optional<fs::path>());
    }
    void Report(const std::string& message, const char* caption, Severity severity) override {
        said.push_back({message, caption});
        severities.push_back(severity);
    }

private:
    template <class Answer>
    Answer Next(std::deque<Answer>& answers, const std::string& question, Answer cancelled) {
        // Logged before the queue is looked at, so an unexpected question appears in said as well.
        said.push_back({question, EditorText::questionCaption});
        if (answers.empty()) {
            // Records the failure without stopping the test; the caller passes the answer that
            // makes the session back out, so nothing is written on a guess.
            ADD_FAILURE() << "unexpected question: " << question;
            return cancelled;
        }
        Answer answer = answers.front();
        answers.pop_front();
        return answer;
    }
};

// A file that cannot be opened gives an empty vector, the same as an empty file.
std::vector<char> ReadBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Builds the entry that Next logs for a question, so expected lists need not repeat the caption.
ScriptedPrompts::Said Question(const std::string& text) {
    return {text, EditorText::questionCaption};
}

class WorldSessionTest : public testing::Test {
protected:
    // Writes the file without the session, whose history and recent list therefore stay untouched.
    // The default name is the same for each call, so a test that needs two files at once must name
    // one of them.
    fs::path SavedWorld(const std::vector<std::string>& names, const std::string& name = "saved") {
        ToolWorldDefinition world(nullptr);
        for (const std::string& symbol : names) {
            world.AddSymbol(symbol);
        }
        const fs::path file = folder.Path() / (name + ".tsy");
        world.Save(file);
        return file;
    }

    // The names come sorted, so expectations do not depend on the order in which symbols were
    // added. The session must have a world open.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const ToolSymbol* symbol : session->World().SymbolsByName()) {
            names.push_back(symbol->Name());
        }
        return names;
    }

    fs::path State() const { return folder.Path() / "state"; }
    // The new session is built before the old one is destroyed, so both exist for a moment on the
    // same state folder. A test that needs the old one finished first calls End before this.
    void Restart() { session = std::make_unique<WorldSession>(resources.get(), State()); }

    // The order of these members matters: the resource manager uses the fetcher, and the session
    // uses the manager and the folder. They are destroyed in reverse, so the session goes while
    // all it uses is still there.
    ScratchFolder folder{"ostrevan-session"};
    FileFetcher fetcher{20000000};
    std::unique_ptr<ResourceManager> resources =
        std::make_unique<ResourceManager>(&StandardAllocator::Instance(), 100000000, fetcher);
    std::unique_ptr<WorldSession> session =
        std::make_unique<WorldSession>(resources.get(), State());
    ScriptedPrompts prompts;
};

TEST_F(WorldSessionTest, TheTitleFollowsTheFileAndTheUnsavedChanges) {
    EXPECT_EQ(session->Title(), EditorText::FrameTitle(std::nullopt, false));
    session->History().AddSymbol("Tree");
    EXPECT_EQ(session->Title(), EditorText::FrameTitle(std::nullopt, true));
    // Undoing the one edit brings the world back to its starting point, so the title loses its
    // mark. The Redo below makes the world modified again, to give Save something to write.
    session->History().Undo();
    EXPECT_EQ(session->Title(), EditorText::FrameTitle(std::nullopt, false));
    session->History().Redo();

    const fs::path file = folder.Path() / "tree.tsy";
    prompts.saveFiles = {file};
    ASSERT_TRUE(session->Save(prompts));
    EXPECT_EQ(session->Title(), EditorText::FrameTitle(file, false));
    EXPECT_EQ(session->Recent().Paths(), (std::vector<fs::path>{file}));
    EXPECT_EQ(session->DialogFolder(), folder.Path());

    // Saved once, Save writes without asking.
    session->History().AddSymbol("Rock");
    EXPECT_TRUE(session->Save(prompts));
    // Read back from the disk rather than from the session, so this shows that Tree and Rock were
    // both written.
    EXPECT_EQ(ToolWorldDefinition(nullptr, file).Symbols().size(), 2u);
    EXPECT_TRUE(prompts.Answered());
    EXPECT_EQ(prompts.said.size(), 1u) << "only the first save asked for a file";
}

TEST_F(WorldSessionTest, EachAnswerToTheSaveQuestionDoesItsPart) {
    using Choice = Prompts::SaveChoice;
    const fs::path kept = folder.Path() / "kept.tsy";
    const struct {
        const char* scenario;
        std::vector<Choice> choices;
        std::vector<std::optional<fs::path>> files;
        // What MayDiscardChanges should return. Declining to save also allows the discard, so this
        // is true in one case where nothing is written.
        bool mayDiscard;
        bool written;
    } cases[] = {
        {"cancelled", {Choice::Cancel}, {}, false, false},
        {"not saved", {Choice::DontSave}, {}, true, false},
        {"saved, but no file chosen", {Choice::Save}, {std::nullopt}, false, false},
        {"saved to a file", {Choice::Save}, {kept}, true, true},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.scenario);
        // A file left by an earlier case would bring up the replace question and spoil the check
        // of what was written.
        fs::remove(kept);
        Restart();
        prompts = ScriptedPrompts();
        EXPECT_TRUE(session->MayDiscardChanges(prompts)) << "nothing to lose, nothing asked";
        EXPECT_TRUE(prompts.said.empty());

        session->History().AddSymbol("Tree");
        prompts.saveChoices.assign(test.choices.begin(), test.choices.end());
        prompts.saveFiles.assign(test.files.begin(), test.files.end());
        EXPECT_EQ(session->MayDiscardChanges(prompts), test.mayDiscard);
        EXPECT_TRUE(prompts.Answered());
        ASSERT_FALSE(prompts.said.empty());
        EXPECT_EQ(prompts.said[0], Question(EditorText::SaveChangesQuestion(std::nullopt)));
        EXPECT_EQ(fs::exists(kept), test.written);
        // Agreeing to lose the changes does not undo them: after DontSave the world still counts
        // as modified, and only the written case clears it.
        EXPECT_EQ(session->History().IsModified(), !test.written);
    }
}

TEST_F(WorldSessionTest, SaveAsksBeforeReplacingAnotherFileOrOneChangedOnDisk) {
    session->History().AddSymbol("mine");
    const fs::path other = folder.Path() / "other.tsy";
    std::ofstream(other, std::ios::binary) << "someone else's";
    const auto otherBytes = ReadBytes(other);

    // The two names serve two SaveAs calls. Refusing to replace the first file ends that call with
    // false; it does not go back to choosing a file.
    prompts.saveFiles = {other, folder.Path() / "new1"};
    prompts.replaceChoices = {false};
    EXPECT_FALSE(session->SaveAs(prompts));
    EXPECT_EQ(ReadBytes(other), otherBytes);
    EXPECT_EQ(prompts.said.back(), Question(EditorText::ReplaceExistingQuestion(other)));
    // No replace answer is queued now: new1.tsy does not exist, so asking would fail the test.
    EXPECT_TRUE(session->SaveAs(prompts));
    const fs::path file = folder.Path() / "new1.tsy";
    EXPECT_EQ(session->World().FilePath(), file) << "the extension is added";

    // Another program saves the file meanwhile.
    ToolWorldDefinition theirs(nullptr, file);
    theirs.AddSymbol("theirs");
    theirs.Save(file);
    session->History().AddSymbol("more");
    prompts.replaceChoices = {false, true};
    EXPECT_FALSE(session->Save(prompts));
    EXPECT_EQ(prompts.said.back(), Question(EditorText::ChangedOnDiskQuestion(file)));
    // After the refusal the other program's symbol must still be in the file; the next Save,
    // answered with true, puts the session's world there.
    EXPECT_NE(ToolWorldDefinition(nullptr, file).FindSymbol("theirs"), nullptr);
    EXPECT_TRUE(session->Save(prompts));
    EXPECT_NE(ToolWorldDefinition(nullptr, file).FindSymbol("more"), nullptr);
    // The session's own save is no change by another program.
    session->History().AddSymbol("again");
    // Both replace answers are used up, so a question here would fail the test. The session must
    // therefore have taken note of the file as its last save left it.
    EXPECT_TRUE(session->Save(prompts));
    EXPECT_TRUE(prompts.Answered());
}

TEST_F(WorldSessionTest, AReadOnlyOrUnwritableFileIsReportedAndTheChangesStayUnsaved) {
    const fs::path file = SavedWorld({"a"});
    session->Open(file);
    session->History().AddSymbol("b");
    fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const auto before = ReadBytes(file);
    EXPECT_FALSE(session->Save(prompts));
    // Write permission is given back as soon as Save has been refused, so the SaveAs further down
    // fails because of its missing folder alone.
    fs::permissions(file, fs::perms::owner_write, fs::perm_options::add);
    EXPECT_EQ(ReadBytes(file), before);

    const fs::path unwritable = folder.Path() / "no-such-folder" / "world.tsy";
    std::string cannotWrite;
    // The expected message comes from making the same failure happen directly, so the test does
    // not depend on its wording, which can vary with the system.
    try {
        ToolWorldDefinition(nullptr).Save(unwritable);
    } catch (const ToolWorldDefinition::SaveException& error) {
        cannotWrite = error.what();
    }
    prompts.saveFiles = {unwritable};
    EXPECT_FALSE(session->SaveAs(prompts));

    // The read-only refusal comes first with no question before it: Save reports and stops instead
    // of offering another name.
    const std::vector<ScriptedPrompts::Said> expected = {
        {EditorText::ReadOnlyRefusal(file), EditorText::saveFailedCaption},
        Question("choose a file to save as"),
        {cannotWrite, EditorText::saveFailedCaption},
    };
    EXPECT_EQ(prompts.said, expected);
    EXPECT_TRUE(session->History().IsModified());
    // A failed SaveAs must not move the world to the new path, or the next Save would go to a file
    // that was never written.
    EXPECT_EQ(session->World().FilePath(), file);
    EXPECT_EQ(session->Title(), EditorText::FrameTitle(file, true));
}

TEST_F(WorldSessionTest, AWorldThatCannotBeReadIsReportedAndTheOpenWorldStays) {
    session->History().AddSymbol("Kept");
    const fs::path damaged = folder.Path() / "damaged.tsy";
    std::ofstream(damaged, std::ios::binary) << "no world";
    // Reading the damaged file outside the session gives the message to expect. The check below
    // makes sure there is one, as an empty text would prove little.
    const std::string damage = WorldReadError(damaged);
    ASSERT_FALSE(damage.empty());

    EXPECT_FALSE(session->OpenShowingError(damaged, prompts));
    EXPECT_EQ(prompts.said,
              (std::vector<ScriptedPrompts::Said>{{damage, EditorText::openFailedCaption}}));
    EXPECT_EQ(Names(), (std::vector<std::string>{"Kept"}));
    EXPECT_TRUE(session->History().CanUndo()) << "the history stays with its world";
    // A file enters the recent list once it has opened, so a failed attempt leaves no entry.
    EXPECT_TRUE(session->Recent().Paths().empty());
}

TEST_F(WorldSessionTest, ModelsThatCannotLoadAreReportedTogetherOnOpening) {
    const fs::path missing = folder.Path() / "missing.obj";
    const fs::path file = folder.Path() / "models.tsy";
    {
        // This world has no resource manager and loads no models; it only stores their paths. The
        // failure appears when the session opens the file with its own resources.
        ToolWorldDefinition world(nullptr);
        world.SetModel(world.AddSymbol("Good"), ExampleWorldsFolder() / "models" / "cube.obj");
        world.SetModel(world.AddSymbol("Missing"), missing);
        world.Save(file);
    }
    // A model that cannot load does not keep the world from opening, so the result is true and the
    // report is a warning.
    EXPECT_TRUE(session->OpenShowingError(file, prompts));
    ASSERT_EQ(prompts.said.size(), 1u);
    EXPECT_EQ(prompts.said[0].caption, EditorText::modelsFailedCaption);
    EXPECT_NE(prompts.said[0].message.find("Missing: " + missing.string()), std::string::npos)
        << prompts.said[0].message;
    EXPECT_EQ(prompts.said[0].message.find("Good"), std::string::npos);
    EXPECT_EQ(prompts.severities, (std::vector{Prompts::Severity::Warning}));
    EXPECT_EQ(session->Recent().Paths(), (std::vector<fs::path>{file}));
}

TEST_F(WorldSessionTest, AWorldFolderIsTitledByItsNameAndSavedAsFolderOrFile) {
    const fs::path spiral = folder.Path() / "spiral";
    // The test saves into the folder later, so it works on a copy and leaves the example as it is.
    fs::copy(ExampleWorldsFolder() / "spiral", spiral, fs::copy_options::recursive);
    // The folder, its "symbols.txt" and the folder with a trailing separator are one world.
    for (const fs::path& given :
         {spiral, spiral / WorldSession::worldFolderFile, fs::path(spiral.string() + "/")}) {
        session->Open(given);
        // The three spellings must be reduced to one path before the title is made. Otherwise the
        // trailing separator or the file name would show up in it.
        EXPECT_EQ(session->Title(), EditorText::FrameTitle(spiral)) << given;
    }
    ASSERT_FALSE(Names().empty());

    using Choice = Prompts::FolderChoice;
    session->History().AddSymbol("Added");
    // One answer for each of the next three saves: the first changes nothing, the second writes
    // the folder, and the third leads on to choosing a file.
    prompts.folderChoices = {Choice::Cancel, Choice::Folder, Choice::WorldFile};
    EXPECT_FALSE(session->Save(prompts));
    EXPECT_EQ(prompts.said.back(), Question(EditorText::FolderOrFileQuestion(spiral)));
    EXPECT_TRUE(session->History().IsModified());
    EXPECT_TRUE(session->Save(prompts));
    EXPECT_FALSE(session->History().IsModified());
    {
        // Built from the folder on disk with a world of its own, so finding the symbol shows that
        // the save reached the files.
        ToolWorldDefinition reread(nullptr);
        WorldFolder(spiral).BuildWorld(reread);
        EXPECT_NE(reread.FindSymbol("Added"), nullptr);
    }

    session->History().AddSymbol("More");
    const fs::path file = folder.Path() / "spiral.tsy";
    prompts.saveFiles = {file};
    EXPECT_TRUE(session->Save(prompts));
    EXPECT_EQ(session->Title(), EditorText::FrameTitle(file));
    // A world file now: saving asks nothing more.
    session->History().AddSymbol("Last");
    // Neither queue has an answer left, so asking for folder or file, or for a name, would fail
    // the test.
    EXPECT_TRUE(session->Save(prompts));
    EXPECT_TRUE(prompts.Answered());
}

TEST_F(WorldSessionTest, TheWindowHearsOfAWorldBeforeItGoesAndAfterTheNextIsIn) {
    std::vector<std::string> heard;
    // Reads the session's current world at the moment of the notice. In the closing notice this
    // must still be the old world, and in the opened notice already the new one.
    const auto names = [&] {
        std::string all;
        for (const ToolSymbol* symbol : session->World().SymbolsByName()) {
            all += symbol->Name();
        }
        return all;
    };
    // The notices are set up after the session has its first world, so that opening is not heard.
    // They are locals and go before the fixture's session does.
    WorldSession::Notice closing(session->Closing(),
                                 [&] { heard.push_back("closing " + names()); });
    WorldSession::Notice opened(session->Opened(), [&] { heard.push_back("opened " + names()); });
    WorldSession::Notice changed(session->Changed(), [&] { heard.push_back("changed"); });

    session->History().AddSymbol("a");
    prompts.saveChoices = {Prompts::SaveChoice::DontSave};
    session->New(prompts);
    session->Open(SavedWorld({"b"}));
    // The world just opened has no changes, so even a close that may be refused asks nothing.
    EXPECT_TRUE(session->MayClose(prompts, true));
    session->End();
    EXPECT_FALSE(session->IsOpen());
    EXPECT_FALSE(session->MayClose(prompts, true)) << "nothing is left to close";
    // Ending twice must be harmless: the expected list has a single "closing b" at its end.
    session->End();

    // New and Open each give closing, opened, changed in that order. The blank after "opened" and
    // "closing" is the empty world that New made, and End closes b with nothing to follow.
    EXPECT_EQ(heard, (std::vector<std::string>{"changed", "closing a", "opened ", "changed",
                                               "closing ", "opened b", "changed", "closing b"}));
}

TEST_F(WorldSessionTest, ACloseThatCannotBeRefusedAsksNothing) {
    session->History().AddSymbol("a");
    // MayClose only gives an answer and ends nothing, so the same session with the same unsaved
    // symbol can be asked again below.
    EXPECT_TRUE(session->MayClose(prompts, false));
    EXPECT_TRUE(prompts.said.empty());
    prompts.saveChoices = {Prompts::SaveChoice::Cancel};
    EXPECT_FALSE(session->MayClose(prompts, true));
    EXPECT_TRUE(session->IsOpen());
}

TEST_F(WorldSessionTest, SymbolsAreAddedAsTypedAndRefusedWhenNamelessTakenOrInUse) {
    // A world without symbols has nothing to preview; the same call succeeds once Tree has been
    // added.
    EXPECT_FALSE(session->MayPreview(prompts));
    EXPECT_TRUE(session->AddSymbol("Tree", prompts));
    // Blanks and case are kept, so this is a second symbol beside Tree and not a duplicate of it.
    EXPECT_TRUE(session->AddSymbol(" tree ", prompts));
    EXPECT_FALSE(session->AddSymbol("Tree", prompts));
    EXPECT_FALSE(session->AddSymbol("", prompts));
    EXPECT_TRUE(session->MayPreview(prompts));
    EXPECT_FLOAT_EQ(session->World().FindSymbol("Tree")->EngineSymbol()->Threshold(),
                    WorldSession::newSymbolThreshold);

    ToolWorldDefinition& world = session->World();
    ToolProduction* production = world.CreateProduction(world.FindSymbol("Tree"), FadeType::NoFade);
    session->AddSymbol("Leaf", prompts);
    // Tree now has a production and Leaf is a child in it. Both count as in use, so the two
    // removals below are refused for different reasons with the same message.
    world.AddChild(production, world.FindSymbol("Leaf"));
    EXPECT_FALSE(session->RemoveSymbol("Tree", prompts));
    EXPECT_FALSE(session->RemoveSymbol("Leaf", prompts));
    EXPECT_FALSE(session->RemoveSymbol("Nothing", prompts)) << "no such symbol, nothing said";
    // Removal goes by the exact name too: the symbol with the blanks goes and Tree stays.
    EXPECT_TRUE(session->RemoveSymbol(" tree ", prompts));
    EXPECT_EQ(Names(), (std::vector<std::string>{"Leaf", "Tree"}));

    const std::vector<ScriptedPrompts::Said> expected = {
        {EditorText::previewRefusal, EditorText::previewFailedCaption},
        {EditorText::duplicateName, EditorText::addSymbolFailedCaption},
        {EditorText::emptyName, EditorText::addSymbolFailedCaption},
        {EditorText::symbolInUse, EditorText::removeSymbolFailedCaption},
        {EditorText::symbolInUse, EditorText::removeSymbolFailedCaption},
    };
    EXPECT_EQ(prompts.said, expected);
}

TEST_F(WorldSessionTest, ARecentWorldThatHasGoneIsReportedAndForgotten) {
    const fs::path file = SavedWorld({"a"});
    ASSERT_TRUE(session->OpenShowingError(file, prompts));
    // Given its own name so that it does not overwrite the first file. Opened last, it stands at
    // index 0 with the first file behind it.
    const fs::path gone = SavedWorld({"b"}, "gone");
    ASSERT_TRUE(session->OpenShowingError(gone, prompts));
    fs::remove(gone);
    int recentChanges = 0;
    // Set up after both worlds have been opened, so it counts the one change made by dropping the
    // missing file.
    WorldSession::Notice recentChanged(session->RecentChanged(), [&] { ++recentChanges; });

    session->OpenRecent(0, prompts);
    EXPECT_EQ(prompts.said, (std::vector<ScriptedPrompts::Said>{
                                {EditorText::NoLongerThere(gone), EditorText::openFailedCaption}}));
    EXPECT_EQ(session->Recent().Paths(), (std::vector<fs::path>{file}));
    EXPECT_EQ(recentChanges, 1);
    // The list has one entry left, so index 5 is past its end and must be ignored. Index 0 now
    // means the first file, and opening it replaces world b with a.
    session->OpenRecent(5, prompts);
    session->OpenRecent(0, prompts);
    EXPECT_EQ(Names(), (std::vector<std::string>{"a"}));
}

class WorldSessionRecoveryTest : public WorldSessionTest {
protected:
    // A copy of the saved world with one more symbol, as a crashed session leaves it.
    RecoveryCopy LeftCopy(const fs::path& file) {
        // Made from the same state folder and file the session uses, so both arrive at the same
        // path.
        const RecoveryCopy copy(State(), file);
        ToolWorldDefinition changed(nullptr, file);
        changed.AddSymbol("recovered");
        copy.Write(changed);
        return copy;
    }
};

TEST_F(WorldSessionRecoveryTest, TheCopyIsDueOnlyWhileChangesAreUnsavedAndGoesWithTheSave) {
    const RecoveryCopy untitled(State(), std::nullopt);
    EXPECT_FALSE(session->RecoveryCopyDue());
    // Asking for a copy when none is due writes nothing, so a caller can do so without checking
    // first.
    session->KeepRecoveryCopy();
    EXPECT_FALSE(untitled.Exists());

    session->History().AddSymbol("Tree");
    EXPECT_TRUE(session->RecoveryCopyDue());
    session->KeepRecoveryCopy();
    EXPECT_TRUE(untitled.Exists());
    // Undoing back to where the world started leaves nothing to recover.
    session->History().Undo();
    EXPECT_FALSE(untitled.Exists());

    session->History().Redo();
    // At this point the world has no file, so the copy lies at the untitled path. The save gives
    // the world a path of its own, and afterwards neither place may hold a copy.
    session->KeepRecoveryCopy();
    const fs::path file = folder.Path() / "tree.tsy";
    prompts.saveFiles = {file};
    ASSERT_TRUE(session->Save(prompts));
    EXPECT_FALSE(untitled.Exists());
    EXPECT_FALSE(RecoveryCopy(State(), file).Exists());
}

TEST_F(WorldSessionRecoveryTest, ACopyIsRestoredModifiedOrDiscardedOrAskedForAgain) {
    using Choice = Prompts::RestoreChoice;
    const fs::path file = SavedWorld({"a"});
    const RecoveryCopy copy = LeftCopy(file);
    session->Open(file);
    prompts.restoreChoices = {Choice::Neither, Choice::Restore};
    session->OfferRecovery(prompts);
    EXPECT_EQ(prompts.said.back(), Question(EditorText::RestoreQuestion(file, copy.WrittenAt())));
    // Neither puts the question off: the world is unchanged and the copy stays, so the next call
    // can ask again and restore it.
    EXPECT_EQ(Names(), (std::vector<std::string>{"a"}));
    EXPECT_TRUE(copy.Exists());
    session->OfferRecovery(prompts);
    EXPECT_EQ(Names(), (std::vector<std::string>{"a", "recovered"}));
    // The restored world belongs to the original file and not to the copy's path, and it counts as
    // modified because that file lacks the recovered symbol.
    EXPECT_EQ(session->World().FilePath(), file);
    EXPECT_EQ(session->Title(), EditorText::FrameTitle(file, true));
    EXPECT_TRUE(session->RecoveryCopyDue()) << "the restored work is this session's to keep";

    // Leaves a fresh copy for the Discard answer. The Open that follows takes no prompts, so it
    // replaces the modified world without asking.
    LeftCopy(file);
    session->Open(file);
    prompts.restoreChoices = {Choice::Discard};
    session->OfferRecovery(prompts);
    EXPECT_FALSE(copy.Exists());
    EXPECT_EQ(Names(), (std::vector<std::string>{"a"}));
    const std::size_t asked = prompts.said.size();
    session->OfferRecovery(prompts);
    EXPECT_EQ(prompts.said.size(), asked) << "without a copy nothing is asked";
    EXPECT_TRUE(prompts.Answered());
}

TEST_F(WorldSessionRecoveryTest, ADamagedCopyIsReportedAndSetAside) {
    const fs::path file = SavedWorld({"a"});
    const RecoveryCopy copy(State(), file);
    fs::create_directories(State());
    std::ofstream(copy.Path(), std::ios::binary) << "damaged";
    // Taken before the session runs, because the file is moved away when the restore fails.
    const std::string damage = WorldReadError(copy.Path());
    fs::path aside = copy.Path();
    // This adds to the file name itself, where the slash operator would name a file in a folder
    // below it.
    aside += ".damaged";

    session->Open(file);
    prompts.restoreChoices = {Prompts::RestoreChoice::Restore};
    session->OfferRecovery(prompts);
    EXPECT_EQ(prompts.said.back(),
              (ScriptedPrompts::Said{EditorText::RecoveryUnreadable(damage, aside),
                                     EditorText::recoveryFailedCaption}));
    EXPECT_FALSE(copy.Exists());
    EXPECT_TRUE(fs::exists(aside));
    // The failed restore leaves the world as it was opened, and unmodified, so there is nothing to
    // save.
    EXPECT_EQ(Names(), (std::vector<std::string>{"a"}));
    EXPECT_FALSE(session->History().IsModified());
}

// A copy left by an earlier session belongs to the user until they answer Restore or Discard:
// this session's edits, saves and close leave it alone, and opening the world offers it again.
TEST_F(WorldSessionRecoveryTest, AnUnansweredCopyIsNeitherOverwrittenNorRemoved) {
    const fs::path file = SavedWorld({"a"});
    const RecoveryCopy copy = LeftCopy(file);
    const auto left = ReadBytes(copy.Path());
    session->Open(file);
    prompts.restoreChoices = {Prompts::RestoreChoice::Neither};
    session->OfferRecovery(prompts);

    session->History().AddSymbol("mine");
    // The changes are unsaved, yet no copy is due: it would go to the path where the unanswered
    // one lies.
    EXPECT_FALSE(session->RecoveryCopyDue());
    session->KeepRecoveryCopy();
    prompts.saveChoices = {Prompts::SaveChoice::DontSave};
    EXPECT_TRUE(session->MayClose(prompts, true));
    // End comes before the comparison because closing is the last step that could remove the copy.
    session->End();
    EXPECT_EQ(ReadBytes(copy.Path()), left);

    Restart();
    prompts.restoreChoices = {Prompts::RestoreChoice::Restore};
    // OpenChosen makes the offer itself, so the queued answer is used without a call to
    // OfferRecovery.
    session->OpenChosen(file, prompts);
    EXPECT_EQ(Names(), (std::vector<std::string>{"a", "recovered"}));
    EXPECT_TRUE(prompts.Answered());
}

// Changes the user chose not to save take their copy with them once the next world is in.
TEST_F(WorldSessionRecoveryTest, OpeningAnotherWorldRemovesTheCopyOfTheChangesLetGo) {
    const RecoveryCopy untitled(State(), std::nullopt);
    session->History().AddSymbol("let go");
    session->KeepRecoveryCopy();
    ASSERT_TRUE(untitled.Exists());

    const fs::path damaged = folder.Path() / "damaged.tsy";
    std::ofstream(damaged, std::ios::binary) << "no world";
    // No save answer is queued: OpenChosen does not ask about the changes, so a caller who wants
    // the question calls MayDiscardChanges first.
    session->OpenChosen(damaged, prompts);
    EXPECT_TRUE(untitled.Exists()) << "a world that did not open let nothing go";

    // The order matters: the old copy may go only when the new world has opened, or a failed
    // attempt would cost the user both.
    session->OpenChosen(SavedWorld({"a"}), prompts);
    EXPECT_FALSE(untitled.Exists());
    EXPECT_EQ(Names(), (std::vector<std::string>{"a"}));
}

}  // namespace
