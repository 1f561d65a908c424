// Changing entities in one process.
#include <benchmark/benchmark.h>
#include <zorva/zorva.h>

#include <vector>

namespace {

using Zorva::Script;

// Shared by all Counters and not reset between benchmarks, so it is a running total that may wrap.
unsigned seen;

struct Counter : Script::Run::Notifiee {
  void onPassCount() override { ++seen; }
  void onExitCode() override { ++seen; }
};

struct WatchedRun {
  explicit WatchedRun(std::int64_t reactors) {
    while (reactors-- > 0) {
      counters.push_back(Kox::make<Counter>());
      counters.back()->notifierIs(run);
      counters.back()->isRegisteredNotifieeIs(true);
    }
  }

  // Initialised before the constructor's body runs, which attaches the reactors to it. Members are
  // destroyed in reverse, so the reactors go first.
  Kox::Ptr<Script::Run> run = Kox::make<Script::Run>(1, nullptr);
  std::vector<Kox::Ptr<Counter>> counters;
};

void setPassCount(benchmark::State& state) {
  WatchedRun const watched(state.range(0));
  unsigned n = 0;
  // Raising n before each set gives 1, 2, 3 and so on, so no set repeats the value before it.
  for (auto _ : state) watched.run->passCountIs(++n);
}

// An attribute that a derived type adds.
void setExitCode(benchmark::State& state) {
  WatchedRun const watched(state.range(0));
  unsigned n = 0;
  for (auto _ : state) watched.run->exitCodeIs(static_cast<int>(++n));
}

// From the name to its number, from a number to a generic value, and the operation itself.
void setByName(benchmark::State& state) {
  using Op = Kox::GenericIf::AttributeOp;
  Kox::Ptr<Kox::GenericIf> const run = Kox::genericValue(WatchedRun(0).run);
  unsigned n = 0;
  for (auto _ : state) {
    run->attributeOp(Op(run->attributeId("passCount"), Op::opSet), nullptr, Kox::genericValue(++n));
  }
}

void createFindDelete(benchmark::State& state) {
  auto const count = static_cast<unsigned>(state.range(0));
  for (auto _ : state) {
    auto const script = Kox::make<Script>("script");
    for (unsigned id = 0; id < count; ++id) script->runIs(id);
    // Finding starts only once all runs exist, and deleting only after that, so with 100'000 runs
    // each lookup searches the full collection. DoNotOptimize keeps the unused answers from being
    // optimised away.
    for (unsigned id = 0; id < count; ++id) benchmark::DoNotOptimize(script->run(id).ptr());
    for (unsigned id = 0; id < count; ++id) script->runDel(id);
  }
  // One item is a run's creation, lookup and deletion together: 3 iterations of 100'000 count as
  // 300'000 items.
  state.SetItemsProcessed(state.iterations() * count);
}

BENCHMARK(setPassCount)->ArgName("reactors")->Arg(1)->Arg(8);
BENCHMARK(setExitCode)->ArgName("reactors")->Arg(1);
BENCHMARK(setByName);
BENCHMARK(createFindDelete)->Arg(100'000)->Unit(benchmark::kMillisecond);

}  // namespace
