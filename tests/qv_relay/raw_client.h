// A WebSocket client on a plain socket, for playing a peer the game's own client would never be:
// one that binds a chosen loopback address, sends without reading, reads slowly or not at all.
// Shared by the relay's tests and its measuring programs.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "qv_net/messages.h"

namespace qv::test {

// A TCP socket of `type` (SOCK_STREAM with its flags) bound to the loopback address `from`, and in
// `to` the relay's loopback address of the same family at `port`; -1 when it cannot be bound. An
// IPv4 `from` is any of 127.0.0.0/8; an IPv6 one may be any address of a prefix routed to
// loopback (`ip -6 route add local fd51:7a2e:9c00::/48 dev lo`), bound without being configured
// on the interface, so that a crowd can come from thousands of /64s of one /48.
inline int bound_socket(const char* from, std::uint16_t port, int type, sockaddr_storage* to,
                        socklen_t* to_size) {
  const bool v6 = std::strchr(from, ':') != nullptr;
  const int fd = ::socket(v6 ? AF_INET6 : AF_INET, type | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  *to = {};
  int bound = -1;
  if (v6) {
    const int one = 1;
    ::setsockopt(fd, SOL_IP, IP_FREEBIND, &one, sizeof one);
    sockaddr_in6 local{};
    local.sin6_family = AF_INET6;
    ::inet_pton(AF_INET6, from, &local.sin6_addr);
    bound = ::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local);
    auto& addr = reinterpret_cast<sockaddr_in6&>(*to);
    addr.sin6_family = AF_INET6;
    addr.sin6_port = htons(port);
    addr.sin6_addr = in6addr_loopback;
    *to_size = sizeof addr;
  } else {
    sockaddr_in local{};
    local.sin_family = AF_INET;
    ::inet_pton(AF_INET, from, &local.sin_addr);
    bound = ::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local);
    auto& addr = reinterpret_cast<sockaddr_in&>(*to);
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    *to_size = sizeof addr;
  }
  if (bound != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// A TCP connection to the loopback address at `port` from the loopback address `from`
// (bound_socket), or -1. A receive buffer size other than 0 is set before connecting, so that a
// peer that does not read fills up soon; segments are then kept to the size an Ethernet link
// carries, since the sending side sizes its buffer by them and loopback's 64 KB segments would
// have it buffer megabytes. With `ack_with_data`, the acknowledgement that completes the
// connection waits for the first bytes sent (TCP_DEFER_ACCEPT on a connecting socket), so that
// they have come by the time the relay can accept it, as they have from across a network when the
// relay is slower to accept than the client to send; without, on loopback they often come a
// moment after.
inline int dial(std::uint16_t port, const char* from = "127.0.0.1", int receive_buffer = 0,
                bool ack_with_data = false) {
  sockaddr_storage addr{};
  socklen_t size = 0;
  const int fd = bound_socket(from, port, SOCK_STREAM, &addr, &size);
  if (fd < 0) return -1;
  if (ack_with_data) {
    const int seconds = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_DEFER_ACCEPT, &seconds, sizeof seconds);
  }
  if (receive_buffer > 0) {
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receive_buffer, sizeof receive_buffer);
    const int segment = 1460;
    ::setsockopt(fd, IPPROTO_TCP, TCP_MAXSEG, &segment, sizeof segment);
  }
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), size) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

inline void send_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

// Waits up to `ms` for the socket to have something to read (or an end); false on time-out.
inline bool readable_within(int fd, int ms) {
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, ms) > 0;
}

// One masked binary frame, as a client must send it. Its header may claim another size than the
// payload it carries.
inline std::string client_frame(std::span<const std::uint8_t> payload,
                                std::optional<std::uint64_t> claimed_size = std::nullopt) {
  std::string f;
  f.push_back(static_cast<char>(0x82));
  const std::uint64_t size = claimed_size.value_or(payload.size());
  if (size < 126) {
    f.push_back(static_cast<char>(0x80 | size));
  } else if (size <= 0xFFFF) {
    f.push_back(static_cast<char>(0x80 | 126));
    f.push_back(static_cast<char>(size >> 8));
    f.push_back(static_cast<char>(size));
  } else {
    f.push_back(static_cast<char>(0x80 | 127));
    for (int i = 7; i >= 0; --i) f.push_back(static_cast<char>(size >> (8 * i)));
  }
  f.append("\0\0\0\0", 4);  // a mask key of zeros: the payload goes as it is
  f.append(payload.begin(), payload.end());
  return f;
}

