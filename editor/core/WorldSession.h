#pragma once

#include "editor/core/EditHistory.h"
#include "editor/core/FileStamp.h"
#include "editor/core/RecentFiles.h"
#include "editor/core/RecoveryCopy.h"
#include "foundation/Connection.h"
#include "foundation/PotentialObject.h"
#include "world/ToolWorldDefinition.h"

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

class ResourceManager;

// The one world being edited and everything about it that needs no window: its history of
// changes, the file or folder it was read from and is saved to, whether it has unsaved changes
// and the title that says so, the recovery copy kept while it has them, and the recent worlds.
// The commands that may lose work (New, Open, closing) ask before they do, and the saves ask
// before they replace what they should not; the questions go to the caller's Prompts, which the
// main window answers with its dialogs and tests with their script.
//
// GUI thread only, like the world.
class WorldSession {
public:
    using Notice = EventDetails::Connection<void()>;

    // The questions and reports of the session's commands.
    class Prompts {
    public:
        enum class SaveChoice { Save, DontSave, Cancel };
        enum class FolderChoice { Folder, WorldFile, Cancel };
        // Neither Restore nor Discard (the question was closed): the copy is offered again.
        enum class RestoreChoice { Restore, Discard, Neither };

        virtual ~Prompts() = default;
        virtual SaveChoice AskSaveChanges(const std::string& question) = 0;
        virtual FolderChoice AskFolderOrFile(const std::string& question) = 0;
        // True to replace.
        virtual bool AskReplace(const std::string& question) = 0;
        virtual RestoreChoice AskRestore(const std::string& question) = 0;
        // The file to save as, chosen from `folder` on; nothing when the user cancels.
        virtual std::optional<std::filesystem::path> ChooseSaveFile(
            const std::filesystem::path& folder) = 0;
        // A report the user confirms: a refusal (Plain), models that cannot load (Warning), or
        // a file that cannot be read or written (Error).
        enum class Severity { Plain, Warning, Error };
        virtual void Report(const std::string& message, const char* caption, Severity severity) = 0;
    };

    // The file that makes a folder a world folder; choosing it opens its folder.
    static constexpr const char* worldFolderFile = "symbols.txt";
    // The threshold of a symbol added by name.
    static constexpr float newSymbolThreshold = 0.02f;

    // Starts with a new empty world. While the world has unsaved changes, a recovery copy of
    // it is kept in `stateFolder`, which also holds the recent worlds.
    WorldSession(ResourceManager* resources, std::filesystem::path stateFolder);
    WorldSession(const WorldSession&) = delete;
    WorldSession& operator=(const WorldSession&) = delete;

    // False once End has let the world go: every command then does nothing.
    bool IsOpen() const { return world != nullptr; }
    ToolWorldDefinition& World() const;
    EditHistory& History() const;
    const RecentFiles& Recent() const { return recent; }

    // "Ostrevan - " and what the world was read from, marked while it has unsaved changes.
    std::string Title() const;
    // The world's file, or the folder it was read from.
    std::optional<std::filesystem::path> ShownPath() const;
    // Where the file dialogs start: the world's folder, or the newest recent world's.
    std::filesystem::path DialogFolder() const;

    // Fired after every change of the history or of which world is open: the title and the
    // Edit menu may have changed, and so may whether a recovery copy is due.
    Notice::List& Changed() { return changed; }
    // Fired before the open world goes (New, Open, a restore, End), while it is still there.
    Notice::List& Closing() { return closing; }
    // Fired after another world has been put in place.
    Notice::List& Opened() { return opened; }
    // Fired after the list of recent worlds has changed.
    Notice::List& RecentChanged() { return recentChanged; }

    // Reads the world file, or the world folder (given as the folder or its "symbols.txt"), and
    // puts it in place of the current world. A world that cannot be read throws the reader's
    // exception and leaves the current world as it was.
    void Open(const std::filesystem::path& file);
    // As Open, but a file that cannot be read is reported, and so, in one more report, is every
    // model of the world that cannot be loaded; a world opened is added to the recent ones.
    // False when the file could not be read.
    bool OpenShowingError(const std::filesystem::path& file, Prompts& prompts);
    // File > Open once the user has chosen the file (and has let unsaved changes go): the
    // changes discarded take their recovery copy with them, and a copy of the opened world is
    // offered.
    void OpenChosen(const std::filesystem::path& file, Prompts& prompts);
    // The recent world at `index`; one that is no longer there is reported and forgotten.
    void OpenRecent(std::size_t index, Prompts& prompts);
    // Replaces the world by a new empty one once unsaved changes may go.
    void New(Prompts& prompts);

    // Asks whether to save unsaved changes; true when the world may go (saved, or the user
    // chose not to save), false when the user cancelled or the save failed.
    bool MayDiscardChanges(Prompts& prompts);
    // Save, or Save As for a world without a file; false when nothing was written.
    bool Save(Prompts& prompts);
    bool SaveAs(Prompts& prompts);

    // When a recovery copy of the open world is there (left by a crash), asks whether to
    // restore it: Restore opens it, modified, to be saved to the world's file; Discard removes
    // it. A damaged copy is reported and set aside.
    void OfferRecovery(Prompts& prompts);
    // Whether the recovery copy should be written a little after now: the world has unsaved
    // changes and no copy of an earlier session is waiting for an answer.
    bool RecoveryCopyDue() const;
    // Writes the recovery copy when it is due; throws SafeFileWriter::WriteException when it
    // cannot.
    void KeepRecoveryCopy() const;

    // The window is closing: unless `mayRefuse` is false (the session ends, the program forces
    // it), unsaved changes are asked about first. False when the user keeps the world; true
    // when the world may go, which End then does.
    bool MayClose(Prompts& prompts, bool mayRefuse);
    // Lets the world go, with its models, which are handles on the resource manager. The
    // recovery copy stays unless the changes were saved or discarded.
    void End();

    // Adds a symbol of that name, refusing an empty name and one already taken; false when
    // refused.
    bool AddSymbol(const std::string& name, Prompts& prompts);
    // Removes the symbol of that name, refusing one that a production uses; false when refused
    // or when there is no such symbol.
    bool RemoveSymbol(const std::string& name, Prompts& prompts);
    // Whether there is anything to preview; reports why not.
    bool MayPreview(Prompts& prompts);

private:
    // The folder of a world folder's path, empty for a world file's.
    static std::filesystem::path WorldFolderOf(const std::filesystem::path& file);
    void Replace(std::unique_ptr<ToolWorldDefinition> next,
                 std::optional<std::filesystem::path> folder);
    void Close();
    bool SaveFromFolder(Prompts& prompts);
    // False when the file could not be written, which has been reported.
    bool SaveTo(const std::filesystem::path& file, Prompts& prompts);
    // Reports why a read-only file is not replaced; true when it is read-only.
    static bool RefusedAsReadOnly(const std::filesystem::path& file, Prompts& prompts);
    void ReportModelProblems(Prompts& prompts) const;
    void AddRecent(const std::filesystem::path& file);
    void OnHistoryChanged();
    // The recovery copy of the world's file as it is now, and whether one from an earlier
    // session is already there.
    void FollowRecoveryCopy();
    // Removes this session's recovery copy; one from an earlier session stays until answered.
    void RemoveRecoveryCopy();

    ResourceManager* resources;
    std::filesystem::path stateFolder;
    RecentFiles recent;
    Notice::List changed;
    Notice::List closing;
    Notice::List opened;
    Notice::List recentChanged;

    // Declared so that the listener goes before the history and the world it listens to.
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
};
