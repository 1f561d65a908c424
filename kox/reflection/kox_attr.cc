#include "kox/reflection/kox_attr.h"

#include <algorithm>
#include <functional>

#include "kox/reflection/kox_type.h"

namespace Kox {

KoxAttr::KoxAttrIntrospectionFlags::KoxAttrIntrospectionFlags(unsigned value) : value_(value) {
  if (value > 0x3f) throwRangeException("KoxAttrIntrospectionFlags::value > 0x3f not allowed");
}

KoxAttr* KoxAttr::find(std::string_view name) const {
  // Names are short and differ early, so a loop is faster than a call of memcmp.
  for (Child const& child : children_) {
    if (std::equal(name.begin(), name.end(), child.name.begin(), child.name.end(),
                   std::equal_to())) {
      return child.descriptor.ptr();
    }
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
  Traits traits;
  traits.id = id;
  traits.type = type.ptr();
  traits.flags = flags;
  traits.key = key;
  return childIs(name, std::move(traits));
}

Ptr<KoxAttr> KoxAttr::attrDel(Name const& name) {
  Ptr<KoxAttr> removed = attr(name);
  std::erase_if(children_, [&](Child const& child) { return child.descriptor == removed; });
  return removed;
}

Ptr<KoxAttr> KoxAttr::cloneFor(Ptr<KoxType> const& type) const {
  KoxAttr& record = *type->type_Attr();
  return record.childIs(name(), traits_);
}

Ptr<KoxAttr> KoxAttr::childIs(Name const& name, Traits traits) {
  auto child = make<KoxAttr>(name, owner_);
  child->traits_ = std::move(traits);
  attrDel(name);
  children_.push_back({child->storedName().view(), child});
  return child;
}

Ptr<KoxAttr const> Entity::parentAttr() const {
  return parent_ ? parent_->fwkType()->type_Attr()->find(parentAttrId()) : nullptr;
}

}  // namespace Kox
