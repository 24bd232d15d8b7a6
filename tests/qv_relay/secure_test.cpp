// wss:// relays: the network client through a TLS front on loopback with a made-up authority,
// the certificate and host-name checks, and redirects from ws:// on to wss:// (never back).
#include "relay_fixture.h"
#include "tls_front.h"
#include "../common/network_threads.h"

namespace qv {
namespace {

using test::LoopbackFront;
using test::Peer;

std::string url(const char* scheme, const char* host, const LoopbackFront& front) {
  return std::string(scheme) + "://" + host + ":" + std::to_string(front.port()) + "/";
}

net::NetClient::Options trusting(const test::TestAuthority& authority) { return {authority.pem}; }

// Greets the relay and creates a room: the whole way there and back.
void round_trip(Peer& p, const char* name) {
  p.await<relay_msg::Welcome>();
  EXPECT_EQ(p.link->status().state, LinkStatus::State::Connected);
  p.link->send(client_msg::Hello{net::PROTOCOL_VERSION, name});
  p.link->send(client_msg::CreateRoom{});
  const auto room = p.await<relay_msg::RoomState>();
  // Guards the index below. A failed ASSERT leaves only this helper, and the calling test runs on.
  ASSERT_EQ(room.players.size(), 1u);
  EXPECT_EQ(room.players[0].name, name);
}

// If the link has not failed in time, this notes a test failure and still returns the error text
// as it stands, so the caller's comparison runs either way.
std::string failure_of(const net::NetClient& link) {
  EXPECT_TRUE(test::wait_for([&] { return link.status().failed(); }));
  return link.status().error;
}

TEST(SecureRelay, HelloRoundTripThroughATlsFront) {
  auto server = test::start_relay();
  ASSERT_TRUE(server);
  const test::TestAuthority authority;
  const auto identity = authority.issue("DNS:localhost");
  const LoopbackFront front({&identity, server->port(), ""});
  Peer p(url("wss", "localhost", front), trusting(authority));
  round_trip(p, "Secure");
  EXPECT_EQ(front.server_name(), "localhost");  // SNI
}

TEST(SecureRelay, RefusedServersSayWhy) {
  const test::TestAuthority authority;
  const auto localhost = authority.issue("DNS:localhost");
  const auto elsewhere = authority.issue("DNS:relay.example,IP:10.0.0.1");
  // Valid from two days ago (-172800 seconds) until one day ago, so only the date is wrong: the
  // name and the authority would both pass.
  const auto expired = authority.issue("DNS:localhost", -2 * 86400, -86400);
  // No relay stands behind these fronts: each connection has to fail before there is anything to
  // pass on.
  const LoopbackFront good({&localhost, 0, ""}), other({&elsewhere, 0, ""}),
      old({&expired, 0, ""});
  // A server that answers in plain HTTP, as a ws:// relay does.
  const LoopbackFront plain({nullptr, 0, "ws://127.0.0.1:1/"});
  const struct {
    std::string url;
    bool trusted;
    // Compared as a prefix, so the last case can stop at the bracket and leave the detail after it
    // open.
    std::string text;
  } cases[] = {
      {url("wss", "localhost", good), false, "the server's certificate is not trusted"},
      {url("wss", "localhost", other), true, "the server's certificate is for another host"},
      {url("wss", "127.0.0.1", good), true, "the server's certificate is for another host"},
      {url("wss", "localhost", old), true, "the server's certificate has expired"},
      {url("wss", "127.0.0.1", plain), true, "the TLS handshake failed ("},
  };
  std::vector<std::unique_ptr<net::NetClient>> links;
  // Every link is started before the first is waited on; links[i] belongs to cases[i].
  for (const auto& c : cases) {
    links.push_back(
        net::NetClient::connect(c.url, c.trusted ? trusting(authority) : net::NetClient::Options{}));
  }
  for (std::size_t i = 0; i < links.size(); ++i) {
    EXPECT_TRUE(failure_of(*links[i]).starts_with("Could not connect: " + cases[i].text))
        << cases[i].url << ": " << links[i]->status().error;
  }
}

TEST(SecureRelay, RedirectsGoFromPlainToSecureUpToThree) {
  auto server = test::start_relay();
  ASSERT_TRUE(server);
  const test::TestAuthority authority;
  const auto by_address = authority.issue("IP:127.0.0.1");
  const auto by_name = authority.issue("DNS:localhost");
  // Built from the far end back, since each front needs the port of the next: three_away, to_wss,
  // to_front, front makes three redirects, and four_away adds a fourth. The two secure hops hold
  // certificates for different hosts, so each must be checked against its own address, not the
  // first one.
  const LoopbackFront front({&by_address, server->port(), ""});
  const LoopbackFront to_front({&by_name, 0, url("wss", "127.0.0.1", front)});
  const LoopbackFront to_wss({nullptr, 0, url("wss", "localhost", to_front)});
  const LoopbackFront three_away({nullptr, 0, url("ws", "127.0.0.1", to_wss)});
  const LoopbackFront four_away({nullptr, 0, url("ws", "127.0.0.1", three_away)});
  // A secure server may not send us back to plain ws://, where anyone on the way could answer.
  const LoopbackFront downgrade(
      {&by_name, 0, "ws://127.0.0.1:" + std::to_string(server->port()) + "/"});

  Peer p(url("ws", "127.0.0.1", three_away), trusting(authority));
  round_trip(p, "Wanderer");
  auto too_far = net::NetClient::connect(url("ws", "127.0.0.1", four_away), trusting(authority));
  EXPECT_EQ(failure_of(*too_far), "Could not connect: too many redirects");
  auto insecure = net::NetClient::connect(url("wss", "localhost", downgrade), trusting(authority));
  EXPECT_EQ(failure_of(*insecure),
            "Could not connect: the secure server sent us to an insecure address");
}

}  // namespace
}  // namespace qv
