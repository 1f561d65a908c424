// A small catalogue that uses everything, and a change of each thing in it.
#pragma once

#include <limits>
#include <string>
#include <vector>

#include "zorva/model/dir.h"

namespace Support {

// A text in which a misplaced piece shows. Another seed gives another text.
inline Kox::String8 longText(std::size_t size, unsigned seed = 0) {
  std::string text;
  for (unsigned line = 0; text.size() < size; ++line) {
    // Each line starts with the seed and its own number, such as "0:12", so a piece that lands
    // elsewhere or comes from another seed differs.
    text += std::to_string(seed) + ":" + std::to_string(line) + std::string(200, '.');
  }
  // The loop adds whole lines and can overshoot: for 300 bytes it makes two lines of 203, and the
  // 406 are cut to 300.
  text.resize(size);
  return text;
}

// Gives every attribute and collection something other than its default.
inline void fillSample(Zorva::Dir& lab) {
  auto const net = lab.subdirIs("net");
  net->cellIdIs(0x8001);

  auto const ping = net->testIs("ping");
  ping->descriptionIs("Reaches a neighbour");
  ping->showLogIs(true);
  ping->interactiveIs(true);
  ping->savedIs(true);
  ping->argvIs(0, "-c");
  // The indices leave a gap, which the change "new argument" fills at 5, while "no argument"
  // deletes this one.
  ping->argvIs(31, "3");
  auto const run = ping->runIs(1);
  run->startTimeIs(1.7e9);
  run->finishTimeIs(1.7e9 + 0.1);
  run->outputIs("3 sent, 2 received");
  run->resultIs(Zorva::Test::Run::failed);
  run->passCountIs(2);
  // The largest 32-bit value, which would turn into -1 if it passed through a signed type on the
  // way.
  run->failCountIs(0xffffffff);
  run->exitCodeIs(-2);
  run->argvIs(0, "-c");

  auto const nightly = lab.suiteIs("nightly");
  nightly->descriptionIs("Everything");
  nightly->executionIs(Zorva::Suite::parallel);
  nightly->nodeIs(0, ping)->pathIs("net/ping");
  // A node may refer to no test, and its id may be as large as 32 bits allow.
  nightly->nodeIs(0xffffffff, nullptr)->enabledIs(false);
  // Step 0 of the suite's run is the script's run 1, so that one entity is reached by two ways and
  // must stay one.
  nightly->runIs(0)->runIs(0, run);
  nightly->run(0)->outputIs("1 of 1");
  // The context is a suite that lab itself holds, so references run in a loop; breakCyclesAt
  // clears the context for this reason.
  lab.contextIs(nightly);
}

// Both members are plain pointers, so a Change owns nothing and finds all it works on through the
// lab it is given.
struct Change {
  char const* name;
  void (*make)(Zorva::Dir& lab);
};

// Changes of the sample. Any one can be made alone, and all can be made in this order.
inline std::vector<Change> sampleChanges() {
  using Zorva::Dir;
  // These three are static so that the lambdas below can use them without a capture, since a
  // capturing lambda does not convert to the function pointer in Change. They look their entity up
  // again at each call, and so need it to be still in its place.
  static constexpr auto ping = [](Dir& lab) { return lab.subdir("net")->test("ping"); };
  static constexpr auto run = [](Dir& lab) { return ping(lab)->run(1); };
  static constexpr auto nightly = [](Dir& lab) { return lab.suite("nightly"); };
  using Limits = std::numeric_limits<double>;
  // Edits come before the removal of what they use: node 0 gets its path before "no node" deletes
  // it, and run 1 becomes a step before "no run" takes it from its script. A new entry must keep
  // to this, and to what fillSample alone provides, or it cannot be made both in order and alone.
  return {
      {"cellId", [](Dir& lab) { lab.cellIdIs(7); }},
      {"context", [](Dir& lab) { lab.contextIs(run(lab)); }},
      {"no context", [](Dir& lab) { lab.contextIs(nullptr); }},
      {"new subdir", [](Dir& lab) { lab.subdirIs("disk")->subdirIs("raid")->cellIdIs(2); }},
      {"new script", [](Dir& lab) { lab.testIs("boot")->runIs(0)->argvIs(1, "cold"); }},
      {"new suite", [](Dir& lab) { lab.suiteIs("weekly")->lastTestIs(nightly(lab)); }},
      {"description", [](Dir& lab) { ping(lab)->descriptionIs(longText(70'000)); }},
      {"showLog", [](Dir& lab) { ping(lab)->showLogIs(false); }},
      {"interactive", [](Dir& lab) { nightly(lab)->interactiveIs(true); }},
      {"saved", [](Dir& lab) { ping(lab)->savedIs(false); }},
      {"argument", [](Dir& lab) { ping(lab)->argvIs(0, "-n"); }},
      {"new argument", [](Dir& lab) { ping(lab)->argvIs(5, ""); }},
      {"no argument", [](Dir& lab) { ping(lab)->argvDel(31); }},
      {"new run", [](Dir& lab) { ping(lab)->runIs(2)->passCountIs(1); }},
      {"startTime", [](Dir& lab) { run(lab)->startTimeIs(Limits::quiet_NaN()); }},
      {"finishTime", [](Dir& lab) { run(lab)->finishTimeIs(-Limits::infinity()); }},
      {"output", [](Dir& lab) { run(lab)->outputIs(""); }},
      {"result", [](Dir& lab) { run(lab)->resultIs(Zorva::Test::Run::Result{77}); }},
      {"passCount", [](Dir& lab) { nightly(lab)->run(0)->passCountIs(9); }},
      {"failCount", [](Dir& lab) { run(lab)->failCountIs(0); }},
      {"exitCode", [](Dir& lab) { run(lab)->exitCodeIs(std::numeric_limits<int>::min()); }},
      {"run's new argument", [](Dir& lab) { run(lab)->argvIs(3, "-v"); }},
      {"run's lost argument", [](Dir& lab) { run(lab)->argvDel(0); }},
      {"execution", [](Dir& lab) { nightly(lab)->executionIs(Zorva::Suite::serial); }},
      {"new node", [](Dir& lab) { nightly(lab)->nodeIs(4, nightly(lab)); }},
      {"path", [](Dir& lab) { nightly(lab)->node(0)->pathIs("elsewhere"); }},
      {"enabled", [](Dir& lab) { nightly(lab)->node(0)->enabledIs(false); }},
      {"no node", [](Dir& lab) { nightly(lab)->nodeDel(0); }},
      {"new suite run", [](Dir& lab) { nightly(lab)->runIs(8)->runIs(0, nightly(lab)->run(0)); }},
      {"step", [](Dir& lab) { nightly(lab)->run(0)->runIs(0, ping(lab)->runIs(3)); }},
      {"new step", [](Dir& lab) { nightly(lab)->run(0)->runIs(1, run(lab)); }},
      {"no step", [](Dir& lab) { nightly(lab)->run(0)->runDel(0); }},
      {"no suite run", [](Dir& lab) { nightly(lab)->runDel(0); }},
      {"no run", [](Dir& lab) { ping(lab)->runDel(1); }},
      {"no script",
       [](Dir& lab) {
         // The runs go first because ping(lab) finds the script by its name, which testDel
         // removes. Runs lead back to their script, so they are not left to the script's own end.
         ping(lab)->runDelAll();
         lab.subdir("net")->testDel("ping");
       }},
      {"no suite",
       [](Dir& lab) {
         // Nodes can refer to the suite that holds them, as node 4 does after "new node", so they
         // are emptied while the suite can still be looked up.
         nightly(lab)->nodeDelAll();
         nightly(lab)->runDelAll();
         lab.suiteDel("nightly");
       }},
      {"no subdir", [](Dir& lab) { lab.subdirDel("net"); }},
  };
}

}  // namespace Support
