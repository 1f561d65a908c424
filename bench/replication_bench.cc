// Replication through a socket pair, with both ends on one thread.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zorva/zorva.h>

#include <array>
#include <cerrno>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <system_error>
#include <vector>

namespace {

using Kox::NboAttrLog::Link;
using Zorva::Script;

constexpr std::size_t outputBytes = std::size_t{64} << 20;

// Owns both descriptors, so copying is deleted: a copy would close them a second time.
class SocketPair {
 public:
  // Non-blocking, because one thread does both the writing and the reading: a blocked write would
  // wait for a reader that cannot run.
  SocketPair() { checked(socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, ends_.data())); }
  SocketPair(SocketPair const&) = delete;
  SocketPair& operator=(SocketPair const&) = delete;
  ~SocketPair() {
    for (int const end : ends_) close(end);
  }

  // Writes as much as the socket takes, and answers it as it came out at the other end.
  std::span<std::byte const> carry(std::span<std::byte const> bytes) {
    if (bytes.empty()) return {};
    // At most 128 KiB goes in at once, the size of in_, so the reads below cannot run past its
    // end.
    auto const count = checked(write(ends_[0], bytes.data(), std::min(bytes.size(), in_.size())));
    // A read may give less than was asked, so this goes on until all that was written is out. That
    // leaves the socket empty for the next write.
    for (std::size_t got = 0; got < count;) got += checked(read(ends_[1], &in_[got], count - got));
    // The span points into in_, so it holds good only until the next call.
    return {in_.data(), count};
  }

 private:
  static std::size_t checked(ssize_t result) {
    if (result < 0) throw std::system_error(errno, std::generic_category());
    return static_cast<std::size_t>(result);
  }

  std::array<int, 2> ends_{};
  std::vector<std::byte> in_ = std::vector<std::byte>(std::size_t{128} * 1024);
};

// A script at the source, and the connection to its replica.
struct Connection {
  explicit Connection(unsigned runs) { addRuns(runs); }
  ~Connection() {
    // The replica is null before publish(), and again once memoryPerRun has let go of it.
    if (replica) replica->runDelAll();
    script->runDelAll();
  }

  void addRuns(unsigned count) {
    for (unsigned id = 0; id < count; ++id) script->runIs(id);
  }

  // Only what really crossed is reported as sent, so the rest comes up again on the next turn.
  // Nothing is carried from the sink back to the source.
  void pump() {
    while (!source.idle()) {
      std::span<std::byte const> const arrived = sockets.carry(source.outgoing());
      source.sent(arrived.size());
      sink.receive(arrived);
    }
  }

  void publish(Kox::FlagSet flags = {}) {
    source.publish(script, flags);
    pump();
    replica = Kox::dynamicCast<Script>(sink.replica("script"));
  }

  Kox::Ptr<Script> script = Kox::make<Script>("script");
  Kox::Ptr<Script> replica;
  Link source{Link::End::initiator};
  Link sink{Link::End::acceptor};
  SocketPair sockets;
};

struct Counter : Zorva::Test::Run::Notifiee {
  void onPassCount() override { ++seen; }
  unsigned seen = 0;
};

void replicateChanges(benchmark::State& state) {
  Connection connection(1);
  connection.publish();
  auto const run = connection.script->run(0);
  auto const counter = Kox::make<Counter>();
  counter->notifierIs(connection.replica->run(0));
  counter->isRegisteredNotifieeIs(true);

  unsigned n = 0;
  for (auto _ : state) {
    for (int i = 0; i < 1000; ++i) run->passCountIs(++n);
    connection.pump();
  }
  // Each set must reach the replica's reactor by itself: after 3 iterations n is 3000, and seen
  // has to be 3000 too.
  if (counter->seen != n) state.SkipWithError("changes were coalesced");
  state.SetItemsProcessed(n);
}

