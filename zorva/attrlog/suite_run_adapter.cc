/*
 * Sends the Test::Run entries of a Suite::Run, by key, by given entry or as a whole collection.
 */
#include "zorva/attrlog/suite_run_adapter.h"

#include "zorva/attrlog/stream_adapter_impl.h"

namespace Zorva {

template class StreamAdapterOf<Suite::Run>;
using Sa = Suite::Run::KoxNboAttrLogSa;

Sa::KoxNboAttrLogSa(Kox_BitSet flags, Kox::Ptr<Suite::Run> const& entity, unsigned creationWord,
                    Kox::Ptr<Out> const& out, Kox::PtrInterface* channel)
    : StreamAdapterOf(flags, entity, creationWord, out, channel) {
  attach(entity);
}

Kox::Ptr<Sa::FlowOut> Sa::flowOut() const { return static_cast<FlowOut*>(ownFlow()); }

void Sa::onRun(unsigned id) { sendKey<Attr::run>(*this, id); }
void Sa::koxHandleRunSerializeSing(unsigned id, Kox::Ptr<Test::Run> const& run) {
  // A null run is passed on rather than skipped, and the last argument flags it: id 4 with null
  // gives true, with a run false.
  sendEntry<Attr::run>(*this, id, run, !run);
}
bool Sa::koxHandleRunSerializeColl() { return sendCollection<Attr::run>(*this); }

}  // namespace Zorva
