/*
 * Follows a library's registration calls with a stack of open scopes. Opening a namespace or type
 * pushes its qualified name, attributes are accepted only for the innermost type, and closing a
 * type's scope marks it registered. A base must therefore be closed before a type derived from it
 * is opened.
 */
#include "kox/reflection/introspection_reactor.h"

namespace Kox {
namespace {

void require(bool condition, char const* complaint) {
  if (!condition) throwInternalException(complaint);
}

}  // namespace

Ptr<IntrospectionReactor> IntrospectionReactor::global() {
  // The count is given up to a raw pointer, so no static destructor drops the reactor at exit.
  static IntrospectionReactor* const reactor = make<IntrospectionReactor>().release();
  return reactor;
}

void IntrospectionReactor::handleNameSpace(Name const& name) { open(name, nullptr); }

void IntrospectionReactor::handleType(Ptr<KoxType const> const& type,
                                      Ptr<KoxType const> const& base) {
  require(base == type->baseType(), "a type is registered with another base than its own");
  require(!base || base->isRegistered(), "a type is registered before its base");
  open(type->name(), const_cast<KoxType*>(type.ptr()));
  types_.push_back(type.ptr());
}

Ptr<KoxAttr> IntrospectionReactor::defNoninstantiatingAttr(
    Ptr<KoxType> const& owner, Name const& name, Ptr<KoxType> const& type,
    Ptr<KoxType> const& keyType, KoxAttr::AttrFlags const& flags,
    KoxAttr::KoxAttrIntrospectionFlags introspectionFlags, AttributeId id) {
  // This replaces a descriptor of the same name in the record, and `attributeQEnq` does so in the
  // ordered queue, so both end up with the new one.
  Ptr<KoxAttr> attribute = owner->type_Attr()->attrIs(name, type, nullptr, nullptr, flags, id);
  attribute->keyTypeIs(keyType.ptr());
  attribute->introspectionFlagsIs(introspectionFlags);
  owner->attributeQEnq(attribute);
  handleAttr(attribute);
  // The declaration is closed here already; a caller that closed it again would get
  // InternalException.
  handleAttrContextExit();
  return attribute;
}

void IntrospectionReactor::handleAttr(Ptr<KoxAttr> const& attribute) {
  require(!inAttribute_ && !scopes_.empty() && scopes_.back().type == attribute->owner(),
          "an attribute is declared outside its type");
  inAttribute_ = true;
}

void IntrospectionReactor::handleAttrContextExit() {
  require(inAttribute_, "no attribute is being declared");
  inAttribute_ = false;
}

void IntrospectionReactor::handleScopeExit() {
  require(!inAttribute_ && !scopes_.empty(), "no scope can be closed here");
  if (KoxType* const type = scopes_.back().type) type->registered_ = true;
  scopes_.pop_back();
}

void IntrospectionReactor::open(Name const& name, KoxType* type) {
  // Held by value, because the push below may move the scopes and `outer` is still needed after
  // it.
  Name const outer = scopes_.empty() ? Name() : scopes_.back().qualifiedName;
  // With "Zorva" open, "Test" becomes "Zorva::Test"; a type "Run" inside it is pushed as
  // "Zorva::Test::Run" and gets the scope "Zorva::Test".
  scopes_.push_back({outer.empty() ? name : Name(outer + "::" + name), type});
  if (type) type->scope_ = outer;
}

void forcePointerAccessH(void const*) {}

}  // namespace Kox
