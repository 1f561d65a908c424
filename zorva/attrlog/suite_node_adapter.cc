/*
 * Sends a suite node's two plain values and its path, the path through the text template because a
 * text may be owed in part.
 */
#include "zorva/attrlog/suite_node_adapter.h"

#include "zorva/attrlog/stream_adapter_impl.h"

namespace Zorva {

template class StreamAdapterOf<Suite::Node>;
using Sa = Suite::Node::KoxNboAttrLogSa;

Sa::KoxNboAttrLogSa(Kox_BitSet flags, Kox::Ptr<Suite::Node> const& entity, unsigned creationWord,
                    Kox::Ptr<Out> const& out, Kox::PtrInterface* channel)
    : StreamAdapterOf(flags, entity, creationWord, out, channel) {
  attach(entity);
}

Kox::Ptr<Sa::FlowOut> Sa::flowOut() const { return static_cast<FlowOut*>(ownFlow()); }

void Sa::onIsNondestructing() { sendValue<Kox::FrameworkAttr::isNondestructing>(*this); }
// Drops the answer, so whoever must know if text is still owed calls koxHandlePathSerialize()
// instead.
void Sa::onPath() { koxHandlePathSerialize(); }
bool Sa::koxHandlePathSerialize() { return sendText<Attr::path>(*this); }
void Sa::onEnabled() { sendValue<Attr::enabled>(*this); }

}  // namespace Zorva
