#include "kox/core/exception.h"

namespace Kox {

char const* Exception::what() const noexcept { return message_.charPtr(); }

void throwRangeException(char const* text) { throw RangeException(text); }
void throwRangeException(String8 const& text) { throw RangeException(text); }
void throwNameInUseException(String8 const& text) { throw NameInUseException(text); }
void throwInternalException(String8 const& text) { throw InternalException(text); }

void rethrowFromDeserializeAttr(Exception const& cause, char const* attribute) {
  throw RangeException(cause.message() + " while reading attribute '" + attribute + "'",
                       cause.ids());
}

}  // namespace Kox
