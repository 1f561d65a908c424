#pragma once

#include "kox/core/cxx20.h"

#include <cstdint>
#include <string_view>
#include <vector>

#include "kox/entity/entity.h"

namespace Kox {

// The descriptor of one attribute of a type. Its name is the attribute's. Type objects keep their
// descriptors for good, so a raw pointer to a registered one stays valid.
class KoxAttr : public Entity {
 public:
  using AttrFlags = std::uint64_t;
  // The bits of AttrFlags.
  enum AttrFlag : AttrFlags {
    readable = 0x1,
    writable = 0x2,
    partOfValue = 0x4,  // It belongs to a value type, and is copied with the value.
    constructorArgument = 0x8,
    notifying = 0x40,
    stored = 0x100,
    overridable = 0x2000,  // A derived class may implement it differently.
    declared = 0x20000,    // The type spells it out; it is not implied by being an entity.
    hasAccessor = 0x200000,
    collection = 0x800000,
    iterable = 0x1000000,
    reference = 0x8000000,  // Its values are counted objects.
    sameForAll = 0x10ULL << 32,
    generic = 0x400ULL << 32,  // The type's own generic interface reads it.
    enumerator = 0x200000ULL << 32,
    logged = 0x1000000ULL << 32,  // It travels on an attribute log.
    owning = 0x10000000ULL << 32,
    immutable = 0x40000000ULL << 32,
  };

  // Hints for programs that show objects. More than six bits raise RangeException.
  class KoxAttrIntrospectionFlags {
   public:
    static constexpr unsigned defaultCollection = 0x1, state = 0x2, hidden = 0x8, members = 0x20;

    KoxAttrIntrospectionFlags(unsigned value = 0);
    unsigned value() const { return value_; }

   private:
    unsigned value_;
  };

  KoxAttr(Name name, KoxType* owner) : Entity(std::move(name)), owner_(owner) {}

  // The type that has this attribute.
  KoxType* owner() const { return owner_; }
  AttributeId attributeId() const { return traits_.id; }
  // The type of its value, or of a collection's members.
  KoxType* type() const { return traits_.type; }
  AttrFlags attrFlags() const { return traits_.flags; }
  bool is(AttrFlag flag) const { return (traits_.flags & flag) != 0; }
  KoxAttrIntrospectionFlags introspectionFlags() const { return traits_.introspectionFlags; }
  // Null unless it is a collection.
  KoxType* keyType() const { return traits_.keyType; }

  // Of an owned collection: the key's name, the owner's attribute of that name if it has one, and
  // the arguments that make a member.
  Name keyName() const { return traits_.keyName; }
  KoxAttr const* key() const { return traits_.key.ptr(); }
  std::uint32_t collectionSetting() const { return traits_.collectionSetting; }
  std::vector<Name> const& memberArgNames() const { return traits_.memberArgNames; }
  std::vector<Name> const& memberArgTypes() const { return traits_.memberArgTypes; }

  // The child with exactly that name, or null. A type's attribute record is the only descriptor
  // that has children.
  Ptr<KoxAttr const> attr(Name const& name) const { return find(name.view()); }
  Ptr<KoxAttr> attr(Name const& name) { return find(name.view()); }
  // The same without a count, by name and by number.
  KoxAttr* find(std::string_view name) const;
  KoxAttr* find(AttributeId id) const;

  // The rest is for registration.

  // Makes a child, in the place of any that has the name. The second descriptor is not used.
  Ptr<KoxAttr> attrIs(Name const& name, Ptr<KoxType> const& type, KoxAttr* key, KoxAttr*,
                      AttrFlags const& flags, AttributeId id);
  // Removes a child and hands it over; null if absent.
  Ptr<KoxAttr> attrDel(Name const& name);
  // A copy in that type's attribute record.
  Ptr<KoxAttr> cloneFor(Ptr<KoxType> const& type) const;
  void keyTypeIs(KoxType* type) { traits_.keyType = type; }
  void introspectionFlagsIs(KoxAttrIntrospectionFlags flags) { traits_.introspectionFlags = flags; }
  void collectionSettingIs(std::uint32_t setting) { traits_.collectionSetting = setting; }
  void keyNameIs(Name name) { traits_.keyName = std::move(name); }
  void memberArgTypeQEnq(Name type) { traits_.memberArgTypes.push_back(std::move(type)); }
  void memberArgNameQEnq(Name name) { traits_.memberArgNames.push_back(std::move(name)); }

 private:
  // What a derived type's copy shares.
  struct Traits {
    AttributeId id = 0;
    KoxType* type = nullptr;
    KoxType* keyType = nullptr;
    AttrFlags flags = 0;
    KoxAttrIntrospectionFlags introspectionFlags;
    std::uint32_t collectionSetting = 0;
    Name keyName;
    Ptr<KoxAttr const> key;
    std::vector<Name> memberArgNames;
    std::vector<Name> memberArgTypes;
  };
  // A type has so few attributes that comparing lengths in a row beats hashing the name.
  struct Child {
    std::string_view name;
    Ptr<KoxAttr> descriptor;
  };

  Ptr<KoxAttr> childIs(Name const& name, Traits traits);

  KoxType* const owner_;
  Traits traits_;
  std::vector<Child> children_;
};

// A type's attribute record: its children are the type's descriptors, inherited ones included.
class KoxTypeAttr : public KoxAttr {
 public:
  using KoxAttr::KoxAttr;
};

}  // namespace Kox
