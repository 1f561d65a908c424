/*
 * Binds the argv entries and the runs of a Script to the shared sending templates. A changed key
 * goes to sendKey, one record to sendEntry or sendMember, and a whole collection to
 * sendCollection, whose answer is passed on. Runs are members with adapters of their own, so they
 * also have calls that announce and detach them.
 */
#include "zorva/attrlog/script_adapter.h"

#include "zorva/attrlog/stream_adapter_impl.h"

namespace Zorva {

template class StreamAdapterOf<Script>;
using Sa = Script::KoxNboAttrLogSa;

Sa::KoxNboAttrLogSa(Kox_BitSet flags, Kox::Ptr<Script> const& entity, unsigned creationWord,
                    Kox::Ptr<Out> const& out, Kox::PtrInterface* channel)
    : StreamAdapterOf(flags, entity, creationWord, out, channel) {
  // Comes here and not in the base constructor, because attach casts to this class and hands the
  // pointer out.
  attach(entity);
}

// The cast holds because flowOutIs makes no flow of another type for this adapter.
Kox::Ptr<Sa::FlowOut> Sa::flowOut() const { return static_cast<FlowOut*>(ownFlow()); }

void Sa::onArgv(ArgIndex index) { sendKey<Attr::argv>(*this, index); }
void Sa::koxHandleArgvSerializeSing(ArgIndex index, Kox::String8 text, bool isRemoved) {
  sendEntry<Attr::argv>(*this, index, text, isRemoved);
}
bool Sa::koxHandleArgvSerializeColl() { return sendCollection<Attr::argv>(*this); }

void Sa::onRun(unsigned id) { sendKey<Attr::run>(*this, id); }
void Sa::koxHandleRunSerializeSing(unsigned id, Kox::Ptr<Script::Run> const& member) {
  sendMember<Attr::run>(*this, id, member);
}
bool Sa::koxHandleRunSerializeColl() { return sendCollection<Attr::run>(*this); }
AdapterPtr<Script::Run> Sa::runNboAttrLogAdapterIs(Kox_BitSet flags,
                                                   Kox::Ptr<Script::Run> const& member,
                                                   unsigned creationWord, Kox::Ptr<Out> const&,
                                                   Kox::PtrInterface* channel) {
  return announceMember<Attr::run>(*this, flags, member, creationWord, channel);
}
AdapterPtr<Script::Run> Sa::runNboAttrLogAdapterDel(Kox::Ptr<Script::Run> const& member) {
  return detachMember(*this, member);
}

}  // namespace Zorva
