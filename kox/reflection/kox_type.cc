/*
 * Keeps the registry of type objects by qualified name and the behaviour that type objects share.
 * The factories here refuse by raising TypeException, and a derived type object overrides those it
 * supports. The static `genericIf` goes through the object's own type to reach the right one.
 */
#include "kox/reflection/kox_type.h"

#include <map>

namespace Kox {
namespace {

// Never destroyed, because a library may still look a type up while the process ends.
std::map<Name, KoxType*>& registry() {
  static auto* const types = new std::map<Name, KoxType*>;
  return *types;
}

}  // namespace

// The qualified name is the short one until `typeNodeIs` sets it. Construction neither enters the
// type in the registry nor tells the base, which `newTypeObject` does.
KoxType::KoxType(Name const& shortName, KoxType* base)
    : Entity(shortName),
      base_(base),
      qualifiedName_(shortName),
      record_(make<KoxTypeAttr>(shortName, this)) {}

KoxType* KoxType::typeNode(Name const& qualifiedName) {
  auto const found = registry().find(qualifiedName);
  return found == registry().end() ? nullptr : found->second;
}

void KoxType::typeNodeIs(KoxType* type, Name const& qualifiedName) {
  // `emplace` leaves an existing entry alone and answers it. Repeating a registration therefore
  // passes, while a clash raises before `qualifiedName_` changes.
  if (registry().emplace(qualifiedName, type).first->second != type) {
    throwNameInUseException("another type is named " + qualifiedName);
  }
  type->qualifiedName_ = qualifiedName;
}

bool KoxType::isA(KoxType const* other) const {
  // The walk starts at this type, so a type is its own kind; a null `other` gives false.
  for (KoxType const* type = this; type; type = type->base_) {
    if (type == other) return true;
  }
  return false;
}

Ptr<Entity> KoxType::newEntity(Name const&, Dir*) const { refuse("a name"); }
Ptr<Entity> KoxType::newEntity(Ptr<NboAttrLog::In> const&, FlagSet, unsigned, PtrInterface*) const {
  refuse("an attribute log");
}
Ptr<GenericIf> KoxType::genericIf(void const*, bool) const { refuse("a value"); }
Ptr<GenericIf> KoxType::genericIf(GenericIf const*, bool) const { refuse("an argument list"); }
Ptr<GenericIf> KoxType::genericIf(String8 const&, bool) const { refuse("a text"); }
Ptr<GenericIf> KoxType::genericIf_(PtrInterface*, bool) const { refuse("an object"); }

Ptr<GenericIf> KoxType::genericIf(PtrInterface* object, bool isConst) {
  return object ? object->fwkType()->genericIf_(object, isConst) : nullptr;
}

void KoxType::attributeQEnq(Ptr<KoxAttr> const& attribute) {
  for (KoxAttributeQ* node = attributes_.head(); node; node = node->next.ptr()) {
    // With a and b inherited, declaring a again and then c gives the new a, b, c.
    if (node->value->name() != attribute->name()) continue;
    node->value = attribute;
    return;
  }
  attributes_.enq(attribute);
}

void KoxType::flagIs(KoxTypeFlags bit, bool on) {
  // The flip below is right only when the bit differs, and the hook must not run without a change.
  if (on == ((flags_ & bit) != 0)) return;
  flags_ ^= bit;
  typeFlagsDoEmbeddedWriteConstraints();
}

void KoxType::childAttrLogIs(Ptr<KoxAttr const> const& collection, Ptr<PtrInterface> const& child,
                             Ptr<NboAttrLog::Out> const& out) const {
  // The call climbs until a base overrides it, and ends silently at a type without a base.
  if (base_) base_->childAttrLogIs(collection, child, out);
}

void KoxType::refuse(char const* source) const {
  throw TypeException(qualifiedName_ + " cannot be made from " + source);
}

}  // namespace Kox
