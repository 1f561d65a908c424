// The reactor through which a generic interface watches its entity.
#pragma once

#include "kox/core/cxx20.h"

#include "zorva/introspection/entity_interfaces.h"
#include "zorva/model/reactor_adapter.h"

namespace Zorva {

template <class T>
class GenericAdapterBase : public ReactorAdapter<T, typename T::GenericIf_> {
  using Interface = typename T::GenericIf_;

 public:
  GenericAdapterBase(Kox::Ptr<T> const& entity, Kox::Ptr<Interface> const& owner)
      : ReactorAdapter<T, Interface>(entity, owner) {}

  static Kox::Ptr<GenericAdapter<T>> GenericIf_Adapter_Is(Kox::Ptr<T> const& entity,
                                                          Kox::Ptr<Interface> const& owner) {
    return Kox::make<GenericAdapter<T>>(entity, owner);
  }

 protected:
  // A callback without a key is never deferred.
  void collectionChanged(Kox::AttributeId id) {
    if (Kox::Ptr<Interface> const owner = this->koxReactorAdapter()) owner->onAttribute(id);
  }
};

// A type with collections has a specialisation, which adds their callbacks without a key.
template <class T>
class GenericAdapter final : public GenericAdapterBase<T> {
 public:
  using GenericAdapterBase<T>::GenericAdapterBase;
};

template <>
class GenericAdapter<Dir> final : public GenericAdapterBase<Dir> {
 public:
  using GenericAdapterBase::GenericAdapterBase;
  using GenericAdapterBase::onSubdir;
  void onSubdir() override { collectionChanged(Dir::Attr::subdir); }
  using GenericAdapterBase::onTest;
  void onTest() override { collectionChanged(Dir::Attr::test); }
  using GenericAdapterBase::onSuite;
  void onSuite() override { collectionChanged(Dir::Attr::suite); }
};

template <>
class GenericAdapter<Script> final : public GenericAdapterBase<Script> {
 public:
  using GenericAdapterBase::GenericAdapterBase;
  using GenericAdapterBase::onArgv;
  void onArgv() override { collectionChanged(Script::Attr::argv); }
  using GenericAdapterBase::onRun;
  void onRun() override { collectionChanged(Script::Attr::run); }
};

template <>
class GenericAdapter<Suite> final : public GenericAdapterBase<Suite> {
 public:
  using GenericAdapterBase::GenericAdapterBase;
  using GenericAdapterBase::onNode;
  void onNode() override { collectionChanged(Suite::Attr::node); }
  using GenericAdapterBase::onRun;
  void onRun() override { collectionChanged(Suite::Attr::run); }
};

template <>
class GenericAdapter<Script::Run> final : public GenericAdapterBase<Script::Run> {
 public:
  using GenericAdapterBase::GenericAdapterBase;
  using GenericAdapterBase::onArgv;
  void onArgv() override { collectionChanged(Script::Run::Attr::argv); }
};

template <>
class GenericAdapter<Suite::Run> final : public GenericAdapterBase<Suite::Run> {
 public:
  using GenericAdapterBase::GenericAdapterBase;
  using GenericAdapterBase::onRun;
  void onRun() override { collectionChanged(Suite::Run::Attr::run); }
};

}  // namespace Zorva
