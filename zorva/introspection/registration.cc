// What the registry is told about each type. The attribute tables supply the rows.
#include "zorva/introspection/registration.h"

#include "zorva/introspection/type_info.h"

namespace Zorva {
namespace {

using Kox::typeOf;
using Flags = Kox::KoxAttr::AttrFlags;
using Hints = Kox::KoxAttr::KoxAttrIntrospectionFlags;
using enum Kox::KoxAttr::AttrFlag;

constexpr Flags field = generic | declared | hasAccessor | readable;
constexpr Flags constantField = field | immutable | sameForAll;
constexpr Flags changing = logged | notifying | writable;

template <class T, class Row>
constexpr Flags flagsOf() {
  Flags const referring = isPtr<typename Row::Value> ? Flags{reference} : 0;
  Flags const settable = field | stored | changing | referring;
  switch (Row::kind) {
    case Kind::constant:
      return referring ? field | overridable | reference : constantField;
    case Kind::argument:
      return field | stored | constructorArgument | immutable | referring;
    case Kind::command:
      return declared | writable | referring;
    case Kind::owned:
      return settable | collection | iterable | owning;
    case Kind::entries:
      return settable | collection | iterable;
    default:
      return isExtended<T> ? settable | overridable : settable;
  }
}

// Where a type declares what is not in its table: the nested types before the row `nestedBefore`
// or else first, and `fwkKey` after the default collection or else last.
struct UsualLayout {
  using Nested = std::tuple<>;
  static constexpr Kox::AttributeId nestedBefore = 0, defaultCollection = 0;
};
template <class T>
struct Layout : UsualLayout {};
template <>
struct Layout<Test> : UsualLayout {
  using Nested = std::tuple<Test::Run>;
  static constexpr Kox::AttributeId nestedBefore = Test::Attr::self;
};
template <>
struct Layout<Test::Run> : UsualLayout {
  using Nested = std::tuple<Test::Run::Result>;
};
template <>
struct Layout<Script> : UsualLayout {
  using Nested = std::tuple<Script::Run>;
};
template <>
struct Layout<Suite> : UsualLayout {
  using Nested = std::tuple<Suite::Node, Suite::Run, Suite::ExecutionType>;
};
template <>
struct Layout<Dir> : UsualLayout {
  static constexpr Kox::AttributeId defaultCollection = Dir::Attr::subdir;
};

// Our own types have no qualified names in the registry yet.
template <class V>
Kox::Name typeName() {
  if constexpr (isPtr<V>) {
    return TypeInfo<std::remove_pointer_t<decltype(V().ptr())>>::name;
  } else {
    return typeOf<V>()->qualifiedName();
  }
}

// The open scope of one type.
class Block {
 public:
  Block(Kox::IntrospectionReactor& reactor, Kox::KoxType* type) : reactor_(reactor), type_(type) {}

  template <class... Types>
  static void describeAll([[maybe_unused]] Kox::IntrospectionReactor& reactor,
                          std::tuple<Types...>*) {
    (Block(reactor, typeOf<Types>()).describe<Types>(), ...);
  }

 private:
  template <class T>
  void describe() {
    reactor_.handleType(type_, type_->baseType());
    type_->sizeIs(sizeof(T));
    type_->isEntityIs(isEntity<T>);
    type_->isValueIs(!type_->baseType());
    type_->isEnumTypeIs(std::is_enum_v<T>);
    type_->hasGenericIfSupportIs(true);
    if constexpr (isEntity<T>) {
      describeEntity<T>();
    } else if constexpr (std::is_enum_v<T>) {
      describeEnumeration<T>();
    } else if constexpr (std::is_same_v<T, ArgIndex>) {
      describeArgIndex();
    } else {
      inherit();
    }
    if (type_->isValue()) type_->valAttrIs(record().attr("value").ptr());
    reactor_.handleScopeExit();
  }

  template <class T>
  void describeEntity() {
    using L = Layout<T>;
    forEachConstructorArgument<T>([&]<class V>(char const* name, std::type_identity<V>) {
      constructorArgumentIs(name, typeName<V>());
    });
    inherit();

    auto const nested = [&] { describeAll(reactor_, static_cast<typename L::Nested*>(nullptr)); };
    if (L::nestedBefore == 0) nested();
    if (!isDerived<T>) {
      define(isNondestructingRow.name, typeOf<bool>(), readable | changing | overridable, 0,
             isNondestructingRow.id);
    }
    define("koxHasAttrLogInterface", typeOf<bool>(), generic | declared | overridable | readable,
           Hints::hidden, Kox::FrameworkAttr::koxHasAttrLogInterface);
    forEachAttribute<T>([&](auto row) {
      if (row.id == L::nestedBefore) nested();
      if (row.id != isNondestructingRow.id) defineRow<T>(row);
      if (row.id == L::defaultCollection) defineKey<T>();
    });
    if (L::defaultCollection == 0) {
      defineKey<T>();
    } else {
      type_->defaultCollectionIs(record().find(L::defaultCollection));
    }
  }

