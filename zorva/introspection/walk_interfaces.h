// The generic interfaces of the two walks.
#pragma once

#include "kox/core/cxx20.h"

#include "kox/reflection/argument_list.h"
#include "kox/reflection/attribute_request.h"
#include "zorva/introspection/type_info.h"

namespace Zorva {

// A walk adds no attributes, so the interface of its Kox::EntityWalk part answers everything.
template <class Walk>
class WalkIf : public Kox::WalkHolder<Walk, typename Walk::GenericIf_> {
  using GenericIf = Kox::GenericIf;

 public:
  using Kox::WalkHolder<Walk, typename Walk::GenericIf_>::WalkHolder;

  // Takes no arguments.
  static Kox::Ptr<GenericIf> genericIfListConstructor(Kox::Ptr<GenericIf const> const& list) {
    Kox::ArgumentReader(list.ptr()).finish(shortNameOf<Walk>);
    return Kox::genericValue(Kox::make<Walk>());
  }

  Kox::Ptr<GenericIf> attributeOp(GenericIf::AttributeOp const& op,
                                  Kox::Ptr<GenericIf const> const& index,
                                  Kox::Ptr<GenericIf> const& value) override {
    Kox::AttributeRequest::checkConst(*this, op);  // before a base interface is made for nothing
    return this->baseGenericIf()->attributeOp(op, index, value);
  }
  GenericIf::AttributeIteratorConst attributeIteratorConst(Kox::AttributeId id) const override {
    return this->baseGenericIf()->attributeIteratorConst(id);
  }
  GenericIf::AttributeIteratorConst attributeIteratorKeyConst(
      Kox::AttributeId id, Kox::Ptr<GenericIf const> const& key) const override {
    return this->baseGenericIf()->attributeIteratorKeyConst(id, key);
  }

 private:
  Kox::AttributeId attributeNamed(std::string_view name) const override {
    return this->baseGenericIf()->attributeId(name);
  }
};

class TestWalk::GenericIf_ final : public WalkIf<TestWalk> {
 public:
  using WalkIf::WalkIf;
};

class RunWalk::GenericIf_ final : public WalkIf<RunWalk> {
 public:
  using WalkIf::WalkIf;
};

}  // namespace Zorva
