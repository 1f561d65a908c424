// Replication between real processes over socket pairs, with peers that are killed.
//
// The peers are this build's. When ZORVA_OTHER_PEER names the `run_peer` of a build with another
// word size, each test runs with that one as the source, and again with it as the replica.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include "tests/process/editions.h"
#include "tests/support/links.h"

namespace {

using namespace Support;

// Each descriptor is closed by the Peer that is given it.
std::array<int, 2> socketPair() {
  std::array<int, 2> ends{-1, -1};
  EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends.data()), 0);
  return ends;
}

constexpr int forEver = 0;
// Enough to get the root across, and too few for a whole edition.
constexpr int fewTurns = 6;

// A running peer. It ends by itself, at the latest when its own alarm goes off.
class Peer {
 public:
  struct Outcome {
    int status = -1;
    std::string wordSize;
    std::string report;
  };

  Peer(std::string const& program, char const* role, unsigned edition, int turns,
       std::vector<int> const& sockets) {
    std::vector<std::string> words{program, role, std::to_string(edition), std::to_string(turns)};
    for (int const socket : sockets) words.push_back(std::to_string(socket));
    std::vector<char*> arguments;
    for (std::string& word : words) arguments.push_back(word.data());
    arguments.push_back(nullptr);

    auto const [readEnd, writeEnd] = socketPair();
    output_ = readEnd;
    process_ = fork();
    if (process_ == 0) {
      dup2(writeEnd, STDOUT_FILENO);
      for (int const socket : sockets) fcntl(socket, F_SETFD, 0);
      execv(arguments[0], arguments.data());
      _exit(EXIT_FAILURE);
    }
    close(writeEnd);
    for (int const socket : sockets) close(socket);
  }

  Outcome wait() {
    std::string printed;
    std::array<char, 4096> bytes;
    for (ssize_t count = 0; (count = read(output_, bytes.data(), bytes.size())) > 0;) {
      printed.append(bytes.data(), count);
    }
    close(output_);
    std::size_t const firstLine = printed.find('\n') + 1;
    Outcome outcome{-1, printed.substr(0, firstLine), printed.substr(firstLine)};
    EXPECT_EQ(waitpid(process_, &outcome.status, 0), process_);
    return outcome;
  }

 private:
  int output_;
  pid_t process_;
};

struct Programs {
  std::string source;
  std::string replica;
};

void PrintTo(Programs const& programs, std::ostream* out) {
  *out << programs.source << " feeds " << programs.replica;
}

std::vector<Programs> pairings() {
  char const* const other = std::getenv("ZORVA_OTHER_PEER");
  if (!other) return {{OWN_PEER, OWN_PEER}};
  return {{other, OWN_PEER}, {OWN_PEER, other}};
}

class Processes : public testing::TestWithParam<Programs> {
 protected:
  static Peer source(unsigned edition, int turns, std::vector<int> const& sockets) {
    return {GetParam().source, "source", edition, turns, sockets};
  }
  static Peer replica(int turns, std::vector<int> const& sockets) {
    return {GetParam().replica, "replica", 0, turns, sockets};
  }

  static void expectKilled(Peer victim) {
    int const status = victim.wait().status;
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
  }

  // Both end well and say this of their connections, and the replica holds the revised edition.
  static void expectEnd(Peer source, std::string const& sourceSays, Peer replica,
                        std::string const& replicaSays, unsigned edition) {
    Peer::Outcome const fed = source.wait();
    Peer::Outcome const followed = replica.wait();
    EXPECT_EQ(fed.status, 0);
    EXPECT_EQ(followed.status, 0);
    EXPECT_EQ(fed.wordSize == followed.wordSize, GetParam().source == GetParam().replica);
    EXPECT_EQ(fed.report, sourceSays);

    CycleBreaker cycles;
    auto const lab = cycles.keep(newEdition(edition));
    revise(*lab);
    std::string const expected = replicaSays + Survey({lab}).text();
    std::size_t const same =
        std::ranges::mismatch(expected, followed.report).in1 - expected.begin();
    EXPECT_EQ(followed.report.substr(same, 200), expected.substr(same, 200)) << "at byte " << same;
  }
};

INSTANTIATE_TEST_SUITE_P(, Processes, testing::ValuesIn(pairings()));

TEST_P(Processes, ANewReplicaCatchesUpAfterOneIsKilledInTheMiddleOfATransfer) {
  auto const first = socketPair();
  auto const second = socketPair();
  Peer const feeder = source(1, forEver, {first[0], second[0]});
  expectKilled(replica(fewTurns, {first[1]}));
  expectEnd(feeder, "lost\nsent\n", replica(forEver, {second[1]}), "built\n", 1);
}

TEST_P(Processes, AReplicaFollowsASourceThatIsKilledAndRestartedWithAnotherCatalogue) {
  auto const first = socketPair();
  auto const second = socketPair();
  auto const third = socketPair();
  auto const fourth = socketPair();
  Peer const follower = replica(forEver, {first[1], second[1], third[1], fourth[1]});
  // Killed first while the replica is being built, and then while a whole one is being updated.
  expectKilled(source(1, fewTurns, {first[0]}));
  EXPECT_EQ(source(2, forEver, {second[0]}).wait().report, "sent\n");
  expectKilled(source(1, fewTurns, {third[0]}));
  expectEnd(source(3, forEver, {fourth[0]}), "sent\n", follower,
            "built\nupdated\nupdated\nupdated\n", 3);
}

}  // namespace
