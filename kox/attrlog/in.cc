#include "kox/attrlog/in.h"

#include "kox/attrlog/demuxer.h"

namespace Kox {

using NboAttrLog::throwMalformed;

void NboAttrLog::throwMalformed(String8 const& fault) {
  throw AttrLogException("malformed attribute log: " + fault);
}

bool ByteConnection::In::nextbool() {
  std::uint8_t const byte = nextU8();
  if (byte > 1) throwMalformed("a flag is neither 0 nor 1");
  return byte == 1;
}

String8 ByteConnection::In::nextString() {
  std::uint32_t const size = nextU32();
  require(size);
  String8::Iterator text;
  appendTo(text, size, size);
  return text.text();
}

ByteConnection::In::ChunkPlace ByteConnection::In::nextChunkPlace(std::size_t position) {
  std::uint32_t const total = nextU32();
  std::uint32_t const offset = nextU32();
  if (total > String8::maxSize || offset > total || remaining() > total - offset) {
    throwMalformed("a chunk overruns its text");
  }
  if (remaining() == 0 && total != 0) throwMalformed("a chunk is empty");
  if (offset != 0 && offset != position) throwMalformed("a chunk is out of sequence");
  return {total, offset};
}

void ByteConnection::In::nextChunk(String8::Iterator& text) {
  auto const [total, offset] = nextChunkPlace(static_cast<std::size_t>(text.position()));
  if (offset == 0) text = {};
  appendTo(text, remaining(), total);
}

bool ByteConnection::In::skipChunk(std::uint32_t& position) {
  auto const [total, offset] = nextChunkPlace(position);
  position = offset + static_cast<std::uint32_t>(remaining());
  skipRest();
  if (position != total) return false;
  position = 0;
  return true;
}

void ByteConnection::In::appendTo(String8::Iterator& text, std::size_t count, std::uint32_t total) {
  for (Position const end = cursor_ + count; cursor_ != end;) {
    std::span<std::byte const> const run = buffer_.run(cursor_, end);
    text.append({reinterpret_cast<char const*>(run.data()), run.size()}, total);
    cursor_ += run.size();
  }
}

void ByteConnection::In::requireAtMost(std::size_t count) const {
  if (remaining() > count) throwMalformed("bytes are left over after the last value");
}

std::uint32_t ByteConnection::In::nextBytes(std::uint32_t count) {
  require(count);
  cursor_ += count;
  return count;
}

Ptr<Connection::In> const& operator>>(Ptr<Connection::In> const& in, String8::Iterator& text) {
  in->nextChunk(text);
  return in;
}

EntityId NboAttrLog::In::peekEntityId() {
  Position const start = cursor();
  EntityId const id = nextEntityId();
  cursorIs(start);
  return id;
}

Ptr<Entity> NboAttrLog::In::nextEntity() {
  EntityId const id = nextEntityId();
  if (id == EntityId()) return nullptr;
  auto const* const adapter = demuxer_ ? demuxer_->reactor(id) : nullptr;
  if (!adapter) unboundReference_ = id;
  Entity* const entity = adapter ? adapter->koxNotifierEntity() : nullptr;
  if (entity && entity->isCountNearlyFull()) throwMalformed("too many references to one entity");
  return entity;
}

Ptr<NboAttrLog::Demuxer> demuxFor(Ptr<NboAttrLog::In const> const& in) {
  return in ? in->demuxer() : nullptr;
}

}  // namespace Kox
