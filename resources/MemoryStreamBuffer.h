#pragma once

#include <cstddef>
#include <ios>
#include <streambuf>
#include <string_view>

// Reads a loaded file in place, without copying it into a string first. Factories that can
// parse text in memory ask the stream for this buffer and take the rest of the file at once.
class MemoryStreamBuffer : public std::streambuf {
public:
    MemoryStreamBuffer(const char* data, std::size_t size) {
        char* begin = const_cast<char*>(data);
        setg(begin, begin, begin + size);
    }

    // The bytes not read yet.
    std::string_view Remaining() const {
        return {gptr(), static_cast<std::size_t>(egptr() - gptr())};
    }

protected:
    pos_type seekoff(off_type offset, std::ios_base::seekdir direction,
                     std::ios_base::openmode which) override {
        if ((which & std::ios_base::in) == 0) {
            return pos_type(off_type(-1));
        }
        const off_type base = direction == std::ios_base::beg   ? 0
                              : direction == std::ios_base::cur ? gptr() - eback()
                                                                : egptr() - eback();
        const off_type target = base + offset;
        if (target < 0 || target > egptr() - eback()) {
            return pos_type(off_type(-1));
        }
        setg(eback(), eback() + target, egptr());
        return pos_type(target);
    }

    pos_type seekpos(pos_type position, std::ios_base::openmode which) override {
        return seekoff(off_type(position), std::ios_base::beg, which);
    }
};
