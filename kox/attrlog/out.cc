#include "kox/attrlog/out.h"

#include <array>
#include <limits>

namespace Kox {

void Connection::Out::nextChunkIs(String8::IteratorConst& position) {
  constexpr std::uint32_t overhead = NboAttrLog::MsgHeader::frameSize + 2 * sizeof(std::uint32_t);
  std::uint32_t const room = std::max(maxMessageSize(), overhead + 1) - overhead;
  std::string_view const chunk = position.rest().substr(0, room);
  nextWordIs(position.text().size());
  nextWordIs(static_cast<std::uint32_t>(position.position()));
  nextBytesIs(chunk);
  position.positionIs(position.position() + static_cast<std::int32_t>(chunk.size()));
}

Ptr<Connection::Out> const& operator<<(Ptr<Connection::Out> const& out,
                                       String8::IteratorConst& position) {
  out->nextChunkIs(position);
  return out;
}

namespace NboAttrLog {

// The storage is a power of two, and so up to twice the limit.
Out::Out(std::size_t bufferBytes, Ptr<In> reverseLog, String8 peerName)
    : Connection::Out(2 * std::min(bufferBytes, std::numeric_limits<std::size_t>::max() / 2)),
      bufferBytes_(bufferBytes),
      reverseLog_(std::move(reverseLog)),
      peerName_(std::move(peerName)) {}

void Out::nextHeaderIs(MsgHeader const& header) {
  dropRecord();
  // Only what the initiator may have to weigh against its own changes needs it: a release too,
  // since the initiator keeps in a copy that it still refers to the members that the acceptor had
  // yet to take when it let go of the original.
  if (isChange(header.attributeId) || header.attributeId == Message::release) {
    writeAcknowledgement();
  }
  recordId_ = header.attributeId;
  std::array<std::byte, MsgHeader::wireSize> bytes;
  std::byte* at = bytes.data();
  storeWord<std::uint32_t>(at, 0);  // The payload's length, once it is known.
  storeWord<std::uint64_t>(at, header.entityId.value());
  storeWord(at, static_cast<std::uint32_t>(header.attributeId));
  storeWord<std::uint8_t>(at, (header.headerFlag ? MsgHeader::headerFlagBit : 0) |
                                  (header.lastFlag ? MsgHeader::lastFlagBit : 0));
  storeWord(at, header.firstWord);
  storeWord(at, header.secondWord);
  buffer_.append(bytes.data(), bytes.size());
}

void Out::nextTokenIs(TransactToken token) {
  if (token != recordEnd) return nextWordIs<std::uint8_t>(token);

  Position const payload = finished_ + MsgHeader::wireSize + sizeof(TransactToken);
  if (buffer_.end() < payload) throwInternalException("no record has been begun");
  if (sectionLength_) fillInLength(*sectionLength_, *sectionLength_ + sizeof(std::uint32_t));
  fillInLength(finished_, payload);
  nextWordIs<std::uint8_t>(token);
  finished_ = buffer_.end();
  if (recordId_ != Message::acknowledgement) substantiveEnd_ = finished_;
  if (isChange(recordId_)) ++changesWritten_;
}

bool Out::writeAcknowledgement() {
  if (owedAcknowledgement_ == sentAcknowledgement_) return false;
  sentAcknowledgement_ = owedAcknowledgement_;
  write({logId, Message::acknowledgement}, static_cast<unsigned long long>(sentAcknowledgement_));
  return true;
}

void Out::currentPayloadSectionIs(PayloadSection section) {
  if (sectionLength_) fillInLength(*sectionLength_, *sectionLength_ + sizeof(std::uint32_t));
  nextWordIs<std::uint8_t>(section);
  sectionLength_ = buffer_.end();
  nextWordIs<std::uint32_t>(0);
}

bool Out::dropRecord() {
  bool const unfinished = buffer_.end() != finished_;
  buffer_.truncate(finished_);
  sectionLength_.reset();
  return unfinished;
}

void Out::sent(std::size_t count) {
  if (count > unsentBytes()) throwRangeException("more bytes sent than were offered");
  buffer_.consume(count);
}

void Out::fillInLength(Position field, Position from) {
  std::uint32_t const length = networkOrder(static_cast<std::uint32_t>(buffer_.end() - from));
  buffer_.write(field, &length, sizeof length);
}

}  // namespace NboAttrLog
}  // namespace Kox
