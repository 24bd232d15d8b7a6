// A newcomer's request head, looked at before anything is read: it decides whether the connection
// is a WebSocket client's or an HTTP request, and whether a newcomer the relay has no place for
// has asked yet (refused_newcomers.h).
#pragma once

#include <utility>  // before Boost: GCC 12 needs std::exchange declared first

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>

#include "qv_relay/memory_shares.h"
#include "qv_relay/origin.h"

namespace qv::relay {

// Sniffing looks at the request head's first bytes as they arrive, and the rest after pauses
// growing from the first to the longest.
inline constexpr std::chrono::milliseconds kFirstLookPause{10};
inline constexpr std::chrono::milliseconds kLongestLookPause{250};

// Whether what was peeked of a request is as much of its head as sniffing looks at: the head
// whole, up to its first empty line, or a look's worth of it (kPeekBytes).
bool head_has_come(std::string_view peeked);

// Peeks at the request head until it has come whole (its first empty line, or as much as a look
// holds), the peer has closed its side, or `deadline` has passed; nothing is consumed. Returns
// the bytes peeked; `failure` holds a receive error other than those. The look's buffer counts
// against the `incoming` budget while it lives (read_buffer.h), and is the coroutine's own, so
// that it is gone before the connection is served, however long that lasts.
boost::asio::awaitable<std::string> peek_head(boost::asio::ip::tcp::socket& socket,
                                              MemoryShares& incoming, const Origin& origin,
                                              std::chrono::steady_clock::time_point deadline,
                                              boost::system::error_code& failure);

// What the sniffing found: a WebSocket client, whose handshake reads the head again from the
// socket, or an HTTP request with its head made valid text and the head's length in bytes.
struct Sniffed {
  bool websocket = false;
  std::string head;
  std::size_t head_len = 0;
};
Sniffed sniff(std::string_view raw);

}  // namespace qv::relay
