// Compares catalogues through their typed accessors alone. It shares no code with replication,
// never recurses, and needs no test framework.
#pragma once

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <string>
#include <unordered_map>
#include <vector>

#include "zorva/model/config.h"
#include "zorva/model/dir.h"

namespace Support {

using Entities = std::vector<Kox::Ptr<Kox::Entity>>;

// Everything that can be read from some roots, and from whatever their members, references and
// parents lead to. Entities are numbered as they are met, so two sides have the same facts exactly
// when one bijection maps all of the one onto the other.
//
// As for the setters, 0.0 is -0.0; unlike for them, NaN is NaN. An entity that is no part of a
// catalogue, such as the Kox::Dir that a root is mounted in, counts as null.
class Survey {
 public:
  struct Fact {
    Kox::Entity const* subject;  // Null for the list of roots.
    std::string attribute;
    Kox::String8 value;

    bool operator==(Fact const& other) const {
      return attribute == other.attribute && value == other.value;
    }
  };

  // Whether an entity leads to its owner too. Without, the survey reaches what the roots lead to
  // downward: their members, what those refer to, and the members of that.
  enum class Owners { followed, ignored };

  explicit Survey(Entities const& roots, Owners owners = Owners::followed) : owners_(owners) {
    for (auto const& root : roots) note("root", root.ptr());
    for (std::size_t next = 0; next < entities_.size(); ++next) visit(*entities_[next]);
  }

  Entities const& entities() const { return entities_; }
  std::vector<Fact> const& facts() const { return facts_; }

  // The facts as one text, the same in every process and for every word size.
  std::string text() const {
    std::string all;
    for (Fact const& fact : facts_) {
      all += fact.attribute + " " + std::to_string(fact.value.size()) + ":";
      all.append(fact.value.view()) += '\n';
    }
    return all;
  }

 private:
  static char const* kindOf(Kox::Entity const* entity) {
    if (dynamic_cast<Zorva::Dir const*>(entity)) return "Dir";
    if (dynamic_cast<Zorva::Script const*>(entity)) return "Script";
    if (dynamic_cast<Zorva::Script::Run const*>(entity)) return "Script::Run";
    if (dynamic_cast<Zorva::Suite const*>(entity)) return "Suite";
    if (dynamic_cast<Zorva::Suite::Run const*>(entity)) return "Suite::Run";
    if (dynamic_cast<Zorva::Suite::Node const*>(entity)) return "Suite::Node";
    if (dynamic_cast<Zorva::Test const*>(entity)) return "Test";
    if (dynamic_cast<Zorva::Test::Run const*>(entity)) return "Test::Run";
    if (dynamic_cast<Zorva::Config const*>(entity)) return "Config";
    return nullptr;
  }

  void visit(Kox::Entity const& entity) {
    subject_ = &entity;
    note("kind", Kox::String8(kindOf(&entity)));
    note("name", entity.name());
    if (owners_ == Owners::followed) note("parent", entity.parent().ptr());
    note("isNondestructing", entity.isNondestructing());
    if (auto const* config = dynamic_cast<Zorva::Config const*>(&entity)) {
      note("modTime", config->modTime());
    } else if (auto const* dir = dynamic_cast<Zorva::Dir const*>(&entity)) {
      note("cellId", dir->cellId().value());
      noteEach("subdir", dir->subdirIteratorConst());
      noteEach("test", dir->testIteratorConst());
      noteEach("suite", dir->suiteIteratorConst());
      note("context", dir->context().ptr());
    } else if (auto const* node = dynamic_cast<Zorva::Suite::Node const*>(&entity)) {
      note("id", node->id());
      note("path", node->path());
      note("enabled", node->enabled());
      note("test", node->test().ptr());
    } else if (auto const* test = dynamic_cast<Zorva::Test const*>(&entity)) {
      visitTest(*test);
    } else {
      visitRun(dynamic_cast<Zorva::Test::Run const&>(entity));
    }
  }

