#pragma once

#include "foundation/Exceptions.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>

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
        WriteException(std::string message, std::string reason)
            : MessageException(std::move(message)), reason(std::move(reason)) {}
        // The system's reason alone ("No space left on device"), for callers that name the
        // file in messages of their own.
        const std::string& Reason() const { return reason; }

    private:
        std::string reason;
    };

    static void Write(const std::filesystem::path& target, std::string_view bytes);
};
