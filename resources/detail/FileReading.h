#pragma once

#include <cstddef>
#include <cstdint>

// Reading an open file's bytes with the system's read call.
namespace FileReading {

// Reads the next `size` bytes of the file into `buffer`, which has room for `length`; returns
// the byte count or -1 with errno set. A file in the page cache comes in one request; the
// loop serves a file that shrinks, and files whose reported size is not their length.
std::int64_t ReadFully(int descriptor, char* buffer, std::size_t size, std::size_t length);

}  // namespace FileReading
