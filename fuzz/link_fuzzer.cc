// Gives a link whatever a peer may send. host.h says what the receiving host does meanwhile.
#include "fuzz/host.h"

extern "C" int LLVMFuzzerTestOneInput(char const* data, std::size_t size) {
  using Fuzz::Setup;
  if (size < Setup::size) return 0;
  std::string_view const input(data, size);
  Fuzz::Host host(Setup::from(input));
  host.receive(input.substr(Setup::size));
  host.checkPromises();
  return 0;
}
