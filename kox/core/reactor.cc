#include "kox/core/reactor.h"

#include <utility>

namespace Kox {

using Reactor = PtrInterface::NotifieeConst;

Reactor::~NotifieeConst() { letGo(); }

void Reactor::hasNotificationActiveIs(bool active) {
  if (active == hasNotificationActive()) return;
  PtrInterface::hasNotificationActiveIs(active);
  if (!active) {
    flags_.set(Flag::wasRegistered, registered_);
    isRegisteredNotifieeIs(false);
  } else if (flags_.hasAny(Flag::wasRegistered)) {
    isRegisteredNotifieeIs(true);
  }
}

void Reactor::notifierIs(Ptr<PtrInterface const> const& notifier) {
  if (notifier == notifier_) return;
  Ptr<PtrInterface const> const old = letGo();
  notifier_ = notifier.ptr();
  hold();
}

void Reactor::isWeakReferenceIs(bool weak) {
  if (weak == weak_) return;
  Ptr<PtrInterface const> const old = letGo();
  weak_ = weak;
  hold();
}

void Reactor::hold() {
  if (!notifier_) return;
  if (!weak_) {
    notifier_->referencesInc();
  } else if (NotifieeConst** const head = notifier_->weakReactors()) {
    nextWeak_ = std::exchange(*head, this);
    chained_ = true;
  }
}

Ptr<PtrInterface const> Reactor::letGo() noexcept {
  if (!weak_) return Ptr<PtrInterface const>::adopt(notifier_);
  if (chained_) {
    chained_ = false;
    NotifieeConst** link = notifier_->weakReactors();
    while (*link != this) link = &(*link)->nextWeak_;
    *link = nextWeak_;
  }
  return nullptr;
}

}  // namespace Kox
