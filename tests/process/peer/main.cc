// One end of a replication, as a process:  peer source|replica EDITION TURNS SOCKET...
//
// It serves the inherited sockets one after the other. Unless TURNS is 0, it is killed after that
// many turns of its event loop. It prints its word size, a line about each connection, and, if it
// is a replica, the survey of its tree.
#include <csignal>
#include <iostream>

#include "examples/replicate/connection.h"
#include "tests/process/editions.h"
#include "tests/support/links.h"

namespace {

using namespace Support;

constexpr unsigned timeOutSeconds = 200;

void dieAfter(int turns, Connection& connection) {
  if (turns == 0) return;
  while (turns-- > 0) connection.turn();
  std::raise(SIGKILL);
}

void feed(Kox::Ptr<Zorva::Dir> const& lab, int socket, int turns) try {
  Connection connection(socket, Link::End::initiator);
  connection.link().publish(lab);
  dieAfter(turns, connection);
  connection.flush();
  revise(*lab);
  connection.flush();
  std::cout << "sent\n";
} catch (std::system_error const&) {
  std::cout << "lost\n";
}

Kox::Ptr<Kox::Entity> follow(Kox::Ptr<Kox::Entity> const& older, int socket, int turns) {
  Connection connection(socket, Link::End::acceptor);
  if (older) connection.link().adopt(older);
  dieAfter(turns, connection);
  connection.follow();
  Kox::Ptr<Kox::Entity> const replica = connection.link().replica("lab");
  std::cout << (!replica ? "nothing\n" : replica == older ? "updated\n" : "built\n");
  return replica;
}

}  // namespace

int main(int argc, char** argv) {
  alarm(timeOutSeconds);
  std::vector<std::string> const arguments(argv, argv + argc);
  bool const isSource = arguments.at(1) == "source";
  int const turns = std::stoi(arguments.at(3));
  std::cout << 8 * sizeof(void*) << std::endl;

  CycleBreaker cycles;
  auto const lab = cycles.keep(isSource ? newEdition(std::stoi(arguments.at(2))) : nullptr);
  Kox::Ptr<Kox::Entity> replica;
  for (std::string const& socket : std::span(arguments).subspan(4)) {
    if (isSource) {
      feed(lab, std::stoi(socket), turns);
    } else {
      replica = cycles.keep(follow(replica, std::stoi(socket), turns));
    }
  }
  if (replica) std::cout << Survey({replica}).text();
}
