#pragma once

#include "foundation/Exceptions.h"

#include <string>

// A file stream opened on construction; the file is closed when the object goes.
template <class Stream>
class ScopedFStream {
public:
    class IOException : public MessageException {
    public:
        using MessageException::MessageException;
    };

    explicit ScopedFStream(const std::string& path) : stream(path) {
        if (!stream.good()) {
            throw IOException("Error opening file " + path + ".\n");
        }
    }

    ScopedFStream(const ScopedFStream&) = delete;
    ScopedFStream& operator=(const ScopedFStream&) = delete;

    Stream& Get() { return stream; }
    Stream* operator->() { return &stream; }

private:
    Stream stream;
};
