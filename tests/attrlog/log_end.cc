/*
 * Gives the adapter tests one end of a log in memory and a short notation for the bytes that cross
 * it. `message` expands text such as `3 106 01` into a whole message, `bytes` makes bytes of it,
 * and `areMessages` compares readable listings of both sides. A LogEnd keeps the entities bound to
 * it, feeds payloads to their adapters, and closes its demuxer before it takes those entities
 * apart.
 */
#include "tests/attrlog/log_end.h"

#include <map>
#include <sstream>

#include "kox/attrlog/anatomy.h"

namespace AttrLogTest {
namespace {

// `message` must lay its fields out to match these: length at 0, entity at 4, attribute at 12,
// kind at 21, payload at 26.
constexpr std::size_t payloadOffset = 26, flagOffset = 16, kindOffset = 21;

std::string digits(unsigned long long number, int size) {
  return Kox::format("%0*llx ", 2 * size, number).charPtr();
}

std::string message(std::string const& notation) {
  static std::map<std::string, int> const markers{{"begin", 0}, {"abort", 1}, {"end", 2}};
  std::istringstream words(notation);
  std::string id, number, payload;
  words >> id >> number;
  std::getline(words, payload);
  if (markers.contains(number)) {
    // `3 begin 183` becomes attribute 80 with the payload 00000183 00000000 00000000.
    payload =
        digits(std::stoi(payload, nullptr, 16), 4) + digits(markers.at(number), 4) + "00000000";
    number = "80";
  }
  // Reading the number stops at a `+`, so `102+` is attribute 0x102 and the sign only sets the
  // kind.
  return digits(bytes(payload).size(), 4) + "#" + id + " " +
         digits(static_cast<std::uint32_t>(std::stoi(number, nullptr, 16)), 4) + "01 00000000" +
         digits(number.back() == '+' ? 0x97 : 0, 4) + "01 " + payload + " 03 ";
}

// One line per message.
std::string listing(Bytes const& all) {
  std::string lines = "\n";
  for (auto at = all.begin(); at != all.end();) {
    auto const field = [&](std::size_t from, std::size_t to) { return hex({at + from, at + to}); };
    std::size_t const end = payloadOffset + std::stoul(field(0, 4), nullptr, 16);
    // Bytes 16 to 20, byte 25 and the closing byte are not listed, so `areMessages` does not
    // compare them.
    lines += field(4, 12) + " " + field(12, flagOffset) + " " + field(kindOffset, kindOffset + 4) +
             " " + field(payloadOffset, end) + "\n";
    // Steps over the closing byte too: `3 106 01` takes 26 + 1 + 1 = 28 bytes.
    at += static_cast<std::ptrdiff_t>(end + 1);
  }
  return lines;
}

}  // namespace

Bytes bytes(std::string const& notation) {
  Bytes result;
  auto const append = [&](Bytes const& more) {
    result.insert(result.end(), more.begin(), more.end());
  };
  std::istringstream in(notation);
  for (char first = 0; in >> first;) {
    std::string word;
    if (first == '#') {
      unsigned long long id = 0;
      in >> std::hex >> id;
      append(bytes(digits(id, 8)));
    } else if (first == '\'' || first == '<') {
      std::getline(in, word, first == '<' ? '>' : '\'');
      // Text in angle brackets gets a length of four bytes, quoted text none: `<a>` gives 00000001
      // 61.
      if (first == '<') append(bytes(digits(word.size(), 4)));
      for (char const character : word) result.push_back(static_cast<std::byte>(character));
    } else {
      word = {first, static_cast<char>(in.get())};
      result.push_back(static_cast<std::byte>(std::stoi(word, nullptr, 16)));
    }
  }
  return result;
}

std::string hex(Bytes const& all) {
  std::string text;
  for (std::byte const byte : all) text += digits(static_cast<unsigned>(byte), 1).substr(0, 2);
  return text;
}

Bytes messages(std::string const& list) {
  std::string all;
  std::istringstream in(list);
  for (std::string one; std::getline(in, one, ';');) all += message(one);
  return bytes(all);
}

testing::AssertionResult areMessages(Bytes const& actual, std::string const& list) {
  std::string const expected = listing(messages(list));
  if (listing(actual) == expected) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "written:" << listing(actual) << "expected:" << expected;
}

Ptr<In> stream(std::string const& notation) {
  auto in = make<In>();
  in->feed(bytes(notation));
  return in;
}

void TestOut::nextHeaderIs(Kox::NboAttrLog::MsgHeader const& header) {
  Out::nextHeaderIs(header);
  // A refused header has already passed through the base class, but it uses up no room.
  if (refusals > 0) {
    --refusals;
    throw Kox::AttrLogRecordException("write it again");
  }
  if (room_ > 0) roomIs(room_ - 1);
}

LogEnd::LogEnd(Demuxer::End end, std::size_t bufferBytes)
    : out(make<TestOut>(bufferBytes, make<In>(), "peer")),
      demuxer(make<Demuxer>(end, out)),
      receiver_(*demuxer, 0) {}

LogEnd::~LogEnd() {
  demuxer->close();
  for (Ptr<Kox::Entity> const& top : entities_) {
    for (auto const& entity : Kox::NboAttrLog::subtree(*top)) Kox::NboAttrLog::takeApart(*entity);
  }
}

Ptr<Adapter> LogEnd::bind(Ptr<Kox::Entity> const& entity, std::uint32_t flags, Kox::EntityId id) {
  // The adapter holds its entity weakly, so this reference keeps the entity alive.
  entities_.push_back(entity);
  Ptr<Adapter> adapter =
      entity->koxNboAttrLogSaIs(flags | Flag::holdsEntityWeakly, 0, out, nullptr);
  // A default identifier means that the adapter keeps the one it has.
  adapter->doEntityIdIs(id == Kox::EntityId() ? adapter->entityId() : id, demuxer, true);
  return adapter;
}

void LogEnd::apply(Adapter& adapter, Kox::AttributeId id, std::string const& payload) const {
  In& in = *demuxer->in();
  // Bytes left from an earlier call would be read first and counted in `remaining()`.
  in.skipRest();
  in.feed(bytes(payload));
  adapter.handleAttrDeserialization(id, {}, static_cast<std::uint32_t>(in.remaining()), nullptr);
}

}  // namespace AttrLogTest
