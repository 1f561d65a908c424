#include "kox/attrlog/flow_scheduler.h"

#include "kox/attrlog/demuxer.h"
#include "kox/attrlog/stream_adapter.h"

namespace Kox::NboAttrLog {

void FlowScheduler::run(Out& out) {
  ++runs_;
  while (!waiting_.alone()) waiting_.next().moveBefore(ready_);

  while (hasReadyFlows() && out.fitsLargestMessage()) {
    Ptr<FlowOut> const flow = static_cast<FlowOut*>(&ready_.next());
    Ptr<Entity::KoxNboAttrLogSa> const adapter = flow->adapter_;
    Outcome const outcome = resume(*flow, *adapter, out);
    if (outcome != Outcome::finished) {
      flow->moveBefore(outcome == Outcome::ready ? ready_ : waiting_);
      continue;
    }
    adapter->flowDel();
    if (flow->fullTransferFollows_) {
      out.demuxer()->createFlowOut(adapter, {}, false, FlowOut::owesEverything);
    }
  }
}

FlowScheduler::Outcome FlowScheduler::resume(FlowOut& flow, Entity::KoxNboAttrLogSa& adapter,
                                             Out const& out) const {
  if (!adapter.koxNotifierEntity()) return Outcome::finished;
  if (!adapter.isFreeToWrite()) return Outcome::waiting;

  AttributeId const from = flow.resumeId_;
  Out::Position const writtenBefore = out.written();
  AttributeId const next = flow.resumeId_ = adapter.handleAttrFlowOut(from);
  if (!flow.hasValueIter() && std::exchange(flow.changedWhileHalfSent_, false)) {
    adapter.doNotification(flow.halfSent_, nullptr);
  }

  if (next == 0) {
    if (!flow.hasDirtyAttributes()) return Outcome::finished;
    // Go round again, unless that has just been tried in vain.
    bool const inVain = from == 0 && out.written() == writtenBefore;
    return inVain || flow.interruptedInRun_ == runs_ ? Outcome::waiting : Outcome::ready;
  }
  if (!flow.isInterrupted() && !out.fitsLargestMessage()) return Outcome::ready;
  if (flow.hasBookmark()) return Outcome::waiting;

  // This attribute cannot go on, but the peer may be waiting for the later ones before it can
  // send what this one needs. A number that names no attribute just ends the round.
  flow.interruptedInRun_ = runs_;
  flow.resumeId_ = next + 1;
  return Outcome::ready;
}

}  // namespace Kox::NboAttrLog