inline std::string client_frame(const ClientMsg& msg) {
  const auto bytes = codec::encode_client_msg(msg);
  return bytes ? client_frame(*bytes) : std::string();
}

// How a client sends its request: all at once as soon as it is connected, or its first bytes then
// and the rest once `before_the_rest` has returned; with the acknowledgement that completes the
// connection (dial).
struct Asking {
  bool ack_with_data = false;
  std::function<void()> before_the_rest;
};

// Sends `request` on `fd` as `asking` says, once it is connected.
inline void send_request(int fd, std::string_view request, const Asking& asking) {
  if (asking.before_the_rest) {
    const std::string_view first = request.substr(0, 8);
    send_all(fd, first);
    asking.before_the_rest();
    request.remove_prefix(first.size());
  }
  send_all(fd, request);
}

// A raw WebSocket client: the handshake done on construction, frames sent and read by hand.
class RawClient {
 public:
  RawClient(std::uint16_t port, const char* from = "127.0.0.1", int receive_buffer = 0,
            const Asking& asking = {})
      : fd_(dial(port, from, receive_buffer, asking.ack_with_data)) {
    if (fd_ < 0) return;
    send_request(fd_,
                 "GET / HTTP/1.1\r\nHost: x\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                 "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n",
                 asking);
    std::string head;
    char c = 0;
    // Byte by byte, so that no frame after the head is taken with it.
    while (head.find("\r\n\r\n") == std::string::npos && readable_within(fd_, 5000) &&
           ::recv(fd_, &c, 1, 0) == 1) {
      head.push_back(c);
    }
    upgraded_ = head.starts_with("HTTP/1.1 101");
  }
  ~RawClient() {
    if (fd_ >= 0) ::close(fd_);
  }
  RawClient(const RawClient&) = delete;
  RawClient& operator=(const RawClient&) = delete;

  bool upgraded() const { return upgraded_; }
  // Whether the relay has ended the connection, as far as it has been read.
  bool closed() const { return closed_; }
  // The close frame the relay sent, as far as it has been read: its code and its reason.
  struct CloseFrame {
    std::uint16_t code = 0;
    std::string reason;
  };
  const std::optional<CloseFrame>& close_frame() const { return close_frame_; }
  // The text of the last Error read, those dropped by `closed_within` too.
  const std::optional<std::string>& last_error() const { return last_error_; }
  int fd() const { return fd_; }
  void send(const ClientMsg& msg) { send_all(fd_, client_frame(msg)); }
  void send_raw(std::string_view bytes) { send_all(fd_, bytes); }

  // The next relay message, or nothing when none comes within `ms` or the relay has closed.
  std::optional<RelayMsg> read(int ms = 5000) {
    for (;;) {
      if (auto msg = take_frame()) return msg;
      if (closed_ || !readable_within(fd_, ms)) return std::nullopt;
      char buf[65536];
      const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
      if (n <= 0) {
        closed_ = true;
        return take_frame();
      }
      in_.append(buf, static_cast<std::size_t>(n));
    }
  }
  // Reads until a message of type T arrives; nothing when the relay closes or goes quiet first.
  template <typename T>
  std::optional<T> read_until(int ms = 5000) {
    while (auto msg = read(ms)) {
      if (T* t = std::get_if<T>(&*msg)) return *t;
    }
    return std::nullopt;
  }
  // Whether the relay still serves the connection: it answers a ping sent now, within `ms`, before
  // any close frame. A close the relay decided before it read the ping comes first, so a client
  // it has closed, or is closing, does not pass, however soon after the close this looks. What
  // comes meanwhile is read and dropped.
  bool answers_ping(int ms = 10'000) {
    const std::string token = "still there " + std::to_string(++pings_);
    std::string ping{static_cast<char>(0x89), static_cast<char>(0x80 | token.size())};
    ping.append("\0\0\0\0", 4);  // a mask key of zeros
    send_raw(ping + token);
    drop_until([&] { return last_pong_ == token || close_frame_; }, ms);
    return last_pong_ == token;
  }

