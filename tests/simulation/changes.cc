/*
 * Makes one random change to an entity of a simulated host. The entity's type selects an attribute
 * table, weights select a row of it, and a collection row then draws one of several operations,
 * which is called with random arguments. Changes can nest, because the creation of an owned member
 * makes further changes before its notification. A taken key is an expected outcome, which is
 * traced and passed over.
 */
#include "tests/simulation/changes.h"

#include "tests/simulation/oracle.h"
#include "tests/simulation/values.h"
#include "zorva/model/attributes.h"

namespace Simulation {
namespace {

using namespace Zorva;

// The operations of a collection that its row in the attribute table does not name.
template <class T, class Map, auto Create, void (T::*Notify)(typename Map::Key),
          ValueIn<Map> (T::*DelAt)(typename Map::Iterator&), void (T::*DelAll)()>
struct Operations {
  static constexpr auto create = Create;
  static constexpr auto notify = Notify;
  static constexpr auto delAt = DelAt;
  static constexpr auto delAll = DelAll;
};

// Looked up by the type of the map. There is no general definition, so a collection row without a
// specialization here does not compile.
template <class Map>
struct MoreOf;
template <>
struct MoreOf<Dir::SubdirMap> : Operations<Dir, Dir::SubdirMap, &Dir::newSubdir, &Dir::subdirNotify,
                                           &Dir::subdirDel, &Dir::subdirDelAll> {};
template <>
struct MoreOf<Dir::TestMap> : Operations<Dir, Dir::TestMap, &Dir::newTest, &Dir::testNotify,
                                         &Dir::testDel, &Dir::testDelAll> {};
template <>
struct MoreOf<Dir::SuiteMap> : Operations<Dir, Dir::SuiteMap, &Dir::newSuite, &Dir::suiteNotify,
                                          &Dir::suiteDel, &Dir::suiteDelAll> {};
template <>
struct MoreOf<Script::ArgvMap>
    : Operations<Script, Script::ArgvMap, &Script::newArgv, &Script::argvNotify, &Script::argvDel,
                 &Script::argvDelAll> {};
template <>
struct MoreOf<Script::RunMap>
    : Operations<Script, Script::RunMap, &Script::newRun, &Script::runNotify, &Script::runDel,
                 &Script::runDelAll> {};
template <>
struct MoreOf<Script::Run::ArgvMap>
    : Operations<Script::Run, Script::Run::ArgvMap, &Script::Run::newArgv, &Script::Run::argvNotify,
                 &Script::Run::argvDel, &Script::Run::argvDelAll> {};
template <>
struct MoreOf<Suite::NodeMap>
    : Operations<Suite, Suite::NodeMap, &Suite::newNode, &Suite::nodeNotify, &Suite::nodeDel,
                 &Suite::nodeDelAll> {};
template <>
struct MoreOf<Suite::RunMap> : Operations<Suite, Suite::RunMap, &Suite::newRun, &Suite::runNotify,
                                          &Suite::runDel, &Suite::runDelAll> {};
template <>
struct MoreOf<Suite::Run::RunMap>
    : Operations<Suite::Run, Suite::Run::RunMap, &Suite::Run::newRun, &Suite::Run::runNotify,
                 &Suite::Run::runDel, &Suite::Run::runDelAll> {};

class Change {
 public:
  explicit Change(Host& host) : host_(host), random_(host.world().random), values_(host) {}

  // Changes the entity as the first of the types that it is of.
  template <class T, class... Others>
  void applyAmong(Entity& entity) {
    // The last type is not checked, so the entity must be of one of those listed. A derived type
    // has to stand before its base, or the base would be taken.
    if constexpr (sizeof...(Others) > 0) {
      if (!dynamic_cast<T*>(&entity)) return applyAmong<Others...>(entity);
    }
    applyTo(static_cast<T&>(entity));
  }

 private:
  // How often a row is chosen, against the others of its table.
  template <class Row>
  unsigned weightOf(Row) const {
    constexpr bool holdsEntities = isPtr<typename Row::Value>;
    // Raises the weight of rows that refer to entities: a referencePercent of 40 gives them 3 + 10
    // = 13. Owned members are decided before this counts, and stay at 6.
    unsigned const extra = host_.world().referencePercent / 4;
    if (Row::kind == Kind::owned) return 6;
    if (Row::kind == Kind::text) return 5;
    if (Row::kind == Kind::command) return 1;
    // A weight of 0 means that the row is never chosen.
    if (!Row::changes) return 0;
    return holdsEntities ? 3 + extra : Row::isCollection ? 3 : 1;
  }

  template <class T>
  void applyTo(T& entity) {
    if constexpr (isDerived<T>) {
      // In 35 of 100 cases the base type's table is used instead, and the same draw is made again
      // there if that type is derived too.
      if (random_.percent(35)) return applyTo<typename TypeInfo<T>::Base>(entity);
    }
    unsigned total = 0;
    forEachAttribute<T>([&](auto row) { total += weightOf(row); });
    unsigned left = random_.below(total);
    // Walks the rows until the draw falls within one. With weights 6, 5 and 3, a draw of 12 leaves
    // 6 after the first row and 1 after the second, which is below 3 and picks the third.
    anyAttribute<T>([&]<class Row>(Row row) {
      if (left >= weightOf(row)) return left -= weightOf(row), false;
      if constexpr (Row::isCollection) {
        changeCollection(entity, row);
      } else if constexpr (Row::isSettable || Row::kind == Kind::command) {
        auto const value = values_.next<typename Row::Value>();
        call(entity, row, "Is", Row::set, value);
      }
      return true;
    });
  }

