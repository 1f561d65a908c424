#pragma once

#include "kox/core/cxx20.h"

#include "kox/reflection/generic_value.h"

namespace Kox {

// One call of `attributeOp`, with the checks and answers that all attributes share. It keeps no
// pointer to the interface, which a reactor may drop while the operation runs.
class AttributeRequest {
 public:
  using Op = GenericIf::AttributeOp;

  static void checkConst(GenericIf const& target, Op op) {
    if (op.modifies() && target.isConst()) {
      GenericIf::throwConstException("attempting to modify a const instance");
    }
  }

  AttributeRequest(GenericIf const& target, Op op, Ptr<GenericIf const> const& index,
                   Ptr<GenericIf> const& value)
      : op_(op.opId()), isConst_(target.isConst()), index_(index.ptr()), value_(value.ptr()) {
    checkConst(target, op);
  }

  Op::OpId op() const { return op_; }
  GenericIf const* index() const { return index_; }
  GenericIf const* value() const { return value_; }

  // What each kind of attribute takes, as a refusal names it.
  static constexpr char const* readingCollection = "opGet, opCount, opVersion and opHasKey";
  static constexpr char const* changingCollection =
      "opGet, opCount, opVersion, opHasKey, opSet and opDel";

  template <class V>
  Ptr<GenericIf> answer(V const& value) const {
    return genericValue(value, isConst_);
  }
  // `supported` is what the attribute takes instead, say "opGet and opSet".
  [[noreturn]] void refuse(char const* name, char const* supported) const {
    GenericIf::throwOpNotSupportedException(name, op_, false, supported);
  }
  void checkNoIndex(char const* name) const {
    if (index_) refuseIndex(name);
  }
  // What the operation on `attribute` was given as `part` of it (the attribute itself, or a key's
  // or an argument's name), as the V that it takes. A null is an empty reference, and otherwise
  // refused with TypeException, as is a V of another type.
  template <class V>
  V take(GenericIf const* given, char const* attribute, char const* part) const {
    return valueOf<V>(given, GenericIf::Operand{op_, attribute, part});
  }

  // The whole operation on an attribute that is no collection.
  template <class V>
  Ptr<GenericIf> readOnly(char const* name, V const& current) const {
    checkNoIndex(name);
    if (op_ != Op::opGet) refuse(name, "opGet");
    return answer(current);
  }
  template <class V, class Set>
  Ptr<GenericIf> writeOnly(char const* name, Set const& set) const {
    checkNoIndex(name);
    if (op_ != Op::opSet) refuse(name, "opSet");
    set(take<V>(value_, name, name));
    return nullptr;
  }
  template <class Get, class Set>
  Ptr<GenericIf> readWrite(char const* name, Get const& get, Set const& set) const {
    checkNoIndex(name);
    if (op_ != Op::opGet && op_ != Op::opSet) refuse(name, "opGet and opSet");
    return op_ == Op::opGet ? readOnly(name, get()) : writeOnly<decltype(get())>(name, set);
  }

  // The operations that read a collection. `find(key)` is whether it has a key, and `get(key)` what
  // it has there. Any other operation is refused, naming the `supported` ones.
  template <class Key, class Collection, class Find, class Get>
  Ptr<GenericIf> readCollection(char const* name, char const* keyName, char const* supported,
                                Collection const& collection, Find const& find,
                                Get const& get) const {
    switch (op_) {
      case Op::opGet:
        return answer(get(take<Key>(index_, name, keyName)));
      case Op::opCount:
        return answer(collection.count());
      case Op::opVersion:
        return answer(collection.version());
      case Op::opHasKey:
        return answer<bool>(find(take<Key>(index_, name, keyName)));
      default:
        refuse(name, supported);
    }
  }

 private:
  [[noreturn]] void refuseIndex(char const* name) const;

  Op::OpId op_;
  bool isConst_;
  GenericIf const* index_;
  GenericIf const* value_;
};

}  // namespace Kox
