// A relay that has gone quiet: it takes WebSocket clients one after another, completes the
// upgrade (or, if asked, never answers it), says what its script says (nothing unless given one)
// and then sends nothing, not even the answer to a ping, and never hangs up. It keeps reading, so
// a test can tell which frames arrived and when the client hung up.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace qv::test {

class SilentRelay {
 public:
  enum class Upgrade { Completed, NeverAnswered };
  // What the relay sends to each client right after the upgrade, on the relay's thread; it
  // writes through `send`.
  using Script = std::function<void(SilentRelay& relay, int fd)>;

  explicit SilentRelay(Upgrade upgrade = Upgrade::Completed, Script script = {})
      : upgrade_(upgrade), script_(std::move(script)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&addr), len) == 0 &&
        ::listen(listener_, 4) == 0 &&
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len) == 0) {
      port_ = ntohs(addr.sin_port);
    }
    thread_ = std::thread([this] { serve(); });
  }
  ~SilentRelay() {
    stop_ = true;
    thread_.join();
    ::close(listener_);
  }
  SilentRelay(const SilentRelay&) = delete;
  SilentRelay& operator=(const SilentRelay&) = delete;

  std::uint16_t port() const { return port_; }
  std::string url() const { return "ws://127.0.0.1:" + std::to_string(port_) + "/"; }

  int accepted() const { return accepted_; }
  int hung_up() const { return hung_up_; }  // connections the client closed
  int pings() const { return pings_; }
  int binaries() const { return binaries_; }
  int closes() const { return closes_; }

  // Writes every byte, waiting while the client's side is full; false once the client is gone
  // or the relay is being destroyed.
  bool send(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
      pollfd p{fd, POLLOUT, 0};
      if (stop_) return false;
      if (::poll(&p, 1, 20) <= 0) continue;
      const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
      if (n <= 0) return false;
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
  }

  // One unmasked, final server frame: 0x1 text, 0x2 binary, 0x8 close, 0x9 ping.
  static std::string frame(std::uint8_t opcode, std::string_view payload) {
    std::string out(1, static_cast<char>(0x80 | opcode));
    const std::size_t n = payload.size();
    if (n < 126) {
      out += static_cast<char>(n);
    } else if (n <= 0xFFFF) {
      out += static_cast<char>(126);
      for (int shift = 8; shift >= 0; shift -= 8) out += static_cast<char>(n >> shift & 0xFF);
    } else {
      out += static_cast<char>(127);
      for (int shift = 56; shift >= 0; shift -= 8) out += static_cast<char>(n >> shift & 0xFF);
    }
    return out + std::string(payload);
  }
  // A close frame with a status code and a reason, taken as given (valid UTF-8 or not).
  static std::string close_frame(std::uint16_t code, std::string_view reason) {
    std::string payload{static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
    return frame(0x8, payload + std::string(reason));
  }

 private:
  // Polls in short steps so that the destructor never waits long for the thread.
  bool readable(int fd) {
    pollfd p{fd, POLLIN, 0};
    while (!stop_) {
      if (::poll(&p, 1, 20) > 0) return true;
    }
    return false;
  }

  void serve() {
    while (readable(listener_)) {
      const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      ++accepted_;
      serve_one(fd);
      ::close(fd);
    }
  }

  void serve_one(int fd) {
    std::string in;
    bool upgraded = false;
    char buffer[4096];
    while (readable(fd)) {
      const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
      if (n <= 0) {
        ++hung_up_;
        return;
      }
      in.append(buffer, static_cast<std::size_t>(n));
      if (!upgraded) {
        const auto head_end = in.find("\r\n\r\n");
        if (head_end == std::string::npos || upgrade_ == Upgrade::NeverAnswered) continue;
        const std::string reply = "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\n"
                                  "Connection: Upgrade\r\nSec-WebSocket-Accept: " +
                                  accept_key(header(in.substr(0, head_end), "sec-websocket-key")) +
                                  "\r\n\r\n";
        ::send(fd, reply.data(), reply.size(), MSG_NOSIGNAL);
        in.erase(0, head_end + 4);
        upgraded = true;
        if (script_) script_(*this, fd);
      }
      count_frames(in);
    }
  }

  // Counts and removes the whole client frames at the front of `in` (client frames are masked).
  void count_frames(std::string& in) {
    for (;;) {
      if (in.size() < 2) return;
      const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(in[i]); };
      std::size_t length = byte(1) & 0x7f;
      std::size_t at = 2;
      if (length >= 126) {
        const std::size_t bytes = length == 126 ? 2 : 8;
        if (in.size() < at + bytes) return;
        length = 0;
        for (std::size_t i = 0; i < bytes; ++i) length = length << 8 | byte(at + i);
        at += bytes;
      }
      at += 4;  // the mask
      if (in.size() < at + length) return;
      switch (byte(0) & 0x0f) {
        case 0x2: ++binaries_; break;
        case 0x8: ++closes_; break;
        case 0x9: ++pings_; break;
        default: break;
      }
      in.erase(0, at + length);
    }
  }

  static std::string header(std::string_view head, std::string_view name) {
    std::string lower(head);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const auto at = lower.find(std::string(name) + ":");
    if (at == std::string::npos) return {};
    auto value = head.substr(at + name.size() + 1);
    value = value.substr(0, value.find("\r\n"));
    while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
    return std::string(value);
  }

  static std::string accept_key(const std::string& key) {
    const std::string text = key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(text.data(), text.size(), digest, &size, EVP_sha1(), nullptr);
    unsigned char encoded[4 * EVP_MAX_MD_SIZE];
    const int n = EVP_EncodeBlock(encoded, digest, static_cast<int>(size));
    return std::string(reinterpret_cast<const char*>(encoded), static_cast<std::size_t>(n));
  }

  Upgrade upgrade_;
  Script script_;
  int listener_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> accepted_{0}, hung_up_{0}, pings_{0}, binaries_{0}, closes_{0};
  std::thread thread_;
};

// Calls `done` every few milliseconds until it holds or `limit` has passed; whether it held.
template <class Done>
bool within(std::chrono::milliseconds limit, Done done) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

}  // namespace qv::test
