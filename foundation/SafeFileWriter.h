#pragma once

#include "foundation/Exceptions.h"

#include <filesystem>
#include <string_view>

// Replaces a file as one step: the bytes go to a temporary file in the target's folder, are
// flushed to the disk, and the temporary is renamed over the target. A full disk, a failed
// write or a crash before the rename leaves the previous file whole, and readers of the folder
// see either the old file or the new one, never a part. The temporary is removed on failure; an
// existing target keeps its permissions, a new one gets the usual ones for a new file. A
// symbolic link is followed, so the file it names is replaced and the link stays.
class SafeFileWriter {
public:
    class WriteException : public MessageException {
    public:
        using MessageException::MessageException;
    };

    static void Write(const std::filesystem::path& target, std::string_view bytes);
};
