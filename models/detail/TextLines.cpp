#include "models/detail/TextLines.h"

#include "resources/MemoryStreamBuffer.h"

#include <algorithm>
#include <cstring>
#include <sstream>

namespace {

constexpr std::size_t blockSize = 64 * 1024;

std::string_view WithoutLineEnding(std::string_view line) {
    if (!line.empty() && line.back() == '\r') {
        line.remove_suffix(1);
    }
    return line;
}

}  // namespace

TextLines::TextLines(std::string_view text) : pending(text) {}

TextLines::TextLines(std::istream& in) {
    // A loaded resource file is already whole in memory.
    if (auto* file = dynamic_cast<MemoryStreamBuffer*>(in.rdbuf()); file != nullptr && in) {
        pending = file->Remaining();
        in.seekg(0, std::ios::end);
        in.setstate(std::ios::eofbit);
        return;
    }
    if (auto* text = dynamic_cast<std::stringbuf*>(in.rdbuf()); text != nullptr && in) {
        const std::string_view all = text->view();
        const std::streamoff position = in.tellg();
        if (position >= 0 && static_cast<std::size_t>(position) <= all.size()) {
            pending = all.substr(static_cast<std::size_t>(position));
            in.seekg(0, std::ios::end);
            in.setstate(std::ios::eofbit);
            return;
        }
    }
    this->in = &in;
}

bool TextLines::Next(std::string_view& line) {
    for (;;) {
        const std::size_t end = pending.find('\n');
        if (end != std::string_view::npos) {
            line = WithoutLineEnding(pending.substr(0, end));
            pending.remove_prefix(end + 1);
            return true;
        }
        if (!Refill()) {
            if (pending.empty()) {
                return false;
            }
            // The last line has no line feed; a carriage return there is part of the line.
            line = pending;
            pending = {};
            return true;
        }
    }
}

// Keeps the unfinished line at the front of the buffer and appends the next block after it.
bool TextLines::Refill() {
    if (in == nullptr || !*in) {
        return false;
    }
    const std::size_t kept = pending.size();
    if (capacity < kept + blockSize) {
        // Only a line longer than a block makes the buffer grow; it then at least doubles.
        capacity = std::max(kept + blockSize, 2 * capacity);
        auto larger = std::make_unique_for_overwrite<char[]>(capacity);
        if (kept > 0) {
            std::memcpy(larger.get(), pending.data(), kept);
        }
        buffer = std::move(larger);
    } else if (kept > 0 && pending.data() != buffer.get()) {
        std::memmove(buffer.get(), pending.data(), kept);
    }
    in->read(buffer.get() + kept, static_cast<std::streamsize>(capacity - kept));
    const std::size_t added = static_cast<std::size_t>(in->gcount());
    pending = std::string_view(buffer.get(), kept + added);
    return added > 0;
}
