#pragma once

#include "kox/core/cxx20.h"

#include "kox/core/flags.h"
#include "kox/core/ptr.h"
#include "kox/core/ptr_interface.h"
#include "kox/core/string.h"

namespace Kox {

class ActivityConfig;
class Entity;

// The base of every reactor: a counted object that watches one other, its notifier.
//
// A reactor keeps its notifier alive unless it is weak. When an entity is destroyed, each of its
// weak reactors is left with no notifier. The notifier never keeps a reactor alive.
class PtrInterface::NotifieeConst : public PtrInterface {
 public:
  using Kox_BitSet = FlagSet;

  // Off unregisters the reactor; on registers it again if it was registered.
  void hasNotificationActiveIs(bool active) override;
  ~NotifieeConst() override;

  // The object that really reacts: this one, unless it only forwards to an owner.
  virtual Ptr<NotifieeConst> koxReactor() const { return koxRawReactor(); }
  virtual NotifieeConst* koxRawReactor() const { return const_cast<NotifieeConst*>(this); }
  virtual bool isStreamAdapter() const { return false; }
  virtual void isRegisteredNotifieeIs(bool registered) const { registered_ = registered; }
  virtual Name name() const { return {}; }
  virtual void notifierIs(Ptr<PtrInterface const> const& notifier);
  // Delivers what was deferred. The activity calls it; a reactor that defers nothing forgets it.
  virtual void handleNotification(ActivityConfig*) { pendingAttributeId = 0; }
  // This reactor's callback for that attribute threw. The exception is still being handled, so
  // std::current_exception() has it. What is thrown from here leaves the setter.
  virtual void onNotificationException(AttributeId) {}
  // The notifier has lost its last reference and is about to be destroyed.
  virtual void onZeroReferences() {}

  PtrInterface const* rawNotifier() const { return notifier_; }
  bool isRegisteredNotifiee() const { return registered_; }
  bool isWeakReference() const { return weak_; }
  // Becoming weak gives up the count on the notifier, which may destroy it.
  void isWeakReferenceIs(bool weak);

  Kox_BitSet kox_bitSet() const { return flags_; }
  Kox_BitSet& kox_bitSet() { return flags_; }

 protected:
  NotifieeConst() { wordBitsIs(notificationActiveBit, true); }

 private:
  friend class Entity;

  void hold();
  // Answers the count that the reactor held, if any, for the caller to drop when it is ready.
  Ptr<PtrInterface const> letGo() noexcept;

  Kox_BitSet flags_ = Flag::outputAllowed;
  PtrInterface const* notifier_ = nullptr;
  NotifieeConst* nextWeak_ = nullptr;

 public:
  // The attribute whose notification was deferred: 0 for none, or one of these two for all.
  // `everything` also reports the collections that have not changed.
  static constexpr AttributeId allAttributes = -1, everything = -2;
  AttributeId pendingAttributeId = 0;

 private:
  // Bits, and last, so that a derived reactor's small fields share the word.
  bool weak_ : 1 = false;
  bool chained_ : 1 = false;  // In the notifier's chain of weak reactors.
  mutable bool registered_ : 1 = false;
};

class PtrInterface::Notifiee : public PtrInterface::NotifieeConst {};

}  // namespace Kox
