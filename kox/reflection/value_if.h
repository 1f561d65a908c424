// The generic interface and the type object of a value.
#pragma once

#include "kox/core/cxx20.h"

#include <cstring>
#include <type_traits>

#include "kox/reflection/generic_value.h"
#include "kox/reflection/text_form.h"

namespace Kox {

// Holds a copy of a V. `Self` is the interface class that derives from it.
template <class V, class Self>
class ValueIf : public GenericIf {
 public:
  using Value = V;
  using GenericIf::clone;

  ValueIf(V value, bool isConst) : GenericIf(isConst), value_(std::move(value)) {
    Notifiee::isRegisteredNotifieeIs(true);
  }

  KoxType* type() const final { return typeOf<V>(); }
  void const* voidPtrIs(Ptr<KoxType const> const& wanted) const final {
    if (wanted != type()) throwTypeException(type()->name());
    return &value_;
  }
  String8 strRep() const final { return strepOf(value_); }
  Ptr<GenericIf> clone() final { return make<Self>(value_, isConst()); }

  V const& val() const { return value_; }
  // Changes only the copy.
  virtual void valIs(V value) { value_ = std::move(value); }

 private:
  V value_;
};

// The type object of the values that an `Interface` holds.
template <class Interface>
class ValueType : public KoxType {
  using V = typename Interface::Value;

 public:
  using KoxType::genericIf;

  explicit ValueType(Name const& shortName) : KoxType(shortName, nullptr) {}

  Ptr<GenericIf> genericIf(void const* address, bool isConst) const override {
    V value{};
    if constexpr (std::is_trivially_copyable_v<V>) {
      // As bytes, because a plain number may stand for an enumeration or an index.
      if (address) std::memcpy(static_cast<void*>(&value), address, sizeof value);
    } else {
      if (address) value = *static_cast<V const*>(address);
    }
    return make<Interface>(std::move(value), isConst);
  }
  Ptr<GenericIf> genericIf(String8 const& text, bool isConst) const override {
    return make<Interface>(strepToValue<V>(text), isConst);
  }
};

}  // namespace Kox
