/*
 * Prints the registered Zorva types as text and compares the result with one literal listing, so
 * that a change to a number, name, type, flag or constructor argument shows up as a readable
 * difference. The `describe` overload for a type calls the one for an attribute on its own row and
 * on the base's row to tell plain inheritance from an override. The other tests check that the
 * descriptor cache points into the same attribute tables, that bad registrations are refused, and
 * that the library file names its types in a section of its own.
 */
#include <dlfcn.h>
#include <gmock/gmock.h>
#include <link.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>

#include "tests/support/generic.h"
#include "tests/support/raises.h"
#include "zorva/introspection/descriptor_cache.h"

namespace {

using namespace Support;
using namespace Zorva;
using Kox::KoxAttr;
using Kox::KoxType;

// Each pair starts with a space, so the result can be appended directly and is empty when there
// are no arguments. at() throws if there are fewer types than names.
std::string arguments(std::vector<Kox::Name> const& names, std::vector<Kox::Name> const& types) {
  std::ostringstream out;
  for (std::size_t i = 0; i < names.size(); ++i)
    out << " (" << names[i] << ' ' << types.at(i) << ')';
  return out.str();
}

// Number, name, type and key type, the flags' halves, the introspection flags, and for an owned
// collection its key's name, the key's descriptor and its members' arguments.
std::string describe(KoxAttr const& row) {
  std::ostringstream out;
  out << row.attributeId() << ' ' << row.name() << ' ' << row.type()->qualifiedName();
  if (row.keyType()) out << '[' << row.keyType()->qualifiedName() << ']';
  // The 64-bit flags are split so that the halves line up in the listing: for ArgIndex's `value`
  // they read 00000400 and 0022010f. The introspection flags are hexadecimal too, so 22 means 34.
  out << Kox::format(" %08x %08x %x", static_cast<unsigned>(row.attrFlags() >> 32),
                     static_cast<unsigned>(row.attrFlags()), row.introspectionFlags().value());
  // A collection such as argv has a key type but no key name, and shows its key only in brackets.
  // A dash after the slash means that the key has a name but no descriptor, as in id/- for nodes,
  // against name/name for subdir.
  if (!row.keyName().empty()) {
    out << ' ' << row.keyName() << '/' << (row.key() ? row.key()->name() : "-")
        << arguments(row.memberArgNames(), row.memberArgTypes());
  }
  return out.str();
}

// Inherited attributes show as their names, provided that they are true copies.
std::string describe(KoxType const& type) {
  std::ostringstream out;
  KoxType const* const base = type.baseType();
  // std::hex stays in force for this stream, but nothing numeric follows the type flags. The
  // attribute rows use streams of their own, so their numbers stay decimal.
  out << type.scope() << " :: " << type.name() << " : " << (base ? base->qualifiedName() : "-")
      << ' ' << std::hex << type.typeFlags()
      << arguments(type.constructorArgNames(), type.constructorArgTypes());
  if (type.valAttr()) out << " val=" << type.valAttr()->name();
  if (type.defaultCollection()) out << " default=" << type.defaultCollection()->name();
  std::string inherited, own;
  for (auto it = type.attributeIteratorConst(); it; it.advance()) {
    KoxAttr const& row = *it.ptr();
    // Even an inherited attribute has a row of its own in the derived type, owned by that type,
    // and looking up its name must lead to the very same row.
    EXPECT_EQ(row.owner(), &type);
    EXPECT_EQ(type.type_Attr()->attr(row.name()), &row);
    auto const original = base ? base->type_Attr()->attr(row.name()) : nullptr;
    // Comparing the printed form catches a redefinition under the same name. A row that differs in
    // number, type or flags from the base's is printed in full, not just named.
    if (original && describe(*original) == describe(row)) {
      inherited.append(" ").append(row.name().view());
    } else {
      own += "  " + describe(row) + '\n';
    }
  }
  return out.str() + '\n' + (inherited.empty() ? "" : "  +" + inherited + '\n') + own;
}

// A type's heading gives scope, name, base, type flags and constructor arguments, then the value
// attribute or default collection if it has one. A line with + names attributes identical to the
// base's, and the others follow in full. The comparison is exact, so spacing and the order of
// types and rows count.
constexpr char const* registry = R"(
Zorva :: Test : Kox::Entity 2800000000000000 (name Kox::Name)
  + name
  6 isNondestructing bool 01000000 00002043 0
  154 koxHasAttrLogInterface bool 00000400 00022001 8
  258 description Kox::String8 01000400 00222143 2
  259 showLog bool 01000400 00222143 2
  260 interactive bool 01000400 00222143 2
  261 self Zorva::Test 00000400 08222001 0
  262 saved bool 01000400 00222143 2
Zorva::Test :: Run : Kox::Entity 2800000000000000 (id U32) (test Zorva::Test)
  + name
  6 isNondestructing bool 01000000 00002043 0
  154 koxHasAttrLogInterface bool 00000400 00022001 8
  258 id U32 40000400 00220109 2
  259 test Zorva::Test 40000400 08220109 2
  260 startTime double 01000400 00222143 2
  261 finishTime double 01000400 00222143 2
  262 output Kox::String8 01000400 00222143 2
  263 result Zorva::Test::Run::Result 01000400 00222143 2
  264 passCount U32 01000400 00222143 2
  265 failCount U32 01000400 00222143 2
Zorva::Test::Run :: Result : - 2000000000000011
  0 none Zorva::Test::Run::Result 40200400 00020001 0
  1 passed Zorva::Test::Run::Result 40200400 00020001 0
  2 failed Zorva::Test::Run::Result 40200400 00020001 0
  3 skipped Zorva::Test::Run::Result 40200400 00020001 0
  4 interrupted Zorva::Test::Run::Result 40200400 00020001 0
Zorva :: ArgIndex : - 2000000000000001 (value U32) val=value
  2 value U32 00000400 0022010f 2
  3 max U32 40000410 00220001 0
  4 hash U32 00000400 00220007 0
Zorva :: Script : Zorva::Test 2800000000000000 (name Kox::Name)
  + name isNondestructing koxHasAttrLogInterface description showLog interactive self saved
  386 argv Kox::String8[Zorva::ArgIndex] 01000400 01a20143 2
  387 run Zorva::Script::Run[U32] 11000400 09a20143 22 id/- (id U32)
  0 fwkKey Kox::Name 00000400 00200001 0
Zorva::Script :: Run : Zorva::Test::Run 2800000000000000 (id U32) (test Zorva::Test)
  + name isNondestructing koxHasAttrLogInterface id test startTime finishTime output result passCount failCount
  386 exitCode int 01000400 00220143 2
  387 argv Kox::String8[Zorva::ArgIndex] 01000400 01a20143 2
  0 fwkKey U32 00000400 00200001 0
Zorva :: Suite : Zorva::Test 2800000000000000 (name Kox::Name)
  + name isNondestructing koxHasAttrLogInterface description showLog interactive self saved
  386 node Zorva::Suite::Node[U32] 11000400 09a20143 22 id/- (id U32) (test Zorva::Test)
  387 run Zorva::Suite::Run[U32] 11000400 09a20143 22 id/- (id U32)
  388 lastTest Zorva::Test 00000000 08020002 0
  389 execution Zorva::Suite::ExecutionType 01000400 00220143 2
  0 fwkKey Kox::Name 00000400 00200001 0
Zorva::Suite :: Node : Kox::Entity 2800000000000000 (id U32) (test Zorva::Test)
  + name
  6 isNondestructing bool 01000000 00002043 0
  154 koxHasAttrLogInterface bool 00000400 00022001 8
  258 id U32 40000400 00220109 2
  259 test Zorva::Test 40000400 08220109 2
  260 path Kox::String8 01000400 00220143 2
  261 enabled bool 01000400 00220143 2
  0 fwkKey U32 00000400 00200001 0
Zorva::Suite :: Run : Zorva::Test::Run 2800000000000000 (id U32) (test Zorva::Test)
  + name isNondestructing koxHasAttrLogInterface id test startTime finishTime output result passCount failCount
  386 run Zorva::Test::Run[U32] 01000400 09a20143 2
  0 fwkKey U32 00000400 00200001 0
Zorva::Suite :: ExecutionType : - 2000000000000011
  0 serial Zorva::Suite::ExecutionType 40200400 00020001 0
  1 parallel Zorva::Suite::ExecutionType 40200400 00020001 0
Zorva :: Dir : Kox::Entity 2800000000000000 (name Kox::Name) default=subdir
  + name
  6 isNondestructing bool 01000000 00002043 0
  154 koxHasAttrLogInterface bool 00000400 00022001 8
  258 subdir Zorva::Dir[Kox::Name] 11000400 09a20143 23 name/name (name Kox::Name)
  0 fwkKey Kox::Name 00000400 00200001 0
  259 context Kox::Entity 01000400 08220143 2
  260 cellId Cell::CellId 01000400 00220143 2
  261 activeSupeCellId Cell::CellId 40000410 00220001 0
  262 test Zorva::Script[Kox::Name] 11000400 09a20143 22 name/name (name Kox::Name)
  263 suite Zorva::Suite[Kox::Name] 11000400 09a20143 22 name/name (name Kox::Name)
Zorva :: Config : Kox::Entity 2800000000000000 (name Kox::Name)
  + name
  6 isNondestructing bool 01000000 00002043 0
  154 koxHasAttrLogInterface bool 00000400 00022001 8
  258 modTime double 01000400 00220143 2
Zorva :: RunWalk : Kox::EntityWalk 2000000000000000
  + root match
Zorva :: TestWalk : Kox::EntityWalk 2000000000000000
  + root match
)";

