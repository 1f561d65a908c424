// One end of an attribute log with no peer: a test reads what it writes, and says what it receives.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "kox/attrlog/receiver.h"
#include "zorva/zorva.h"

namespace AttrLogTest {

using Bytes = std::vector<std::byte>;
using Kox::Flag;
using Kox::make;
using Kox::Ptr;
using Kox::NboAttrLog::Demuxer;
using Kox::NboAttrLog::FlowOut;
using Kox::NboAttrLog::In;
using Kox::NboAttrLog::Link;
using Kox::NboAttrLog::Out;
using Zorva::Config;
using Zorva::Dir;
using Zorva::Script;
using Zorva::Suite;
using Adapter = Kox::Entity::KoxNboAttrLogSa;
using PlainTest = Zorva::Test;
using TestRun = Zorva::Test::Run;

// Bytes from hexadecimal digits, 'characters', <a text with its length> and #5 for an identifier.
Bytes bytes(std::string const& notation);
std::string hex(Bytes const&);

// Whole messages from a list of addressee, number and payload, all in hexadecimal:
// "3 108 00000007; 3 106+ <a> #5; 3 end 106". A plus marks the addition of a member.
Bytes messages(std::string const& list);
// Whether the bytes are those messages. The header's flag and its copy of the length are left out.
testing::AssertionResult areMessages(Bytes const&, std::string const& list);

// All that an Out or a Link offers.
template <class Sender>
Bytes drain(Sender& sender) {
  Bytes all;
  for (auto some = sender.outgoing(); !some.empty(); some = sender.outgoing()) {
    all.insert(all.end(), some.begin(), some.end());
    sender.sent(some.size());
  }
  return all;
}

// An input that holds these bytes and belongs to no log.
Ptr<In> stream(std::string const& notation);

class TestOut : public Out {
 public:
  using Out::Out;

  std::uint32_t maxMessageSize() const override { return messageSize; }
  void nextHeaderIs(Kox::NboAttrLog::MsgHeader const&) override;

  // The log has room for that many more messages, and is full after them.
  void roomIs(int count) { readyIs((room_ = count) > 0); }

  std::uint32_t messageSize = Out::maxMessageSize();
  int refusals = 0;  // That many headers raise AttrLogRecordException.

 private:
  int room_ = 0;
};

// The initiator allots 3, 5, 7 and so on, and those are the acceptor's peer's to allot.
class LogEnd {
 public:
  explicit LogEnd(Demuxer::End = Demuxer::End::initiator, std::size_t bufferBytes = 0x40000);
  // Takes apart the entities that it was given, so that no cycle outlives a test.
  ~LogEnd();

  // Gives the entity an adapter whose identifier the peer is taken to know.
  template <class T>
  Zorva::AdapterPtr<T> serve(Ptr<T> const& entity, std::uint32_t flags = 0) {
    return Kox::dynamicCast<typename T::KoxNboAttrLogSa>(bind(entity, flags, {}));
  }
  // The same under an identifier of the peer's.
  template <class T>
  Zorva::AdapterPtr<T> copy(Ptr<T> const& entity, std::uint64_t id, std::uint32_t flags = 0) {
    return Kox::dynamicCast<typename T::KoxNboAttrLogSa>(bind(entity, flags, Kox::EntityId(id)));
  }

  void flowFrom(Ptr<Adapter> const& adapter, Kox::AttributeId resumeId) const {
    demuxer->createFlowOut(adapter, {}, false, resumeId);
  }
  void resumeAll() const { demuxer->scheduler().run(*out); }

  // Both take what has been written since the last call.
  Bytes take() const { return drain(*out); }
  testing::AssertionResult wrote(std::string const& list) const {
    return areMessages(take(), list);
  }

  void receive(Bytes const& arrived) { receiver_.receive(arrived); }
  void receive(std::string const& list) { receive(messages(list)); }
  // Hands a payload straight to an adapter, by way of the log's own input.
  void apply(Adapter&, Kox::AttributeId, std::string const& payload) const;

  Ptr<TestOut> const out;
  Ptr<Demuxer> const demuxer;

 private:
  Ptr<Adapter> bind(Ptr<Kox::Entity> const&, std::uint32_t flags, Kox::EntityId);

  Kox::NboAttrLog::Receiver receiver_;
  Kox::Entities entities_;
};

}  // namespace AttrLogTest
