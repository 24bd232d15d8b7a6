// Peeking at a newcomer's request head, and sniffing what it asks for.
#include "qv_relay/request_head.h"

#include <boost/asio.hpp>

#include "qv_base/utf8.h"
#include "qv_relay/http.h"
#include "qv_relay/read_buffer.h"

namespace qv::relay {

namespace asio = boost::asio;
using asio::awaitable;
using asio::use_awaitable;
using Socket = asio::ip::tcp::socket;
using Clock = std::chrono::steady_clock;

namespace {

// Waits until `socket` has something new to read, or until `until`.
awaitable<void> wait_readable(Socket& socket, Clock::time_point until) {
  // The timer cancels the wait. Its handler runs on the strand, like this coroutine, and does
  // nothing once the wait is over.
  auto waiting = std::make_shared<Socket*>(&socket);
  asio::steady_timer timer(socket.get_executor(), until);
  timer.async_wait([waiting](const boost::system::error_code& ec) {
    boost::system::error_code ignored;
    if (!ec && *waiting) (*waiting)->cancel(ignored);
  });
  boost::system::error_code ec;
  co_await socket.async_wait(Socket::wait_read, asio::redirect_error(use_awaitable, ec));
  *waiting = nullptr;
  timer.cancel();
}

}  // namespace

bool head_has_come(std::string_view peeked) {
  return peeked.find("\r\n\r\n") != std::string_view::npos || peeked.size() >= kPeekBytes;
}

awaitable<std::string> peek_head(Socket& socket, MemoryShares& incoming, const Origin& origin,
                                 Clock::time_point deadline, boost::system::error_code& failure) {
  HeadBuffer buf(incoming, origin);
  boost::system::error_code ec;
  socket.non_blocking(true, ec);
  std::size_t peeked = 0;
  auto pause = kFirstLookPause;
  while (socket.is_open()) {
    const std::size_t n = socket.receive(asio::buffer(buf.bytes), Socket::message_peek, ec);
    if (ec == asio::error::eof) break;  // the peer closed its side: nothing more will come
    if (ec && ec != asio::error::would_block && ec != asio::error::try_again) {
      failure = ec;
      break;
    }
    if (!ec) {
      peeked = n;
      if (head_has_come(std::string_view(buf.bytes.data(), n))) break;
    }
    const auto now = Clock::now();
    if (now >= deadline) break;
    const auto next_look = std::min(deadline, now + pause);
    if (peeked == 0) {
      // Woken by the first bytes, or after the pause: bytes that come between the look and the
      // wait wake nobody, and are seen at the next look.
      co_await wait_readable(socket, next_look);
    } else {
      // Bytes waiting unread keep the socket readable, so that waiting for more would return at
      // once and spin a worker thread for as long as the head stays unfinished.
      asio::steady_timer pause_timer(socket.get_executor(), next_look);
      co_await pause_timer.async_wait(asio::redirect_error(use_awaitable, ec));
    }
    pause = std::min(pause * 2, kLongestLookPause);
  }
  socket.non_blocking(false, ec);
  co_return std::string(buf.bytes.data(), peeked);
}

Sniffed sniff(std::string_view raw) {
  std::string head = utf8_lossy(raw);
  if (asks_websocket(head)) return {true, {}, 0};
  const auto end = raw.find("\r\n\r\n");
  return {false, std::move(head), end == std::string_view::npos ? raw.size() : end + 4};
}

}  // namespace qv::relay
