// Gives a text to the parser of one type, chosen by the first byte. What parses must print to a
// text that parses to the same value.
#include <array>

#include "fuzz/catalogue.h"
#include "fuzz/require.h"

namespace Fuzz {
namespace {

using Kox::GenericIf;
using Kox::Ptr;

// The bytes of the value that an interface holds. For an object, those of its address.
template <class V>
std::string identity(GenericIf const& value) {
  if constexpr (std::is_base_of_v<Kox::PtrInterface, V>) {
    return std::to_string(reinterpret_cast<std::uintptr_t>(Kox::valueOf<Ptr<V>>(&value).ptr()));
  } else if constexpr (std::is_base_of_v<Kox::String8, V>) {
    return std::string(Kox::valueOf<V>(&value).view());
  } else {
    V const held = Kox::valueOf<V>(&value);
    return {reinterpret_cast<char const*>(&held), sizeof held};
  }
}

template <class V>
void readBack(Kox::String8 const& text) {
  Kox::KoxType const* const type = Kox::typeOf<V>();
  Ptr<GenericIf> value;
  try {
    value = type->genericIf(text, true);
  } catch (Kox::Exception const&) {
    return;
  }
  Kox::String8 const printed = value->strRep();
  require(identity<V>(*type->genericIf(printed, true)) == identity<V>(*value),
          "a value's text reads back", printed.view());
}

template <class... Types>
constexpr std::array readersOf{&readBack<Types>...};

using namespace Zorva;
constexpr auto readers =
    readersOf<bool, int, unsigned, double, Kox::String8, Kox::Name, Cell::CellId, ArgIndex,
              Test::Run::Result, Suite::ExecutionType, Kox::Entity, Kox::EntityWalk, Config, Dir,
              Test, Script, Suite, Suite::Node, Test::Run, Script::Run, Suite::Run, RunWalk,
              TestWalk>;

// Something for paths to name, with every kind of key that needs an escape.
void mountCatalogue() {
  auto const lab = newCatalogue("lab");
  for (char const* name : {"", "/", "%", "%2f", "'", "\\", " ", "\n", "null"}) lab->subdirIs(name);
  Kox::Dir::root()->entryIs(lab);
  Kox::Dir::root()->entryIs(configFactory("config"));
}

}  // namespace
}  // namespace Fuzz

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Fuzz::mountCatalogue();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(char const* data, std::size_t size) {
  if (size == 0) return 0;
  auto const reader = Fuzz::readers[static_cast<unsigned char>(data[0]) % Fuzz::readers.size()];
  reader(std::string_view(data + 1, size - 1));
  return 0;
}
