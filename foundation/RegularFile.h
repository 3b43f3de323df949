#pragma once

#include "foundation/Exceptions.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

// An outside file opened for reading only when it is a regular file of at most a given size.
// The open does not block (a named pipe without a writer, a terminal), and fstat on the opened
// descriptor decides, so a file swapped for a pipe or a device between a check and the open is
// refused as well: reading such a file could wait for ever or never end.
class RegularFile {
public:
    class OpenException : public MessageException {
    public:
        OpenException(std::string message, std::string reason)
            : MessageException(std::move(message)), reason(std::move(reason)) {}
        // Why, without the file's name: "it is a named pipe, not a regular file".
        const std::string& Reason() const { return reason; }

    private:
        std::string reason;
    };

    // `what` names the file's role in messages ("world file"). Throws OpenException naming the
    // path and the reason: the system's, or what the file is instead, or its size over
    // `sizeLimit`.
    RegularFile(const std::filesystem::path& path, std::int64_t sizeLimit, std::string_view what);
    ~RegularFile();
    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;

    int Descriptor() const { return descriptor; }
    // As fstat measured it when the file was opened.
    std::int64_t Size() const { return size; }

    // The whole file, up to the size limit; a file that grew past it since it was opened is
    // refused, one that shrank gives what it still holds.
    std::string ReadAll();

    // Opens and reads the file at `path` whole.
    static std::string Read(const std::filesystem::path& path, std::int64_t sizeLimit,
                            std::string_view what);

    // "a named pipe", "a folder", ...: what a file of this mode is, for messages.
    static std::string KindOf(unsigned mode);

private:
    void Check();
    [[noreturn]] void Fail(const std::string& reason) const;

    std::string path;
    std::string what;
    std::int64_t sizeLimit;
    int descriptor = -1;
    std::int64_t size = 0;
};
