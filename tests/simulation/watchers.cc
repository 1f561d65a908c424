#include "tests/simulation/watchers.h"

#include "tests/simulation/oracle.h"

namespace Simulation {
namespace {

using namespace Zorva;

template <class T>
class WatcherBase : public T::Notifiee {
 public:
  explicit WatcherBase(Host& host) : host_(host) {}

  void onZeroReferences() override {
    host_.onDeath(entity());
    this->isRegisteredNotifieeIs(false);
  }
  void onIsNondestructing() override { changed(); }

 protected:
  void changed() { host_.onChange(entity()); }
  // Of a change that the host sees, and does not react to.
  void seen() { host_.oracle().notified(host_, entity()); }

 private:
  Entity& entity() const {
    return const_cast<Entity&>(static_cast<Entity const&>(*this->rawNotifier()));
  }

  Host& host_;
};

template <class T>
struct Watcher : WatcherBase<T> {
  using WatcherBase<T>::WatcherBase;
};

template <>
struct Watcher<Dir> : WatcherBase<Dir> {
  using WatcherBase::WatcherBase;
  void onSubdir(Kox::Name) override { changed(); }
  void onTest(Kox::Name) override { changed(); }
  void onSuite(Kox::Name) override { changed(); }
  void onContext() override { changed(); }
  void onCellId() override { changed(); }
};

template <>
struct Watcher<Script> : WatcherBase<Script> {
  using WatcherBase::WatcherBase;
  void onDescription() override { changed(); }
  void onArgv(ArgIndex) override { changed(); }
  void onRun(unsigned) override { changed(); }
};

template <>
struct Watcher<Script::Run> : WatcherBase<Script::Run> {
  using WatcherBase::WatcherBase;
  // The host does not react to a run's arguments, so that every seed replays as it did. But the
  // oracle has to see a link empty them, as when it takes apart a run that nothing keeps.
  void onArgv(ArgIndex) override { seen(); }
};

template <>
struct Watcher<Suite> : WatcherBase<Suite> {
  using WatcherBase::WatcherBase;
  void onNode(unsigned) override { changed(); }
  void onRun(unsigned) override { changed(); }
};

template <>
struct Watcher<Suite::Run> : WatcherBase<Suite::Run> {
  using WatcherBase::WatcherBase;
  void onOutput() override { changed(); }
  void onRun(unsigned) override { changed(); }
};

// A watcher for the first of the types that the entity is of.
template <class T, class... Others>
Ptr<Entity::NotifieeConst> watcherAmong(Host& host, Entity& entity) {
  if constexpr (sizeof...(Others) > 0) {
    if (!dynamic_cast<T*>(&entity)) return watcherAmong<Others...>(host, entity);
  }
  return Kox::make<Watcher<T>>(host);
}

}  // namespace

Ptr<Entity::NotifieeConst> newWatcher(Host& host, Entity& entity) {
  auto watcher = watcherAmong<Dir, Script, Suite, Script::Run, Suite::Run, Suite::Node, Test,
                              Test::Run, Config>(host, entity);
  watcher->isWeakReferenceIs(true);
  watcher->notifierIs(&entity);
  watcher->isRegisteredNotifieeIs(true);
  return watcher;
}

}  // namespace Simulation