TEST(Registration, TheRegistryHoldsExactlyTheseTypesInThisOrder) {
  // Starts with a newline because the raw literal does, its text beginning on the line after the
  // opening parenthesis.
  std::string found = "\n";
  for (KoxType const* type : Kox::IntrospectionReactor::global()->types()) {
    // Matching the start of the scope keeps nested types, whose scope is for example Zorva::Test,
    // and drops those of other libraries.
    if (!type->scope().view().starts_with("Zorva")) continue;
    EXPECT_EQ(KoxType::typeNode(type->scope() + "::" + type->name()), type);
    EXPECT_TRUE(type->isRegistered());
    found += describe(*type);
  }
  EXPECT_EQ(found, registry);
  EXPECT_EQ(Suite::Node::_fwkType()->size(), sizeof(Suite::Node));
  // Lookup respects case: Zorva::Dir exists, Zorva::dir gives null.
  EXPECT_EQ(KoxType::typeNode("Zorva::dir"), nullptr);
  // Lists direct children only, so Script and Suite, which derive from Test, are absent.
  // ElementsAre also checks the order, which is not that of the registry.
  EXPECT_THAT(Kox::Entity::_fwkType()->derivedTypes(),
              testing::ElementsAre(Config::_fwkType(), Dir::_fwkType(), Zorva::Test::_fwkType(),
                                   Zorva::Test::Run::_fwkType(), Suite::Node::_fwkType()));
}

