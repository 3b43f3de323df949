/*
 * Converts text and paths between the engine's byte strings and wxString, passing outgoing bytes
 * through ShowableName first because wxString::FromUTF8 yields an empty string for invalid UTF-8.
 */
#include "editor/wx/WxText.h"

#include "editor/core/EditorText.h"

namespace WxText {

wxString ToWx(std::string_view text) {
    return wxString::FromUTF8(EditorText::ShowableName(text));
}

std::string FromWx(const wxString& text) {
    const wxScopedCharBuffer bytes = text.utf8_str();
    // The explicit length keeps embedded NULs.
    return std::string(bytes.data(), bytes.length());
}

std::filesystem::path PathFromWx(const wxString& path) {
    const wxCharBuffer bytes = path.fn_str();
    return std::filesystem::path(std::string(bytes.data()));
}

wxString PathToWx(const std::filesystem::path& path) {
    return ToWx(path.native());
}

}  // namespace WxText
