// A process that loads the library while the introspection reactor is off.
#include <gmock/gmock.h>

#include "tests/support/generic.h"
#include "tests/support/raises.h"
#include "tests/support/recorder.h"
#include "zorva/introspection/descriptor_cache.h"

namespace {

using namespace Support;

void switchOff(int, char**, char**) { Kox::IntrospectionReactor::global()->isActiveIs(false); }
// Runs before the initialisers of the libraries.
[[gnu::used, gnu::section(".preinit_array")]] auto* const beforeLoading = &switchOff;

TEST(Unregistered, TypesHaveNamesAndStayWithoutAttributes) {
  Kox::IntrospectionReactor::global()->isActiveIs(true);
  Kox::KoxType const* const type = Zorva::Dir::_fwkType();
  EXPECT_EQ(Kox::KoxType::typeNode("Zorva::Dir"), type);
  EXPECT_FALSE(type->isRegistered());
  EXPECT_FALSE(type->attributeIteratorConst());
  EXPECT_EQ(Zorva::cachedDescriptor<Zorva::Dir>(258), nullptr);
  for (auto const* known : Kox::IntrospectionReactor::global()->types()) {
    EXPECT_FALSE(known->scope().view().starts_with("Zorva"));
  }
}

TEST(Unregistered, TheModelWorksAndWhatNeedsDescriptorsRaises) {
  Catalogue const lab;
  Journal journal;
  auto const recorder = watchWeakly<Zorva::Script>(lab.script, journal);
  lab.script->showLogIs(true);
  lab.script->runIs(1);
  EXPECT_EQ(journal.take(), "showLog run(1)");
  EXPECT_FALSE(lab.script->parentAttr());

  EXPECT_THROW(genericValue(lab.dir)->attributeId("subdir"), Kox::UnknownAttrException);
  auto const walk = Zorva::testWalkFactory();
  EXPECT_THAT(raised<Kox::TypeException>([&] { walk->rootIs(Kox::Dir::root()); }),
              testing::HasSubstr("Zorva::Dir"));
  EXPECT_FALSE(walk->root());
}

}  // namespace