// Collects the names of the descriptors cached for T. The range starts below zero and runs past
// 389, the highest number in the listing, so numbers without a cached descriptor must give null
// rather than fail.
template <class T>
std::string cached() {
  std::string names;
  for (Kox::AttributeId id = -2; id < 400; ++id) {
    KoxAttr const* const descriptor = cachedDescriptor<T>(id);
    if (!descriptor) continue;
    // Compares addresses: the cache has to point at the type's own row, not at an equal copy or at
    // the base's row.
    EXPECT_EQ(descriptor, T::_fwkType()->type_Attr()->find(id));
    names.append(" ").append(descriptor->name().view());
  }
  return names;
}

// Inherited rows are left out: Script has argv and run, but not the description it gets from Test.
// Fixed attributes such as a run's id are missing too, as is lastTest. Names come in the order of
// their numbers, since `cached` counts upwards.
TEST(Registration, TheCacheHoldsEachTypesOwnChangingAttributes) {
  EXPECT_EQ(cached<Zorva::Test::Run>(),
            " isNondestructing startTime finishTime output result passCount failCount");
  EXPECT_EQ(cached<Script::Run>(), " exitCode argv");
  EXPECT_EQ(cached<Suite::Node>(), " isNondestructing path enabled");
  EXPECT_EQ(cached<Suite::Run>(), " run");
  EXPECT_EQ(cached<Zorva::Test>(), " isNondestructing description showLog interactive saved");
  EXPECT_EQ(cached<Script>(), " argv run");
  EXPECT_EQ(cached<Suite>(), " node run execution");
  EXPECT_EQ(cached<Dir>(), " isNondestructing subdir context cellId test suite");
  EXPECT_EQ(cached<Config>(), " isNondestructing modTime");
}

