// Replication under random changes and a bad network, all decided by a seed.
//
//   simulation SEED                 replays one seed, and tells everything that happens
//   simulation FIRST COUNT          runs that many seeds, and prints those that fail
//   simulation FIRST COUNT SECONDS  the same, but starts no seed after that time
#include <unistd.h>

#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

#include "tests/simulation/heap.h"
#include "tests/simulation/scenario.h"

// A sanitizer's finding has to reach the signal handler too.
extern "C" char const* __asan_default_options() { return "abort_on_error=1"; }
extern "C" char const* __ubsan_default_options() { return "abort_on_error=1"; }

namespace {

using namespace Simulation;

constexpr unsigned secondsUntilHung = 120;
constexpr unsigned maxFailures = 10;

std::array<char, 512> lastWords;

void onFatalSignal(int number) {
  std::string_view const words(lastWords.data());
  [[maybe_unused]] auto const written = write(STDERR_FILENO, words.data(), words.size());
  std::signal(number, SIG_DFL);
  std::raise(number);
}

void catchFatalSignals() {
  for (int const number : {SIGABRT, SIGALRM, SIGBUS, SIGFPE, SIGILL, SIGSEGV}) {
    // A sanitizer that has taken the signal reports first, and then aborts.
    struct sigaction present {};
    sigaction(number, nullptr, &present);
    if (present.sa_handler == SIG_DFL) std::signal(number, onFatalSignal);
  }
}

std::size_t topologyOf(std::uint64_t seed) { return seed % Scenario::topologyNames.size(); }

// Answers the digest of the run's traffic.
std::uint64_t simulate(std::uint64_t seed, bool traces) {
  World world(seed, traces);
  auto scenario =
      std::make_unique<Scenario>(world, static_cast<Scenario::Topology>(topologyOf(seed)));
  try {
    scenario->run();
  } catch (...) {
    // Taking a broken world down could crash, and hide what went wrong first.
    [[maybe_unused]] Scenario const* const abandoned = scenario.release();
    throw;
  }
  return world.digest;
}

std::uint64_t simulateAndCheckHeap(std::uint64_t seed, bool traces) {
  std::size_t before = blocksInUse();
  std::uint64_t const digest = simulate(seed, traces);
  if (blocksInUse() == before) return digest;

  // What the libraries set up on first use, they do not set up again.
  before = blocksInUse();
  bool const isRepeatable = simulate(seed, false) == digest;
  bool const leaks = blocksInUse() != before;
  require(isRepeatable, "a second run differs from the first");
  require(!leaks, "memory is left in use");
  return digest;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 4) {
    std::cerr << "usage: " << argv[0] << " SEED | FIRST COUNT [SECONDS]\n";
    return 2;
  }
  using Clock = std::chrono::steady_clock;
  bool const replays = argc == 2;
  std::uint64_t const first = std::stoull(argv[1]);
  std::uint64_t const count = replays ? 1 : std::stoull(argv[2]);
  auto const deadline = argc == 4 ? Clock::now() + std::chrono::seconds(std::stoul(argv[3]))
                                  : Clock::time_point::max();
  catchFatalSignals();

  unsigned failures = 0;
  std::uint64_t digest = 0;
  std::uint64_t seed = first;
  for (; seed - first < count && failures < maxFailures && Clock::now() < deadline; ++seed) {
    std::string const heading =
        "seed " + std::to_string(seed) + " (" + Scenario::topologyNames[topologyOf(seed)] + ")";
    std::string const replay = std::string("replay with: ") + argv[0] + " " + std::to_string(seed);
    std::snprintf(lastWords.data(), lastWords.size(), "%s crashed or hung\n  %s\n", heading.c_str(),
                  replay.c_str());
    alarm(secondsUntilHung);
    try {
      digest += simulateAndCheckHeap(seed, replays);
    } catch (std::exception const& failure) {
      std::cout << heading << ": " << failure.what() << "\n  " << replay << std::endl;
      ++failures;
    }
  }
  lastWords.front() = '\0';
  std::cout << seed - first << " seeds from " << first << ", " << failures << " failed; digest "
            << std::hex << digest << std::endl;
  if (failures > 0) _exit(1);  // Abandoned worlds are no news as leaks.
  return 0;
}
