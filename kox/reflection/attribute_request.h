#pragma once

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

  template <class V>
  Ptr<GenericIf> answer(V const& value) const {
    return genericValue(value, isConst_);
  }
  [[noreturn]] void refuse(char const* name) const {
    GenericIf::throwOpNotSupportedException(name, op_, false);
  }
  void checkNoIndex(char const* name) const {
    if (index_) GenericIf::throwBadIndexAttrException(name);
  }

  // The whole operation on an attribute that is no collection.
  template <class V>
  Ptr<GenericIf> readOnly(char const* name, V const& current) const {
    checkNoIndex(name);
    if (op_ != Op::opGet) refuse(name);
    return answer(current);
  }
  template <class V, class Set>
  Ptr<GenericIf> writeOnly(char const* name, Set const& set) const {
    checkNoIndex(name);
    if (op_ != Op::opSet) refuse(name);
    set(valueOf<V>(value_, name));
    return nullptr;
  }
  template <class Get, class Set>
  Ptr<GenericIf> readWrite(char const* name, Get const& get, Set const& set) const {
    return op_ == Op::opGet ? readOnly(name, get()) : writeOnly<decltype(get())>(name, set);
  }

  // The operations that read a collection. `find(key)` is whether it has a key, and `get(key)` what
  // it has there. Any other operation is refused.
  template <class Key, class Collection, class Find, class Get>
  Ptr<GenericIf> readCollection(char const* name, char const* keyName, Collection const& collection,
                                Find const& find, Get const& get) const {
    switch (op_) {
      case Op::opGet:
        return answer(get(valueOf<Key>(index_, keyName)));
      case Op::opCount:
        return answer(collection.count());
      case Op::opVersion:
        return answer(collection.version());
      case Op::opHasKey:
        return answer<bool>(find(valueOf<Key>(index_, keyName)));
      default:
        refuse(name);
    }
  }

 private:
  Op::OpId op_;
  bool isConst_;
  GenericIf const* index_;
  GenericIf const* value_;
};

}  // namespace Kox
