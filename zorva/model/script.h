/*
 * Declares a test that keeps program arguments and owns its runs, the run with an exit code and
 * arguments of its own, and the reactor classes that watch them. Arguments are keyed by ArgIndex
 * and runs by an unsigned id. A change made through a setter reaches the reactors as a callback
 * that carries the key but not the value, so a reactor reads the value back through notifier().
 */
#pragma once

#include "kox/core/cxx20.h"

#include <cstdint>

#include "kox/collections/hash_map.h"
#include "zorva/model/arg_index.h"
#include "zorva/model/record.h"
#include "zorva/model/test_run.h"

namespace Zorva {

// A test that is a program with arguments. See Dir for how an owned collection behaves.
//
// `argv` is a value collection. Setting an entry to another text, the empty one included, or
// removing it, calls `onArgv(index)` after the change. Lookup and removal answer the empty text
// for an index that has no entry.
class Script : public Test {
 public:
  class Run;
  class NotifieeConst;
  class Notifiee;
  class _Type;
  class GenericIf_;
  class KoxNboAttrLogSa;

  // These numbers have a meaning only together with the entity's type: 386 is argv here but
  // exitCode in Script::Run, and 387 is run here but argv there.
  struct Attr : Test::Attr {
    static constexpr Kox::AttributeId argv = 386, run = 387;
  };

  // A class of its own, rather than an alias, because Record takes the derived class as a
  // parameter to type its fwkHmNext_ pointer.
  class KoxArgv : public Record<KoxArgv, ArgIndex, Kox::String8> {
    using Record::Record;
  };
  using ArgvMap = Kox::HashMap<KoxArgv, ArgIndex, Kox::String8>;
  using RunMap = Kox::HashMap<Run, unsigned, Run>;

  explicit Script(Kox::Name name);
  ~Script() override;

  static Kox::KoxType* _fwkType();
  Kox::KoxType* fwkType() const override { return _fwkType(); }
  Kox::String8 attributeString(Kox::AttributeId) const override;
  static Kox::AttrLogType const& _attrLogType();
  Kox::AttrLogType const* koxAttrLogType() const override { return &_attrLogType(); }

  ArgvMap const& argvMap() const { return argv_; }
  ArgvMap::IteratorConst argvIteratorConst() const;
  ArgvMap::Iterator argvIterator();
  // An entry with the empty text and a missing entry read the same here. To tell them apart, look
  // the index up in argvMap(), which gives null for a missing one.
  Kox::String8 argv(ArgIndex) const;
  void argvIs(ArgIndex, Kox::String8);
  // Raises an exception if the index is taken, and calls no reactor. A caller that wants the new
  // entry announced follows up with argvNotify.
  Kox::Ptr<KoxArgv> newArgv(ArgIndex, Kox::String8);
  Kox::String8 argvDel(ArgIndex);
  // Removes by the iterator's key, after checking that the iterator is still in the map. If it is
  // not, nothing changes and the answer is the empty text.
  Kox::String8 argvDel(ArgvMap::Iterator&);
  void argvDelAll();
  void argvNotify(ArgIndex);

  RunMap const& runMap() const { return run_; }
  RunMap::IteratorConst runIteratorConst() const;
  RunMap::Iterator runIterator();
  Kox::Ptr<Run> run(unsigned id) const;
  Kox::ValidPtr<Run> runIs(unsigned id);
  // Unlike runIs, this raises an exception when the id is in use, and it flags the new run as
  // linked silently instead of notifying.
  Kox::Ptr<Run> newRun(unsigned id);
  Kox::Ptr<Run> runDel(unsigned id);
  Kox::Ptr<Run> runDel(RunMap::Iterator&);
  void runDelAll();
  void runNotify(unsigned id);

 private:
  template <class, class, class>
  friend class Kox::HashMap;

  ArgvMap argv_;
  RunMap run_;
  Kox::Ptr<Script> fwkHmNext_;
};

class Script::NotifieeConst : public Test::NotifieeConst {
 public:
  static constexpr Extension extension = scriptExtension;

