#pragma once

#include "zorva/zorva.h"

namespace Fuzz {

// A small tree with a member in every collection, and a reference of every kind.
inline Kox::Ptr<Zorva::Dir> newCatalogue(Kox::Name const& name) {
  auto root = Zorva::dirFactory(name);
  root->subdirIs("d")->contextIs(Zorva::configFactory("c"));
  auto const script = root->testIs("t");
  script->argvIs(0, "x");
  auto const suite = root->suiteIs("s");
  suite->nodeIs(0, script);
  suite->runIs(1)->runIs(0, script->runIs(1));
  return root;
}

}  // namespace Fuzz
