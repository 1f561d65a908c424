/*
 * Maps each of a Test's change notices here onto the shared sending template that suits the
 * attribute: text for the description, a plain value for the rest.
 */
#include "zorva/attrlog/test_adapter.h"

#include "zorva/attrlog/stream_adapter_impl.h"

namespace Zorva {

template class StreamAdapterOf<Test>;
using Sa = Test::KoxNboAttrLogSa;

Sa::KoxNboAttrLogSa(Kox_BitSet flags, Kox::Ptr<Test> const& entity, unsigned creationWord,
                    Kox::Ptr<Out> const& out, Kox::PtrInterface* channel)
    : StreamAdapterOf(flags, entity, creationWord, out, channel) {
  // Left to the constructor's body because the reactor's owner is this class, which does not exist
  // until the base part is built.
  attach(entity);
}

Kox::Ptr<Sa::FlowOut> Sa::flowOut() const { return static_cast<FlowOut*>(ownFlow()); }

void Sa::onIsNondestructing() { sendValue<Kox::FrameworkAttr::isNondestructing>(*this); }
void Sa::onDescription() { koxHandleDescriptionSerialize(); }
bool Sa::koxHandleDescriptionSerialize() { return sendText<Attr::description>(*this); }
void Sa::onShowLog() { sendValue<Attr::showLog>(*this); }
void Sa::onInteractive() { sendValue<Attr::interactive>(*this); }
void Sa::onSaved() { sendValue<Attr::saved>(*this); }

}  // namespace Zorva