  NotifieeConst() : Test::NotifieeConst(extension) {}

  // Null while the reactor watches a test of another kind.
  Kox::Ptr<Script> notifier() const { return Kox::dynamicCast<Script>(ReactorOf::notifier()); }

  // The notification passes the index, so of the three argv callbacks this is the one it can call;
  // the same holds for onRun(unsigned). Overriding one overload in a derived class hides the
  // others of that name there.
  virtual void onArgv(ArgIndex) {}
  virtual void onArgvkoxImmediate() {}
  virtual void onArgv() {}
  virtual void onRun(unsigned) {}
  virtual void onRunkoxImmediate() {}
  virtual void onRun() {}

  ArgIndex argvLastKey;
  std::uint8_t argvPendingCount = 0;
  unsigned runLastKey = 0;
  std::uint8_t runPendingCount = 0;
};

// Adds nothing, since notifier() in the base already gives a pointer through which the script can
// be changed.
class Script::Notifiee : public Script::NotifieeConst {};

// One execution of a script, with the arguments it was given.
class Script::Run : public Test::Run {
 public:
  class NotifieeConst;
  class Notifiee;
  class _Type;
  class GenericIf_;
  class KoxNboAttrLogSa;

  struct Attr : Test::Run::Attr {
    static constexpr Kox::AttributeId exitCode = 386, argv = 387;
  };

  class KoxArgv : public Record<KoxArgv, ArgIndex, Kox::String8> {
    using Record::Record;
  };
  using ArgvMap = Kox::HashMap<KoxArgv, ArgIndex, Kox::String8>;

  // The test may be null: a run created while its script is dying gets no pointer to it, because a
  // counted reference would outlast the script.
  Run(unsigned id, Kox::Ptr<Test> const& test);
  ~Run() override;

  static Kox::KoxType* _fwkType();
  Kox::KoxType* fwkType() const override { return _fwkType(); }
  Kox::String8 attributeString(Kox::AttributeId) const override;
  static Kox::AttrLogType const& _attrLogType();
  Kox::AttrLogType const* koxAttrLogType() const override { return &_attrLogType(); }

  int exitCode() const { return exitCode_; }
  void exitCodeIs(int);

  ArgvMap const& argvMap() const { return argv_; }
  ArgvMap::IteratorConst argvIteratorConst() const;
  ArgvMap::Iterator argvIterator();
  Kox::String8 argv(ArgIndex) const;
  void argvIs(ArgIndex, Kox::String8);
  Kox::Ptr<KoxArgv> newArgv(ArgIndex, Kox::String8);
  Kox::String8 argvDel(ArgIndex);
  Kox::String8 argvDel(ArgvMap::Iterator&);
  void argvDelAll();
  void argvNotify(ArgIndex);

 private:
  template <class, class, class>
  friend class Kox::HashMap;

  // Also 0 before anyone sets it, so a 0 alone does not show that the program has ended.
  int exitCode_ = 0;
  ArgvMap argv_;
  Kox::Ptr<Run> fwkHmNext_;
};

class Script::Run::NotifieeConst : public Test::Run::NotifieeConst {
 public:
  static constexpr Extension extension = scriptRunExtension;

  NotifieeConst() : Test::Run::NotifieeConst(extension) {}

  // Null while the reactor watches a run of another kind.
  Kox::Ptr<Run> notifier() const { return Kox::dynamicCast<Run>(ReactorOf::notifier()); }

  virtual void onExitCode() {}
  // Reports the run's own arguments. A change to the script's arguments goes to the script's
  // reactors instead, as the two maps are separate.
  virtual void onArgv(ArgIndex) {}
  virtual void onArgvkoxImmediate() {}
  virtual void onArgv() {}

  ArgIndex argvLastKey;
  std::uint8_t argvPendingCount = 0;
};

class Script::Run::Notifiee : public Script::Run::NotifieeConst {};

}  // namespace Zorva
