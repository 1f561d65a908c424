#pragma once

#include "kox/core/cxx20.h"

#include <cstdint>
#include <vector>

#include "kox/collections/link_queue.h"
#include "kox/reflection/generic_if.h"
#include "kox/reflection/kox_attr.h"

namespace Kox {

class Dir;
namespace NboAttrLog {
class In;
}

// A type object: what the registry knows about one type, and the maker of its objects and generic
// interfaces. Its `name()` is the short one, "Run". It is never destroyed.
//
// Types are named and registered while their library loads, and only read afterwards.
class KoxType : public Entity {
 public:
  using KoxTypeFlags = std::uint64_t;
  using AttributeQueue = LinkQueue<KoxAttr>;
  using KoxAttributeQ = AttributeQueue::Node;

  // The type object with that qualified name, "Zorva::Test::Run" or "U32"; null when there is none.
  static KoxType* typeNode(Name const& qualifiedName);
  // Gives a type that name. Raises NameInUseException when another type has it.
  static void typeNodeIs(KoxType* type, Name const& qualifiedName);

  Name qualifiedName() const { return qualifiedName_; }
  // Null for a type without a base.
  KoxType* baseType() const { return base_; }
  // Whether this is `other`, or derives from it.
  bool isA(KoxType const* other) const;
  // The types that derive directly from this one, in the order they were created.
  std::vector<KoxType*> const& derivedTypes() const { return derived_; }

  // False for a type whose library was loaded while the introspection reactor was not active. Such
  // a type has a name, a base and its factories, and nothing of what follows here.
  bool isRegistered() const { return registered_; }
  // The qualified name of the namespace or type in which it was registered.
  Name scope() const { return scope_; }
  unsigned size() const { return size_; }
  KoxTypeFlags typeFlags() const { return flags_; }
  bool isValue() const { return (flags_ & valueBit) != 0; }
  bool isEnumType() const { return (flags_ & enumTypeBit) != 0; }
  bool isEntity() const { return (flags_ & entityBit) != 0; }
  bool hasGenericIfSupport() const { return (flags_ & genericIfSupportBit) != 0; }
  std::vector<Name> const& constructorArgNames() const { return constructorArgNames_; }
  std::vector<Name> const& constructorArgTypes() const { return constructorArgTypes_; }
  KoxTypeAttr* type_Attr() const { return record_.ptr(); }
  // The descriptors in the order of their declaration, the inherited ones first.
  AttributeQueue::IteratorConst attributeIteratorConst() const {
    return AttributeQueue::IteratorConst(&attributes_);
  }
  // The attribute that is the whole of a value, and the main collection. Either may be null.
  KoxAttr const* valAttr() const { return valAttr_; }
  KoxAttr const* defaultCollection() const { return defaultCollection_; }

  // The factories. A type raises TypeException from those that make no sense for it.

  // A new entity of that name, linked nowhere. `mountDir` is the directory that the caller means to
  // mount it in, or null; no factory reads it, so the caller mounts it there with `Dir::entryIs`.
  virtual Ptr<Entity> newEntity(Name const& name, Dir* mountDir) const;
  // The same from the constructor arguments of a creation message. Only the log is used.
  virtual Ptr<Entity> newEntity(Ptr<NboAttrLog::In> const&, FlagSet, unsigned creationWord,
                                PtrInterface* channel) const;
  // Announces a member of that owned collection on a log on which its owner has an adapter. With
  // anything else it does nothing.
  virtual void childAttrLogIs(Ptr<KoxAttr const> const& collection, Ptr<PtrInterface> const& child,
                              Ptr<NboAttrLog::Out> const&) const;
  // An interface that holds a copy of the value of this type at that address; for null, of its
  // default value.
  virtual Ptr<GenericIf> genericIf(void const* value, bool isConst) const;
  // The interface of a new object, made from a GenericIf::List_ of arguments. It is never const.
  virtual Ptr<GenericIf> genericIf(GenericIf const* list, bool isConst) const;
  // The interface of what a `strRep()` stands for. Bad text raises RangeException.
  virtual Ptr<GenericIf> genericIf(String8 const& text, bool isConst) const;
  Ptr<GenericIf> genericIf(char const* text, bool isConst) const {
    return genericIf(String8(text), isConst);
  }
  // This type's interface around the object; around null when the object is of another class.
  virtual Ptr<GenericIf> genericIf_(PtrInterface* object, bool isConst) const;
  // The interface of the object's own type; null for null.
  static Ptr<GenericIf> genericIf(PtrInterface* object, bool isConst);

  // The rest is for registration.

  void sizeIs(unsigned size) { size_ = size; }
  void isValueIs(bool on) { flagIs(valueBit, on); }
  void isEnumTypeIs(bool on) { flagIs(enumTypeBit, on); }
  void isEntityIs(bool on) { flagIs(entityBit, on); }
  void hasGenericIfSupportIs(bool on) { flagIs(genericIfSupportBit, on); }
  void constructorArgNameQEnq(Name name) { constructorArgNames_.push_back(std::move(name)); }
  void constructorArgTypeQEnq(Name type) { constructorArgTypes_.push_back(std::move(type)); }
  // An attribute that is declared again keeps its place in the order.
  void attributeQEnq(Ptr<KoxAttr> const& attribute);
  void valAttrIs(KoxAttr* attribute) const { valAttr_ = attribute; }
  void defaultCollectionIs(Ptr<KoxAttr> const& attribute) { defaultCollection_ = attribute.ptr(); }
  void derivedTypeQEnq(Ptr<KoxType> const& type) { derived_.push_back(type.ptr()); }

 protected:
  KoxType(Name const& shortName, KoxType* base);

  // Called after every change of the flags.
  virtual void typeFlagsDoEmbeddedWriteConstraints() {}

 private:
  friend class IntrospectionReactor;

  static constexpr KoxTypeFlags valueBit = 1ULL << 0, enumTypeBit = 1ULL << 4,
                                entityBit = 1ULL << 59, genericIfSupportBit = 1ULL << 61;

  void flagIs(KoxTypeFlags bit, bool on);
  [[noreturn]] void refuse(char const* source) const;

  KoxType* const base_;
  Name qualifiedName_;
  Name scope_;
  bool registered_ = false;
  unsigned size_ = 0;
  KoxTypeFlags flags_ = 0;
  std::vector<KoxType*> derived_;
  std::vector<Name> constructorArgNames_;
  std::vector<Name> constructorArgTypes_;
  Ptr<KoxTypeAttr> const record_;
  AttributeQueue attributes_;
  mutable KoxAttr const* valAttr_ = nullptr;
  KoxAttr const* defaultCollection_ = nullptr;
};

// Makes a type object that lives for good, and tells its base.
template <class Type, class... Arguments>
KoxType* newTypeObject(Arguments const&... arguments) {
  Ptr<KoxType> const type = make<Type>(arguments...);
  type->isNondestructingIs(true);
  if (type->baseType()) type->baseType()->derivedTypeQEnq(type);
  return type.ptr();
}

}  // namespace Kox