  void visitTest(Zorva::Test const& test) {
    note("description", test.description());
    note("showLog", test.showLog());
    note("interactive", test.interactive());
    note("saved", test.saved());
    if (auto const* script = dynamic_cast<Zorva::Script const*>(&test)) {
      noteEach("argv", script->argvIteratorConst());
      noteEach("run", script->runIteratorConst());
    } else if (auto const* suite = dynamic_cast<Zorva::Suite const*>(&test)) {
      note("execution", suite->execution());
      noteEach("node", suite->nodeIteratorConst());
      noteEach("run", suite->runIteratorConst());
    }
  }

  void visitRun(Zorva::Test::Run const& run) {
    note("id", run.id());
    note("test", run.test().ptr());
    note("startTime", run.startTime());
    note("finishTime", run.finishTime());
    note("output", run.output());
    note("result", run.result());
    note("passCount", run.passCount());
    note("failCount", run.failCount());
    if (auto const* scriptRun = dynamic_cast<Zorva::Script::Run const*>(&run)) {
      note("exitCode", scriptRun->exitCode());
      noteEach("argv", scriptRun->argvIteratorConst());
    } else if (auto const* suiteRun = dynamic_cast<Zorva::Suite::Run const*>(&run)) {
      noteEach("run", suiteRun->runIteratorConst());
    }
  }

  template <class Iterator>
  void noteEach(std::string const& collection, Iterator it) {
    for (; it; it.advance()) note(collection + "[" + keyText(it.key()) + "]", it.ptr());
  }
  static std::string keyText(Kox::Name const& key) { return std::string(key.view()); }
  static std::string keyText(unsigned key) { return std::to_string(key); }
  static std::string keyText(Zorva::ArgIndex key) { return std::to_string(key.value()); }

  void note(std::string attribute, Kox::String8 const& text) {
    facts_.push_back({subject_, std::move(attribute), text});
  }
  void note(std::string attribute, Kox::String8 const* text) { note(std::move(attribute), *text); }
  // Every number in a catalogue is exact as a double.
  void note(std::string attribute, double number) {
    if (std::isnan(number)) return note(std::move(attribute), Kox::String8("NaN"));
    std::array<char, 32> digits{};
    std::to_chars(digits.data(), digits.data() + digits.size() - 1, number == 0 ? 0.0 : number);
    note(std::move(attribute), Kox::String8(digits.data()));
  }
  void note(std::string attribute, Kox::Entity* entity) {
    auto found = numbers_.find(entity);
    if (found == numbers_.end()) {
      if (!kindOf(entity)) return note(std::move(attribute), Kox::String8("null"));
      found = numbers_.emplace(entity, entities_.size()).first;
      entities_.emplace_back(entity);
    }
    note(std::move(attribute), "#" + std::to_string(found->second) + " " + keyText(entity->name()));
  }

  Owners const owners_;
  Entities entities_;
  std::unordered_map<Kox::Entity const*, std::size_t> numbers_;
  std::vector<Fact> facts_;
  Kox::Entity const* subject_ = nullptr;
};

// The first difference between two sides, in words; empty when they are equal. The roots are paired
// in order, all under one bijection, and may be null.
inline std::string difference(Entities const& expected, Entities const& actual) {
  Survey const left(expected);
  Survey const right(actual);
  auto const [ours, theirs] = std::ranges::mismatch(left.facts(), right.facts());
  if (ours == left.facts().end() && theirs == right.facts().end()) return {};

  auto const brief = [](std::string_view text) {
    constexpr std::size_t shown = 120;
    if (text.size() <= shown) return std::string(text);
    return std::string(text.substr(0, shown)) + "... (" + std::to_string(text.size()) + " bytes)";
  };
  auto const words = [&](Survey const& side, auto fact) -> std::string {
    if (fact == side.facts().end()) return "nothing more";
    return (fact->subject ? brief(fact->subject->fullName().view()) + ": " : "") +
           brief(fact->attribute) + " = \"" + brief(fact->value.view()) + "\"";
  };
  return "expected " + words(left, ours) + ", found " + words(right, theirs);
}

inline std::string difference(Kox::Ptr<Kox::Entity> const& expected,
                              Kox::Ptr<Kox::Entity> const& actual) {
  return difference(Entities{expected}, Entities{actual});
}

}  // namespace Support
