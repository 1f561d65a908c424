/*
 * Sends the changes of a Script::Run through the shared templates: exitCode as a single value,
 * argv by key, by entry or as a whole.
 */
#include "zorva/attrlog/script_run_adapter.h"

#include "zorva/attrlog/stream_adapter_impl.h"

namespace Zorva {

// Compiles the base's members here, where this adapter and its FlowOut are complete types, as
// attach and flowOutIs need.
template class StreamAdapterOf<Script::Run>;
using Sa = Script::Run::KoxNboAttrLogSa;

Sa::KoxNboAttrLogSa(Kox_BitSet flags, Kox::Ptr<Script::Run> const& entity, unsigned creationWord,
                    Kox::Ptr<Out> const& out, Kox::PtrInterface* channel)
    : StreamAdapterOf(flags, entity, creationWord, out, channel) {
  attach(entity);
}

Kox::Ptr<Sa::FlowOut> Sa::flowOut() const { return static_cast<FlowOut*>(ownFlow()); }

void Sa::onExitCode() { sendValue<Attr::exitCode>(*this); }

void Sa::onArgv(ArgIndex index) { sendKey<Attr::argv>(*this, index); }
void Sa::koxHandleArgvSerializeSing(ArgIndex index, Kox::String8 text, bool isRemoved) {
  sendEntry<Attr::argv>(*this, index, text, isRemoved);
}
bool Sa::koxHandleArgvSerializeColl() { return sendCollection<Attr::argv>(*this); }

}  // namespace Zorva
