// Every installed header includes this first, so that an older standard's first error is this one
// and not one from deep inside a header.
#pragma once

#if __cplusplus < 202002L
#error "Kox and Zorva need C++20: compile with -std=c++20 or later"
#endif
