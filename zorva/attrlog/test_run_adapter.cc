/*
 * Sends the timing, output, result and counts of a Test::Run. Only the output goes as text, and so
 * only its serialize function can answer that something is still owed; the others send or mark a
 * value and answer nothing.
 */
#include "zorva/attrlog/test_run_adapter.h"

#include "zorva/attrlog/stream_adapter_impl.h"

namespace Zorva {

template class StreamAdapterOf<Test::Run>;
using Sa = Test::Run::KoxNboAttrLogSa;

Sa::KoxNboAttrLogSa(Kox_BitSet flags, Kox::Ptr<Test::Run> const& entity, unsigned creationWord,
                    Kox::Ptr<Out> const& out, Kox::PtrInterface* channel)
    : StreamAdapterOf(flags, entity, creationWord, out, channel) {
  attach(entity);
}

// Null as long as there is no flow, so callers must test it.
Kox::Ptr<Sa::FlowOut> Sa::flowOut() const { return static_cast<FlowOut*>(ownFlow()); }

void Sa::onIsNondestructing() { sendValue<Kox::FrameworkAttr::isNondestructing>(*this); }
void Sa::onStartTime() { sendValue<Attr::startTime>(*this); }
void Sa::onFinishTime() { sendValue<Attr::finishTime>(*this); }
void Sa::onOutput() { koxHandleOutputSerialize(); }
bool Sa::koxHandleOutputSerialize() { return sendText<Attr::output>(*this); }
void Sa::onResult() { sendValue<Attr::result>(*this); }
void Sa::onPassCount() { sendValue<Attr::passCount>(*this); }
void Sa::onFailCount() { sendValue<Attr::failCount>(*this); }

}  // namespace Zorva
