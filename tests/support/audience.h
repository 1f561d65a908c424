// Recorders on a whole tree, for a test that asks what its host's reactors were told.
#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "tests/support/recorder.h"
#include "tests/support/tree_comparison.h"

namespace Support {

// Weak recorders on all that a root leads to. They share one journal and one reaction.
class Audience {
 public:
  explicit Audience(Kox::Ptr<Kox::Entity> const& root, std::function<void()> reaction = {},
                    bool rethrows = false)
      : reaction_(std::move(reaction)), rethrows_(rethrows) {
    using namespace Zorva;
    Survey const survey({root});
    for (auto const& entity : survey.entities()) {
      seat<Zorva::Dir, Script, Script::Run, Suite, Suite::Run, Suite::Node>(entity);
    }
  }

  Journal journal;

 private:
  template <class T, class... Others>
  void seat(Kox::Ptr<Kox::Entity> const& entity) {
    if (Kox::dynamicCast<T>(entity)) {
      auto const recorder = watchWeakly<T>(entity, journal);
      if (reaction_) recorder->reaction = recorder->farewell = std::ref(reaction_);
      recorder->rethrows = rethrows_;
      recorders_.push_back(recorder);
    } else if constexpr (sizeof...(Others) > 0) {
      seat<Others...>(entity);
    }
  }

  std::function<void()> reaction_;
  bool rethrows_;
  std::vector<Kox::Ptr<Kox::PtrInterface>> recorders_;
};

}  // namespace Support
