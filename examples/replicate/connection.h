// A link does no I/O. This is all that it takes to run one over a stream socket.
#pragma once

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <system_error>

#include <kox/attrlog/link.h>

class Connection {
 public:
  using Link = Kox::NboAttrLog::Link;

  // Takes over a connected socket.
  Connection(int socket, Link::End end, Kox::NboAttrLog::LinkOptions options = {})
      : socket_(socket), link_(end, options) {}
  ~Connection() { close(socket_); }

  Link& link() { return link_; }

  // One turn of the event loop: waits until bytes can move, and moves them. It always listens, or
  // two ends with much to say would wait for each other. Answers false once the peer has hung up.
  bool turn() {
    auto const unsent = link_.outgoing();
    pollfd wanted{socket_, static_cast<short>(unsent.empty() ? POLLIN : POLLIN | POLLOUT), 0};
    checked(poll(&wanted, 1, -1), "poll");

    // Even an end that only watches says how far it has come. A peer that has hung up may have
    // sent more before it did, so what it would have been told is dropped and the rest is read.
    if (wanted.revents & POLLOUT) {
      constexpr int neverBlockOrSignal = MSG_DONTWAIT | MSG_NOSIGNAL;
      ssize_t const result = send(socket_, unsent.data(), unsent.size(), neverBlockOrSignal);
      link_.sent(result < 0 && hungUp() ? unsent.size() : checked(result, "send"));
    }
    if (wanted.revents & ~POLLOUT) {
      std::array<std::byte, 64 * 1024> bytes;
      ssize_t const result = recv(socket_, bytes.data(), bytes.size(), 0);
      if (result == 0 || (result < 0 && hungUp())) return false;
      link_.receive(std::span(bytes).first(checked(result, "recv")));
    }
    return true;
  }

  // Goes on until there is nothing more to send.
  void flush() {
    while (!link_.outgoing().empty()) {
      if (!turn()) throw std::system_error(EPIPE, std::system_category(), "flush");
    }
  }

  // Goes on until the peer hangs up.
  void follow() {
    while (turn()) continue;
  }

 private:
  static bool hungUp() { return errno == EPIPE || errno == ECONNRESET; }

  // A system call's count; 0 when it has to be tried again.
  static std::size_t checked(ssize_t result, char const* call) {
    if (result >= 0) return static_cast<std::size_t>(result);
    if (errno == EINTR || errno == EAGAIN) return 0;
    throw std::system_error(errno, std::system_category(), call);
  }

  int const socket_;
  Link link_;
};
