#pragma once

#include <cstdio>
#include <cstdlib>

// A broken property is a finding: say which, then abort so that libFuzzer keeps the input.
inline void Require(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "property failed: %s\n", what);
    std::abort();
}