  template <class T, class Row>
  void changeCollection(T& owner, Row row) {
    using More = MoreOf<typename Row::Map>;
    auto arguments = values_.nextTuple(static_cast<typename Row::Arguments*>(nullptr));
    // A reference into the tuple, so a key assigned to it later is also the one that callWithAll
    // passes.
    auto& key = std::get<0>(arguments);
    auto const callWithAll = [&](char const* name, auto operation) {
      std::apply([&](auto const&... all) { call(owner, row, name, operation, all...); }, arguments);
    };

    // Of 100 draws, 45 set, 15 delete, 15 delete and set again, 12 create in two steps, 6 delete
    // through an iterator, 4 delete everything, and 3 set a run of keys.
    unsigned const choice = random_.below(100);
    if constexpr (isPtr<typename Row::Value>) {
      // What is removed may then be changed, and referred to, while its removal is on its way.
      if (random_.percent(host_.world().keepsRemovedPercent)) host_.hold((owner.*Row::get)(key));
    }
    if (choice < 45) {
      callWithAll("Is", Row::set);
    } else if (choice < 60) {
      call(owner, row, "Del", Row::del, key);
    } else if (choice < 75) {
      // The removal reaches the peer before the addition, and may be all that does, where the link
      // closes between them: so it is a change of its own, though the same member or entry returns.
      host_.changeNotingRemovals(owner, [&] { call(owner, row, "Del", Row::del, key); });
      callWithAll("Is", Row::set);
    } else if (choice < 87) {
      // Creation and notification are separate calls in this branch, so that other changes can
      // come between them. A taken key does not end it: call catches the exception, and the
      // notification follows all the same.
      if (hasNullValue<Row>(arguments)) return;
      callWithAll(" new", More::create);
      if constexpr (Row::kind == Kind::owned) fill((owner.*Row::get)(key));
      call(owner, row, "Notify", More::notify, key);
      // Comes after the notification, as it reports that this key has been notified.
      host_.oracle().keyNotified(host_, owner, {row.id, textOf(key), row.name});
    } else if (choice < 93) {
      // If the key is absent the iterator is false. The removal is tried even so, and only the
      // trace, which reads the key, is left out.
      typename Row::Map::Iterator it(&(owner.*Row::map)(), key);
      if (it) trace(owner, row, "Del at", it.key());
      (owner.*More::delAt)(it);
    } else if (choice < 97) {
      call(owner, row, "DelAll", More::delAll);
    } else {
      // Sets 3 to 12 keys in a row, all with the same remaining arguments.
      for (unsigned count = random_.between(3, 12); count > 0; --count) {
        key = values_.rareKey<typename Row::Key>();
        callWithAll("Is", Row::set);
      }
    }
  }

  template <class Row>
  static bool hasNullValue(typename Row::Arguments const& arguments) {
    // Of all rows, only entries that refer to entities can hold a null here. The value is the
    // second argument, after the key.
    if constexpr (Row::kind == Kind::entries && isPtr<typename Row::Value>) {
      return !std::get<1>(arguments);
    }
    return false;
  }

  // Between the two halves of a creation.
  void fill(Ptr<Entity> const& member) {
    // The member is watched before anything changes it. Each further change has a chance of 60 in
    // 100, which makes 1.5 on average, and four in five are aimed at the new member.
    host_.watch(member);
    while (random_.percent(60)) makeChange(host_, random_.percent(80) ? member : host_.anyEntity());
  }

  template <class T, class Row, class Operation, class... Arguments>
  void call(T& entity, Row row, char const* name, Operation operation, Arguments const&... all) {
    // Traced before the call, so that this line precedes those of any changes made within it.
    trace(entity, row, name, all...);
    try {
      (entity.*operation)(all...);
    } catch (Kox::NameInUseException const&) {
      host_.world().trace("  the key is taken");
    }
  }

  template <class Row, class... Arguments>
  void trace(Entity& entity, Row row, char const* name, Arguments const&... all) const {
    // Returns before the label and the descriptions are built, which are needed for the trace
    // alone.
    if (!host_.world().traces) return;
    host_.world().trace(host_.label(&entity), " ", row.name, name, " " + values_.describe(all)...);
  }

  Host& host_;
  // This is the world's own generator, so an added or reordered draw alters every later choice in
  // the run.
  Random& random_;
  Values values_;
};

}  // namespace

// Ignores a null, a dying entity, and one that the host may not write, so callers such as fill can
// pass whatever they have. The null check must come first, since the others use the entity.
void makeChange(Host& host, Ptr<Entity> const& entity) {
  if (!entity || entity->isDying() || !host.mayWrite(*entity)) return;
  // Covers the whole change. Where a member is deleted and set again, changeCollection makes a
  // second such call inside this one.
  host.changeNotingRemovals(*entity, [&] {
    Change(host)
        .applyAmong<Dir, Script, Suite, Script::Run, Suite::Run, Suite::Node, Test, Test::Run,
                    Config>(*entity);
  });
}

}  // namespace Simulation
