#pragma once

#include <algorithm>
#include <cstddef>

// The first write to a page of fresh memory costs a page fault, and on a virtual machine a
// dear one (about 14 microseconds on the machine this was measured on, and well under one on
// bare hardware). An array that a frame fills further than ever before pays for all its new
// pages in that frame: a flight through the sponge that suddenly showed twenty thousand more
// instances spent twice the median frame time on that frame. The arrays refilled every frame
// therefore write to a few pages beyond their furthest use each time they are emptied, so that
// such a jump lands on pages already in place. The work per call is bounded, and what is warmed
// stays within a quarter of the most the array has held.
namespace PageWarming {

constexpr std::size_t pageBytes = 4096;
constexpr std::size_t pagesPerCall = 32;

// How many elements an array that has held `used` keeps warm.
constexpr std::size_t Target(std::size_t used) {
    return used + used / 4;
}

// Writes to the pages of elements [from, to) of `elements` in order, one write a page, until
// `pages` writes are spent (counting them down); returns where it stopped. Meant for storage
// the caller will overwrite before reading.
template <class T>
std::size_t Warm(T* elements, std::size_t from, std::size_t to, std::size_t& pages) {
    constexpr std::size_t step = std::max<std::size_t>(pageBytes / sizeof(T), 1);
    std::size_t i = from;
    for (; i < to && pages > 0; i += step, --pages) {
        *reinterpret_cast<volatile unsigned char*>(&elements[i]) = 0;
    }
    return std::min(i, to);
}

}  // namespace PageWarming
