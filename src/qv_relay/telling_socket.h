// The socket under the relay's WebSocket streams: a TCP socket in every way but one. When a
// client breaks the WebSocket framing (1002) or sends text that is not UTF-8 (1007), Beast fails
// the connection with a close frame of its own, which carries the code alone; the game shows a
// close's words. This socket sends, in that frame's place, an Error and a close frame with the
// words, as every other close of the relay does (goodbye.h), and tells Beast its frame went out.
// What does not fit in the socket's buffer at once is not sent: the goodbye is cut, and nothing
// follows it.
//
// Once the connection's frames are written from its Outbox (outbox.h), so are Beast's: a pong or
// a close reply is queued there whole, after what waits, and Beast is told it went, so that its
// bytes never cut into a frame of the rooms'. Every way the relay closes the socket after that
// detaches the outbox first (Beast's teardown comes through here too).
//
// Beast reads through here too. Once the relay ends the connection nothing more is read
// (`stop_reading`): what a client sends after it has been told why is not answered, pings above all.
//
// A connection begins on the relay's door, where newcomers are accepted and greeted, and moves to
// the connection threads once its handshake is done (`move_to`, server.cpp).
#pragma once

#include <utility>  // before Boost: GCC 12 needs std::exchange declared first

#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <boost/asio.hpp>
#include <boost/beast/websocket.hpp>

#include "qv_relay/goodbye.h"
#include "qv_relay/outbox.h"

namespace qv::relay {

// Serves `socket` from `executor` from now on: its descriptor leaves the reactor of the threads it
// was accepted on for that of `executor`'s. Nothing may wait on the socket meanwhile. False, and
// the socket closed, when it cannot move (it was closed already, or the system refused).
inline bool move_socket(boost::asio::ip::tcp::socket& socket,
                        const boost::asio::ip::tcp::socket::executor_type& executor) {
  using tcp = boost::asio::ip::tcp;
  boost::system::error_code ec;
  if (!socket.is_open()) return false;
  const auto protocol = socket.local_endpoint(ec).protocol();
  const tcp::socket::native_handle_type fd = ec ? -1 : socket.release(ec);
  if (fd < 0 || ec) {
    socket.close(ec);
    return false;
  }
  tcp::socket moved(executor);
  moved.assign(protocol, fd, ec);
  if (ec) {
    ::close(fd);
    return false;
  }
  socket = std::move(moved);
  return true;
}

class TellingSocket {
 public:
  using tcp = boost::asio::ip::tcp;
  using executor_type = tcp::socket::executor_type;
  using next_layer_type = tcp::socket;

  explicit TellingSocket(tcp::socket socket) : socket_(std::move(socket)) {}

  executor_type get_executor() { return socket_.get_executor(); }
  tcp::socket& next_layer() { return socket_; }

  // From the handshake on, what is written goes through `out`.
  void attach(std::shared_ptr<Outbox> out) {
    out_ = std::move(out);
    out_->attach(socket_.native_handle());
  }
  // Before the socket closes.
  void detach() {
    if (out_) out_->detach();
  }
  // Reads from now on fail at once, as if cancelled. On the strand.
  void stop_reading() { reading_stopped_ = true; }
  // The socket is served from `executor` from now on (move_socket).
  bool move_to(const executor_type& executor) { return move_socket(socket_, executor); }

  template <typename Buffers, typename Token>
  auto async_read_some(const Buffers& buffers, Token&& token) {
    namespace asio = boost::asio;
    return asio::async_initiate<Token, void(boost::system::error_code, std::size_t)>(
        [this](auto handler, const Buffers& buffers) {
          if (!reading_stopped_) {
            socket_.async_read_some(buffers, std::move(handler));
            return;
          }
          asio::post(socket_.get_executor(), [handler = std::move(handler)]() mutable {
            std::move(handler)(asio::error::operation_aborted, 0);
          });
        },
        token, buffers);
  }

  template <typename Buffers, typename Token>
  auto async_write_some(const Buffers& buffers, Token&& token) {
    namespace asio = boost::asio;
    return asio::async_initiate<Token, void(boost::system::error_code, std::size_t)>(
        [this](auto handler, const Buffers& buffers) {
          const std::size_t size = asio::buffer_size(buffers);
          const auto done = [this, size](auto handler) {
            asio::post(socket_.get_executor(), [handler = std::move(handler), size]() mutable {
              std::move(handler)(boost::system::error_code{}, size);
            });
          };
          if (out_) {
            if (const auto why = failing(buffers)) {
              out_->end(false, goodbye_frames(*why, false));
            } else {
              std::string frame(size, '\0');
              asio::buffer_copy(asio::buffer(frame), buffers);
              out_->push_control(frame);
            }
            done(std::move(handler));
            return;
          }
          if (const auto why = failing(buffers)) {
            const std::string told = goodbye_frames(*why, false);
            // Whatever part of it went out, nothing may follow: the client would read Beast's
            // frame as the rest of a cut one. Only when none of it went does Beast's go instead.
            if (::send(socket_.native_handle(), told.data(), told.size(),
                       MSG_DONTWAIT | MSG_NOSIGNAL) > 0) {
              done(std::move(handler));
              return;
            }
          }
          socket_.async_write_some(buffers, std::move(handler));
        },
        token, buffers);
  }

 private:
  // Why Beast fails the connection, when `buffers` are its close frame for it: a server's close
  // frame (FIN and opcode 8, unmasked) of two bytes, its code.
  template <typename Buffers>
  static std::optional<Reason> failing(const Buffers& buffers) {
    std::array<std::uint8_t, 4> frame{};
    if (boost::asio::buffer_size(buffers) != frame.size()) return std::nullopt;
    boost::asio::buffer_copy(boost::asio::buffer(frame), buffers);
    if (frame[0] != 0x88 || frame[1] != 2) return std::nullopt;
    const int code = frame[2] << 8 | frame[3];
    if (code == 1002) return broke_the_framing();
    if (code == 1007) return text_not_utf8();
    return std::nullopt;
  }

  tcp::socket socket_;
  std::shared_ptr<Outbox> out_;
  bool reading_stopped_ = false;
};

// Beast closes the stream under a WebSocket through these, found by argument-dependent lookup.
inline void teardown(boost::beast::role_type role, TellingSocket& socket,
                     boost::system::error_code& ec) {
  socket.detach();
  boost::beast::websocket::teardown(role, socket.next_layer(), ec);
}

template <typename Handler>
void async_teardown(boost::beast::role_type role, TellingSocket& socket, Handler&& handler) {
  socket.detach();
  boost::beast::websocket::async_teardown(role, socket.next_layer(),
                                          std::forward<Handler>(handler));
}

}  // namespace qv::relay
