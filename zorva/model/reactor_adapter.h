// The reactor through which a generic interface or a stream adapter watches its entity.
#pragma once

#include "kox/core/cxx20.h"

#include "zorva/model/attributes.h"

namespace Zorva {

// Everything but the attribute callbacks. The adapter is registered from birth and holds neither
// its entity nor its owner: the owner holds the adapter, and calls `detach` before it goes.
template <class T, class Owner>
class ReactorAdapterBase : public T::Notifiee {
 public:
  using Reactor = Kox::PtrInterface::NotifieeConst;

  ReactorAdapterBase(Kox::Ptr<T> const& entity, Kox::Ptr<Owner> const& owner)
      : owner_(owner.ptr()) {
    this->isWeakReferenceIs(true);
    this->enlist(true);
    this->watch(entity.ptr());
  }

  // The owner follows, unless this adapter is marked for deletion.
  void hasNotificationActiveIs(bool active) override {
    if (active == this->hasNotificationActive()) return;
    Reactor::hasNotificationActiveIs(active);
    if (owner_ && !this->koxMarkedForDeletion()) owner_->hasNotificationActiveIs(active);
  }

  Reactor* koxRawReactor() const override { return owner_; }

  void onNotificationException(Kox::AttributeId id) override {
    if (Kox::Ptr<Owner> const owner = owner_) owner->onNotificationException(id);
  }

  void onZeroReferences() override {
    if (Kox::Ptr<Owner> const owner = owner_) owner->onZeroReferences();
    hasNotificationActiveIs(false);
  }

  virtual void koxDoZombieReactors(bool zombie) {
    if (zombie == this->koxMarkedForDeletion()) return;
    if (this->rawNotifier()) hasNotificationActiveIs(!zombie);
    this->koxMarkedForDeletionIs(zombie);
  }

  Kox::Ptr<Owner> koxReactorAdapter() const { return owner_; }
  void koxReactorAdapterIs(Kox::Ptr<Owner> const& owner) { owner_ = owner.ptr(); }

  // A dispatch that is under way may still hold the adapter. From here on it forwards nothing.
  void detach() {
    this->enlist(false);
    this->watch(nullptr);
    owner_ = nullptr;
  }

 protected:
  using OwnerType = Owner;

  // Calls the owner's callback of one attribute and holds the owner meanwhile, because the callback
  // may drop the last other reference to it. A change of the entity runs `direct`, the callback of
  // the owner's own class, so that a class derived from the owner cannot alter what a change does;
  // a call made through `nextCallThroughVirtualTable` runs the owner's most derived override.
  template <class Callback, class Direct, class... Key>
  void forward(Callback callback, Direct direct, Key const&... key) {
    bool const throughVirtualTable = this->kox_bitSet().hasAny(Kox::Flag::forwardsVirtually);
    if (throughVirtualTable) this->kox_bitSet().clear(Kox::Flag::forwardsVirtually);
    Kox::Ptr<Owner> const owner = owner_;
    if (!owner) return;
    if (throughVirtualTable) {
      (owner.ptr()->*callback)(key...);
    } else {
      direct(*owner, key...);
    }
  }

 public:
  // The next callback goes through the owner's virtual table, as a resume or a replay asks.
  void nextCallThroughVirtualTable() { this->kox_bitSet().set(Kox::Flag::forwardsVirtually); }

