// Telling refused newcomers why on their sockets, at once or once they ask.
#include "qv_relay/refused_newcomers.h"

#include <sys/socket.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <string>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include "qv_relay/gentle_close.h"
#include "qv_relay/http.h"
#include "qv_relay/read_buffer.h"
#include "qv_relay/request_head.h"

namespace qv::relay {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using asio::awaitable;
using Socket = tcp::socket;
using Clock = std::chrono::steady_clock;

namespace {

// Tells a newcomer refused a place, whose request head `head` has come, why, and lets it go: an
// HTTP client has the busy answer, a WebSocket client the handshake's answer and then the goodbye.
// Nothing here waits: the head is in the socket already, and a socket just accepted takes a few
// hundred bytes at once; a client for which either is not so goes without a word.
void tell_refused(Socket& socket, std::string_view head, const Reason& why) {
  beast::error_code ec;
  socket.set_option(tcp::no_delay(true), ec);
  socket.non_blocking(true, ec);  // so that Beast's reads and writes fail rather than wait
  if (!sniff(head).websocket) {
    send_without_waiting(socket, busy_answer());
  } else {
    websocket::stream<Socket&> ws(socket);
    ws.accept(ec);
    if (!ec) send_without_waiting(socket, goodbye_frames(why, false));
  }
  close_gently(socket);
}

// A refused newcomer waiting in the spare for its request, as the spare's close reaches it. Read
// and written on the newcomer's strand only.
struct WaitingNewcomer {
  Socket* socket = nullptr;  // while its wait lasts
  Refusals::Ticket ticket = 0;
};

// Waits for the request head of a refused newcomer, for Refusals::kRefusalWait at most or until a newcomer
// takes its place, tells it why if it comes, and gives its place in the spare back.
awaitable<void> tell_when_asked(Socket socket, std::shared_ptr<Refusals> refusals,
                                std::shared_ptr<MemoryShares> incoming, Origin origin, Reason why,
                                std::shared_ptr<WaitingNewcomer> waiting) {
  waiting->socket = &socket;
  struct GiveBack {
    Refusals& refusals;
    WaitingNewcomer& waiting;
    ~GiveBack() {
      beast::error_code ignored;
      waiting.socket->close(ignored);  // its descriptor is free before its place is
      waiting.socket = nullptr;
      refusals.done(waiting.ticket);
    }
  } give_back{*refusals, *waiting};
  beast::error_code ec;
  const std::string head =
      co_await peek_head(socket, *incoming, origin, Clock::now() + Refusals::kRefusalWait, ec);
  if (!ec && socket.is_open() && head_has_come(head)) tell_refused(socket, head, why);
}

}  // namespace

void refuse(Socket socket, const std::shared_ptr<Refusals>& refusals,
            const std::shared_ptr<MemoryShares>& incoming, const Origin& origin,
            const Reason& why) {
  std::array<char, kPeekBytes> bytes;
  const ssize_t n = ::recv(socket.native_handle(), bytes.data(), bytes.size(),
                           MSG_PEEK | MSG_DONTWAIT);
  const std::string_view peeked(bytes.data(), n > 0 ? static_cast<std::size_t>(n) : 0);
  beast::error_code ec;
  if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) {
    socket.close(ec);  // it has closed its side already, or broken
    return;
  }
  if (head_has_come(peeked)) {
    if (refusals->tell_at_once(origin)) {
      tell_refused(socket, peeked, why);
    } else {
      socket.close(ec);
    }
    return;
  }
  auto waiting = std::make_shared<WaitingNewcomer>();
  const auto strand = socket.get_executor();
  Refusals::Waiting place = refusals->wait_for_request(
      origin, [waiting, strand, weak = std::weak_ptr<Refusals>(refusals)] {
        asio::post(strand, [waiting, weak] {
          beast::error_code ignored;
          if (waiting->socket) waiting->socket->close(ignored);  // its wait ends
          if (const auto r = weak.lock()) r->done(waiting->ticket);
        });
      });
  if (place.make_room) place.make_room();
  if (!place.ticket) {
    socket.close(ec);
    return;
  }
  waiting->ticket = place.ticket;
  asio::co_spawn(strand,
                 tell_when_asked(std::move(socket), refusals, incoming, origin, why,
                                 std::move(waiting)),
                 asio::detached);
}


}  // namespace qv::relay
