// Taking WebSocket addresses apart.
#include "qv_net/ws_url.h"

#include <charconv>

namespace qv::net {

std::variant<WsUrl, std::string> parse_ws_url(std::string_view url) {
  WsUrl out;
  if (url.starts_with("wss://")) {
    out.secure = true;
    url.remove_prefix(6);
  } else if (url.starts_with("ws://")) {
    url.remove_prefix(5);
  } else {
    return std::string("not a ws:// or wss:// address");
  }
  // With no slash, substr(0, npos) takes all the rest as the authority.
  const auto slash = url.find('/');
  std::string_view authority = url.substr(0, slash);
  out.target = slash == std::string_view::npos ? "/" : std::string(url.substr(slash));

  std::string_view port;
  bool has_port = false;
  // Brackets are handled first because the colons inside an IPv6 literal would be taken for the
  // port's: [::1]:8080 gives host ::1, rest ":8080" and port 8080.
  if (authority.starts_with('[')) {
    const auto close = authority.find(']');
    if (close == std::string_view::npos) return std::string("no host in the address");
    out.host = std::string(authority.substr(1, close - 1));
    const std::string_view rest = authority.substr(close + 1);
    if (!rest.empty() && !rest.starts_with(':')) return std::string("no host in the address");
    has_port = !rest.empty();
    if (has_port) port = rest.substr(1);
  } else {
    const auto colon = authority.rfind(':');
    out.host = std::string(authority.substr(0, colon));
    has_port = colon != std::string_view::npos;
    if (has_port) port = authority.substr(colon + 1);
  }
  if (out.host.empty()) return std::string("no host in the address");
  // A bare colon, as in "host:", sets has_port and so fails below instead of getting the scheme's
  // default.
  if (!has_port) {
    out.port = out.secure ? "443" : "80";
    return out;
  }
  unsigned number = 0;
  const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), number);
  // from_chars stops at the first character that is no digit, so 80a parses as 80 and only the end
  // check refuses it; 70000 fits the unsigned and needs the range check.
  if (port.empty() || error != std::errc{} || end != port.data() + port.size() || number == 0 ||
      number > 65535) {
    return std::string("no valid port in the address");
  }
  out.port = std::string(port);
  return out;
}

// The port is written even when it is the default: ::1 and 80 give [::1]:80.
std::string host_header(const WsUrl& url) {
  const bool v6 = url.host.find(':') != std::string::npos;
  return (v6 ? "[" + url.host + "]" : url.host) + ":" + url.port;
}

}  // namespace qv::net
