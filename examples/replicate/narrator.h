// Reactors that print what happens in a catalogue. They cannot tell a replica from its source.
#pragma once

#include <zorva/zorva.h>

// Prints the members that come and go below a directory, and how each run fares, for as long as the
// result is held. It starts with the members that are added from now on.
Kox::Ptr<Kox::PtrInterface> narrate(Kox::Ptr<Zorva::Dir> const&);
