/*
 * Turns a directory tree into indented text. listing() opens a string stream and passes it to the
 * overload for a directory, which calls itself for subdirectories and the other overloads for
 * scripts and suites, two spaces deeper each time. The trees are only read, and no addresses or
 * times are written, so the texts of two trees can be compared to tell whether they match.
 */
#include "listing.h"

#include <sstream>

namespace {

using Zorva::Dir;
using Zorva::Script;
using Zorva::Suite;

void list(std::ostream& out, Script const& script, std::string const& indent) {
  out << indent << script.name();
  for (auto it = script.argvIteratorConst(); it; it.advance()) {
    out << " [" << it.key() << "]=" << *it.ptr();
  }
  out << ": " << script.description() << '\n';
  for (auto it = script.runIteratorConst(); it; it.advance()) {
    Script::Run const& run = *it.ptr();
    out << indent << "  run " << run.id() << ' ' << run.result() << ": " << run.output() << '\n';
  }
}

void list(std::ostream& out, Suite const& suite, std::string const& indent) {
  out << indent << suite.name() << '\n';
  for (auto it = suite.nodeIteratorConst(); it; it.advance()) {
    out << indent << "  step " << it.key() << " is " << it.ptr()->test()->fullName() << '\n';
  }
  for (auto it = suite.runIteratorConst(); it; it.advance()) {
    out << indent << "  run " << it.key() << ' ' << it.ptr()->result() << '\n';
    for (auto step = it.ptr()->runIteratorConst(); step; step.advance()) {
      out << indent << "    step " << step.key() << " was " << step.ptr()->fullName() << '\n';
    }
  }
}

void list(std::ostream& out, Dir const& dir, std::string const& indent) {
  out << indent << dir.name() << "/\n";
  // Taking any iterator type lets one lambda serve all three collections, and the type of the
  // element then picks the overload of list().
  auto const listEach = [&](auto it) {
    for (; it; it.advance()) list(out, *it.ptr(), indent + "  ");
  };
  listEach(dir.subdirIteratorConst());
  listEach(dir.testIteratorConst());
  listEach(dir.suiteIteratorConst());
}

}  // namespace

std::string listing(Dir const& dir) {
  std::ostringstream out;
  list(out, dir, "  ");
  return out.str();
}
