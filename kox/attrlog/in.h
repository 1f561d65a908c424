#pragma once

#include <bit>
#include <cstdint>
#include <utility>

#include "kox/attrlog/byte_order.h"
#include "kox/attrlog/message.h"
#include "kox/attrlog/ring_buffer.h"
#include "kox/entity/entity.h"

namespace Kox {
namespace ByteConnection {

// Reads values from the bytes between a cursor and an end. A reader that would pass the end, or
// that meets a malformed value, raises AttrLogException.
class In : public PtrInterface {
 public:
  using Position = RingBuffer::Position;

  // Adds bytes that have arrived, and moves the end behind them.
  void feed(std::span<std::byte const> bytes) {
    buffer_.append(bytes.data(), bytes.size());
    end_ = buffer_.end();
  }
  // Gives up the bytes before the cursor.
  void forgetConsumed() { buffer_.consume(static_cast<std::size_t>(cursor_ - buffer_.begin())); }

  Position cursor() const { return cursor_; }
  Position end() const { return end_; }
  // Both must stay among the bytes that were fed and not forgotten, the cursor at or before the
  // end.
  void cursorIs(Position cursor) { cursor_ = cursor; }
  void endIs(Position end) { end_ = end; }
  std::size_t remaining() const { return static_cast<std::size_t>(end_ - cursor_); }
  void require(std::size_t count) const {
    if (count > remaining()) [[unlikely]] {
      NboAttrLog::throwMalformed("message ends inside a value");
    }
  }
  // Raises AttrLogException when more than `count` bytes are left. A message is checked for bytes
  // left over before anything of it is stored, so that one which is refused changes nothing. The
  // readers find those that are missing, before they answer a value.
  void requireAtMost(std::size_t count) const;

  bool nextbool();
  std::uint8_t nextU8() { return next<std::uint8_t>(); }
  std::uint16_t nextU16() { return next<std::uint16_t>(); }
  std::uint32_t nextU32() { return next<std::uint32_t>(); }
  std::uint64_t nextU64() { return next<std::uint64_t>(); }
  std::int32_t nextS32() { return static_cast<std::int32_t>(nextU32()); }
  int nextint() { return nextS32(); }
  String8 nextString();
  // Adds the chunk that fills the rest of the message to `text`.
  void nextChunk(String8::Iterator& text);
  // Passes over such a chunk, checked in the same way. `position` is how much of its text has come
  // before, and then with it. Answers whether it completes the text.
  bool skipChunk(std::uint32_t& position);
  // Skips that many bytes.
  std::uint32_t nextBytes(std::uint32_t count);
  void skipRest() { cursor_ = end_; }

  RingBuffer& buffer() { return buffer_; }

 private:
  static constexpr std::size_t keptBytes = std::size_t{256} * 1024;

  template <class Word>
  Word next() {
    require(sizeof(Word));
    Word word;
    buffer_.read(cursor_, &word, sizeof word);
    cursor_ += sizeof word;
    return networkOrder(word);
  }
  void appendTo(String8::Iterator& text, std::size_t count, std::uint32_t total);
  struct ChunkPlace {
    std::uint32_t total;
    std::uint32_t offset;
  };
  // Reads and checks where a chunk belongs, when `position` bytes of its text have come.
  ChunkPlace nextChunkPlace(std::size_t position);

  RingBuffer buffer_{keptBytes};
  Position cursor_ = 0;
  Position end_ = 0;
};

}  // namespace ByteConnection

namespace Connection {
using In = ByteConnection::In;
}  // namespace Connection

Ptr<Connection::In> const& operator>>(Ptr<Connection::In> const&, String8::Iterator& text);

// For its scope, puts the end of an input that many bytes after its cursor.
class ConnectionInSizeAnchor {
 public:
  ConnectionInSizeAnchor(Ptr<Connection::In> in, std::uint32_t size)
      : in_(std::move(in)), end_(in_->end()) {
    in_->require(size);
    in_->endIs(in_->cursor() + size);
  }
  ConnectionInSizeAnchor(ConnectionInSizeAnchor const&) = delete;
  ConnectionInSizeAnchor& operator=(ConnectionInSizeAnchor const&) = delete;
  ~ConnectionInSizeAnchor() { in_->endIs(end_); }

 private:
  Ptr<Connection::In> in_;
  Connection::In::Position end_;
};

namespace NboAttrLog {

class Demuxer;

// The incoming side of an attribute log.
class In : public Connection::In {
 public:
  double nextSeconds() { return std::bit_cast<double>(nextU64()); }
  EntityId nextEntityId() { return EntityId(nextU64()); }
  EntityId peekEntityId();
  // Null for the identifier 0, and for one that is not bound.
  Ptr<Entity> nextEntity();
  // Raises AttrLogEntityException when the entity is no T.
  template <class T>
  Ptr<T> nextEntity() {
    Ptr<Entity> const entity = nextEntity();
    Ptr<T> typed = dynamicCast<T>(entity);
    if (entity && !typed) throw AttrLogEntityException("Entity is the wrong type");
    return typed;
  }

  // The last identifier that `nextEntity` found unbound, or 0.
  EntityId unboundReference() const { return unboundReference_; }
  EntityId takeUnboundReference() { return std::exchange(unboundReference_, {}); }

  // Null before the log has a demuxer, and after that has gone.
  Demuxer* demuxer() const { return demuxer_; }
  // Whether the log counts in searches that name no log.
  bool isShared() const { return shared_; }
  void isSharedIs(bool shared) { shared_ = shared; }

 private:
  friend class Demuxer;

  Demuxer* demuxer_ = nullptr;
  EntityId unboundReference_;
  bool shared_ = true;
};

}  // namespace NboAttrLog

// Null when the log is null or has no demuxer.
Ptr<NboAttrLog::Demuxer> demuxFor(Ptr<NboAttrLog::In const> const&);

}  // namespace Kox
