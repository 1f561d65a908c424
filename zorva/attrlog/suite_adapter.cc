/*
 * Turns what happens to a Suite into calls of shared sending templates, most of which take the
 * attribute's identifier as template argument. Nodes and runs are keyed collections, so each has a
 * path for one key, one for a member the caller supplies and one for all that is owed, while
 * execution is a single value.
 */
#include "zorva/attrlog/suite_adapter.h"

#include "zorva/attrlog/stream_adapter_impl.h"

namespace Zorva {

// Emits the bodies of StreamAdapterOf<Suite> here, since suite_adapter.h reaches only their
// declarations. Users of that header need this object file to link.
template class StreamAdapterOf<Suite>;
using Sa = Suite::KoxNboAttrLogSa;

Sa::KoxNboAttrLogSa(Kox_BitSet flags, Kox::Ptr<Suite> const& entity, unsigned creationWord,
                    Kox::Ptr<Out> const& out, Kox::PtrInterface* channel)
    : StreamAdapterOf(flags, entity, creationWord, out, channel) {
  attach(entity);
}

// The cast is unchecked, so the flow must have been made as a Sa::FlowOut. A null flow stays null.
Kox::Ptr<Sa::FlowOut> Sa::flowOut() const { return static_cast<FlowOut*>(ownFlow()); }

void Sa::onNode(unsigned id) { sendKey<Attr::node>(*this, id); }
void Sa::koxHandleNodeSerializeSing(unsigned id, Kox::Ptr<Suite::Node> const& member) {
  sendMember<Attr::node>(*this, id, member);
}
bool Sa::koxHandleNodeSerializeColl() { return sendCollection<Attr::node>(*this); }
AdapterPtr<Suite::Node> Sa::nodeNboAttrLogAdapterIs(Kox_BitSet flags,
                                                    Kox::Ptr<Suite::Node> const& member,
                                                    unsigned creationWord, Kox::Ptr<Out> const&,
                                                    Kox::PtrInterface* channel) {
  return announceMember<Attr::node>(*this, flags, member, creationWord, channel);
}
AdapterPtr<Suite::Node> Sa::nodeNboAttrLogAdapterDel(Kox::Ptr<Suite::Node> const& member) {
  // The member alone tells which adapter to detach, so no attribute or key is passed.
  return detachMember(*this, member);
}

void Sa::onRun(unsigned id) { sendKey<Attr::run>(*this, id); }
void Sa::koxHandleRunSerializeSing(unsigned id, Kox::Ptr<Suite::Run> const& member) {
  sendMember<Attr::run>(*this, id, member);
}
bool Sa::koxHandleRunSerializeColl() { return sendCollection<Attr::run>(*this); }
AdapterPtr<Suite::Run> Sa::runNboAttrLogAdapterIs(Kox_BitSet flags,
                                                  Kox::Ptr<Suite::Run> const& member,
                                                  unsigned creationWord, Kox::Ptr<Out> const&,
                                                  Kox::PtrInterface* channel) {
  return announceMember<Attr::run>(*this, flags, member, creationWord, channel);
}
AdapterPtr<Suite::Run> Sa::runNboAttrLogAdapterDel(Kox::Ptr<Suite::Run> const& member) {
  return detachMember(*this, member);
}

void Sa::onExecution() { sendValue<Attr::execution>(*this); }

}  // namespace Zorva
