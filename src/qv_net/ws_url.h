// WebSocket addresses: ws://host[:port][/path] and wss://host[:port][/path], taken apart for the
// network client (kept out of its Beast translation unit so that parsing builds and tests fast).
#pragma once

#include <string>
#include <string_view>
#include <variant>

namespace qv::net {

struct WsUrl {
  bool secure = false;  // wss://: the WebSocket runs over TLS
  std::string host;     // an IPv6 literal without its brackets
  std::string port;     // 80 for ws://, 443 for wss:// when the address names none
  std::string target;   // the path (and query) asked for, "/" at least

  friend bool operator==(const WsUrl&, const WsUrl&) = default;
};

// The address's parts, or why it is not one the client can reach (a player reads it).
std::variant<WsUrl, std::string> parse_ws_url(std::string_view url);

// What the handshake's Host header carries: host:port, an IPv6 literal in brackets.
std::string host_header(const WsUrl& url);

}  // namespace qv::net
