#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// Texts the editor's windows show, computed without the toolkit.
namespace EditorText {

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

// "Undo Set Threshold", or "Undo" alone when there is no step; likewise for "Redo".
std::string StepLabel(std::string_view action, std::string_view stepName);

// Names are bytes and need not be UTF-8, but the toolkit shows only valid UTF-8: every byte
// that does not start a valid sequence is shown as U+FFFD. Valid UTF-8 comes back unchanged.
std::string ShowableName(std::string_view name);

}  // namespace EditorText
