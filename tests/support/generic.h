// Short ways to drive generic interfaces, and a catalogue to drive.
#pragma once

#include <string>

#include "zorva/zorva.h"

namespace Support {

using If = Kox::Ptr<Kox::GenericIf>;
using Op = Kox::GenericIf::AttributeOp;
using Kox::genericValue;

inline If call(If const& target, char const* attribute, Op::OpId op, If const& index = nullptr,
               If const& value = nullptr) {
  return target->attributeOp(Op(target->attributeId(attribute), op), index, value);
}

inline If list(std::initializer_list<If> arguments) {
  return genericValue(Kox::GenericIf::List(arguments));
}

inline If name(char const* text) { return genericValue(Kox::Name(text)); }

// The text form, or "none" for no interface.
inline std::string text(Kox::Ptr<Kox::GenericIf const> const& value) {
  return value ? std::string(value->strRep().view()) : "none";
}

// One entity of each class that a host can make, mounted as /lab.
struct Catalogue {
  Catalogue() { Kox::Dir::root()->entryIs(dir); }
  Catalogue(Catalogue const&) = delete;
  Catalogue& operator=(Catalogue const&) = delete;
  ~Catalogue() {
    dir->contextIs(nullptr);
    script->runDelAll();
    suite->runDelAll();
    suite->nodeDelAll();
    Kox::Dir::root()->entryDel("lab");
  }

  Kox::Ptr<Zorva::Config> config = Zorva::configFactory("config");
  Kox::Ptr<Zorva::Dir> dir = Zorva::dirFactory("lab");
  Kox::Ptr<Zorva::Script> script = dir->testIs("ping");
  Kox::Ptr<Zorva::Suite> suite = dir->suiteIs("all");
  Kox::Ptr<Zorva::Suite::Node> node = suite->nodeIs(3, script);
  Kox::Ptr<Zorva::Script::Run> scriptRun = script->runIs(7);
  Kox::Ptr<Zorva::Suite::Run> suiteRun = suite->runIs(8);
};

}  // namespace Support
