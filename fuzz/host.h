#pragma once

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "fuzz/frames.h"
#include "tests/support/links.h"
#include "zorva/zorva.h"

namespace Fuzz {

// The first bytes of an input, which say what the host does. The rest are the peer's.
struct Setup {
  static constexpr std::size_t size = 4;
  enum Choice : std::uint16_t {
    publishes = 1 << 0,        // A catalogue named "own".
    protectsOwn = 1 << 1,      // The peer may not change it.
    defersOwn = 1 << 2,        // Its changes wait for `outgoing`.
    stalls = 1 << 3,           // Its first transfer is still owed when the peer's bytes come.
    adopts = 1 << 4,           // A stale replica of the peer's catalogue, "peer".
    relays = 1 << 5,           // That catalogue goes on to a third end.
    defersRelay = 1 << 6,      // Its changes wait for `outgoing` there.
    protectsReplica = 1 << 7,  // The host may not change it.
    defersReplica = 1 << 8,    // The host's changes of it wait for `outgoing`.
    cuts = 1 << 9,             // Messages arrive in pieces.
    writes = 1 << 10,          // Between messages the host changes both catalogues.
    sends = 1 << 11,           // Between messages it calls `outgoing`.
  };

  static Setup from(std::string_view input) {
    return {wordAt<std::uint16_t>(input, 0), wordAt<std::uint16_t>(input, 2)};
  }
  std::string bytes() const { return bytesOf(choices) + bytesOf(seed); }
  bool has(Choice choice) const { return (choices & choice) != 0; }

  std::uint16_t choices = 0;
  std::uint16_t seed = 0;  // For where it cuts, and when and what it writes and sends.
};

// The accepting end of a connection, which trusts its peer in nothing. It aborts the process when
// the library breaks a promise.
class Host {
 public:
  explicit Host(Setup);
  Host(Host const&) = delete;
  Host& operator=(Host const&) = delete;
  // Frees what is the host's to free, so that anything left is the link's leak.
  ~Host();

  void receive(std::string_view bytes);
  // All that the link has said since the last call, and all that it has to say now.
  std::string takeAnswer();
  // The peer has no more to say.
  void checkPromises();

 private:
  using Link = Support::Link;
  // A link, and the table in which to find the entity that a message is for.
  struct End {
    explicit End(Link::End, Kox::NboAttrLog::LinkOptions = {});

    Link link;
    Kox::NboAttrLog::Demuxer const* demuxer = nullptr;
  };
  class WeakHandle : public Kox::PtrInterface::Notifiee {};

  bool oneIn(unsigned count) { return random_() % count == 0; }
  template <class Call>
  void untilRefused(Call const&);
  void drain();
  void give(std::string_view bytes);
  void noteOpenTransfer(Frame const&);
  void actBetweenMessages();
  void write();
  void relay();
  void answerFor(Kox::Ptr<Kox::Entity> const&);
  void answerForPin(End const&, Frame const&);

  Setup const setup_;
  std::minstd_rand random_;
  End end_;
  std::optional<End> onward_, third_;
  Kox::Ptr<Zorva::Dir> own_;
  Kox::Ptr<Zorva::Dir> twin_;  // What `own_` would be without a peer, if that may not change it.
  Kox::Ptr<Kox::Entity> relayed_;
  std::vector<Kox::Ptr<WeakHandle>> answeredFor_;
  std::string answer_;
  std::string closingMarkers_;  // They end every transfer that the peer may have left open.
  bool refused_ = false;
  bool endsInsideMessage_ = false;
};

}  // namespace Fuzz
