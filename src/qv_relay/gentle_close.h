// Letting a plain socket go without waiting: a few bytes sent if the system takes them at once,
// and a close that does not reset the connection.
#pragma once

#include <utility>  // before Boost: GCC 12 needs std::exchange declared first

#include <sys/socket.h>

#include <string_view>

#include <boost/asio/ip/tcp.hpp>

#include "qv_relay/limits.h"

namespace qv::relay {

// Lets a connection go at once. What the client sent and no one read is read away first, so that
// the system ends the connection gently: a close with unread bytes resets it, and a reset can
// lose the last bytes sent, the goodbye among them. As much as the receive buffer the relay sets
// can hold (limits.h): a flooder closed for sending too fast has it full.
inline void close_gently(boost::asio::ip::tcp::socket& s) {
  if (!s.is_open()) return;
  const int fd = s.native_handle();
  ::shutdown(fd, SHUT_WR);
  char unread[4096];
  constexpr std::size_t kReads = 2 * kReceiveBuffer / sizeof unread + 1;  // the system doubles it
  for (std::size_t i = 0; i < kReads && ::recv(fd, unread, sizeof unread, MSG_DONTWAIT) > 0; ++i) {
  }
  boost::system::error_code ignored;
  s.close(ignored);
}

// Sends a goodbye if the system takes it without waiting: it is a few dozen bytes, and a client
// whose buffers are that full is not reading what it is sent anyway.
inline void send_without_waiting(boost::asio::ip::tcp::socket& s, std::string_view bytes) {
  if (bytes.empty() || !s.is_open()) return;
  (void)::send(s.native_handle(), bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
}

}  // namespace qv::relay
