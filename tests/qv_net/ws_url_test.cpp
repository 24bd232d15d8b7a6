// Taking relay addresses apart: schemes, default ports, IPv6 literals and what is refused.
#include "qv_net/ws_url.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

using net::WsUrl;

// Runs addresses through the parser, which returns either the parts or a text saying why it
// refused, and compares that result with a table. Accepted addresses must give the secure flag,
// host, port and path, with port 80 or 443 and the path "/" filled in when absent.
TEST(WsUrl, PartsOfAddresses) {
  const std::pair<const char*, WsUrl> cases[] = {
      {"ws://relay.example", {false, "relay.example", "80", "/"}},
      {"wss://relay.example", {true, "relay.example", "443", "/"}},
      {"ws://10.0.0.5:7777", {false, "10.0.0.5", "7777", "/"}},
      {"wss://relay.example:8443/games?room=1", {true, "relay.example", "8443", "/games?room=1"}},
      {"ws://[::1]:7777/", {false, "::1", "7777", "/"}},
      {"wss://[2001:db8::2]", {true, "2001:db8::2", "443", "/"}},
  };
  for (const auto& [text, parts] : cases) {
    const auto parsed = net::parse_ws_url(text);
    // The refusal text is read only when the assertion fails; on a parsed address that std::get
    // would throw.
    ASSERT_TRUE(std::holds_alternative<WsUrl>(parsed)) << text << ": " << std::get<std::string>(parsed);
    EXPECT_EQ(std::get<WsUrl>(parsed), parts) << text;
  }
  // Parsing strips the brackets from an IPv6 host, so the header must put them back to keep the
  // port apart. The port is written even when it is the default.
  EXPECT_EQ(net::host_header({false, "::1", "7777", "/"}), "[::1]:7777");
  EXPECT_EQ(net::host_header({true, "relay.example", "443", "/"}), "relay.example:443");
}

TEST(WsUrl, RefusedAddressesSayWhy) {
  // An unclosed bracket counts as a missing host. Ports 0 and 65536 lie just outside the valid
  // range, and 80x shows that digits followed by anything else are refused.
  const std::pair<const char*, const char*> cases[] = {
      {"http://relay.example/", "not a ws:// or wss:// address"},
      {"relay.example:7777", "not a ws:// or wss:// address"},
      {"ws://", "no host in the address"},
      {"wss://:443/", "no host in the address"},
      {"ws://[::1", "no host in the address"},
      {"ws://host:", "no valid port in the address"},
      {"ws://host:0", "no valid port in the address"},
      {"ws://host:65536", "no valid port in the address"},
      {"ws://host:80x", "no valid port in the address"},
  };
  for (const auto& [text, why] : cases) {
    const auto parsed = net::parse_ws_url(text);
    ASSERT_TRUE(std::holds_alternative<std::string>(parsed)) << text;
    EXPECT_EQ(std::get<std::string>(parsed), why) << text;
  }
}

}  // namespace
}  // namespace qv
