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
// existing target keeps its permissions, a new one gets the usual ones for a new file, and a
// read-only one, or a folder or device in the target's place, is refused. A symbolic link is
// followed, so the file it names is replaced and the link stays.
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

    // A file written in pieces: it takes the target's place only on Commit. Destroyed without
    // it, the temporary goes and the target stays as it was.
    class Output {
    public:
        // Throws WriteException naming the target and the reason.
        explicit Output(const std::filesystem::path& target);
        ~Output();
        Output(const Output&) = delete;
        Output& operator=(const Output&) = delete;

        void Append(std::string_view bytes);
        void Commit();

    private:
        [[noreturn]] void Fail(const char* what, int error) const;

        std::filesystem::path target;  // with symbolic links followed
        std::string path;
        int descriptor = -1;
        int slot = -1;  // where the temporary is registered for the signal handler
        bool committed = false;
    };

    static void Write(const std::filesystem::path& target, std::string_view bytes);

    // Makes SIGINT, SIGTERM and SIGHUP remove the temporaries of writes under way before they
    // end the program as they would have; signals the program already handles are left alone.
    // Called once by a program's main.
    static void RemoveTemporariesOnSignals();
};
