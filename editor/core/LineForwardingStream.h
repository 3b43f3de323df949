#pragma once

#include "foundation/Mutex.h"

#include <functional>
#include <ostream>
#include <streambuf>
#include <string>

// An output stream that hands every completed line (without its newline) to a callback. Any
// number of threads may write to it at once; a line written in several pieces by one thread
// stays whole as long as no other thread writes in between, which holds for the explorer
// core's one frame thread. The callback runs on the writing thread, outside the stream's lock.
class LineForwardingStream : public std::ostream {
public:
    using LineHandler = std::function<void(const std::string& line)>;

    explicit LineForwardingStream(LineHandler handler);
    ~LineForwardingStream() override;
    LineForwardingStream(const LineForwardingStream&) = delete;
    LineForwardingStream& operator=(const LineForwardingStream&) = delete;

private:
    class Buffer : public std::streambuf {
    public:
        explicit Buffer(LineHandler handler) : handler(std::move(handler)) {}

    protected:
        int_type overflow(int_type c) override;
        std::streamsize xsputn(const char* text, std::streamsize count) override;

    private:
        LineHandler handler;
        Mutex lock;
        std::string pending;
    };

    Buffer buffer;
};
