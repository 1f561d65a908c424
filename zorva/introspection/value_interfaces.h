// The generic interfaces of the argument index and the enumerations. Each holds a copy of a value.
#pragma once

#include "kox/core/cxx20.h"

#include "kox/reflection/attribute_request.h"
#include "kox/reflection/value_if.h"
#include "zorva/introspection/type_info.h"

namespace Zorva {

// `value` and `hash` read and set the number, and `max` reads 31. Attribute 0 has `opIsDefault`.
class ArgIndex::GenericIf_ final : public Kox::ValueIf<ArgIndex, GenericIf_> {
 public:
  using ValueIf::ValueIf;

  static Kox::Ptr<GenericIf_> GenericIf_Is(ArgIndex value, bool isConst);
  // Takes no argument, or the number as a U32.
  static Kox::Ptr<GenericIf> genericIfListConstructor(Kox::Ptr<GenericIf const> const& list);

  Kox::Ptr<GenericIf> attributeOp(AttributeOp const& op, Kox::Ptr<GenericIf const> const& index,
                                  Kox::Ptr<GenericIf> const& value) override;
};

// The one attribute, `value`, can only be read. The enumerators are not attributes.
template <class E, class Self>
class EnumerationIf : public Kox::ValueIf<E, Self> {
 public:
  using Kox::ValueIf<E, Self>::ValueIf;

  static constexpr Kox::AttributeId valueId = 1;

  // Not the type's answer: the type lists its enumerators by number, and one of them is 1 as well.
  Kox::String8 attributeString(Kox::AttributeId id) const override {
    if (id != valueId) this->throwUnknownAttrException(shortNameOf<E>);
    return "value";
  }

  // The answer is never const.
  Kox::Ptr<Kox::GenericIf> attributeOp(Kox::GenericIf::AttributeOp const& op,
                                       Kox::Ptr<Kox::GenericIf const> const& index,
                                       Kox::Ptr<Kox::GenericIf> const& value) override {
    if (op.attributeId() != valueId) this->throwUnknownAttrException(shortNameOf<E>);
    Kox::AttributeRequest const request(*this, op, index, value);
    if (request.op() != Kox::GenericIf::AttributeOp::opGet) request.refuse("value", "opGet");
    return Kox::make<Self>(this->val(), false);
  }

 private:
  Kox::AttributeId attributeNamed(std::string_view name) const override {
    if (name != "value") this->refuseAttribute(Kox::valueToStrep(name));
    return valueId;
  }
};

class Test::Run::Result_GenericIf_ final : public EnumerationIf<Result, Result_GenericIf_> {
 public:
  using EnumerationIf::EnumerationIf;
};

class Suite::ExecutionType_GenericIf_ final
    : public EnumerationIf<ExecutionType, ExecutionType_GenericIf_> {
 public:
  using EnumerationIf::EnumerationIf;
};

}  // namespace Zorva
