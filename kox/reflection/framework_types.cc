// Kox's own type objects. They are named and registered when libkox loads.
#include "kox/reflection/argument_list.h"
#include "kox/reflection/entity_walk.h"
#include "kox/reflection/introspection_reactor.h"

namespace Kox {
namespace {

template <class V>
class BuiltinIf final : public ValueIf<V, BuiltinIf<V>> {
 public:
  using ValueIf<V, BuiltinIf>::ValueIf;
};

class ListType final : public KoxType {
 public:
  using KoxType::genericIf;

  ListType() : KoxType("List", nullptr) {}

  Ptr<GenericIf> genericIf(void const* list, bool isConst) const override {
    using List = GenericIf::List;
    return make<GenericIf::List_>(list ? *static_cast<List const*>(list) : List(), isConst);
  }
};

class PtrInterfaceType final : public KoxType {
 public:
  PtrInterfaceType() : KoxType("PtrInterface", nullptr) {}
};

template <class V>
constexpr char const* shortName = nullptr;
template <>
constexpr char const* shortName<bool> = "bool";
template <>
constexpr char const* shortName<int> = "int";
template <>
constexpr char const* shortName<unsigned> = "U32";
template <>
constexpr char const* shortName<double> = "double";
template <>
constexpr char const* shortName<String8> = "String8";
template <>
constexpr char const* shortName<Name> = "Name";
template <>
constexpr char const* shortName<Cell::CellId> = "CellId";

template <class V>
KoxType* valueType() {
  static KoxType* const type = newTypeObject<ValueType<BuiltinIf<V>>>(shortName<V>);
  return type;
}

}  // namespace

template <class V>
KoxType* Builtin<V>::_fwkType() {
  return valueType<V>();
}
template struct Builtin<bool>;
template struct Builtin<int>;
template struct Builtin<unsigned>;
template struct Builtin<double>;
template struct Builtin<String8>;

KoxType* Name::_fwkType() { return valueType<Name>(); }

KoxType* GenericIf::List::_fwkType() {
  static KoxType* const type = newTypeObject<ListType>();
  return type;
}

KoxType* PtrInterface::_fwkType() {
  static KoxType* const type = newTypeObject<PtrInterfaceType>();
  return type;
}

KoxType* Entity::_fwkType() {
  static KoxType* const type =
      newTypeObject<ObjectType<Entity, GenericIfEntity>>("Entity", PtrInterface::_fwkType());
  return type;
}

KoxType* EntityWalk::_fwkType() {
  static KoxType* const type =
      newTypeObject<ObjectType<EntityWalk, GenericIf_>>("EntityWalk", PtrInterface::_fwkType());
  return type;
}

}  // namespace Kox

Kox::KoxType* Cell::CellId::_fwkType() { return Kox::valueType<CellId>(); }

namespace Kox {
namespace {

struct Row {
  char const* name;
  KoxType* type;
  KoxType* keyType;
  KoxAttr::AttrFlags flags;
  AttributeId id;
};

template <class T>
void describe(char const* scope, std::initializer_list<Row> rows = {}) {
  Ptr<IntrospectionReactor> const reactor = IntrospectionReactor::global();
  KoxType* const type = typeOf<T>();
  KoxType::typeNodeIs(type, *scope ? scope + ("::" + type->name()) : type->name());
  reactor->handleNameSpace(scope);
  reactor->handleType(type, type->baseType());
  type->sizeIs(sizeof(T));
  type->isValueIs(!std::is_base_of_v<PtrInterface, T>);
  type->isEntityIs(std::is_same_v<T, Entity>);
  type->hasGenericIfSupportIs(!std::is_same_v<T, PtrInterface>);
  for (Row const& row : rows) {
    reactor->defNoninstantiatingAttr(type, row.name, row.type, row.keyType, row.flags, 0, row.id);
  }
  reactor->handleScopeExit();
  reactor->handleScopeExit();
}

bool describeAll() {
  describe<bool>("");
  describe<int>("");
  describe<unsigned>("");
  describe<double>("");
  describe<String8>("Kox");
  describe<Name>("Kox");
  describe<Cell::CellId>("Cell");
  describe<GenericIf::List>("Kox::GenericIf");
  describe<PtrInterface>("Kox");

  using enum KoxAttr::AttrFlag;
  KoxType* const flag = typeOf<bool>();
  describe<Entity>(
      "Kox",
      {{"name", typeOf<Name>(), nullptr, readable | immutable, FrameworkAttr::name},
       {"isNondestructing", flag, nullptr, readable | writable, FrameworkAttr::isNondestructing},
       {"koxHasAttrLogInterface", flag, nullptr, readable, FrameworkAttr::koxHasAttrLogInterface}});
  describe<EntityWalk>(
      "Kox",
      {{"root", typeOf<Entity>(), nullptr, readable | writable | reference, EntityWalk::Attr::root},
       {"match", typeOf<Entity>(), typeOf<unsigned>(), readable | collection | iterable | reference,
        EntityWalk::Attr::match}});
  return true;
}

[[maybe_unused]] bool const described = describeAll();

}  // namespace
}  // namespace Kox
