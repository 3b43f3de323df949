#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// Texts the editor's windows show, computed without the toolkit.
namespace EditorText {

// "Ostrevan - " and the world's file path, or "Ostrevan - [untitled]" for a world never saved.
std::string FrameTitle(const std::optional<std::filesystem::path>& worldFile);

// Names are bytes and need not be UTF-8, but the toolkit shows only valid UTF-8: every byte
// that does not start a valid sequence is shown as U+FFFD. Valid UTF-8 comes back unchanged.
std::string ShowableName(std::string_view name);

}  // namespace EditorText
