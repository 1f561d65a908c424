#pragma once

#include <zorva/zorva.h>

#include <string>

// A directory and all that is below it, a line for each entity, with every attribute that this
// example sets.
std::string listing(Zorva::Dir const&);
