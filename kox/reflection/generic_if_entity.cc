/*
 * Gives counted objects and entities a generic interface that is checked at run time. An entity's
 * interface stores its object as its notifier, together with a flag that says whether the object
 * fits. `obj()` answers null while the flag is off, so printing, casting and attribute access
 * agree on what is held.
 */
#include "kox/reflection/generic_if_entity.h"

#include "kox/reflection/attribute_request.h"

namespace Kox {

void const* GenericIfPtrInterface::voidPtrIs(Ptr<KoxType const> const& wanted) const {
  // This tests the interface's type, not the object's, so an interface around null passes and
  // answers null.
  if (!type()->isA(wanted.ptr())) throwTypeException(type()->name());
  return obj();
}

String8 GenericIfPtrInterface::strRep() const {
  return valueToStrepOfRawPtr(obj(), typeid(PtrInterface));
}

Ptr<GenericIf> GenericIfPtrInterface::baseGenericIf() const {
  // `genericIf_` takes a mutable pointer, so constness travels in `isConst()` instead.
  return type()->baseType()->genericIf_(const_cast<PtrInterface*>(obj()), isConst());
}

GenericIfEntity::GenericIfEntity(Ptr<Entity> const& entity, bool isConst)
    : GenericIfPtrInterface(isConst) {
  hold(entity, true);
}

void GenericIfEntity::notifierIs(Ptr<PtrInterface const> const& object) {
  // A null object fails the cast too, which leaves `fits_` false.
  hold(object, dynamic_cast<Entity const*>(object.ptr()) != nullptr);
}

void GenericIfEntity::hold(Ptr<PtrInterface const> const& object, bool fits) {
  fits_ = fits;
  Notifiee::isRegisteredNotifieeIs(false);
  Notifiee::notifierIs(object);  // Last, because releasing the old object may wake anything.
}

Ptr<GenericIf> GenericIfEntity::attributeOp(AttributeOp const& op,
                                            Ptr<GenericIf const> const& index,
                                            Ptr<GenericIf> const& value) {
  AttributeRequest const request(*this, op, index, value);
  // Raised ahead of the switch, so a null object is refused for numbers left to GenericIf too.
  Entity& target = required(entity());
  switch (op.attributeId()) {
    case FrameworkAttr::name:
      return request.readOnly("name", target.name());
    case FrameworkAttr::isNondestructing:
      return request.readWrite(
          "isNondestructing", [&] { return target.isNondestructing(); },
          [&](bool on) { target.isNondestructingIs(on); });
    case FrameworkAttr::koxHasAttrLogInterface:
      return request.readOnly("koxHasAttrLogInterface", target.koxHasAttrLogInterface());
    default:
      return GenericIf::attributeOp(op, index, value);
  }
}

String8 GenericIfEntity::strRep() const { return valueToStrepOfRawPtr(obj(), typeid(Entity)); }

}  // namespace Kox
