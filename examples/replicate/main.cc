// One process fills a catalogue and records runs. Another holds its replica behind a socket, and
// prints the changes as they arrive. The exit status says whether the two trees ended equal.
#include <sys/wait.h>
#include <zorva/zorva.h>

#include <cstdlib>
#include <iostream>

#include "connection.h"
#include "listing.h"
#include "narrator.h"

namespace {

using Kox::Ptr;
using Kox::NboAttrLog::Link;
using Zorva::Dir;
using Zorva::Script;
using Zorva::Suite;
using Result = Zorva::Test::Run::Result;

// The catalogue's own code knows nothing of replication.

void fill(Dir& lab) {
  auto const ping = lab.subdirIs("net")->testIs("ping");
  ping->descriptionIs("Reaches the gateway");
  ping->argvIs(0, "-c3");
  ping->argvIs(1, "gateway");

  auto const memory = lab.testIs("memory");
  memory->descriptionIs("Walks a bit through every bank");

  auto const nightly = lab.suiteIs("nightly");
  nightly->lastTestIs(ping);
  nightly->lastTestIs(memory);
}

Ptr<Script::Run> record(Script& script, unsigned id, char const* output, Result result) {
  auto const run = script.runIs(id);
  run->outputIs(output);
  run->resultIs(result);
  return run;
}

void workANight(Dir& lab) {
  auto const ping = lab.subdir("net")->test("ping");
  record(*ping, 1, "no route to gateway", Result::failed);

  auto const night = lab.suite("nightly")->runIs(1);
  night->runIs(0, record(*ping, 2, "3 sent, 3 received", Result::passed));
  night->runIs(1, record(*lab.test("memory"), 1, "bank 2: bit 5 is stuck", Result::failed));
  night->resultIs(Result::failed);

  ping->runDel(1);
}

// A run holds its test, so the runs have to go before the catalogue can.
void deleteRuns(Dir& dir) {
  for (auto it = dir.subdirIterator(); it; it.advance()) deleteRuns(*it.ptr());
  for (auto it = dir.testIterator(); it; it.advance()) it.ptr()->runDelAll();
  for (auto it = dir.suiteIterator(); it; it.advance()) it.ptr()->runDelAll();
}

// Each end answers the listing of its tree as it was when the connection ended.

std::string runSource(int socket) {
  Ptr<Dir> const lab = Zorva::dirFactory("lab");
  Kox::ScopeGuard const cleanUp([&] { deleteRuns(*lab); });
  fill(*lab);

  Connection connection(socket, Link::End::initiator);
  connection.link().publish(lab, Kox::Flag::readOnlyInbound);  // The peer may only watch.
  connection.flush();

  workANight(*lab);
  connection.flush();
  return listing(*lab);
}

std::string runReplica(int socket) {
  // `link().replica("lab")` answers the tree once it has arrived. Adopting an empty one instead
  // lets us watch from the first change, and is also how an older replica catches up.
  Ptr<Dir> const lab = Zorva::dirFactory("lab");
  Kox::ScopeGuard const cleanUp([&] { deleteRuns(*lab); });
  auto const narrator = narrate(lab);

  Connection connection(socket, Link::End::acceptor);
  connection.link().adopt(lab);
  connection.follow();
  return listing(*lab);
}

// A connected pair of sockets.
std::array<int, 2> socketPair() {
  std::array<int, 2> ends{};
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, ends.data()) != 0) {
    throw std::system_error(errno, std::system_category(), "socketpair");
  }
  return ends;
}

}  // namespace

int main() try {
  auto const [sourceEnd, replicaEnd] = socketPair();
  auto const [reportTo, reportFrom] = socketPair();  // Only so that the trees can be compared.
  pid_t const source = fork();
  if (source < 0) throw std::system_error(errno, std::system_category(), "fork");

  if (source == 0) {
    close(replicaEnd);
    return dprintf(reportTo, "%s", runSource(sourceEnd).c_str()) < 0 ? EXIT_FAILURE : EXIT_SUCCESS;
  }

  close(sourceEnd);
  close(reportTo);
  std::cout << "Changes, as they arrive:\n";
  std::string const replica = runReplica(replicaEnd);
  std::cout << "\nThe replica:\n" << replica;

  std::string original;
  for (char byte = 0; read(reportFrom, &byte, 1) == 1;) original += byte;
  int status = 0;
  bool const equal = waitpid(source, &status, 0) == source && status == 0 && replica == original;
  std::cout << (equal ? "\nIt equals the source.\n" : "\nIt DIFFERS from the source.\n");
  return equal ? EXIT_SUCCESS : EXIT_FAILURE;
} catch (std::exception const& failure) {
  std::cerr << "replicate: " << failure.what() << '\n';
  return EXIT_FAILURE;
}
