// Deferred notification: reactors wait in an activity until the host runs it.
#pragma once

#include "kox/core/cxx20.h"

#include <list>
#include <optional>

#include "kox/core/reactor.h"

namespace Kox {

class ActivitySm;

// The reactors that have notifications to deliver, in the order they began to wait. It does not
// hold them: one that is destroyed leaves the queue.
class ActivityConfig : public PtrInterface {
 public:
  bool idle() const { return waiting_.empty(); }
  // Calls `handleNotification` on each, also on those that join meanwhile. What that throws leaves
  // here, and the others go on waiting.
  void runPending();

 private:
  friend class ActivitySm;

  std::list<ActivitySm*> waiting_;
};

// One reactor's place in an activity. The reactor owns it, and it holds the activity.
class ActivitySm {
 public:
  ActivitySm(Ptr<ActivityConfig> activity, PtrInterface::NotifieeConst& reactor)
      : activity_(std::move(activity)), reactor_(reactor) {}
  ActivitySm(ActivitySm const&) = delete;
  ActivitySm& operator=(ActivitySm const&) = delete;
  ~ActivitySm() { leave(); }

  // Joins the queue, unless it is there already.
  void schedule();

 private:
  friend class ActivityConfig;

  void leave() noexcept;

  Ptr<ActivityConfig> const activity_;
  PtrInterface::NotifieeConst& reactor_;
  std::optional<std::list<ActivitySm*>::iterator> place_;
};

}  // namespace Kox
