#pragma once

#include <cstdint>
#include <iostream>
#include <stdexcept>
#include <string>

#include "tests/simulation/random.h"

namespace Simulation {

// What all the hosts and connections of one run share. Each seed has a climate of its own, since a
// fault that needs a rare mixture of events is seldom met when every run has the average one.
struct World {
  World(std::uint64_t seed, bool tracing) : random(seed), traces(tracing) {}

  template <class... Words>
  void trace(Words const&... words) const {
    if (traces) (std::cout << ... << words) << std::endl;
  }

  Random random;
  bool const traces;
  // Of every byte that was sent, so that two runs can be told to have been the same.
  std::uint64_t digest = 0;

  unsigned const steps = random.oneOf({15, 40, 100, 200, 400, 700});
  unsigned const keysPerCollection = random.oneOf({1, 2, 2, 3, 6});
  unsigned const changePercent = random.oneOf({30, 50, 80});
  unsigned const longTextPercent = random.oneOf({0, 10, 30, 60});
  unsigned const referencePercent = random.oneOf({0, 20, 50});
  unsigned const reactionPercent = random.oneOf({0, 0, 10, 40});
  unsigned const deferPercent = random.oneOf({0, 0, 50, 100});
  unsigned const tricklePercent = random.oneOf({0, 50, 95});
  unsigned const dropsPerThousand = random.oneOf({0, 5, 20, 50});
  // Where both ends write: how much of the network's time goes to the first one's bytes.
  unsigned const forwardPercent = random.oneOf({2, 2, 50, 50, 98});
  unsigned const focusPercent = random.oneOf({0, 20, 60});
  unsigned const keepsRemovedPercent = random.oneOf({0, 20, 80});
  unsigned const closesInReactorPerThousand = random.oneOf({0, 0, 0, 10});
  // Whether hosts that only read keep handles, and change their copies while they are away.
  bool const readersMeddle = random.percent(30);
};

inline void require(bool holds, std::string const& otherwise) {
  if (!holds) throw std::runtime_error(otherwise);
}

}  // namespace Simulation
