// The classes of the fourteen type objects. Each one's `_fwkType()` is in module.cc.
#pragma once

#include "kox/core/cxx20.h"

#include "kox/attrlog/attr_log_type.h"
#include "zorva/introspection/entity_interfaces.h"
#include "zorva/introspection/value_interfaces.h"
#include "zorva/introspection/walk_interfaces.h"

namespace Zorva {

// The type object of an entity or a walk.
template <class T>
class ClassType : public Kox::ObjectType<T, typename T::GenericIf_> {
 public:
  ClassType()
      : Kox::ObjectType<T, typename T::GenericIf_>(shortNameOf<T>, TypeInfo<T>::Base::_fwkType()) {}
};

// The base of the nine entity type objects.
template <class T>
class EntityType : public ClassType<T> {
 public:
  using ClassType<T>::newEntity;

  Kox::Ptr<Kox::Entity> newEntity(Kox::Ptr<Kox::NboAttrLog::In> const& in, Kox::FlagSet, unsigned,
                                  Kox::PtrInterface*) const override {
    return T::_attrLogType().newEntity(*Kox::ValidPtr(in));
  }

  void childAttrLogIs(Kox::Ptr<Kox::KoxAttr const> const& collection,
                      Kox::Ptr<Kox::PtrInterface> const& child,
                      Kox::Ptr<Kox::NboAttrLog::Out> const& out) const override {
    if (collection && T::_attrLogType().childAttrLogIs(collection->name(), child, out)) return;
    ClassType<T>::childAttrLogIs(collection, child, out);
  }
};

// The type object of a value.
template <class Interface>
class ValueType : public Kox::ValueType<Interface> {
 public:
  ValueType() : Kox::ValueType<Interface>(shortNameOf<typename Interface::Value>) {}
};

// Adds the factory that takes an argument list.
template <class T, class Base>
class Constructible : public Base {
 public:
  using Base::genericIf;

  Kox::Ptr<Kox::GenericIf> genericIf(Kox::GenericIf const* list, bool) const override {
    return T::GenericIf_::genericIfListConstructor(list);
  }
};

// The type object of an entity that can stand at the top of a tree.
template <class T>
class RootType : public Constructible<T, EntityType<T>> {
 public:
  using EntityType<T>::newEntity;

  Kox::Ptr<Kox::Entity> newEntity(Kox::Name const& name, Kox::Dir*) const override {
    return Kox::make<T>(name);
  }
};

class Config::_Type final : public RootType<Config> {};
class Dir::_Type final : public RootType<Dir> {};
class Test::_Type final : public EntityType<Test> {};
class Script::_Type final : public EntityType<Script> {};
class Suite::_Type final : public EntityType<Suite> {};
class Suite::Node::_Type final : public EntityType<Suite::Node> {};
class Test::Run::_Type final : public EntityType<Test::Run> {};
class Script::Run::_Type final : public EntityType<Script::Run> {};
class Suite::Run::_Type final : public EntityType<Suite::Run> {};
class RunWalk::_Type final : public Constructible<RunWalk, ClassType<RunWalk>> {};
class TestWalk::_Type final : public Constructible<TestWalk, ClassType<TestWalk>> {};
class ArgIndex::_Type final : public Constructible<ArgIndex, ValueType<ArgIndex::GenericIf_>> {};
class Test_Run_Result__Type final : public ValueType<Test::Run::Result_GenericIf_> {};
class Suite_ExecutionType__Type final : public ValueType<Suite::ExecutionType_GenericIf_> {};

}  // namespace Zorva
