// The generic interfaces of the nine entity types. EntityIf does the work; each class adds one
// handler for every attribute that can change. The entity may be null.
#pragma once

#include "kox/core/cxx20.h"

#include "zorva/introspection/entity_if.h"

namespace Zorva {

extern template class EntityIf<Config>;
class Config::GenericIf_ : public EntityIf<Config> {
 public:
  GenericIf_(Kox::Ptr<Config> const& entity, bool isConst) : EntityIf({}, entity, isConst) {
    attach();
  }
  // Takes the name.
  static Kox::Ptr<GenericIf> genericIfListConstructor(Kox::Ptr<GenericIf const> const& list);

  void onModTime() { changed(Attr::modTime); }
};

extern template class EntityIf<Dir>;
class Dir::GenericIf_ : public EntityIf<Dir> {
 public:
  GenericIf_(Kox::Ptr<Dir> const& entity, bool isConst) : EntityIf({}, entity, isConst) {
    attach();
  }
  // Takes the name.
  static Kox::Ptr<GenericIf> genericIfListConstructor(Kox::Ptr<GenericIf const> const& list);

  void onSubdir(Kox::Name const& name) { memberChanged<Attr::subdir>(name); }
  void onContext() { changed(Attr::context); }
  void onCellId() { changed(Attr::cellId); }
  void onTest(Kox::Name const& name) { memberChanged<Attr::test>(name); }
  void onSuite(Kox::Name const& name) { memberChanged<Attr::suite>(name); }
};

extern template class EntityIf<Test>;
class Test::GenericIf_ : public EntityIf<Test> {
 public:
  GenericIf_(Kox::Ptr<Test> const& entity, bool isConst) : EntityIf({}, entity, isConst) {
    attach();
  }

  void onDescription() { changed(Attr::description); }
  void onShowLog() { changed(Attr::showLog); }
  void onInteractive() { changed(Attr::interactive); }
  void onSaved() { changed(Attr::saved); }

 protected:
  using EntityIf::EntityIf;
};

extern template class EntityIf<Script>;
class Script::GenericIf_ : public EntityIf<Script> {
 public:
  GenericIf_(Kox::Ptr<Script> const& entity, bool isConst) : EntityIf({}, entity, isConst) {
    attach();
  }

  void onArgv(ArgIndex index) { memberChanged<Attr::argv>(index); }
  void onRun(unsigned id) { memberChanged<Attr::run>(id); }
};

extern template class EntityIf<Suite>;
class Suite::GenericIf_ : public EntityIf<Suite> {
 public:
  GenericIf_(Kox::Ptr<Suite> const& entity, bool isConst) : EntityIf({}, entity, isConst) {
    attach();
  }

  void onNode(unsigned id) { memberChanged<Attr::node>(id); }
  void onRun(unsigned id) { memberChanged<Attr::run>(id); }
  void onExecution() { changed(Attr::execution); }
};

extern template class EntityIf<Suite::Node>;
class Suite::Node::GenericIf_ : public EntityIf<Suite::Node> {
 public:
  GenericIf_(Kox::Ptr<Suite::Node> const& entity, bool isConst) : EntityIf({}, entity, isConst) {
    attach();
  }

  void onPath() { changed(Attr::path); }
  void onEnabled() { changed(Attr::enabled); }
};

extern template class EntityIf<Test::Run>;
class Test::Run::GenericIf_ : public EntityIf<Test::Run> {
 public:
  GenericIf_(Kox::Ptr<Test::Run> const& entity, bool isConst) : EntityIf({}, entity, isConst) {
    attach();
  }

  void onStartTime() { changed(Attr::startTime); }
  void onFinishTime() { changed(Attr::finishTime); }
  void onOutput() { changed(Attr::output); }
  void onResult() { changed(Attr::result); }
  void onPassCount() { changed(Attr::passCount); }
  void onFailCount() { changed(Attr::failCount); }

 protected:
  using EntityIf::EntityIf;
};

extern template class EntityIf<Script::Run>;
class Script::Run::GenericIf_ : public EntityIf<Script::Run> {
 public:
  GenericIf_(Kox::Ptr<Script::Run> const& entity, bool isConst) : EntityIf({}, entity, isConst) {
    attach();
  }

  void onExitCode() { changed(Attr::exitCode); }
  void onArgv(ArgIndex index) { memberChanged<Attr::argv>(index); }
};

extern template class EntityIf<Suite::Run>;
class Suite::Run::GenericIf_ : public EntityIf<Suite::Run> {
 public:
  GenericIf_(Kox::Ptr<Suite::Run> const& entity, bool isConst) : EntityIf({}, entity, isConst) {
    attach();
  }

  void onRun(unsigned id) { memberChanged<Attr::run>(id); }
};

}  // namespace Zorva
