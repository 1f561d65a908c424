#pragma once

#include "kox/core/cxx20.h"

#include <utility>

namespace Kox {

// Runs an action on every exit from its scope. The action must not throw.
template <class Action>
class [[nodiscard]] ScopeGuard {
 public:
  explicit ScopeGuard(Action action) : action_(std::move(action)) {}
  ScopeGuard(ScopeGuard const&) = delete;
  ScopeGuard& operator=(ScopeGuard const&) = delete;
  ~ScopeGuard() { action_(); }

 private:
  Action action_;
};

}  // namespace Kox
