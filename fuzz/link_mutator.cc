// Nearly every change of raw bytes breaks the framing, and the link closes there. So most
// mutations change one message, or the order of the messages, and keep the framing whole.
#include <algorithm>

#include "fuzz/host.h"

// This is libFuzzer's own mutator. It changes the bytes in place and returns their new size, which
// is at most `maxSize`.
extern "C" std::size_t LLVMFuzzerMutate(char* data, std::size_t size, std::size_t maxSize);

namespace Fuzz {
namespace {

using Kox::NboAttrLog::Message;

class Mutant {
 public:
  Mutant(std::string_view input, unsigned seed)
      : random_(seed), setup_(Setup::from(input)), frames_(framesOf(input.substr(Setup::size))) {}

  // A number from 0 to `limit` - 1. A limit of 0 would divide by zero, so callers pass sizes that
  // cannot be empty, or add one.
  std::size_t below(std::size_t limit) { return random_() % limit; }

  void mutate() {
    // An input may hold a setup and no frames. The choice of a frame below needs at least one.
    if (frames_.empty()) frames_.push_back(newFrame());
    Frame& frame = frames_[below(frames_.size())];
    switch (below(11)) {
      case 0:
        setup_.choices ^= 1 << below(12);
        return;
      case 1:
        setup_.seed = static_cast<std::uint16_t>(random_());
        return;
      case 2:
        frame.entity = anyId();
        return;
      case 3:
        frame.number = anyNumber();
        return;
      case 4:
        return replaceId(frame.payload);
      case 5:
        return mutateBytes(frame.payload);
      case 6:
        return insert({frame});
      case 7:
        return insert({newFrame()});
      case 8:
        // The same message, wrapped: its number moves to the front of the payload, and `resend`
        // takes its place.
        return insert({{frame.entity, Message::resend, bytesOf(frame.number) + frame.payload}});
      case 9:
        return std::swap(frame, frames_[below(frames_.size())]);
      // Only 10 comes here. The run may be empty, and then nothing is erased.
      default:
        auto const [first, last] = anyRun();
        frames_.erase(first, last);
    }
  }

  void takeRunFrom(Mutant& other) {
    auto const [first, last] = other.anyRun();
    insert({first, last});
  }

  // A frame that does not fit is left out whole, so the size limit never cuts through a message.
  // Shorter frames after it may still go in.
  std::size_t writeTo(char* data, std::size_t maxSize) const {
    std::string bytes = setup_.bytes();
    for (Frame const& frame : frames_) {
      if (bytes.size() + frame.size() <= maxSize) bytes += frame.bytes();
    }
    return bytes.copy(data, maxSize);
  }

 private:
  using Frames = std::vector<Frame>;

  // One of the first that either end allots.
  std::uint64_t anyId() { return std::uint64_t{below(2)} << 63 | below(below(24) + 2) << 1 | 1; }

  Kox::AttributeId anyNumber() {
    constexpr std::array starts{Message::marker, 0x102, 0x182, -0x107, -0x183};
    if (below(16) == 0) return Kox::FrameworkAttr::isNondestructing;
    // The nested draw favours small offsets: the inner one gives a bound from 1 to 9, the outer a
    // number below it. From 0x102 it reaches 0x10a at most, and from -0x107 it counts up to -0xff.
    return starts[below(starts.size())] + static_cast<int>(below(below(9) + 1));
  }

  // A message that means something for most entities.
  Frame newFrame() {
    constexpr std::array bare{Message::publish, Message::release, Message::unknown};
    switch (below(4)) {
      case 0:
        return {anyId(), bare[below(bare.size())]};
      case 1:
        return {anyId(), Message::marker,
                bytesOf(anyNumber()) + bytesOf(static_cast<unsigned>(below(3))) + bytesOf(0U)};
      case 2:
        return {anyId(), Zorva::Dir::Attr::context, bytesOf(anyId())};
      default:
        return {Kox::NboAttrLog::logId.value(), Message::settled};
    }
  }

  // An identifier is the last value of its payload, or the last but one.
  void replaceId(std::string& payload) {
    std::string const id = bytesOf(anyId());
    std::size_t const fromEnd = std::array{8, 8, 16, 21}[below(4)];
    // Each offset is at least the eight bytes of an identifier, so the payload keeps its length.
    // With 16 bytes and an offset of 16, bytes 0 to 7 are replaced. Shorter payloads stay as they
    // are.
    if (fromEnd <= payload.size()) payload.replace(payload.size() - fromEnd, id.size(), id);
  }

  void mutateBytes(std::string& payload) {
    std::size_t const size = payload.size();
    // The extra 16 bytes are room to grow, not content: the mutator is told the old size, and the
    // last resize cuts to what it used. An empty payload always gets them, as the mutator needs a
    // maximum above zero.
    payload.resize(size == 0 || below(4) == 0 ? size + 16 : size);
    payload.resize(LLVMFuzzerMutate(payload.data(), size, payload.size()));
  }

  // From 1 to 12 neighbouring frames, more often few, cut off at the end. Of five frames, a start
  // of 4 and a length of 3 give only the last one. A start at the very end gives an empty run.
  std::pair<Frames::iterator, Frames::iterator> anyRun() {
    std::size_t const first = below(frames_.size() + 1);
    std::size_t const last = std::min(first + 1 + below(below(12) + 1), frames_.size());
    return {frames_.begin() + first, frames_.begin() + last};
  }

  // The place is the end of a random run, so nothing is put before the first frame unless there
  // are no frames. `more` must not be part of `frames_`, which may reallocate.
  void insert(Frames const& more) { frames_.insert(anyRun().second, more.begin(), more.end()); }

  std::minstd_rand random_;
  Setup setup_;
  Frames frames_;
};

}  // namespace
}  // namespace Fuzz

extern "C" std::size_t LLVMFuzzerCustomMutator(char* data, std::size_t size, std::size_t maxSize,
                                               unsigned seed) {
  // One seed in sixteen still changes raw bytes, so broken framing is tried too. Inputs too short
  // for a setup have no other way.
  if (size < Fuzz::Setup::size || seed % 16 == 0) return LLVMFuzzerMutate(data, size, maxSize);
  Fuzz::Mutant mutant({data, size}, seed);
  mutant.mutate();
  return mutant.writeTo(data, maxSize);
}

extern "C" std::size_t LLVMFuzzerCustomCrossOver(char const* first, std::size_t firstSize,
                                                 char const* second, std::size_t secondSize,
                                                 char* out, std::size_t maxSize, unsigned seed) {
  if (std::min(firstSize, secondSize) < Fuzz::Setup::size) return 0;
  Fuzz::Mutant mutant({first, firstSize}, seed);
  // The inverted seed makes the donor's draws differ from the mutant's. The setup stays that of
  // the first input.
  Fuzz::Mutant donor({second, secondSize}, ~seed);
  mutant.takeRunFrom(donor);
  return mutant.writeTo(out, maxSize);
}
