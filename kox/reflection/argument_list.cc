#include "kox/reflection/argument_list.h"

#include <string>

#include "kox/core/strep.h"

namespace Kox {
namespace {

constexpr char const* listType = "Kox::GenericIf::List_";

GenericIf::List listIn(GenericIf const* list, GenericIf::Operand const& operation) {
  if (!dynamic_cast<GenericIf::List_ const*>(list)) {
    if (!operation.attribute) GenericIf::throwTypeException(listType);
    GenericIf::throwTypeException(operation, listType, list);
  }
  return valueOf<GenericIf::List>(list);
}

}  // namespace

GenericIf::List::List(std::initializer_list<Ptr<GenericIf>> arguments) {
  for (Ptr<GenericIf> const& argument : arguments) enq(argument);
}

String8 valueToStrep(GenericIf::List const& list) {
  std::string text;
  for (GenericIf::List::Iterator it(&list); it; ++it) {
    text.append(text.empty() ? "" : ", ").append((it.ptr() ? it.ptr()->strRep() : "null").view());
  }
  return '[' + text + ']';
}

ArgumentReader::ArgumentReader(GenericIf const* list) : rest_(listIn(list, {})) {}

ArgumentReader::ArgumentReader(GenericIf const* list, GenericIf::Operand const& operation)
    : operation_{operation.op, operation.attribute, operation.attribute},
      rest_(listIn(list, operation_)) {}

void ArgumentReader::finish(String8 const& name) const {
  if (atEnd()) return;
  if (!operation_.attribute) GenericIf::throwUnknownArgException(name);
  GenericIf::throwUnknownArgException(
      GenericIf::AttributeOp::nameOf(operation_.op) + " of " + operation_.attribute +
      format(" takes %u, given %u", taken_, taken_ + rest_.count()));
}

}  // namespace Kox
