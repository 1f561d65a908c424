// From typed values to generic interfaces and back.
#pragma once

#include "kox/core/cxx20.h"

#include <type_traits>

#include "kox/reflection/kox_type.h"

namespace Kox {

// The type object of bool, int, unsigned, double or String8. A library adds its enumerations, and
// marks each in `isBuiltin` too.
template <class V>
struct Builtin {
  static KoxType* _fwkType();
};

// Whether Builtin<V> has a type object. Without this, any other V would compile, and fail only when
// linked.
template <class V>
inline constexpr bool isBuiltin =
    std::is_same_v<V, bool> || std::is_same_v<V, int> || std::is_same_v<V, unsigned> ||
    std::is_same_v<V, double> || std::is_same_v<V, String8>;

template <class V>
concept CountedReference = std::is_base_of_v<Ptr<std::remove_pointer_t<decltype(V().ptr())>>, V>;

// The type object of a value or a class; for a Ptr, of the class it refers to.
template <class V>
KoxType* typeOf() {
  if constexpr (CountedReference<V>) {
    return std::remove_pointer_t<decltype(V().ptr())>::_fwkType();
  } else if constexpr (requires { V::_fwkType(); }) {
    return V::_fwkType();
  } else {
    static_assert(isBuiltin<V>,
                  "Kox::genericValue and Kox::valueOf take bool, int, unsigned, double, "
                  "Kox::String8, Kox::Name, Cell::CellId, Kox::GenericIf::List, a registered "
                  "enumeration or class, or a Kox::Ptr to a registered class");
    return Builtin<V>::_fwkType();
  }
}

// An interface that holds a copy of the value; for a Ptr, the object's interface, or null. A V
// without a type object, such as a float or a text literal, does not compile.
template <class V>
Ptr<GenericIf> genericValue(V const& value, bool isConst = false) {
  if constexpr (requires { static_cast<PtrInterface*>(value.ptr()); }) {
    return KoxType::genericIf(static_cast<PtrInterface*>(value.ptr()), isConst);
  } else {
    return typeOf<V>()->genericIf(static_cast<void const*>(&value), isConst);
  }
}

// What an interface holds, which must be a V. A null interface is a null Ptr; for any other V it
// raises TypeException with `name`.
template <class V>
V valueOf(GenericIf const* holder, char const* name = "value") {
  if constexpr (CountedReference<V>) {
    void const* const object = holder ? holder->voidPtrIs(typeOf<V>()) : nullptr;
    return static_cast<decltype(V().ptr())>(static_cast<PtrInterface*>(const_cast<void*>(object)));
  } else {
    if (!holder) GenericIf::throwTypeException(name);
    return *static_cast<V const*>(holder->voidPtrIs(typeOf<V>()));
  }
}

// The same for a value that an operation was given, whose refusal says what the operation takes and
// what it was given.
template <class V>
V valueOf(GenericIf const* holder, GenericIf::Operand const& operand) {
  void const* const held = GenericIf::heldAs(holder, typeOf<V>(), CountedReference<V>, operand);
  if constexpr (CountedReference<V>) {
    return static_cast<decltype(V().ptr())>(static_cast<PtrInterface*>(const_cast<void*>(held)));
  } else {
    return *static_cast<V const*>(held);
  }
}

// The Cursor for a typed iterator over a collection of `owner`.
template <class Iterator>
class CursorOver final : public GenericIf::Cursor {
 public:
  CursorOver(Ptr<PtrInterface const> owner, Iterator it)
      : owner_(std::move(owner)), it_(std::move(it)) {}

  std::unique_ptr<Cursor> clone() const override { return std::make_unique<CursorOver>(*this); }
  bool onMember() const override { return static_cast<bool>(it_); }
  Ptr<GenericIf> member(bool isConst) const override {
    if constexpr (std::is_convertible_v<decltype(it_.ptr()), PtrInterface*>) {
      return KoxType::genericIf(static_cast<PtrInterface*>(it_.ptr()), isConst);
    } else {
      return genericValue(*it_.ptr(), isConst);
    }
  }
  Ptr<GenericIf> key() const override { return genericValue(it_.key(), true); }
  void advance() override { it_.advance(); }

 private:
  Ptr<PtrInterface const> owner_;
  Iterator it_;
};

template <class Iterator>
std::unique_ptr<GenericIf::Cursor> cursorOver(PtrInterface const& owner, Iterator it) {
  return std::make_unique<CursorOver<Iterator>>(&owner, std::move(it));
}

}  // namespace Kox
