#pragma once

#include <array>
#include <deque>

#include "tests/simulation/connection.h"
#include "tests/simulation/oracle.h"

namespace Simulation {

// One run: hosts in some topology change their trees over bad connections. At every quiet point,
// and at the end, the promises of replication are checked. A broken one raises an exception.
class Scenario {
 public:
  enum class Topology { pair, fanOut, relay, twoTrees, turns, crossing };
  static constexpr std::array topologyNames{"pair",      "fan-out", "relay",
                                            "two trees", "turns",   "crossing writes"};

  Scenario(World&, Topology);

  void run();

 private:
  using Writes = Host::Writes;

  void step();
  void act(Host&);
  void publishRunOfPeersScript(Host&);
  void reconnect(Connection&);
  void changeWhileAway(Host&);

  void quietPoint();
  void settle();
  void requireEqualTrees();
  void requireSettled();
  void collectGarbage();
  bool isCopyBound(Host const&, Entity&) const;
  void requireNothingLingers();
  void handOver();
  void finish();

  World& world_;
  Random& random_;
  Topology const topology_;
  // Before the hosts and the connections, since it hears of every death while they go.
  Oracle oracle_{hosts_, connections_};
  std::deque<Host> hosts_;
  std::deque<Connection> connections_;
  // When the ends take turns: the positions among the hosts.
  std::size_t writer_ = 0;
  std::size_t publisher_ = 0;
  // Which host published its run of the peer's script, if one has.
  Host const* trialPublisher_ = nullptr;
};

}  // namespace Simulation
