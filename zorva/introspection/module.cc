// What happens when the library loads: its type objects are made, registered and named.
#include <algorithm>
#include <array>
#include <ios>
#include <string_view>

#include "zorva/introspection/descriptor_cache.h"
#include "zorva/introspection/registration.h"
#include "zorva/introspection/type_objects.h"

namespace Zorva {
namespace {

using Result = Test::Run::Result;
using ExecutionType = Suite::ExecutionType;

template <class T>
void fetchType() {
  Kox::typeOf<T>();
  if constexpr (std::is_base_of_v<Kox::PtrInterface, T>) {
    auto const star = &Kox::Ptr<T>::operator*;
    auto const arrow = &Kox::Ptr<T>::operator->;
    Kox::forcePointerAccessH(&star);
    Kox::forcePointerAccessH(&arrow);
  }
}

template <class... Types>
void fetchTypes() {
  (fetchType<Types>(), ...);
}

// Registers the types, once, provided that the introspection reactor is active.
void koxInitZorva() {
  static bool done = false;
  if (done) return;
  Kox::Ptr<Kox::IntrospectionReactor> const reactor = Kox::IntrospectionReactor::global();
  if (!reactor->isActive()) return;
  done = true;  // First, because every fetch below comes back here.
  fetchTypes<ArgIndex, Config, Dir, RunWalk, Script, Script::Run, Suite, ExecutionType, Suite::Node,
             Suite::Run, Test, Test::Run, Result, TestWalk, Kox::Entity, Kox::EntityWalk>();
  registerTypes(*reactor);
}

// It takes no lock: the module initialiser has fetched every type before a second thread can.
template <class Type>
Kox::KoxType* typeObject() {
  static Kox::KoxType* singleton = nullptr;
  if (!singleton) koxInitZorva();
  if (!singleton) singleton = Kox::newTypeObject<Type>();
  return singleton;
}

// The descriptors of T's rows that can change, in their order.
template <class T>
std::array<Kox::KoxAttr const*, changingCount<T>> cache{};

template <class T>
void nameType() {
  Kox::KoxType* const type = Kox::typeOf<T>();
  Kox::KoxType::typeNodeIs(type, TypeInfo<T>::name);
  if constexpr (isEntity<T>) {
    forEachAttribute<T>([&](auto row) {
      if (row.changes)
        cache<T>[changingPositionOf<T>(row.id)] = type->type_Attr()->attr(row.name).ptr();
    });
  }
}

template <class... Types>
struct Module {
  Module() {
    (nameType<Types>(), ...);
    koxInitZorva();
  }

  // The names from last to first, each ended by a NUL.
  static constexpr auto nameList() {
    std::array<char, ((std::string_view(TypeInfo<Types>::name).size() + 1) + ...)> bytes{};
    auto end = bytes.end();
    for (std::string_view const name : {TypeInfo<Types>::name...}) {
      end = std::copy_backward(name.begin(), name.end(), end - 1);
    }
    return bytes;
  }
};

using ThisModule = Module<Result, Test::Run, Script::Run, Suite::Node, Suite::Run, ExecutionType,
                          Test, ArgIndex, Script, Suite, Dir, Config, RunWalk, TestWalk>;

std::ios_base::Init const streams;
ThisModule const initialiser;

// Lets a tool see which types the library provides without loading it.
#ifdef __clang__
[[clang::no_sanitize("address")]]  // It would pad the section.
#endif
[[gnu::used, gnu::retain, gnu::aligned(1), gnu::section(".kox.type")]] constinit auto typeNames =
    ThisModule::nameList();

}  // namespace

Kox::KoxType* ArgIndex::_fwkType() { return typeObject<_Type>(); }
Kox::KoxType* Config::_fwkType() { return typeObject<_Type>(); }
Kox::KoxType* Dir::_fwkType() { return typeObject<_Type>(); }
Kox::KoxType* Test::_fwkType() { return typeObject<_Type>(); }
Kox::KoxType* Script::_fwkType() { return typeObject<_Type>(); }
Kox::KoxType* Suite::_fwkType() { return typeObject<_Type>(); }
Kox::KoxType* Suite::Node::_fwkType() { return typeObject<_Type>(); }
Kox::KoxType* Test::Run::_fwkType() { return typeObject<_Type>(); }
Kox::KoxType* Script::Run::_fwkType() { return typeObject<_Type>(); }
Kox::KoxType* Suite::Run::_fwkType() { return typeObject<_Type>(); }
Kox::KoxType* RunWalk::_fwkType() { return typeObject<_Type>(); }
Kox::KoxType* TestWalk::_fwkType() { return typeObject<_Type>(); }
Kox::KoxType* Test::Run::_fwkType_Result() { return typeObject<Test_Run_Result__Type>(); }
Kox::KoxType* Suite::_fwkType_ExecutionType() { return typeObject<Suite_ExecutionType__Type>(); }

template <class T>
Kox::KoxAttr const* cachedDescriptor(Kox::AttributeId id) {
  bool const isCached = anyAttribute<T>([&](auto row) { return row.changes && row.id == id; });
  return isCached ? cache<T>[changingPositionOf<T>(id)] : nullptr;
}

template Kox::KoxAttr const* cachedDescriptor<Config>(Kox::AttributeId);
template Kox::KoxAttr const* cachedDescriptor<Dir>(Kox::AttributeId);
template Kox::KoxAttr const* cachedDescriptor<Test>(Kox::AttributeId);
template Kox::KoxAttr const* cachedDescriptor<Script>(Kox::AttributeId);
template Kox::KoxAttr const* cachedDescriptor<Suite>(Kox::AttributeId);
template Kox::KoxAttr const* cachedDescriptor<Suite::Node>(Kox::AttributeId);
template Kox::KoxAttr const* cachedDescriptor<Test::Run>(Kox::AttributeId);
template Kox::KoxAttr const* cachedDescriptor<Script::Run>(Kox::AttributeId);
template Kox::KoxAttr const* cachedDescriptor<Suite::Run>(Kox::AttributeId);

}  // namespace Zorva
