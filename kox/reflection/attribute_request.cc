#include "kox/reflection/attribute_request.h"

namespace Kox {

void AttributeRequest::refuseIndex(char const* name) const {
  GenericIf::throwBadIndexAttrException(Op::nameOf(op_) + " of " + name + ", given " +
                                        index_->type()->qualifiedName());
}

}  // namespace Kox
