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
// Beast reads through here too, and what it reads is held back while the outbox holds back
// reading (its socket has not taken what waits): a client that does not read sends the relay
// nothing more to answer, not even a ping, beyond what Beast has read already (a buffer of
// tcp_frame_size bytes). How long reads were held back is kept, so that the relay does not count
// its own wait against what the client sent (server.cpp).
#pragma once

#include <utility>  // before Boost: GCC 12 needs std::exchange declared first

#include <sys/socket.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <boost/asio.hpp>
#include <boost/beast/websocket.hpp>

#include "qv_relay/goodbye.h"
#include "qv_relay/outbox.h"

namespace qv::relay {

class TellingSocket {
 public:
  using tcp = boost::asio::ip::tcp;
  using executor_type = tcp::socket::executor_type;
  using next_layer_type = tcp::socket;

  using Clock = std::chrono::steady_clock;

  explicit TellingSocket(tcp::socket socket)
      : socket_(std::move(socket)), read_gate_(socket_.get_executor()) {}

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
    may_read();
  }
  // The outbox may have stopped holding back reading: a read waiting for that looks again. On
  // the strand.
  void may_read() { read_gate_.cancel(); }
  // How long reads have been held back in all, a hold still going on included. On the strand.
  Clock::duration held_back() const {
    return held_since_ ? held_back_ + (Clock::now() - *held_since_) : held_back_;
  }

  template <typename Buffers, typename Token>
  auto async_read_some(const Buffers& buffers, Token&& token) {
    return boost::asio::async_compose<Token, void(boost::system::error_code, std::size_t)>(
        HeldBackRead<Buffers>{*this, buffers}, token, socket_);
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

  // A read that first waits, on the read gate, for as long as the outbox holds back reading.
  template <typename Buffers>
  struct HeldBackRead {
    TellingSocket& s;
    Buffers buffers;
    bool reading = false;

    template <typename Self>
    void operator()(Self& self, boost::system::error_code ec = {}, std::size_t n = 0) {
      if (reading) {
        self.complete(ec, n);
        return;
      }
      if (s.out_ && s.out_->holds_back_reading()) {
        if (!s.held_since_) s.held_since_ = Clock::now();
        s.read_gate_.expires_at(Clock::time_point::max());
        s.read_gate_.async_wait(std::move(self));
        return;
      }
      if (s.held_since_) s.held_back_ += Clock::now() - *std::exchange(s.held_since_, {});
      reading = true;
      s.socket_.async_read_some(buffers, std::move(self));
    }
  };

  tcp::socket socket_;
  std::shared_ptr<Outbox> out_;
  boost::asio::steady_timer read_gate_;
  Clock::duration held_back_{};
  std::optional<Clock::time_point> held_since_;  // while a read is held back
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
