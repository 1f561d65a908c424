#include "narrator.h"

#include <iostream>
#include <map>

namespace {

using Kox::Ptr;
using Zorva::Dir;
using Zorva::Script;
using Zorva::Suite;
using Run = Zorva::Test::Run;

template <class Reactor>
Ptr<Reactor> watch(Ptr<Kox::Entity> const& entity) {
  auto reactor = Kox::make<Reactor>();
  reactor->notifierIs(entity);
  reactor->isRegisteredNotifieeIs(true);
  return reactor;
}

// A reactor for each member of one collection.
template <class Key, class Reactor>
class Members {
 public:
  // A collection's callback tells only the key. What it holds now tells what happened.
  void update(Key const& key, Ptr<Kox::Entity> const& member) {
    if (auto const old = reactors_.extract(key)) {
      std::cout << "  - " << old.mapped().path << '\n';
    }
    if (member) {
      std::cout << "  + " << member->fullName() << '\n';
      reactors_[key] = {member->fullName(), watch<Reactor>(member)};
    }
  }

 private:
  struct Watched {
    Kox::String8 path;  // A member that has been removed no longer knows it.
    Ptr<Reactor> reactor;
  };

  std::map<Key, Watched> reactors_;
};

class RunNarrator : public Run::Notifiee {
  void onOutput() override { say() << "says \"" << notifier()->output() << "\"\n"; }
  void onResult() override { say() << notifier()->result() << '\n'; }

  std::ostream& say() const { return std::cout << "    " << notifier()->fullName() << ' '; }
};

// For a Script or a Suite.
template <class T>
class TestNarrator : public T::Notifiee {
  void onRun(unsigned id) override { runs_.update(id, this->notifier()->run(id)); }

  Members<unsigned, RunNarrator> runs_;
};

class DirNarrator : public Dir::Notifiee {
  void onSubdir(Kox::Name name) override { subdirs_.update(name, notifier()->subdir(name)); }
  void onTest(Kox::Name name) override { scripts_.update(name, notifier()->test(name)); }
  void onSuite(Kox::Name name) override { suites_.update(name, notifier()->suite(name)); }

  Members<Kox::Name, DirNarrator> subdirs_;
  Members<Kox::Name, TestNarrator<Script>> scripts_;
  Members<Kox::Name, TestNarrator<Suite>> suites_;
};

}  // namespace

Ptr<Kox::PtrInterface> narrate(Ptr<Dir> const& dir) { return watch<DirNarrator>(dir); }