  template <class E>
  void describeEnumeration() {
    Kox::AttributeId number = 0;
    for (char const* word : Enumeration<E>::words) {
      define(word, type_, generic | declared | readable | immutable | enumerator, 0, number++);
    }
  }

  void describeArgIndex() {
    Kox::KoxType* const number = typeOf<unsigned>();
    constructorArgumentIs("value", number->qualifiedName());
    define("value", number, field | writable | partOfValue | stored | constructorArgument,
           Hints::state, ArgIndex::Attr::value);
    define("max", number, constantField, 0, ArgIndex::Attr::max);
    define("hash", number, field | writable | partOfValue, 0, ArgIndex::Attr::hash);
  }

  template <class T, class Row>
  void defineRow(Row row) {
    Kox::KoxType* const type = typeOf<typename Row::Value>();
    constexpr Flags flags = flagsOf<T, Row>();
    if constexpr (Row::kind == Kind::owned) {
      defineOwned(row, flags, row.id == Layout<T>::defaultCollection);
    } else if constexpr (Row::kind == Kind::entries) {
      define(row.name, type, flags, Hints::state, row.id, typeOf<typename Row::Key>());
    } else {
      define(row.name, type, flags, flags & stored ? Hints::state : 0, row.id);
    }
  }

  template <class Row>
  void defineOwned(Row row, Flags flags, bool isDefault) {
    record().attrDel(row.name);
    Kox::Ptr<Kox::KoxAttr> const attribute =
        record().attrIs(row.name, typeOf<typename Row::Member>(),
                        record().attr(keyNameOf<Row>).ptr(), nullptr, flags, row.id);
    attribute->keyTypeIs(typeOf<typename Row::Key>());
    forEachConstructorArgument<typename Row::Member>(
        [&]<class V>(char const* name, std::type_identity<V>) {
          if (attribute->memberArgNames().size() == memberArgumentNames<Row>.size()) return;
          attribute->memberArgNameQEnq(name);
          attribute->memberArgTypeQEnq(typeName<V>());
        });
    attribute->keyNameIs(keyNameOf<Row>);
    attribute->collectionSettingIs(0);
    attribute->introspectionFlagsIs(Hints::state | Hints::members |
                                    (isDefault ? Hints::defaultCollection : 0));
    announce(attribute);
  }

  template <class T>
  void defineKey() {
    if constexpr (isMember<T>) {
      using Key = std::remove_cvref_t<decltype(std::declval<T>().fwkKey())>;
      define("fwkKey", typeOf<Key>(), generic | hasAccessor | readable, 0,
             Kox::FrameworkAttr::fwkKey);
    }
  }

  void constructorArgumentIs(char const* name, Kox::Name const& type) {
    type_->constructorArgNameQEnq(name);
    type_->constructorArgTypeQEnq(type);
  }

  void inherit() {
    for (auto it = type_->baseType()->attributeIteratorConst(); it; it.advance()) {
      announce(it.ptr()->cloneFor(type_));
    }
  }

  void define(char const* name, Kox::KoxType* type, Flags flags, Hints hints, Kox::AttributeId id,
              Kox::KoxType* keyType = nullptr) {
    reactor_.defNoninstantiatingAttr(type_, name, type, keyType, flags, hints, id);
  }

  void announce(Kox::Ptr<Kox::KoxAttr> const& attribute) {
    type_->attributeQEnq(attribute);
    reactor_.handleAttr(attribute);
    reactor_.handleAttrContextExit();
  }

  Kox::KoxAttr& record() const { return *type_->type_Attr(); }

  Kox::IntrospectionReactor& reactor_;
  Kox::KoxType* const type_;
};

}  // namespace

void registerTypes(Kox::IntrospectionReactor& reactor) {
  using Outermost = std::tuple<Test, ArgIndex, Script, Suite, Dir, Config, RunWalk, TestWalk>;
  reactor.handleNameSpace("Zorva");
  Block::describeAll(reactor, static_cast<Outermost*>(nullptr));
  reactor.handleScopeExit();
}

}  // namespace Zorva
