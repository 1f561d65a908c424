// A value of PROBE_TYPE, made from PROBE_VALUE, given to an interface and taken back.
#include "zorva/zorva.h"

void probe() {
  auto const held = Kox::genericValue(PROBE_VALUE);
  [[maybe_unused]] auto const value = Kox::valueOf<PROBE_TYPE>(held.ptr());
}
