#pragma once

#include "kox/core/cxx20.h"

#include <vector>

#include "kox/reflection/kox_type.h"

namespace Kox {

// Takes a library's description of its types while the library loads.
//
// Namespaces and types are scopes that nest. A call that does not fit the open scopes raises
// InternalException.
class IntrospectionReactor : public PtrInterface {
 public:
  static Ptr<IntrospectionReactor> global();

  // On from the start. A library that is loaded while it is off stays unregistered for good.
  bool isActive() const { return active_; }
  void isActiveIs(bool active) { active_ = active; }

  // The types it has been told of, in the order their scopes were opened.
  std::vector<KoxType const*> const& types() const { return types_; }

  void handleNameSpace(Name const& name);
  void handleType(Ptr<KoxType const> const& type, Ptr<KoxType const> const& base);
  // Declares an attribute that owns no members, and answers its descriptor.
  Ptr<KoxAttr> defNoninstantiatingAttr(Ptr<KoxType> const& owner, Name const& name,
                                       Ptr<KoxType> const& type, Ptr<KoxType> const& keyType,
                                       KoxAttr::AttrFlags const& flags,
                                       KoxAttr::KoxAttrIntrospectionFlags introspectionFlags,
                                       AttributeId id);
  // These two enclose the declaration of an attribute of the innermost type.
  void handleAttr(Ptr<KoxAttr> const& attribute);
  void handleAttrContextExit();
  // Closes the innermost scope. A type counts as registered from here on.
  void handleScopeExit();

 private:
  struct Scope {
    Name qualifiedName;
    KoxType* type;  // Null for a namespace.
  };

  void open(Name const& name, KoxType* type);

  bool active_ = true;
  bool inAttribute_ = false;
  std::vector<Scope> scopes_;
  std::vector<KoxType const*> types_;
};

// Takes the address of a pointer to a Ptr's operator. Passing it makes the compiler emit that
// operator, so that a debugger can call it.
void forcePointerAccessH(void const*);

}  // namespace Kox
