// The catalogues that the peers replicate. The test builds them too, to know what to expect.
#pragma once

#include <span>

#include "tests/support/sample_catalogue.h"

namespace Support {

// Several times what a link and a socket buffer together. The editions have some members in common.
inline Kox::Ptr<Zorva::Dir> newEdition(unsigned edition) {
  auto const lab = Zorva::dirFactory("lab");
  fillSample(*lab);
  fillSample(*lab->subdirIs("only in " + std::to_string(edition)));
  for (unsigned id = 100 * edition; id < 100 * edition + 200; ++id) {
    auto const run = lab->testIs("soak " + std::to_string(id % 7))->runIs(id);
    run->outputIs(longText(id % 10 == 0 ? 300'000 : id, edition));
    run->startTimeIs(id / 8.0);
    lab->suiteIs("soak")->runIs(edition)->runIs(id, run);
  }
  return lab;
}

// What a source does once its peer has been sent everything: all but the removals of whole tests.
inline void revise(Zorva::Dir& lab) {
  auto const changes = sampleChanges();
  for (Change const& change : std::span(changes).first(changes.size() - 3)) change.make(lab);
}

}  // namespace Support
