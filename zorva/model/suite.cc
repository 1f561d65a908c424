#include "zorva/model/suite.h"

#include <string>

#include "kox/core/strep.h"
#include "zorva/model/operations.h"

namespace Zorva {
namespace {

using Nodes = Members<Suite, Suite::Attr::node>;
using Runs = Members<Suite, Suite::Attr::run>;
using RunReferences = Entries<Suite::Run, Suite::Run::Attr::run>;

}  // namespace

Suite::Suite(Kox::Name name) : Test(std::move(name)) {}

Suite::~Suite() {
  beginTeardown();
  removeLastMembers<Nodes, Runs>(*this, node_, run_);
  detachReactors();
}

Kox::String8 Suite::attributeString(Kox::AttributeId id) const { return attributeName(*this, id); }

Kox::ValidPtr<Suite::Node> Suite::nodeIs(unsigned id, Kox::Ptr<Test> const& test) {
  if (Node const* const existing = node_[id]; existing && existing->test() != test) {
    Kox::throwNameInUseException(
        "Reinstantiating the entity with name " + Kox::valueToStrep(existing->name()) +
        " where constructor parameter attribute _test has a different value of " +
        Kox::valueToStrepOfRawPtr(test.ptr(), typeid(Test)) + " than the current value of " +
        Kox::valueToStrepOfRawPtr(existing->test().ptr(), typeid(Test)) + " not allowed");
  }
  return Nodes::findOrCreate(*this, node_, id, test);
}

void Suite::lastTestIs(Kox::Ptr<Test> const& test) {
  for (auto it = nodeIteratorConst(); it; it.advance()) {
    if (it.ptr()->test() == test) return;
  }
  nodeIs(node_.count(), test);
}

Suite::NodeMap::IteratorConst Suite::nodeIteratorConst() const {
  return NodeMap::IteratorConst(&node_);
}
Suite::NodeMap::Iterator Suite::nodeIterator() { return NodeMap::Iterator(&node_); }
Kox::Ptr<Suite::Node> Suite::node(unsigned id) const { return node_[id]; }
Kox::Ptr<Suite::Node> Suite::newNode(unsigned id, Kox::Ptr<Test> const& test) {
  return Nodes::create(*this, node_, id, test);
}
Kox::Ptr<Suite::Node> Suite::nodeDel(unsigned id) { return Nodes::remove(*this, node_, id); }
Kox::Ptr<Suite::Node> Suite::nodeDel(NodeMap::Iterator& it) {
  return removeAt<Nodes>(*this, node_, it);
}
void Suite::nodeDelAll() { removeAll<Nodes>(*this, node_); }
void Suite::nodeNotify(unsigned id) { notify<Attr::node>(*this, id); }

Suite::RunMap::IteratorConst Suite::runIteratorConst() const {
  return RunMap::IteratorConst(&run_);
}
Suite::RunMap::Iterator Suite::runIterator() { return RunMap::Iterator(&run_); }
Kox::Ptr<Suite::Run> Suite::run(unsigned id) const { return run_[id]; }
Kox::ValidPtr<Suite::Run> Suite::runIs(unsigned id) { return Runs::findOrCreate(*this, run_, id); }
Kox::Ptr<Suite::Run> Suite::newRun(unsigned id) { return Runs::create(*this, run_, id); }
Kox::Ptr<Suite::Run> Suite::runDel(unsigned id) { return Runs::remove(*this, run_, id); }
Kox::Ptr<Suite::Run> Suite::runDel(RunMap::Iterator& it) { return removeAt<Runs>(*this, run_, it); }
void Suite::runDelAll() { removeAll<Runs>(*this, run_); }
void Suite::runNotify(unsigned id) { notify<Attr::run>(*this, id); }

void Suite::executionIs(ExecutionType value) { change<Attr::execution>(*this, execution_, value); }

Suite::Node::Node(unsigned id, Kox::Ptr<Test> const& test) : Entity({}), id_(id), test_(test) {}
Suite::Node::~Node() { detachReactors(); }

Kox::String8 Suite::Node::attributeString(Kox::AttributeId id) const {
  return attributeName(*this, id);
}
Kox::String8 Suite::Node::fwkKeyText() const { return std::to_string(id_); }

void Suite::Node::pathIs(Kox::String8 value) { change<Attr::path>(*this, path_, std::move(value)); }
void Suite::Node::enabledIs(bool value) { change<Attr::enabled>(*this, enabled_, value); }

Suite::Run::Run(unsigned id, Kox::Ptr<Test> const& test) : Test::Run(id, test) {}
Suite::Run::~Run() { detachReactors(); }

Kox::String8 Suite::Run::attributeString(Kox::AttributeId id) const {
  return attributeName(*this, id);
}

Kox::Ptr<Suite::Run::KoxRun> Suite::Run::koxRun(unsigned id) const { return run_[id]; }
Suite::Run::RunMap::IteratorConst Suite::Run::runIteratorConst() const {
  return RunMap::IteratorConst(&run_);
}
Suite::Run::RunMap::Iterator Suite::Run::runIterator() { return RunMap::Iterator(&run_); }
Kox::Ptr<Test::Run> Suite::Run::run(unsigned id) const { return RunReferences::lookup(run_, id); }
void Suite::Run::runIs(unsigned id, Kox::Ptr<Test::Run> const& value) {
  RunReferences::set(*this, run_, id, value);
}
Kox::Ptr<Suite::Run::KoxRun> Suite::Run::newRun(unsigned id, Kox::Ptr<Test::Run> const& value) {
  return RunReferences::create(run_, id, value);
}
Kox::Ptr<Test::Run> Suite::Run::runDel(unsigned id) {
  return RunReferences::remove(*this, run_, id);
}
Kox::Ptr<Test::Run> Suite::Run::runDel(RunMap::Iterator& it) {
  return removeAt<RunReferences>(*this, run_, it);
}
void Suite::Run::runDelAll() { removeAll<RunReferences>(*this, run_); }
void Suite::Run::runNotify(unsigned id) { notify<Attr::run>(*this, id); }

}  // namespace Zorva
