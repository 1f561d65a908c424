#include "kox/reflection/argument_list.h"

#include <string>

namespace Kox {
namespace {

GenericIf::List listIn(GenericIf const* list) {
  if (!dynamic_cast<GenericIf::List_ const*>(list)) {
    GenericIf::throwTypeException("Kox::GenericIf::List_");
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

ArgumentReader::ArgumentReader(GenericIf const* list) : rest_(listIn(list)) {}

void ArgumentReader::finish(String8 const& name) const {
  if (!atEnd()) GenericIf::throwUnknownArgException(name);
}

}  // namespace Kox
