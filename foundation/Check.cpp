#include "foundation/Check.h"

#include <cstdio>
#include <cstdlib>

namespace check_detail {

void Fail(const char* file, int line, const char* condition, const char* names,
          const std::string& values) {
    // Straight to the descriptor: the program is about to end, and buffered streams of other
    // threads may be in any state.
    if (*names != '\0') {
        std::fprintf(stderr, "%s:%d: check failed: %s (%s: %s)\n", file, line, condition, names,
                     values.c_str());
    } else {
        std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, condition);
    }
    std::fflush(stderr);
    std::abort();
}

}  // namespace check_detail
