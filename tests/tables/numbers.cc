// A table numbered PROBE_NUMBERS, read as every reader reads it.
#include "tests/tables/probe.h"

template <>
inline constexpr auto Zorva::attributesOf<Probe> = rowsNumbered<PROBE_NUMBERS>;

static_assert(Zorva::changingCount<Probe> > 0);
