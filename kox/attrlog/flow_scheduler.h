#pragma once

#include <cstdint>

#include "kox/attrlog/flow_out.h"

namespace Kox::NboAttrLog {

// Gives the flows of one log their turns. A flow leaves when it is destroyed or owes nothing.
class FlowScheduler {
 public:
  void add(FlowOut& flow) { flow.moveBefore(ready_); }

  // Resumes flows until the log is full or none can go on. A flow that can make no progress waits
  // for the next call.
  void run(Out&);

  bool hasReadyFlows() const { return !ready_.alone(); }
  bool empty() const { return ready_.alone() && waiting_.alone(); }

 private:
  enum class Outcome { ready, waiting, finished };

  Outcome resume(FlowOut&, Entity::KoxNboAttrLogSa&, Out const&) const;

  QueuePlace ready_;
  QueuePlace waiting_;
  std::uint64_t runs_ = 0;
};

}  // namespace Kox::NboAttrLog
