/*
 * Collects written characters until a newline arrives, then passes each finished line to the
 * handler. Buffer sets up no put area, so single characters come through overflow, which feeds
 * xsputn, the one place that touches `pending`.
 */
#include "editor/core/LineForwardingStream.h"

#include <vector>

LineForwardingStream::LineForwardingStream(LineHandler handler)
    : std::ostream(nullptr), buffer(std::move(handler)) {
    // The base is constructed before `buffer` exists, so it starts without one; this call also
    // clears the error state that leaves.
    rdbuf(&buffer);
}

LineForwardingStream::~LineForwardingStream() {
    rdbuf(nullptr);
}

LineForwardingStream::Buffer::int_type LineForwardingStream::Buffer::overflow(int_type c) {
    if (traits_type::eq_int_type(c, traits_type::eof())) {
        return traits_type::not_eof(c);
    }
    const char character = traits_type::to_char_type(c);
    xsputn(&character, 1);
    return c;
}

std::streamsize LineForwardingStream::Buffer::xsputn(const char* text, std::streamsize count) {
    std::vector<std::string> lines;
    {
        ScopedLock hold(lock);
        pending.append(text, static_cast<std::size_t>(count));
        std::size_t end;
        while ((end = pending.find('\n')) != std::string::npos) {
            // Writing "ab\ncd" yields the line "ab" and leaves "cd" pending.
            lines.push_back(pending.substr(0, end));
            pending.erase(0, end + 1);
        }
    }
    for (const std::string& line : lines) {
        handler(line);
    }
    return count;
}
