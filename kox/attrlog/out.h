#pragma once

#include <bit>
#include <cstdint>
#include <optional>

#include "kox/attrlog/in.h"

namespace Kox {
namespace Connection {

// Writes values into a queue of bytes.
class Out : public PtrInterface {
 public:
  using Position = RingBuffer::Position;

  enum TransactToken : std::uint8_t { payloadBegin = 1, recordEnd = 3 };

  // The limit of a message that carries a chunk, and the room that writers wait for.
  virtual std::uint32_t maxMessageSize() const { return defaultMaxMessageSize; }

  template <std::unsigned_integral Word>
  void nextWordIs(Word word) {
    word = networkOrder(word);
    buffer_.append(&word, sizeof word);
  }
  void nextBytesIs(std::string_view bytes) { buffer_.append(bytes.data(), bytes.size()); }
  // Writes as much of the text as one message takes, and moves `position` past it.
  void nextChunkIs(String8::IteratorConst& position);

 protected:
  static constexpr std::uint32_t defaultMaxMessageSize = 0x8000;

  explicit Out(std::size_t keptBytes) : buffer_(keptBytes) {}

  RingBuffer buffer_;
};

}  // namespace Connection

Ptr<Connection::Out> const& operator<<(Ptr<Connection::Out> const&, String8::IteratorConst&);

namespace NboAttrLog {

// The outgoing side of an attribute log. A record is a header, the token `payloadBegin`, values,
// and the token `recordEnd`. Only a finished record can be seen by the host.
class Out : public Connection::Out {
 public:
  enum PayloadSection : std::uint8_t { typeSection = 1, argumentSection = 3, idSection = 4 };

  // `bufferBytes` is a soft limit: it makes writers defer, but never refuses a record.
  explicit Out(std::size_t bufferBytes, Ptr<In> reverseLog = {}, String8 peerName = {});

  // Begins a record, and drops one that was left unfinished.
  virtual void nextHeaderIs(MsgHeader const&);
  void nextTokenIs(TransactToken);
  void currentPayloadSectionIs(PayloadSection);
  // Answers whether there was an unfinished record to drop.
  bool dropRecord();

  // A whole record whose payload is these values.
  template <class... Values>
  void write(MsgHeader const& header, Values const&... values);

  // While it is not ready, the log has no room for anything.
  bool ready() const { return ready_; }
  void readyIs(bool ready) { ready_ = ready; }
  std::size_t freeBytes() const { return bufferBytes_ - std::min(bufferBytes_, unsentBytes()); }
  bool fitsLargestMessage() const { return ready_ && freeBytes() >= maxMessageSize(); }
  // Always true inside a resume, which decides for itself when to stop.
  bool hasSufficientBuffer() const { return resumes_ > 0 || fitsLargestMessage(); }

  // The number of bytes in all the records finished so far.
  Position written() const { return finished_; }
  // The same without the acknowledgements that follow the last other record.
  Position substantiveEnd() const { return substantiveEnd_; }
  // How many of the finished records change what the peer holds.
  std::uint64_t changesWritten() const { return changesWritten_; }

  // The acceptor has taken that many of the initiator's changes. The number goes out in an
  // acknowledgement just before the next change's header, so that it is in force for that.
  void acknowledgementIs(std::uint64_t changes) { owedAcknowledgement_ = changes; }
  // Writes it now, if it has grown since the last one. Answers whether it did.
  bool writeAcknowledgement();
  bool owesAcknowledgement() const { return owedAcknowledgement_ != sentAcknowledgement_; }
  std::size_t unsentBytes() const { return static_cast<std::size_t>(finished_ - buffer_.begin()); }
  // Some or all of the unsent bytes, readable until the next call of either function.
  std::span<std::byte const> outgoing() { return buffer_.lend(finished_); }
  void sent(std::size_t count);  // More than are unsent raises RangeException.

  // The incoming side of the same connection, or null.
  Ptr<In> const& reverseLog() const { return reverseLog_; }
  Demuxer* demuxer() const { return reverseLog_ ? reverseLog_->demuxer() : nullptr; }
  String8 const& peerName() const { return peerName_; }

  // For the scope of a resume.
  void enterResume() { ++resumes_; }
  void leaveResume() { --resumes_; }

 private:
  void fillInLength(Position field, Position from);

  Position finished_ = 0;
  Position substantiveEnd_ = 0;
  AttributeId recordId_ = 0;
  std::uint64_t changesWritten_ = 0;
  std::uint64_t owedAcknowledgement_ = 0;
  std::uint64_t sentAcknowledgement_ = 0;
  std::optional<Position> sectionLength_;
  std::size_t const bufferBytes_;
  unsigned resumes_ = 0;
  bool ready_ = true;
  Ptr<In> const reverseLog_;
  String8 const peerName_;
};

inline Ptr<Out> const& operator<<(Ptr<Out> const& out, Connection::Out::TransactToken token) {
  out->nextTokenIs(token);
  return out;
}
inline Ptr<Out> const& operator<<(Ptr<Out> const& out, bool value) {
  out->nextWordIs<std::uint8_t>(value);
  return out;
}
inline Ptr<Out> const& operator<<(Ptr<Out> const& out, unsigned value) {
  out->nextWordIs<std::uint32_t>(value);
  return out;
}
inline Ptr<Out> const& operator<<(Ptr<Out> const& out, int value) {
  return out << static_cast<unsigned>(value);
}
inline Ptr<Out> const& operator<<(Ptr<Out> const& out, unsigned long long const& value) {
  out->nextWordIs<std::uint64_t>(value);
  return out;
}
inline Ptr<Out> const& operator<<(Ptr<Out> const& out, double const& value) {
  return out << std::bit_cast<unsigned long long>(value);
}
inline Ptr<Out> const& operator<<(Ptr<Out> const& out, EntityId const& id) {
  return out << id.value();
}
inline Ptr<Out> const& operator<<(Ptr<Out> const& out, String8 const& text) {
  out->nextWordIs(text.size());
  out->nextBytesIs(text.view());
  return out;
}
inline Ptr<Out> const& operator<<(Ptr<Out> const& out, char const* text) {
  return out << String8(text);
}
inline Ptr<Out> const& operator<<(Ptr<Out> const& out, TypeId const& type) {
  return out << type.name;
}

template <class... Values>
void Out::write(MsgHeader const& header, Values const&... values) {
  nextHeaderIs(header);
  Ptr<Out> const self(this);
  ((self << payloadBegin) << ... << values) << recordEnd;
}

}  // namespace NboAttrLog
}  // namespace Kox
