// Moves bytes between links, and cleans up after catalogues. It needs no test framework.
#pragma once

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "kox/attrlog/link.h"
#include "tests/support/tree_comparison.h"

namespace Support {

using Kox::NboAttrLog::Link;

inline constexpr std::size_t unlimited = std::numeric_limits<std::size_t>::max();

// Carries what one call of `outgoing` offers, or its first `limit` bytes. Answers how many.
inline std::size_t carry(Link& from, Link& to, std::size_t limit = unlimited) {
  auto const offered = from.outgoing();
  // A copy, so that the receiver's reactors may do anything to the sender.
  std::vector<std::byte> const bytes(offered.begin(),
                                     offered.begin() + std::min(offered.size(), limit));
  if (bytes.empty()) return 0;
  from.sent(bytes.size());
  to.receive(bytes);
  return bytes.size();
}

// Carries bytes both ways, in pieces of at most `piece`, until both links are idle. Answers how
// many. Raises std::logic_error when the links go quiet without becoming idle.
inline std::size_t pump(Link& a, Link& b, std::size_t piece = unlimited) {
  constexpr int maxQuietRounds = 100;
  std::size_t total = 0;
  for (int quietRounds = 0; quietRounds < maxQuietRounds;) {
    std::size_t moved = carry(a, b, piece);
    moved += carry(b, a, piece);
    total += moved;
    if (moved == 0 && a.idle() && b.idle()) return total;
    quietRounds = moved == 0 ? quietRounds + 1 : 0;
  }
  throw std::logic_error("the links have nothing to send and are not idle");
}

// Drops the entity's pin, and whatever it holds that could lead back to it.
inline void breakCyclesAt(Kox::Ptr<Kox::Entity> const& entity) {
  entity->isNondestructingIs(false);
  if (auto const dir = Kox::dynamicCast<Zorva::Dir>(entity)) {
    dir->contextIs(nullptr);
  } else if (auto const script = Kox::dynamicCast<Zorva::Script>(entity)) {
    script->runDelAll();
  } else if (auto const suite = Kox::dynamicCast<Zorva::Suite>(entity)) {
    suite->nodeDelAll();
    suite->runDelAll();
  } else if (auto const run = Kox::dynamicCast<Zorva::Suite::Run>(entity)) {
    run->runDelAll();
  }
}

// Breaks every cycle and pin among the entities that the roots lead to, so that they die with their
// last handle. It changes them: close their links first. A root may be null.
inline void breakCycles(Entities const& roots) {
  Survey const survey(roots);
  for (auto const& entity : survey.entities()) breakCyclesAt(entity);
}

// Holds entities, and breaks their cycles when it goes. Declare it before the links.
class CycleBreaker {
 public:
  CycleBreaker() = default;
  CycleBreaker(CycleBreaker const&) = delete;
  CycleBreaker& operator=(CycleBreaker const&) = delete;
  ~CycleBreaker() { breakCycles(kept_); }

  template <class T>
  Kox::Ptr<T> keep(Kox::Ptr<T> entity) {
    kept_.push_back(entity);
    return entity;
  }

 private:
  Entities kept_;
};

}  // namespace Support
