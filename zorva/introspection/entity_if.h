#pragma once

#include "kox/core/cxx20.h"

#include <type_traits>

#include "kox/reflection/generic_if_entity.h"
#include "zorva/introspection/type_info.h"

namespace Zorva {

template <class T>
class GenericAdapter;

// Selects the constructor that makes no adapter.
struct Unattached {};

// What the interfaces of all nine entity types share. It keeps the adapter, which is the
// interface's place in its entity's reactor list, and is of the interface's most derived type.
class AdaptedIf : public Kox::GenericIfEntity {
 public:
  // The adapter follows.
  void hasNotificationActiveIs(bool active) override;
  AttributeIteratorConst attributeIteratorConst(Kox::AttributeId) const override;
  AttributeIteratorConst attributeIteratorKeyConst(Kox::AttributeId,
                                                   Kox::Ptr<GenericIf const> const&) const override;

  // It is offered for deferral like any change, but no client hears of it.
  void onIsNondestructing() { koxOnAttribute(Kox::FrameworkAttr::isNondestructing, nullptr); }

 protected:
  AdaptedIf(Unattached, Kox::Ptr<Kox::Entity> const& entity, bool isConst)
      : GenericIfEntity(entity, isConst) {}

  // A cursor on the first member, or on the one with `*key`. Null unless `id` is a collection.
  virtual std::unique_ptr<Cursor> cursor(Kox::AttributeId id,
                                         Kox::Ptr<GenericIf const> const* key) const = 0;

  void changed(Kox::AttributeId id) {
    // Without an activity nothing waits, and a call into libkox is saved.
    if (!actsm() || !koxOnAttribute(id, nullptr)) onAttribute(id);
  }

  Kox::Ptr<Kox::Entity::NotifieeConst> adapter_;
};

template <class T, bool = isDerived<T>>
struct BaseInterface {
  using Type = AdaptedIf;
};
template <class T>
struct BaseInterface<T, true> {
  using Type = typename TypeInfo<T>::Base::GenericIf_;
};

// The generic interface of entity type T, as far as its attribute table says it. It holds the
// entity. The bodies are in entity_interfaces.cc.
template <class T>
class EntityIf : public BaseInterface<T>::Type {
  using Base = typename BaseInterface<T>::Type;

 public:
  using GenericIf = Kox::GenericIf;
  using GenericIf_Adapter_ = GenericAdapter<T>;
  using GenericIf::clone;

  ~EntityIf() override;

  void notifierIs(Kox::Ptr<Kox::PtrInterface const> const& object) override;
  Kox::KoxType* type() const override { return T::_fwkType(); }
  Kox::Ptr<GenericIf> attributeOp(GenericIf::AttributeOp const& op,
                                  Kox::Ptr<GenericIf const> const& index,
                                  Kox::Ptr<GenericIf> const& value) override;
  void koxDoZombieReactors(bool zombie) override;
  Kox::Ptr<GenericIf> clone() override;
  T const* obj() const override { return static_cast<T const*>(this->entity()); }
  T* obj() override { return static_cast<T*>(this->entity()); }

 protected:
  EntityIf(Unattached tag, Kox::Ptr<T> const& entity, bool isConst) : Base(tag, entity, isConst) {}

  // For the constructor of the most derived interface.
  void attach();

  std::unique_ptr<GenericIf::Cursor> cursor(Kox::AttributeId id,
                                            Kox::Ptr<GenericIf const> const* key) const override;
  void deliverPending(Kox::AttributeId pending) override;

  template <Kox::AttributeId Id>
  void memberChanged(typename RowOf<T, Id>::Key const& key) {
    using Row = RowOf<T, Id>;
    reactor().*Row::lastKey = key;
    if (this->koxOnAttribute(Id, &(reactor().*Row::pendingCount))) return;
    this->onAttribute(Id, Kox::genericValue(key, this->isConst()));
  }

 private:
  typename T::NotifieeConst& reactor() const {
    return static_cast<typename T::NotifieeConst&>(*this->adapter_);
  }
  // Only where T is the most derived type.
  GenericIf_Adapter_& adapter() const;

  template <class Row>
  void deliver(bool evenUnchanged);
};

}  // namespace Zorva
