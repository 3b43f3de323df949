#pragma once

#include <memory>
#include <ostream>

// Contract checks: a caller's promise (an index within bounds, a frame not yet handed over, a
// call on the thread that owns a resource) tested where it is relied on. A broken promise
// prints the condition, where it is and the values involved, then aborts, so the fault stops
// the program where it happens and not frames later. The checked build (TESSARY_CHECKED, on
// in the sanitizer builds) tests them; elsewhere the condition and the values are compiled
// but never evaluated.
//
//     TESSARY_CHECK(index < count, index, count);
//
// prints "rendering/GraphicsFrame.cpp:212: check failed: index < count (index, count: 7, 3)".
#ifdef TESSARY_CHECKED
inline constexpr bool checksEnabled = true;
#else
inline constexpr bool checksEnabled = false;
#endif

namespace check_detail {

// Collects the values of a broken check; its destructor prints them and aborts.
class Failure {
public:
    Failure(const char* file, int line, const char* condition, const char* names);
    [[noreturn]] ~Failure();
    Failure(const Failure&) = delete;
    Failure& operator=(const Failure&) = delete;

    std::ostream& Values();

private:
    const char* file;
    int line;
    const char* condition;
    const char* names;
    std::unique_ptr<std::ostream> stream;
};

template <class... Values>
[[noreturn]] void FailWith(const char* file, int line, const char* condition, const char* names,
                           const Values&... values) {
    Failure failure(file, line, condition, names);
    const char* separator = "";
    ((failure.Values() << separator << values, separator = ", "), ...);
}

}  // namespace check_detail

#define TESSARY_CHECK(condition, ...)                                          \
    do {                                                                       \
        if (checksEnabled && !(condition)) {                                   \
            ::check_detail::FailWith(__FILE__, __LINE__, #condition,           \
                                     #__VA_ARGS__ __VA_OPT__(, ) __VA_ARGS__); \
        }                                                                      \
    } while (false)
