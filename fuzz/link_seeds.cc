// Writes the link fuzzer's first inputs into a directory: what an honest peer says to each kind of
// host. Between them they hold every kind of message.
#include <filesystem>
#include <fstream>

#include "fuzz/catalogue.h"
#include "fuzz/host.h"
#include "fuzz/require.h"

namespace Fuzz {
namespace {

using Kox::NboAttrLog::Message;
using Support::Link;
using namespace Zorva;

// Talks to a host, and records its own side.
class Peer {
 public:
  // The recording opens with the setup, so that `input` is a complete fuzzer input at any time.
  // The first talk lets a host that publishes something say so before the conversation starts.
  explicit Peer(Setup setup) : host_(setup), input_(setup.bytes()) { talk(); }

  void publish(Kox::Ptr<Kox::Entity> const& root) { link_.publish(cycles_.keep(root)); }
  // The talk brings the empty root to the host first, so what a conversation does next is a change
  // of a catalogue already published.
  Kox::Ptr<Dir> publishEmptyDir() {
    auto root = dirFactory("peer");
    publish(root);
    talk();
    return root;
  }
  // The replica of the host's catalogue, or a catalogue of the peer's if there is none.
  Kox::Ptr<Dir> catalogue() {
    // This relies on the talk in the constructor, which is when a publishing host's catalogue can
    // arrive.
    if (auto replica = Kox::dynamicCast<Dir>(link_.replica("own"))) return cycles_.keep(replica);
    auto root = newCatalogue("peer");
    publish(root);
    talk();
    return root;
  }

  // Each round carries the link's bytes to the host and the host's answer back, until the link has
  // nothing more to do. There is always one round, even if the link is idle at first, so the
  // host's answer is fetched at least once.
  void talk() {
    do {
      auto const bytes = link_.outgoing();
      say({reinterpret_cast<char const*>(bytes.data()), bytes.size()});
      link_.sent(bytes.size());
      std::string const answer = withoutCounts(host_.takeAnswer());
      link_.receive(std::as_bytes(std::span(answer)));
    } while (!link_.idle());
  }
  // What is recorded is exactly what the host receives, so replaying the input repeats the
  // conversation.
  void say(std::string_view bytes) {
    input_ += bytes;
    host_.receive(bytes);
  }
  // Says what the peer's own link did not write.
  void sayByHand(Frame const& frame) {
    // This stays set, so every later answer passes through the filter in `withoutCounts`.
    saidByHand_ = true;
    say(frame.bytes());
  }
  std::string const& input() const { return input_; }

 private:
  // Once the peer has said things by hand, the host's count of its changes is not its link's.
  std::string withoutCounts(std::string const& answer) const {
    if (!saidByHand_) return answer;
    std::string kept;
    std::string_view rest = answer;
    for (Frame const& frame : framesOf(answer)) {
      // `rest` moves on by each frame's size, kept or not, and so stays in step with the frames.
      // Of an acknowledgement between two other messages, only those two remain.
      if (frame.number != Message::acknowledgement) kept += rest.substr(0, frame.size());
      rest.remove_prefix(frame.size());
    }
    // Bytes after the last whole frame are kept too.
    return kept += rest;
  }