  // Whether the relay ends the connection within `ms`, reading (and dropping) what comes first.
  bool closed_within(int ms) {
    drop_until([] { return false; }, ms);
    return closed_;
  }

 private:
  // Reads and drops what comes until `done` holds, the relay ends the connection or `ms` pass.
  template <typename Done>
  void drop_until(Done done, int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done() && !closed_ && std::chrono::steady_clock::now() < end) {
      if (!readable_within(fd_, 20)) continue;
      char buf[65536];
      const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
      if (n <= 0) {
        closed_ = true;
      } else {
        in_.append(buf, static_cast<std::size_t>(n));
        drop_frames();
      }
    }
  }

  // Drops the whole frames read so far, answering a close.
  void drop_frames() {
    while (in_.size() >= 2 && take_frame()) {
    }
  }

  // A whole server message from the frames read so far (unmasked; a large one comes in pieces),
  // decoded. A close frame is answered as a WebSocket client must, and our side of the
  // connection shut.
  std::optional<RelayMsg> take_frame() {
    while (in_.size() >= 2) {
      const auto b = [&](std::size_t i) { return static_cast<std::uint8_t>(in_[i]); };
      std::size_t at = 2;
      std::uint64_t size = b(1) & 0x7F;
      if (size == 126) {
        if (in_.size() < 4) return std::nullopt;
        size = (std::uint64_t{b(2)} << 8) | b(3);
        at = 4;
      } else if (size == 127) {
        if (in_.size() < 10) return std::nullopt;
        size = 0;
        for (std::size_t i = 2; i < 10; ++i) size = (size << 8) | b(i);
        at = 10;
      }
      if (in_.size() < at + size) return std::nullopt;
      const std::string payload = in_.substr(at, size);
      const std::uint8_t opcode = b(0) & 0x0F;
      const bool last = b(0) & 0x80;
      in_.erase(0, at + size);
      if (opcode == 0x8 && !close_answered_) {
        if (payload.size() >= 2) {
          close_frame_ = CloseFrame{
              static_cast<std::uint16_t>((static_cast<std::uint8_t>(payload[0]) << 8) |
                                         static_cast<std::uint8_t>(payload[1])),
              payload.substr(2)};
        }
        send_all(fd_, std::string_view("\x88\x80\0\0\0\0", 6));  // empty, masked
        ::shutdown(fd_, SHUT_WR);
        close_answered_ = true;
      }
      if (opcode == 0xA && !close_frame_) last_pong_ = payload;
      // Control frames and text carry nothing of ours.
      if (opcode == 0x2) {
        message_ = payload;
      } else if (opcode == 0x0 && joining_) {
        message_ += payload;
      } else {
        continue;
      }
      joining_ = !last;
      if (joining_) continue;
      auto msg = codec::decode_relay_msg(std::span(
          reinterpret_cast<const std::uint8_t*>(message_.data()), message_.size()));
      message_.clear();
      if (const auto* error = msg ? std::get_if<relay_msg::Error>(&*msg) : nullptr) {
        last_error_ = error->text;
      }
      return msg;
    }
    return std::nullopt;
  }

  int fd_;
  bool upgraded_ = false;
  bool closed_ = false;
  bool close_answered_ = false;
  bool joining_ = false;  // the pieces of a binary message
  std::optional<CloseFrame> close_frame_;
  std::optional<std::string> last_error_;
  std::string in_, message_;
  int pings_ = 0;
  std::string last_pong_;  // the payload of the last pong read before any close frame
};

}  // namespace qv::test
