// Invariant checks for the fuzz targets. A broken invariant must end the run with a crash that
// libFuzzer records, whatever the build type (assert would vanish under NDEBUG).
#pragma once

#include <cstdio>
#include <cstdlib>

namespace Fuzz {

inline void Require(bool holds, const char* what) {
    if (!holds) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

}  // namespace Fuzz