TEST(Registration, MisuseIsRefused) {
  // 63 is 0x3f, the largest value accepted, and 64 is the first one refused.
  EXPECT_EQ(KoxAttr::KoxAttrIntrospectionFlags(63).value(), 63U);
  EXPECT_EQ(raised<Kox::RangeException>([] { KoxAttr::KoxAttrIntrospectionFlags{64}; }),
            "KoxAttrIntrospectionFlags::value > 0x3f not allowed");
  // The name already belongs to another type, so registering Config under it must fail rather than
  // replace Dir.
  EXPECT_THROW(KoxType::typeNodeIs(Config::_fwkType(), "Zorva::Dir"), Kox::NameInUseException);
  EXPECT_THROW(Kox::IntrospectionReactor::global()->handleScopeExit(), Kox::InternalException);
}

// Copies the header out because an offset into a character buffer need not be aligned for the
// struct. The temporary substring lives until memcpy is done, and substr throws if the offset lies
// beyond the image.
template <class Header>
Header headerAt(std::string const& image, std::size_t offset) {
  Header header;
  std::memcpy(&header, image.substr(offset, sizeof header).data(), sizeof header);
  return header;
}

TEST(Registration, TheLibraryListsItsTypesInASection) {
  link_map* library = nullptr;
  // RTLD_NOLOAD yields a handle only if the library is already in the process, so the file
  // examined is the one this test runs with. An assertion, because `library` is dereferenced next.
  ASSERT_EQ(dlinfo(dlopen("libZorva.so.0", RTLD_NOW | RTLD_NOLOAD), RTLD_DI_LINKMAP, &library), 0);
  std::ostringstream bytes;
  // Read from disk, because section headers are normally not part of what the loader maps into
  // memory.
  bytes << std::ifstream(library->l_name, std::ios::binary).rdbuf();
  std::string const image = bytes.str();
  auto const file = headerAt<ElfW(Ehdr)>(image, 0);
  // Steps by the entry size that the file states rather than by the size of the struct.
  auto const sectionAt = [&](std::size_t index) {
    return headerAt<ElfW(Shdr)>(image, file.e_shoff + index * file.e_shentsize);
  };

  std::string names;
  for (std::size_t index = 0; index < file.e_shnum; ++index) {
    auto const section = sectionAt(index);
    // sh_name is an offset into the section name table, whose own index is e_shstrndx. Names there
    // end in a null character, so the address works as a C string and the whole name is compared.
    if (&image.at(sectionAt(file.e_shstrndx).sh_offset + section.sh_name) !=
        std::string(".kox.type"))
      continue;
    EXPECT_EQ(section.sh_flags & (SHF_ALLOC | SHF_WRITE), unsigned{SHF_ALLOC | SHF_WRITE});
    // With an alignment of 1 the linker has no reason to put padding between the names contributed
    // by different object files. Padding would show up below as extra semicolons.
    EXPECT_EQ(section.sh_addralign, 1U);
    names += image.substr(section.sh_offset, section.sh_size);
  }
  // The 14 names with one terminating null each. The length is checked on its own, before the
  // terminators are replaced.
  EXPECT_EQ(names.size(), 237U);
  // Makes the terminators visible. Compared with a literal, a string that still held nulls would
  // never match, as the literal ends at its first one.
  std::replace(names.begin(), names.end(), '\0', ';');
  EXPECT_EQ(names,
            "Zorva::TestWalk;Zorva::RunWalk;Zorva::Config;Zorva::Dir;Zorva::Suite;Zorva::Script;"
            "Zorva::ArgIndex;Zorva::Test;Zorva::Suite::ExecutionType;Zorva::Suite::Run;"
            "Zorva::Suite::Node;Zorva::Script::Run;Zorva::Test::Run;Zorva::Test::Run::Result;");
}

}  // namespace
