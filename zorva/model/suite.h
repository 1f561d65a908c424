#pragma once

#include "kox/core/cxx20.h"

#include <cstdint>

#include "kox/collections/hash_map.h"
#include "kox/collections/rb_tree_map.h"
#include "zorva/model/record.h"
#include "zorva/model/test_run.h"

namespace Zorva {

// A test made of other tests, one per node. See Dir for how an owned collection behaves.
class Suite : public Test {
 public:
  class Node;
  class Run;
  class NotifieeConst;
  class Notifiee;
  class _Type;
  class GenericIf_;
  class KoxNboAttrLogSa;

  struct Attr : Test::Attr {
    static constexpr Kox::AttributeId node = 386, run = 387, lastTest = 388, execution = 389;
  };

  enum ExecutionType : unsigned { serial, parallel };
  // The type with that number or that exact word. Anything else raises Kox::RangeException.
  static ExecutionType ExecutionTypeInstance(unsigned number);
  static ExecutionType ExecutionTypeInstance(Kox::String8 word);
  static Kox::KoxType* _fwkType_ExecutionType();
  class ExecutionType_GenericIf_;

  using NodeMap = Kox::RbTreeMap<Node, unsigned, Node>;
  using RunMap = Kox::HashMap<Run, unsigned, Run>;

  explicit Suite(Kox::Name name);
  ~Suite() override;

  static Kox::KoxType* _fwkType();
  Kox::KoxType* fwkType() const override { return _fwkType(); }
  Kox::String8 attributeString(Kox::AttributeId) const override;
  static Kox::AttrLogType const& _attrLogType();
  Kox::AttrLogType const* koxAttrLogType() const override { return &_attrLogType(); }

  // In ascending id.
  NodeMap const& nodeMap() const { return node_; }
  NodeMap::IteratorConst nodeIteratorConst() const;
  NodeMap::Iterator nodeIterator();
  Kox::Ptr<Node> node(unsigned id) const;
  // Raises Kox::NameInUseException when the node exists with another test.
  Kox::ValidPtr<Node> nodeIs(unsigned id, Kox::Ptr<Test> const& test);
  Kox::Ptr<Node> newNode(unsigned id, Kox::Ptr<Test> const& test);
  Kox::Ptr<Node> nodeDel(unsigned id);
  Kox::Ptr<Node> nodeDel(NodeMap::Iterator&);
  void nodeDelAll();
  void nodeNotify(unsigned id);

  RunMap const& runMap() const { return run_; }
  RunMap::IteratorConst runIteratorConst() const;
  RunMap::Iterator runIterator();
  Kox::Ptr<Run> run(unsigned id) const;
  Kox::ValidPtr<Run> runIs(unsigned id);
  Kox::Ptr<Run> newRun(unsigned id);
  Kox::Ptr<Run> runDel(unsigned id);
  Kox::Ptr<Run> runDel(RunMap::Iterator&);
  void runDelAll();
  void runNotify(unsigned id);

  // Unless a node refers to `test` already, calls `nodeIs` with the number of nodes as the id.
  // That appends when the ids are 0, 1, 2 and so on; with gaps it may insert, or raise.
  void lastTestIs(Kox::Ptr<Test> const& test);

  ExecutionType execution() const { return execution_; }
  void executionIs(ExecutionType);  // Takes any number, so that a newer peer's types survive.

 private:
  template <class, class, class>
  friend class Kox::HashMap;

  NodeMap node_;
  RunMap run_;
  ExecutionType execution_ = serial;
  Kox::Ptr<Suite> fwkHmNext_;
};

class Suite::NotifieeConst : public Test::NotifieeConst {
 public:
  static constexpr Extension extension = suiteExtension;

  NotifieeConst() : Test::NotifieeConst(extension) {}

  // Null while the reactor watches a test of another kind.
  Kox::Ptr<Suite> notifier() const { return Kox::dynamicCast<Suite>(ReactorOf::notifier()); }

  virtual void onNode(unsigned) {}
  virtual void onNodekoxImmediate() {}
  virtual void onNode() {}
  virtual void onRun(unsigned) {}
  virtual void onRunkoxImmediate() {}
  virtual void onRun() {}
  virtual void onExecution() {}

