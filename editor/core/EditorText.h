#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// Texts the editor's windows show, computed without the toolkit.
namespace EditorText {

// The captions of the editor's message boxes; its questions carry the program's name.
inline constexpr const char* questionCaption = "Ostrevan";
inline constexpr const char* addSymbolFailedCaption = "Error adding symbol";
inline constexpr const char* removeSymbolFailedCaption = "Error removing symbol";
inline constexpr const char* previewFailedCaption = "Error opening preview";
inline constexpr const char* openFailedCaption = "Error opening world";
inline constexpr const char* saveFailedCaption = "Error saving world";
inline constexpr const char* modelsFailedCaption = "Error loading models";
inline constexpr const char* recoveryFailedCaption = "Error restoring unsaved changes";

// The titles of the editor's dialogs, by which its windows are told apart.
inline constexpr const char* addSymbolTitle = "Add Symbol";
inline constexpr const char* addChildTitle = "Add Symbol to Production";
inline constexpr const char* thresholdTitle = "Enter Threshold:";
inline constexpr const char* productionEditorTitle = "Production Editor";
inline constexpr const char* previewTitle = "Preview";
inline constexpr const char* chooseModelTitle = "Choose a file";
inline constexpr const char* openTitle = "Open";
inline constexpr const char* saveAsTitle = "Save As";

inline constexpr const char* duplicateName = "A symbol by that name already exists";
inline constexpr const char* emptyName = "A symbol needs a name.";
inline constexpr const char* symbolInUse =
    "Symbols cannot be deleted if they are on the left or right side of a production.  Delete "
    "them there first.";
inline constexpr const char* previewRefusal =
    "You must have at least one symbol in your world definition to preview.";

// "Ostrevan - " and the world's file path, or "Ostrevan - [untitled]" for a world never saved;
// a "*" before the path or "[untitled]" while the world has unsaved changes.
std::string FrameTitle(const std::optional<std::filesystem::path>& worldFile,
                       bool modified = false);

// The name a prompt gives the world: its file's name, or "untitled".
std::string WorldName(const std::optional<std::filesystem::path>& worldFile);

// "Save changes to “NAME” before closing?"
std::string SaveChangesQuestion(const std::optional<std::filesystem::path>& worldFile);

// "Restore unsaved changes to “NAME” from TIME?"
std::string RestoreQuestion(const std::optional<std::filesystem::path>& worldFile,
                            std::string_view time);

// "“NAME” already exists. Replace it?", before Save As writes over another file.
std::string ReplaceExistingQuestion(const std::filesystem::path& file);

// "“NAME” has been changed by another program since it was opened or saved here. Replace it
// with this version?"
std::string ChangedOnDiskQuestion(const std::filesystem::path& file);

// "“NAME” is read-only. Use Save As to save the world under another name."
std::string ReadOnlyRefusal(const std::filesystem::path& file);

// "Save “NAME” back into its world folder, or as a world file?"
std::string FolderOrFileQuestion(const std::filesystem::path& folder);

// Why a recovery copy was not restored, and where it was set aside.
std::string RecoveryUnreadable(std::string_view error, const std::filesystem::path& aside);

// "NAME is no longer there: PATH", for a recent world that has gone.
std::string NoLongerThere(const std::filesystem::path& file);

// The line the program says when it cannot open the display named by DISPLAY (null or empty
// when it is not set), with its newline.
std::string NoDisplayLine(const char* display);

// "Undo Set Threshold", or "Undo" alone when there is no step; likewise for "Redo".
std::string StepLabel(std::string_view action, std::string_view stepName);

// Names are bytes and need not be UTF-8, but the toolkit shows only valid UTF-8: every byte
// that does not start a valid sequence is shown as U+FFFD. Valid UTF-8 comes back unchanged.
std::string ShowableName(std::string_view name);

}  // namespace EditorText
