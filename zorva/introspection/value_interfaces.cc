/*
 * Makes generic interfaces that each hold one ArgIndex, and answers attribute requests on them.
 * The list constructor reads its argument and passes it to the same maker that other code can call
 * directly. Requests are sorted by attribute number, and one that no branch here takes goes on to
 * the base GenericIf.
 */
#include "zorva/introspection/value_interfaces.h"

#include "kox/reflection/argument_list.h"

namespace Zorva {

using Kox::GenericIf;
using Kox::Ptr;

Ptr<ArgIndex::GenericIf_> ArgIndex::GenericIf_::GenericIf_Is(ArgIndex value, bool isConst) {
  return Kox::make<GenericIf_>(value, isConst);
}

Ptr<GenericIf> ArgIndex::GenericIf_::genericIfListConstructor(Ptr<GenericIf const> const& list) {
  Kox::ArgumentReader arguments(list.ptr());
  // An empty list gives 0. The number becomes an ArgIndex only in the return below, so 32 raises
  // Kox::RangeException there, after `finish`.
  unsigned const number = arguments.atEnd() ? 0 : arguments.next<unsigned>("value");
  arguments.finish(shortNameOf<ArgIndex>);
  return GenericIf_Is(number, false);
}

Ptr<GenericIf> ArgIndex::GenericIf_::attributeOp(AttributeOp const& op,
                                                 Ptr<GenericIf const> const& index,
                                                 Ptr<GenericIf> const& value) {
  constexpr Kox::AttributeId wholeValue = 0;
  Kox::AttributeRequest const request(*this, op, index, value);
  unsigned const held = val().value();
  Kox::AttributeId const id = op.attributeId();
  // Both share a branch because `hash()` is the number itself, so setting either sets the number.
  if (id == Attr::value || id == Attr::hash) {
    return request.readWrite(
        id == Attr::value ? "value" : "hash", [&] { return held; },
        [&](unsigned number) {
          if (number != held) valIs(number);
        });
  }
  if (id == Attr::max) return request.readOnly("max", max);
  // Holding 0 answers true, holding 5 false.
  if (id == wholeValue && op.opId() == AttributeOp::opIsDefault) return request.answer(held == 0);
  return GenericIf::attributeOp(op, index, value);
}

}  // namespace Zorva