  Host host_;
  Support::CycleBreaker cycles_;
  Link link_{Link::End::initiator};
  std::string input_;
  bool saidByHand_ = false;
};

void transfer(Peer& peer) { peer.publish(newCatalogue("peer")); }

// Nothing is said between these changes. They go out in the talk that follows every conversation.
void scriptChanges(Peer& peer) {
  auto const root = peer.publishEmptyDir();
  auto const script = root->testIs("t");
  script->descriptionIs("text");
  script->showLogIs(true);
  script->argvIs(31, "a");
  auto const run = script->runIs(1);
  run->outputIs("text");
  run->startTimeIs(1.5);
  run->resultIs(Test::Run::passed);
  run->exitCodeIs(-1);
  run->argvIs(0, "b");
  run->isNondestructingIs(true);
  run->argvDel(0);
  // The pin comes off before the run is deleted, since a pin would keep it alive.
  run->isNondestructingIs(false);
  script->runDel(1);
  root->testDel("t");
}

void suiteChanges(Peer& peer) {
  auto const root = peer.publishEmptyDir();
  auto const suite = root->suiteIs("s");
  suite->executionIs(Suite::parallel);
  // The suite becomes a node of itself, and below one of its runs refers to another: references
  // that lead back into the same tree. They are undone one by one before the suite is deleted.
  suite->nodeIs(0, suite)->pathIs("text");
  suite->runIs(1)->runIs(0, suite->runIs(2));
  suite->run(1)->runDel(0);
  suite->nodeDel(0);
  suite->runDelAll();
  root->suiteDel("s");
}

// Sends an entity that is made directly, not by a collection's own call, and that the root then
// names as its context. Types that cannot be made from a name alone get a number and a test
// instead.
template <class T>
void orphan(Peer& peer) {
  auto const root = peer.publishEmptyDir();
  if constexpr (std::is_constructible_v<T, Kox::Name>) {
    root->contextIs(Kox::make<T>("o"));
  } else {
    root->contextIs(Kox::make<T>(1, root->testIs("t")));
  }
  // The host must see the reference before it is cleared. Without this talk both changes would
  // wait for the same later one.
  peer.talk();
  root->contextIs(nullptr);
}

// Changes whichever catalogue there is, the host's if it publishes one. It counts on finding a
// directory "d" and a suite "s" in it.
void takeOver(Peer& peer) {
  auto const root = peer.catalogue();
  root->contextIs(root->subdir("d"));
  // The context still refers to the directory that is deleted here, while the next line puts a new
  // one under the same name.
  root->subdirDel("d");
  root->subdirIs("d")->testIs("n")->runIs(1);
  root->suite("s")->nodeDel(0);
  root->suite("s")->nodeIs(0, root->subdir("d")->test("n"));
  root->suite("s")->runDel(1);
  peer.talk();
  root->contextIs(nullptr);
}

// The messages that a link writes only in a race or for long texts, or never.
void rareMessages(Peer& peer) {
  constexpr std::uint64_t hostsRoot = 0x8000000000000003;
  // Joins the bytes of its arguments in order. Each argument's type decides its width, hence the
  // explicit `short` values in `offer`.
  auto const words = [](auto... all) { return (bytesOf(all) + ...); };
  std::string const key = words(1) + "t";
  std::string const offer = words(short{12}, short{0});
  peer.publishEmptyDir();
  auto const said = framesOf(peer.input().substr(Setup::size));
  // The root's identifier is read from the recorded publish message, which `publishEmptyDir` has
  // just caused. The search needs `said` as a variable, because the iterator points into it.
  std::uint64_t const root = std::ranges::find(said, Message::publish, &Frame::number)->entity;
  // The next identifier after the root's, for a script that the envelope below introduces.
  std::uint64_t const script = root + 2;
  // The order matters: the envelope adds the script that later messages address, and the last one
  // removes it. The description is "text", 4 long: "te" at 0 is broken off by a marker, then sent
  // again from 0 and completed by "xt" at 2.
  for (Frame const& frame : std::initializer_list<Frame>{
           {root, Message::syncMode, words(2)},
           {root, Message::envelope, offer + words(1, Dir::Attr::test, 0) + key + words(script)},
           {script, Test::Attr::description, words(4, 0) + "te"},
           {script, Message::marker, words(Test::Attr::description, 1, 0)},
           {script, Test::Attr::description, words(4, 0) + "te"},
           {script, Test::Attr::description, words(4, 2) + "xt"},
           {root, Dir::Attr::context, words(hostsRoot + 100)},
           {hostsRoot + 2, Message::unknown},
           {hostsRoot, Message::resend, words(Dir::Attr::test) + key + words(script)},
           {root, -Message::envelope, offer + words(1, -Dir::Attr::test) + key}}) {
    peer.sayByHand(frame);
  }
}

// Five kinds of host and 14 conversations, less the one skipped, give 69 files, named "1" to "69".
void writeSeeds(std::filesystem::path const& directory) {
  using enum Setup::Choice;
  constexpr std::array conversations{transfer,
                                     scriptChanges,
                                     suiteChanges,
                                     takeOver,
                                     rareMessages,
                                     orphan<Config>,
                                     orphan<Dir>,
                                     orphan<Test>,
                                     orphan<Script>,
                                     orphan<Suite>,
                                     orphan<Suite::Node>,
                                     orphan<Test::Run>,
                                     orphan<Script::Run>,
                                     orphan<Suite::Run>};
  std::filesystem::create_directories(directory);
  int count = 0;
  for (int const choices : {0, adopts | cuts, relays | defersRelay, publishes | defersOwn | sends,
                            publishes | protectsOwn}) {
    for (auto const conversation : conversations) {
      // This conversation would change the host's own catalogue, which such a host forbids. An
      // honest peer does not try.
      if (conversation == takeOver && (choices & protectsOwn)) continue;
      Peer peer({static_cast<std::uint16_t>(choices)});
      conversation(peer);
      // Sends what the conversation has left unsaid, and takes in the answers to messages said by
      // hand.
      peer.talk();
      std::ofstream file(directory / std::to_string(++count), std::ios::binary);
      // The flush brings a failed write to light while the stream can still be checked. The
      // destructor would say nothing.
      require(static_cast<bool>(file << peer.input() << std::flush), "a seed can be written");
    }
  }
}

}  // namespace
}  // namespace Fuzz

int main(int argc, char** argv) {
  Fuzz::require(argc == 2, "the one argument is a directory");
  Fuzz::writeSeeds(argv[1]);
}
