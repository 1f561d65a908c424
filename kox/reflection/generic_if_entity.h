// The generic interfaces and the type objects of counted objects.
#pragma once

#include "kox/core/cxx20.h"

#include "kox/reflection/generic_value.h"
#include "kox/reflection/text_form.h"

namespace Kox {

// The interface of a counted object, which it holds. One around null can be made, compared and
// printed, but its attribute operations and iterators raise TypeException.
class GenericIfPtrInterface : public GenericIf {
 public:
  // Accepts the interface's type and every base of it.
  void const* voidPtrIs(Ptr<KoxType const> const& wanted) const override;
  String8 strRep() const override;

  virtual PtrInterface const* obj() const = 0;
  virtual PtrInterface* obj() = 0;

  // The base type's interface of the same object.
  Ptr<GenericIf> baseGenericIf() const;

 protected:
  using GenericIf::GenericIf;

  template <class T>
  T& required(T* object) const {
    if (!object) throwTypeException(type()->name());
    return *object;
  }
};

// The interface of an entity, which is its notifier. By itself it serves what every entity has:
// `name`, `isNondestructing` and `koxHasAttrLogInterface`.
class GenericIfEntity : public GenericIfPtrInterface {
 public:
  using GenericIf::clone;

  GenericIfEntity(Ptr<Entity> const& entity, bool isConst);

  // Moves the interface to another object. `obj()` is null while that is not of its type.
  void notifierIs(Ptr<PtrInterface const> const& object) override;
  KoxType* type() const override { return Entity::_fwkType(); }
  Ptr<GenericIf> attributeOp(AttributeOp const& op, Ptr<GenericIf const> const& index,
                             Ptr<GenericIf> const& value) override;
  String8 strRep() const override;
  Ptr<GenericIf> clone() override { return make<GenericIfEntity>(obj(), isConst()); }
  Entity const* obj() const override { return entity(); }
  Entity* obj() override { return entity(); }

 protected:
  Entity* entity() const {
    return fits_ ? static_cast<Entity*>(const_cast<PtrInterface*>(rawNotifier())) : nullptr;
  }
  // `fits` says whether the object is of the interface's type.
  void hold(Ptr<PtrInterface const> const& object, bool fits);

 private:
  bool fits_ = false;
};

// The type object of a class T whose generic interface is an `Interface`.
template <class T, class Interface>
class ObjectType : public KoxType {
 public:
  using KoxType::genericIf;

  ObjectType(Name const& shortName, KoxType* base) : KoxType(shortName, base) {}

  Ptr<GenericIf> genericIf(String8 const& text, bool isConst) const override {
    return make<Interface>(strepToValue<Ptr<T>>(text).ptr(), isConst);
  }
  Ptr<GenericIf> genericIf_(PtrInterface* object, bool isConst) const override {
    return make<Interface>(dynamic_cast<T*>(object), isConst);
  }
};

}  // namespace Kox
