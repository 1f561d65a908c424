// The arguments of a constructor, as generic values.
#pragma once

#include "kox/core/cxx20.h"

#include <initializer_list>

#include "kox/collections/linked_queue.h"
#include "kox/reflection/value_if.h"

namespace Kox {

// One interface per argument, in order. Null stands for a null reference.
// `genericValue(GenericIf::List{...})` makes the List_ that operations take.
class GenericIf::List : public LinkedQueue<GenericIf> {
 public:
  using KoxGenericIf = Node;

  static KoxType* _fwkType();

  List() = default;
  List(std::initializer_list<Ptr<GenericIf>> arguments);
};

// The arguments' texts, in square brackets. It does not read back.
String8 valueToStrep(GenericIf::List const&);

class GenericIf::List_ final : public ValueIf<List, List_> {
 public:
  using ValueIf::ValueIf;
};

// Takes the arguments in turn from a copy of a list.
class ArgumentReader {
 public:
  // Raises TypeException unless `list` is a List_.
  explicit ArgumentReader(GenericIf const* list);
  // The list that an operation was given, whose refusals then say what the operation takes and
  // what it was given. The operand's part is not used.
  ArgumentReader(GenericIf const* list, GenericIf::Operand const& operation);

  bool atEnd() const { return rest_.empty(); }
  // Raises TypeException when the argument is missing or is no V.
  template <class V>
  V next(char const* name) {
    ++taken_;
    if (!operation_.attribute) {
      if (atEnd()) GenericIf::throwTypeException(name);
      return valueOf<V>(rest_.deq().ptr(), name);
    }
    GenericIf::Operand const operand{operation_.op, operation_.attribute, name};
    if (atEnd()) GenericIf::throwTypeException(operand, typeOf<V>()->qualifiedName(), nullptr);
    return valueOf<V>(rest_.deq().ptr(), operand);
  }
  // Raises UnknownArgException with that name when arguments are left.
  void finish(String8 const& name) const;

 private:
  GenericIf::Operand operation_{};
  unsigned taken_ = 0;
  GenericIf::List rest_;
};

}  // namespace Kox
