// Cuts the bytes of an attribute log into messages and joins them again, without judging them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "kox/attrlog/message.h"

namespace Fuzz {

// Puts the most significant byte first: it fills from the last byte back while the word shifts
// right, so 258 in 32 bits becomes 0, 0, 1, 2.
template <class Word>
std::string bytesOf(Word word) {
  std::string bytes(sizeof word, '\0');
  for (auto byte = bytes.rbegin(); byte != bytes.rend(); ++byte, word >>= 8) {
    *byte = static_cast<char>(word);
  }
  return bytes;
}

template <class Word>
Word wordAt(std::string_view bytes, std::size_t at) {
  std::uint64_t word = 0;
  for (char const byte : bytes.substr(at, sizeof(Word))) {
    // The cast keeps a byte of 0x80 or more from being sign-extended over the bytes before it.
    word = word << 8 | static_cast<unsigned char>(byte);
  }
  return static_cast<Word>(word);
}

struct Frame {
  using MsgHeader = Kox::NboAttrLog::MsgHeader;

  std::uint64_t entity = 0;
  Kox::AttributeId number = 0;
  std::string payload{};
  bool addsMember = false;

  std::size_t size() const { return MsgHeader::frameSize + payload.size(); }
  std::string bytes() const {
    // Length 4, entity 8, number 4, a byte 1, a zero word, the word for addsMember and another
    // byte 1 make 26 bytes before the payload, which is where framesOf looks for it.
    return bytesOf(static_cast<std::uint32_t>(payload.size())) + bytesOf(entity) + bytesOf(number) +
           '\1' + bytesOf(0U) + bytesOf(addsMember ? MsgHeader::memberAdd : 0) + '\1' + payload +
           '\3';
  }
};

// The whole messages at the start of the bytes.
inline std::vector<Frame> framesOf(std::string_view bytes) {
  constexpr std::size_t entityAt = 4, numberAt = 12, kindAt = 21, payloadAt = 26;
  constexpr std::size_t overhead = Frame::MsgHeader::frameSize;
  std::vector<Frame> frames;
  // The size is tested first, or the unsigned subtraction could wrap. A length that reaches beyond
  // the bytes at hand ends the cutting.
  while (bytes.size() >= overhead && wordAt<std::uint32_t>(bytes, 0) <= bytes.size() - overhead) {
    frames.push_back({wordAt<std::uint64_t>(bytes, entityAt), wordAt<int>(bytes, numberAt),
                      std::string(bytes.substr(payloadAt, wordAt<std::uint32_t>(bytes, 0))),
                      wordAt<std::uint32_t>(bytes, kindAt) != 0});
    bytes.remove_prefix(frames.back().size());
  }
  return frames;
}

}  // namespace Fuzz
