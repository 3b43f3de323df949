#pragma once

#include <wx/string.h>

#include <filesystem>
#include <string>
#include <string_view>

// Text between the engine (bytes, UTF-8 where they are text) and the toolkit.
namespace WxText {

// Bytes that are not valid UTF-8 are shown as U+FFFD, never dropped with the rest of the text.
wxString ToWx(std::string_view text);
// What the user typed, as UTF-8.
std::string FromWx(const wxString& text);
// A path from a file dialog in the file system's own encoding, used as it is.
std::filesystem::path PathFromWx(const wxString& path);
// A path as the user reads it.
wxString PathToWx(const std::filesystem::path& path);

}  // namespace WxText
