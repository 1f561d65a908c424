// The reactor through which a generic interface or a stream adapter watches its entity.
#pragma once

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

  // Holds the owner, because what it calls may drop the last other reference to it.
  template <class Callback, class... Key>
  void forward(Callback callback, Key const&... key) {
    if (Kox::Ptr<Owner> const owner = owner_) (owner.ptr()->*callback)(key...);
  }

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
  void onIsNondestructing() override { this->forward(&Base::OwnerType::onIsNondestructing); }
};

template <class Base>
class Forwarders<Config, Base> : public Forwarders<Kox::Entity, Base> {
 public:
  using Forwarders<Kox::Entity, Base>::Forwarders;
  void onModTime() override { this->forward(&Base::OwnerType::onModTime); }
};

template <class Base>
class Forwarders<Dir, Base> : public Forwarders<Kox::Entity, Base> {
 public:
  using Forwarders<Kox::Entity, Base>::Forwarders;
  void onSubdir(Kox::Name name) override { this->forward(&Base::OwnerType::onSubdir, name); }
  void onContext() override { this->forward(&Base::OwnerType::onContext); }
  void onCellId() override { this->forward(&Base::OwnerType::onCellId); }
  void onTest(Kox::Name name) override { this->forward(&Base::OwnerType::onTest, name); }
  void onSuite(Kox::Name name) override { this->forward(&Base::OwnerType::onSuite, name); }
};

template <class Base>
class Forwarders<Test, Base> : public Forwarders<Kox::Entity, Base> {
 public:
  using Forwarders<Kox::Entity, Base>::Forwarders;
  void onDescription() override { this->forward(&Base::OwnerType::onDescription); }
  void onShowLog() override { this->forward(&Base::OwnerType::onShowLog); }
  void onInteractive() override { this->forward(&Base::OwnerType::onInteractive); }
  void onSaved() override { this->forward(&Base::OwnerType::onSaved); }
};

template <class Base>
class Forwarders<Script, Base> : public Forwarders<Test, Base> {
 public:
  using Forwarders<Test, Base>::Forwarders;
  void onArgv(ArgIndex index) override { this->forward(&Base::OwnerType::onArgv, index); }
  void onRun(unsigned id) override { this->forward(&Base::OwnerType::onRun, id); }
};

template <class Base>
class Forwarders<Suite, Base> : public Forwarders<Test, Base> {
 public:
  using Forwarders<Test, Base>::Forwarders;
  void onNode(unsigned id) override { this->forward(&Base::OwnerType::onNode, id); }
  void onRun(unsigned id) override { this->forward(&Base::OwnerType::onRun, id); }
  void onExecution() override { this->forward(&Base::OwnerType::onExecution); }
};

template <class Base>
class Forwarders<Suite::Node, Base> : public Forwarders<Kox::Entity, Base> {
 public:
  using Forwarders<Kox::Entity, Base>::Forwarders;
  void onPath() override { this->forward(&Base::OwnerType::onPath); }
  void onEnabled() override { this->forward(&Base::OwnerType::onEnabled); }
};

template <class Base>
class Forwarders<Test::Run, Base> : public Forwarders<Kox::Entity, Base> {
 public:
  using Forwarders<Kox::Entity, Base>::Forwarders;
  void onStartTime() override { this->forward(&Base::OwnerType::onStartTime); }
  void onFinishTime() override { this->forward(&Base::OwnerType::onFinishTime); }
  void onOutput() override { this->forward(&Base::OwnerType::onOutput); }
  void onResult() override { this->forward(&Base::OwnerType::onResult); }
  void onPassCount() override { this->forward(&Base::OwnerType::onPassCount); }
  void onFailCount() override { this->forward(&Base::OwnerType::onFailCount); }
};

template <class Base>
class Forwarders<Script::Run, Base> : public Forwarders<Test::Run, Base> {
 public:
  using Forwarders<Test::Run, Base>::Forwarders;
  void onExitCode() override { this->forward(&Base::OwnerType::onExitCode); }
  void onArgv(ArgIndex index) override { this->forward(&Base::OwnerType::onArgv, index); }
};

template <class Base>
class Forwarders<Suite::Run, Base> : public Forwarders<Test::Run, Base> {
 public:
  using Forwarders<Test::Run, Base>::Forwarders;
  void onRun(unsigned id) override { this->forward(&Base::OwnerType::onRun, id); }
};

}  // namespace Zorva
