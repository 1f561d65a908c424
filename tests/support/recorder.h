// A reactor for any entity type that writes down what it is told.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <utility>

#include "zorva/zorva.h"

namespace Support {

// Events in order, as one text: "showLog run(7)". Declare it before the recorders that write to it.
class Journal {
 public:
  void add(std::string const& event) { text_ += (text_.empty() ? "" : " ") + event; }
  // The events since the last call.
  std::string take() { return std::exchange(text_, {}); }

 private:
  std::string text_;
};

// It has the callbacks of every type, so none says `override`: those of T's interface do override.
template <class T>
class Recorder : public T::Notifiee {
 public:
  // `prefix` starts each of its events, to tell several recorders apart.
  explicit Recorder(Journal& journal, std::string prefix = "")
      : journal_(journal), prefix_(std::move(prefix)) {}

  // Runs inside each attribute callback, after the event has been written down.
  std::function<void()> reaction;
  // Runs likewise inside onZeroReferences.
  std::function<void()> farewell;
  // Whether onNotificationException throws the callback's exception on.
  bool rethrows = false;

  void onNotificationException(Kox::AttributeId id) {
    journal_.add(prefix_ + "exception(" + std::to_string(id) + ")");
    if (rethrows) throw;
  }
  void onZeroReferences() {
    journal_.add(prefix_ + "zeroReferences");
    if (farewell) farewell();
  }

  void onIsNondestructing() { note("isNondestructing"); }
  void onModTime() { note("modTime"); }
  void onSubdir(Kox::Name name) { note("subdir", name.view()); }
  void onContext() { note("context"); }
  void onCellId() { note("cellId"); }
  void onTest(Kox::Name name) { note("test", name.view()); }
  void onSuite(Kox::Name name) { note("suite", name.view()); }
  void onDescription() { note("description"); }
  void onShowLog() { note("showLog"); }
  void onInteractive() { note("interactive"); }
  void onSaved() { note("saved"); }
  void onArgv(Zorva::ArgIndex index) { note("argv", std::to_string(index.value())); }
  void onRun(unsigned id) { note("run", std::to_string(id)); }
  void onNode(unsigned id) { note("node", std::to_string(id)); }
  void onExecution() { note("execution"); }
  void onPath() { note("path"); }
  void onEnabled() { note("enabled"); }
  void onStartTime() { note("startTime"); }
  void onFinishTime() { note("finishTime"); }
  void onOutput() { note("output"); }
  void onResult() { note("result"); }
  void onPassCount() { note("passCount"); }
  void onFailCount() { note("failCount"); }
  void onExitCode() { note("exitCode"); }

 private:
  void note(std::string const& attribute, std::string_view key) {
    note(attribute + "(" + std::string(key) + ")");
  }
  void note(std::string const& event) {
    journal_.add(prefix_ + event);
    if (reaction) reaction();
  }

  Journal& journal_;
  std::string prefix_;
};

// A registered recorder with T's interface, which keeps the entity alive.
template <class T>
Kox::Ptr<Recorder<T>> watch(Kox::Ptr<Kox::Entity> const& entity, Journal& journal,
                            std::string prefix = "") {
  auto recorder = Kox::make<Recorder<T>>(journal, std::move(prefix));
  recorder->notifierIs(entity);
  recorder->isRegisteredNotifieeIs(true);
  return recorder;
}

// The same, but the entity may die while it is watched.
template <class T>
Kox::Ptr<Recorder<T>> watchWeakly(Kox::Ptr<Kox::Entity> const& entity, Journal& journal,
                                  std::string prefix = "") {
  auto recorder = watch<T>(entity, journal, std::move(prefix));
  recorder->isWeakReferenceIs(true);
  return recorder;
}

// A reaction that throws.
inline void fail() { throw std::runtime_error("a reactor failed"); }

// A reaction that acts the first time only.
inline std::function<void()> once(std::function<void()> action) {
  return [action = std::move(action)]() mutable {
    if (action) std::exchange(action, nullptr)();
  };
}

}  // namespace Support
