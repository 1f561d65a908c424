#pragma once

#include <gmock/gmock.h>

#include <memory>

#include "tests/support/audience.h"
#include "tests/support/links.h"
#include "tests/support/raises.h"
#include "tests/support/recorder.h"
#include "tests/support/sample_catalogue.h"

namespace Support {

using Kox::Flag;
using Kox::Ptr;

inline constexpr std::size_t KiB = 1024, MiB = KiB * KiB;
inline constexpr std::size_t smallestBuffer = 64 * KiB;

// A directory `lab`, and two links with the smallest buffers. Nothing is published yet.
struct Ends {
  Ends() { connect(); }

  // Drops the connection, with whatever is on its way, and makes a new one.
  void connect(Kox::FlagSet replicaFlags = {}) {
    source = std::make_unique<Link>(Link::End::initiator,
                                    Kox::NboAttrLog::LinkOptions{smallestBuffer, {}});
    mirror = std::make_unique<Link>(Link::End::acceptor,
                                    Kox::NboAttrLog::LinkOptions{smallestBuffer, replicaFlags});
  }

  // The same, and offers the new connection `lab` and its older replica.
  void reconnect(Ptr<Zorva::Dir> const& older) {
    connect();
    mirror->adopt(older);
    source->publish(lab);
  }

  // Publishes `lab`, and answers its replica once that is whole.
  Ptr<Zorva::Dir> replicate(Kox::FlagSet flags = {}) {
    source->publish(lab, flags);
    pump(*source, *mirror);
    return copy();
  }

  Ptr<Zorva::Dir> copy() const { return Kox::dynamicCast<Zorva::Dir>(mirror->replica("lab")); }

  // Pumps until both links are idle, and answers how the replica then differs.
  std::string settle(std::size_t piece = unlimited) {
    pump(*source, *mirror, piece);
    return difference(lab, copy());
  }

  CycleBreaker cycles;
  Ptr<Zorva::Dir> lab = cycles.keep(Zorva::dirFactory("lab"));
  std::unique_ptr<Link> source;
  std::unique_ptr<Link> mirror;
};

class LinkTest : public testing::Test, public Ends {};

// Tells whether an entity has died, without keeping it alive.
class Witness {
 public:
  explicit Witness(Ptr<Kox::Entity> const& entity) {
    EXPECT_TRUE(entity);
    reactor_->isWeakReferenceIs(true);
    reactor_->notifierIs(entity);
  }
  bool sawDeath() const { return !reactor_->notifier(); }

 private:
  struct Reactor : Kox::ReactorOf<Kox::Entity> {};

  Ptr<Reactor> reactor_ = Kox::make<Reactor>();
};

}  // namespace Support
