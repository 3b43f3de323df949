#include "foundation/Check.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace check_detail {

Failure::Failure(const char* file, int line, const char* condition, const char* names)
    // A string stream, kept out of the header so that its includers need none.
    : file(file),
      line(line),
      condition(condition),
      names(names),
      stream(std::make_unique<std::ostringstream>()) {}

std::ostream& Failure::Values() {
    return *stream;
}

Failure::~Failure() {
    const std::string text = static_cast<std::ostringstream&>(*stream).str();
    // Straight to the descriptor: the program is about to end, and buffered streams of other
    // threads may be in any state.
    if (*names != '\0') {
        std::fprintf(stderr, "%s:%d: check failed: %s (%s: %s)\n", file, line, condition, names,
                     text.c_str());
    } else {
        std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, condition);
    }
    std::fflush(stderr);
    std::abort();
}

}  // namespace check_detail