  unsigned nodeLastKey = 0;
  std::uint8_t nodePendingCount = 0;
  unsigned runLastKey = 0;
  std::uint8_t runPendingCount = 0;
};

class Suite::Notifiee : public Suite::NotifieeConst {};

// One step of a suite. It holds its test, which may be null and may be the suite itself.
class Suite::Node : public Kox::Entity, public Kox::RbTreeNode {
 public:
  class NotifieeConst;
  class Notifiee;
  class _Type;
  class GenericIf_;
  class KoxNboAttrLogSa;

  struct Attr {
    static constexpr Kox::AttributeId id = 258, test = 259, path = 260, enabled = 261;
  };

  Node(unsigned id, Kox::Ptr<Test> const& test);
  ~Node() override;

  static Kox::KoxType* _fwkType();
  Kox::KoxType* fwkType() const override { return _fwkType(); }
  Kox::String8 attributeString(Kox::AttributeId) const override;
  static Kox::AttrLogType const& _attrLogType();
  Kox::AttrLogType const* koxAttrLogType() const override { return &_attrLogType(); }
  Kox::String8 fwkKeyText() const override;

  unsigned fwkKey() const { return id_; }
  unsigned id() const { return id_; }
  Kox::Ptr<Test> test() const { return test_; }
  Kox::String8 path() const { return path_; }
  bool enabled() const { return enabled_; }

  void pathIs(Kox::String8);
  void enabledIs(bool);

 private:
  unsigned const id_;
  Kox::Ptr<Test> const test_;
  Kox::String8 path_;
  bool enabled_ = true;
};

class Suite::Node::NotifieeConst : public Kox::ReactorOf<Suite::Node> {
 public:
  virtual void onPath() {}
  virtual void onEnabled() {}
};

class Suite::Node::Notifiee : public Suite::Node::NotifieeConst {};

// One execution of a suite.
//
// `run` is a reference collection: it keeps runs alive without owning them, and leaves their
// parents alone. Setting an entry to null removes it. Every change calls `onRun(id)` afterwards.
class Suite::Run : public Test::Run {
 public:
  class NotifieeConst;
  class Notifiee;
  class _Type;
  class GenericIf_;
  class KoxNboAttrLogSa;

  struct Attr : Test::Run::Attr {
    static constexpr Kox::AttributeId run = 386;
  };

  class KoxRun : public Record<KoxRun, unsigned, Kox::Ptr<Test::Run>> {
    using Record::Record;
  };
  using RunMap = Kox::HashMap<KoxRun, unsigned, Test::Run>;

  Run(unsigned id, Kox::Ptr<Test> const& test);
  ~Run() override;

  static Kox::KoxType* _fwkType();
  Kox::KoxType* fwkType() const override { return _fwkType(); }
  Kox::String8 attributeString(Kox::AttributeId) const override;
  static Kox::AttrLogType const& _attrLogType();
  Kox::AttrLogType const* koxAttrLogType() const override { return &_attrLogType(); }

  RunMap const& runMap() const { return run_; }
  RunMap::IteratorConst runIteratorConst() const;
  RunMap::Iterator runIterator();
  Kox::Ptr<Test::Run> run(unsigned id) const;
  Kox::Ptr<KoxRun> koxRun(unsigned id) const;
  void runIs(unsigned id, Kox::Ptr<Test::Run> const&);
  Kox::Ptr<KoxRun> newRun(unsigned id, Kox::Ptr<Test::Run> const&);  // Null: RangeException.
  Kox::Ptr<Test::Run> runDel(unsigned id);
  Kox::Ptr<Test::Run> runDel(RunMap::Iterator&);
  void runDelAll();
  void runNotify(unsigned id);

 private:
  template <class, class, class>
  friend class Kox::HashMap;

  RunMap run_;
  Kox::Ptr<Run> fwkHmNext_;
};

class Suite::Run::NotifieeConst : public Test::Run::NotifieeConst {
 public:
  static constexpr Extension extension = suiteRunExtension;

  NotifieeConst() : Test::Run::NotifieeConst(extension) {}

  // Null while the reactor watches a run of another kind.
  Kox::Ptr<Run> notifier() const { return Kox::dynamicCast<Run>(ReactorOf::notifier()); }

  virtual void onRun(unsigned) {}
  virtual void onRunkoxImmediate() {}
  virtual void onRun() {}

  unsigned runLastKey = 0;
  std::uint8_t runPendingCount = 0;
};

class Suite::Run::Notifiee : public Suite::Run::NotifieeConst {};

}  // namespace Zorva