void replicateOutput(benchmark::State& state) {
  Connection connection(1);
  connection.publish();
  std::array<Kox::String8, 2> const outputs{std::string(outputBytes, 'a'),
                                            std::string(outputBytes, 'b')};
  std::size_t turn = 0;
  for (auto _ : state) {
    // The first iteration sends outputs[1], as turn is raised before use. Afterwards turn counts
    // the iterations, and turn % 2 still names the last text sent.
    connection.script->run(0)->outputIs(outputs[++turn % 2]);
    connection.pump();
  }
  if (connection.replica->run(0)->output() != outputs[turn % 2]) state.SkipWithError("not equal");
  state.SetBytesProcessed(static_cast<std::int64_t>(turn * outputBytes));
}

// The ceiling for replicateOutput: the same bytes through the same socket, and then thrown away.
void bareSocket(benchmark::State& state) {
  SocketPair sockets;
  std::vector<std::byte> const output(outputBytes, std::byte{'a'});
  for (auto _ : state) {
    // One carry moves at most 128 KiB, so 64 MiB takes at least 512 of them.
    for (std::span rest(output); !rest.empty();) rest = rest.subspan(sockets.carry(rest).size());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(outputBytes));
}

// Times `work` on a fresh connection each time, and reports the time per run.
template <class Prepare, class Work>
void timePerRun(benchmark::State& state, Prepare const& prepare, Work const& work) {
  auto const runs = static_cast<unsigned>(state.range(0));
  std::optional<Connection> connection;
  for (auto _ : state) {
    state.PauseTiming();
    // emplace destroys the previous connection first, so its teardown falls in the pause along
    // with the preparation.
    prepare(connection.emplace(0), runs);
    state.ResumeTiming();
    work(*connection);
  }
  if (connection->replica->runMap().count() != runs) state.SkipWithError("runs are missing");
  // The flags multiply runs by the iterations, divide by the time and invert the result, which
  // gives seconds per run: 10'000 runs in 20 ms show as 2 microseconds.
  state.counters["perRun"] = benchmark::Counter(
      runs, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void firstTransfer(benchmark::State& state) {
  timePerRun(
      state, [](Connection& connection, unsigned runs) { connection.addRuns(runs); },
      [](Connection& connection) { connection.publish(); });
}

void drainDeferredKeys(benchmark::State& state) {
  timePerRun(
      state,
      [](Connection& connection, unsigned runs) {
        // Published while still empty, so the runs added next wait at the source and the timed
        // pump() has to deliver them all.
        connection.publish(Kox::Flag::alwaysDefer);
        connection.addRuns(runs);
      },
      [](Connection& connection) { connection.pump(); });
}

double heapBytes() {
  // Blocks in use within the arenas are counted in uordblks, and blocks that malloc maps directly
  // in hblkhd, so both are needed.
  auto const heap = mallinfo2();
  return static_cast<double>(heap.uordblks + heap.hblkhd);
}

// Everything on the heap that replicated runs account for, with the allocator's own overhead.
void memoryPerRun(benchmark::State& state) {
  auto const runs = static_cast<unsigned>(state.range(0));
  for (auto _ : state) {
    double const before = heapBytes();
    Connection connection(runs);
    connection.publish();
    // Fixed costs are in here too, such as the socket pair's 128 KiB buffer, which adds about 1.3
    // bytes per run at 100'000 runs.
    double const both = heapBytes() - before;
    // What is freed by dropping the replica and closing the sink is booked as the replica's share,
    // and what remains as the source's.
    connection.replica = nullptr;
    connection.sink.close();
    double const source = heapBytes() - before;
    state.counters["sourceBytes"] = source / runs;
    state.counters["replicaBytes"] = (both - source) / runs;
  }
}

BENCHMARK(replicateChanges)->Unit(benchmark::kMicrosecond);
BENCHMARK(replicateOutput)->Unit(benchmark::kMillisecond);
BENCHMARK(bareSocket)->Unit(benchmark::kMillisecond);
BENCHMARK(firstTransfer)->Arg(10'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(drainDeferredKeys)->Arg(10'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(memoryPerRun)->Arg(100'000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
