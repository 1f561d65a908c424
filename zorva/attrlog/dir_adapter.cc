#include "zorva/attrlog/dir_adapter.h"

#include "zorva/attrlog/stream_adapter_impl.h"

namespace Zorva {

template class StreamAdapterOf<Dir>;
using Sa = Dir::KoxNboAttrLogSa;

Sa::KoxNboAttrLogSa(Kox_BitSet flags, Kox::Ptr<Dir> const& entity, unsigned creationWord,
                    Kox::Ptr<Out> const& out, Kox::PtrInterface* channel)
    : StreamAdapterOf(flags, entity, creationWord, out, channel) {
  attach(entity);
}

Kox::Ptr<Sa::FlowOut> Sa::flowOut() const { return static_cast<FlowOut*>(ownFlow()); }

void Sa::onIsNondestructing() { sendValue<Kox::FrameworkAttr::isNondestructing>(*this); }

void Sa::onSubdir(Kox::Name name) { sendKey<Attr::subdir>(*this, name); }
void Sa::koxHandleSubdirSerializeSing(Kox::Name name, Kox::Ptr<Dir> const& member) {
  sendMember<Attr::subdir>(*this, name, member);
}
bool Sa::koxHandleSubdirSerializeColl() { return sendCollection<Attr::subdir>(*this); }
AdapterPtr<Dir> Sa::subdirNboAttrLogAdapterIs(Kox_BitSet flags, Kox::Ptr<Dir> const& member,
                                              unsigned creationWord, Kox::Ptr<Out> const&,
                                              Kox::PtrInterface* channel) {
  return announceMember<Attr::subdir>(*this, flags, member, creationWord, channel);
}
AdapterPtr<Dir> Sa::subdirNboAttrLogAdapterDel(Kox::Ptr<Dir> const& member) {
  return detachMember(*this, member);
}

void Sa::onContext() { sendValue<Attr::context>(*this); }
void Sa::onCellId() { sendValue<Attr::cellId>(*this); }

void Sa::onTest(Kox::Name name) { sendKey<Attr::test>(*this, name); }
void Sa::koxHandleTestSerializeSing(Kox::Name name, Kox::Ptr<Script> const& member) {
  sendMember<Attr::test>(*this, name, member);
}
bool Sa::koxHandleTestSerializeColl() { return sendCollection<Attr::test>(*this); }
AdapterPtr<Script> Sa::testNboAttrLogAdapterIs(Kox_BitSet flags, Kox::Ptr<Script> const& member,
                                               unsigned creationWord, Kox::Ptr<Out> const&,
                                               Kox::PtrInterface* channel) {
  return announceMember<Attr::test>(*this, flags, member, creationWord, channel);
}
AdapterPtr<Script> Sa::testNboAttrLogAdapterDel(Kox::Ptr<Script> const& member) {
  return detachMember(*this, member);
}

void Sa::onSuite(Kox::Name name) { sendKey<Attr::suite>(*this, name); }
void Sa::koxHandleSuiteSerializeSing(Kox::Name name, Kox::Ptr<Suite> const& member) {
  sendMember<Attr::suite>(*this, name, member);
}
bool Sa::koxHandleSuiteSerializeColl() { return sendCollection<Attr::suite>(*this); }
AdapterPtr<Suite> Sa::suiteNboAttrLogAdapterIs(Kox_BitSet flags, Kox::Ptr<Suite> const& member,
                                               unsigned creationWord, Kox::Ptr<Out> const&,
                                               Kox::PtrInterface* channel) {
  return announceMember<Attr::suite>(*this, flags, member, creationWord, channel);
}
AdapterPtr<Suite> Sa::suiteNboAttrLogAdapterDel(Kox::Ptr<Suite> const& member) {
  return detachMember(*this, member);
}

}  // namespace Zorva