 private:
  Owner* owner_;
};

// Overrides the callbacks of T's reactor interface, each to call the owner's of the same name.
template <class T, class Base>
class Forwarders;

// Watches a T for an Owner, which has one operation for each of T's callbacks.
template <class T, class Owner>
using ReactorAdapter = Forwarders<T, ReactorAdapterBase<T, Owner>>;

template <class Base>
class Forwarders<Kox::Entity, Base> : public Base {
 public:
  using Base::Base;
  using O = typename Base::OwnerType;
  void onIsNondestructing() override {
    this->forward(&O::onIsNondestructing, [](O& o) { o.O::onIsNondestructing(); });
  }
};

template <class Base>
class Forwarders<Config, Base> : public Forwarders<Kox::Entity, Base> {
 public:
  using Forwarders<Kox::Entity, Base>::Forwarders;
  using O = typename Base::OwnerType;
  void onModTime() override {
    this->forward(&O::onModTime, [](O& o) { o.O::onModTime(); });
  }
};

template <class Base>
class Forwarders<Dir, Base> : public Forwarders<Kox::Entity, Base> {
 public:
  using Forwarders<Kox::Entity, Base>::Forwarders;
  using O = typename Base::OwnerType;
  void onSubdir(Kox::Name name) override {
    this->forward(
        &O::onSubdir, [](O& o, auto const& key) { o.O::onSubdir(key); }, name);
  }
  void onContext() override {
    this->forward(&O::onContext, [](O& o) { o.O::onContext(); });
  }
  void onCellId() override {
    this->forward(&O::onCellId, [](O& o) { o.O::onCellId(); });
  }
  void onTest(Kox::Name name) override {
    this->forward(
        &O::onTest, [](O& o, auto const& key) { o.O::onTest(key); }, name);
  }
  void onSuite(Kox::Name name) override {
    this->forward(
        &O::onSuite, [](O& o, auto const& key) { o.O::onSuite(key); }, name);
  }
};

template <class Base>
class Forwarders<Test, Base> : public Forwarders<Kox::Entity, Base> {
 public:
  using Forwarders<Kox::Entity, Base>::Forwarders;
  using O = typename Base::OwnerType;
  void onDescription() override {
    this->forward(&O::onDescription, [](O& o) { o.O::onDescription(); });
  }
  void onShowLog() override {
    this->forward(&O::onShowLog, [](O& o) { o.O::onShowLog(); });
  }
  void onInteractive() override {
    this->forward(&O::onInteractive, [](O& o) { o.O::onInteractive(); });
  }
  void onSaved() override {
    this->forward(&O::onSaved, [](O& o) { o.O::onSaved(); });
  }
};

template <class Base>
class Forwarders<Script, Base> : public Forwarders<Test, Base> {
 public:
  using Forwarders<Test, Base>::Forwarders;
  using O = typename Base::OwnerType;
  void onArgv(ArgIndex index) override {
    this->forward(
        &O::onArgv, [](O& o, auto const& key) { o.O::onArgv(key); }, index);
  }
  void onRun(unsigned id) override {
    this->forward(
        &O::onRun, [](O& o, auto const& key) { o.O::onRun(key); }, id);
  }
};

template <class Base>
class Forwarders<Suite, Base> : public Forwarders<Test, Base> {
 public:
  using Forwarders<Test, Base>::Forwarders;
  using O = typename Base::OwnerType;
  void onNode(unsigned id) override {
    this->forward(
        &O::onNode, [](O& o, auto const& key) { o.O::onNode(key); }, id);
  }
  void onRun(unsigned id) override {
    this->forward(
        &O::onRun, [](O& o, auto const& key) { o.O::onRun(key); }, id);
  }
  void onExecution() override {
    this->forward(&O::onExecution, [](O& o) { o.O::onExecution(); });
  }
};

template <class Base>
class Forwarders<Suite::Node, Base> : public Forwarders<Kox::Entity, Base> {
 public:
  using Forwarders<Kox::Entity, Base>::Forwarders;
  using O = typename Base::OwnerType;
  void onPath() override {
    this->forward(&O::onPath, [](O& o) { o.O::onPath(); });
  }
  void onEnabled() override {
    this->forward(&O::onEnabled, [](O& o) { o.O::onEnabled(); });
  }
};

template <class Base>
class Forwarders<Test::Run, Base> : public Forwarders<Kox::Entity, Base> {
 public:
  using Forwarders<Kox::Entity, Base>::Forwarders;
  using O = typename Base::OwnerType;
  void onStartTime() override {
    this->forward(&O::onStartTime, [](O& o) { o.O::onStartTime(); });
  }
  void onFinishTime() override {
    this->forward(&O::onFinishTime, [](O& o) { o.O::onFinishTime(); });
  }
  void onOutput() override {
    this->forward(&O::onOutput, [](O& o) { o.O::onOutput(); });
  }
  void onResult() override {
    this->forward(&O::onResult, [](O& o) { o.O::onResult(); });
  }
  void onPassCount() override {
    this->forward(&O::onPassCount, [](O& o) { o.O::onPassCount(); });
  }
  void onFailCount() override {
    this->forward(&O::onFailCount, [](O& o) { o.O::onFailCount(); });
  }
};

template <class Base>
class Forwarders<Script::Run, Base> : public Forwarders<Test::Run, Base> {
 public:
  using Forwarders<Test::Run, Base>::Forwarders;
  using O = typename Base::OwnerType;
  void onExitCode() override {
    this->forward(&O::onExitCode, [](O& o) { o.O::onExitCode(); });
  }
  void onArgv(ArgIndex index) override {
    this->forward(
        &O::onArgv, [](O& o, auto const& key) { o.O::onArgv(key); }, index);
  }
};

template <class Base>
class Forwarders<Suite::Run, Base> : public Forwarders<Test::Run, Base> {
 public:
  using Forwarders<Test::Run, Base>::Forwarders;
  using O = typename Base::OwnerType;
  void onRun(unsigned id) override {
    this->forward(
        &O::onRun, [](O& o, auto const& key) { o.O::onRun(key); }, id);
  }
};

}  // namespace Zorva
