/*
 * Stores attribute descriptors as children of a type's record and finds them by scanning in a row.
 * `attrIs` and `cloneFor` both end in `childIs`, which removes a child of the same name before it
 * adds the new one, so a name occurs once in a record.
 */
#include "kox/reflection/kox_attr.h"

#include <algorithm>
#include <cstring>

#include "kox/reflection/kox_type.h"

namespace Kox {
namespace {

// Names are short, so comparing a word at a time in line beats a call of memcmp.
bool isSameName(std::string_view a, std::string_view b) {
  constexpr std::size_t word = 8;
  if (a.size() != b.size()) return false;
  std::size_t at = 0;
  // For 11 characters, this loop compares 0 to 7 and the next one 8 to 10.
  for (; at + word <= a.size(); at += word) {
    if (std::memcmp(&a[at], &b[at], word) != 0) return false;
  }
  while (at < a.size() && a[at] == b[at]) ++at;
  return at == a.size();
}

}  // namespace

KoxAttr::KoxAttrIntrospectionFlags::KoxAttrIntrospectionFlags(unsigned value) : value_(value) {
  if (value > 0x3f) throwRangeException("KoxAttrIntrospectionFlags::value > 0x3f not allowed");
}

KoxAttr* KoxAttr::find(std::string_view name) const {
  for (Child const& child : children_) {
    if (isSameName(child.name, name)) return child.descriptor.ptr();
  }
  return nullptr;
}

KoxAttr* KoxAttr::find(AttributeId id) const {
  for (Child const& child : children_) {
    if (child.descriptor->attributeId() == id) return child.descriptor.ptr();
  }
  return nullptr;
}

Ptr<KoxAttr> KoxAttr::attrIs(Name const& name, Ptr<KoxType> const& type, KoxAttr* key, KoxAttr*,
                             AttrFlags const& flags, AttributeId id) {
  // The key type, hints and member arguments keep their defaults here; registration sets them on
  // the descriptor afterwards.
  Traits traits;
  traits.id = id;
  traits.type = type.ptr();
  traits.flags = flags;
  traits.key = key;
  return childIs(name, std::move(traits));
}

Ptr<KoxAttr> KoxAttr::attrDel(Name const& name) {
  // The count taken here keeps the descriptor alive through the erase. For an absent name it is
  // null, which matches no child.
  Ptr<KoxAttr> removed = attr(name);
  std::erase_if(children_, [&](Child const& child) { return child.descriptor == removed; });
  return removed;
}

Ptr<KoxAttr> KoxAttr::cloneFor(Ptr<KoxType> const& type) const {
  // The new child takes its owner from this record, so the copy belongs to `type` while its traits
  // stay the same.
  KoxAttr& record = *type->type_Attr();
  return record.childIs(name(), traits_);
}

Ptr<KoxAttr> KoxAttr::childIs(Name const& name, Traits traits) {
  auto child = make<KoxAttr>(name, owner_);
  child->traits_ = std::move(traits);
  attrDel(name);
  // The view refers to the name stored in the descriptor, not to the argument, and the Ptr beside
  // it keeps that text alive. A replaced child moves to the end.
  children_.push_back({child->storedName().view(), child});
  return child;
}

Ptr<KoxAttr const> Entity::parentAttr() const {
  return parent_ ? parent_->fwkType()->type_Attr()->find(parentAttrId()) : nullptr;
}

}  // namespace Kox
