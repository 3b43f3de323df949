#pragma once

#include <cstddef>
#include <istream>
#include <memory>
#include <string_view>

// Splits model text into lines without copying it where it is already in memory. A line ends
// at a line feed; a carriage return directly before it belongs to the line ending, so files
// written with CR LF read exactly like files written with LF. Lines have no length limit.
class TextLines {
public:
    explicit TextLines(std::string_view text);
    // Reads the stream in blocks, so a large file is never held twice. A string stream's text
    // and a loaded resource file are read in place from the current position, and the stream
    // is left at its end.
    explicit TextLines(std::istream& in);

    // The next line, or false when the text is exhausted. The view stays valid until the next
    // call. An empty text has no lines; a final line feed does not start another line.
    bool Next(std::string_view& line);

    // Whether all of the remaining text is in memory, so that Remaining() may be scanned ahead.
    bool InMemory() const { return in == nullptr; }
    std::string_view Remaining() const { return pending; }

private:
    bool Refill();

    std::istream* in = nullptr;
    std::unique_ptr<char[]> buffer;
    std::size_t capacity = 0;
    std::string_view pending;
};
