#include "zorva/attrlog/config_adapter.h"

#include "zorva/attrlog/stream_adapter_impl.h"

namespace Zorva {

template class StreamAdapterOf<Config>;
using Sa = Config::KoxNboAttrLogSa;

Sa::KoxNboAttrLogSa(Kox_BitSet flags, Kox::Ptr<Config> const& entity, unsigned creationWord,
                    Kox::Ptr<Out> const& out, Kox::PtrInterface* channel)
    : StreamAdapterOf(flags, entity, creationWord, out, channel) {
  attach(entity);
}

Kox::Ptr<Sa::FlowOut> Sa::flowOut() const { return static_cast<FlowOut*>(ownFlow()); }

void Sa::onIsNondestructing() { sendValue<Kox::FrameworkAttr::isNondestructing>(*this); }
void Sa::onModTime() { sendValue<Attr::modTime>(*this); }

}  // namespace Zorva
