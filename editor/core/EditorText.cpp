/*
 * Builds the window titles, questions and messages of the editor as plain strings from paths,
 * names and flags, and makes arbitrary bytes fit to show. The functions keep no state; the
 * questions and refusals share WorldName for the name they quote. ShowableName walks its input
 * with SequenceLength, copying valid UTF-8 and replacing the rest.
 */
#include "editor/core/EditorText.h"

#include <cstddef>
#include <cstdint>

namespace EditorText {

namespace {

// U+FFFD as its three UTF-8 bytes.
constexpr std::string_view replacementCharacter = "\xEF\xBF\xBD";

// True for 0x80 to 0xBF, the bytes that may follow a lead byte but never start a sequence.
bool IsContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// The length of the valid UTF-8 sequence at the start of `text`, or 0 if there is none there.
// Overlong forms, surrogates and code points above U+10FFFF are not valid.
std::size_t SequenceLength(std::string_view text) {
    // Plain char may be signed; without the cast a byte from 0x80 up could turn negative when
    // widened.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    // Reads the first byte unchecked, so `text` must not be empty; the loop in ShowableName sees
    // to that.
    const unsigned char first = byte(0);
    std::size_t length = 0;
    std::uint32_t codePoint = 0;
    if (first < 0x80) {
        return 1;
    } else if ((first & 0xE0) == 0xC0) {
        length = 2;
        codePoint = first & 0x1F;
    } else if ((first & 0xF0) == 0xE0) {
        length = 3;
        codePoint = first & 0x0F;
    } else if ((first & 0xF8) == 0xF0) {
        length = 4;
        codePoint = first & 0x07;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is invalid, and the loop below must not read past
    // that end.
    if (text.size() < length) {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if (!IsContinuation(byte(i))) {
            return 0;
        }
        // Each continuation byte adds six bits: E2 82 AC gives 0x2, then 0x82, then 0x20AC.
        codePoint = (codePoint << 6) | (byte(i) & 0x3F);
    }
    // Indexed by length, which is 2 to 4 here, so the first two entries only fill places. C0 80
    // decodes to 0, below 0x80, and is refused as overlong.
    constexpr std::uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    const bool surrogate = codePoint >= 0xD800 && codePoint <= 0xDFFF;
    if (codePoint < smallest[length] || surrogate || codePoint > 0x10FFFF) {
        return 0;
    }
    return length;
}

}  // namespace

std::string FrameTitle(const std::optional<std::filesystem::path>& worldFile, bool modified) {
    return std::string("Ostrevan - ") + (modified ? "*" : "") +
           (worldFile ? worldFile->string() : std::string("[untitled]"));
}

std::string WorldName(const std::optional<std::filesystem::path>& worldFile) {
    return worldFile ? worldFile->filename().string() : std::string("untitled");
}

std::string SaveChangesQuestion(const std::optional<std::filesystem::path>& worldFile) {
    return "Save changes to \u201c" + WorldName(worldFile) + "\u201d before closing?";
}

std::string RestoreQuestion(const std::optional<std::filesystem::path>& worldFile,
                            std::string_view time) {
    return "Restore unsaved changes to \u201c" + WorldName(worldFile) + "\u201d from " +
           std::string(time) + "?";
}

// The path converts to a filled optional, so WorldName gives the file's name here and never
// "untitled".
std::string ReplaceExistingQuestion(const std::filesystem::path& file) {
    return "\u201c" + WorldName(file) + "\u201d already exists. Replace it?";
}

std::string ChangedOnDiskQuestion(const std::filesystem::path& file) {
    return "\u201c" + WorldName(file) +
           "\u201d has been changed by another program since it was opened or saved here. "
           "Replace it with this version?";
}

std::string ReadOnlyRefusal(const std::filesystem::path& file) {
    return "\u201c" + WorldName(file) +
           "\u201d is read-only. Use Save As to save the world under another name.";
}

std::string FolderOrFileQuestion(const std::filesystem::path& folder) {
    return "Save \u201c" + WorldName(folder) +
           "\u201d back into its world folder, or as a world file?";
}

std::string RecoveryUnreadable(std::string_view error, const std::filesystem::path& aside) {
    return "The recovery copy could not be read: " + std::string(error) + "\nIt was set aside as " +
           aside.string() + ".";
}

std::string NoLongerThere(const std::filesystem::path& file) {
    return WorldName(file) + " is no longer there: " + file.string();
}

std::string NoDisplayLine(const char* display) {
    // The pointer is tested before it is read, so null and "" both give the "not set" wording.
    return std::string("ostrevan: cannot open the display") +
           (display && *display ? std::string(" \"") + display + "\""
                                : std::string(": DISPLAY is not set")) +
           "; the editor needs a graphical session\n";
}

std::string StepLabel(std::string_view action, std::string_view stepName) {
    std::string label(action);
    if (!stepName.empty()) {
        label += ' ';
        label += stepName;
    }
    return label;
}

std::string ShowableName(std::string_view name) {
    std::string shown;
    shown.reserve(name.size());
    // Each pass removes at least one byte, so the loop ends. After a bad byte the scan resumes at
    // the very next one: a cut-off E2 82 becomes two replacement characters, while a valid
    // character right after a stray byte is kept.
    while (!name.empty()) {
        const std::size_t length = SequenceLength(name);
        if (length == 0) {
            shown += replacementCharacter;
            name.remove_prefix(1);
        } else {
            shown += name.substr(0, length);
            name.remove_prefix(length);
        }
    }
    return shown;
}

}  // namespace EditorText
