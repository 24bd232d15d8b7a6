// The relay's HTTP side with a plain socket client: files, types, refusals and the sniff deadline.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>

#include "qv_relay/http.h"
#include "qv_relay/read_buffer.h"
#include "qv_relay/request_head.h"
#include "raw_client.h"
#include "relay_fixture.h"
#include "web_root.h"

namespace qv {
namespace {

using test::web_dir;

// Sends `request` (possibly nothing) from `from` and reads until the relay closes.
std::string ask(std::uint16_t port, std::string_view request, const char* from = "127.0.0.1") {
  const int fd = test::dial(port, from);
  if (fd < 0) return "connect failed";
  if (!request.empty()) (void)::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  timeval tv{5, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  std::string answer;
  char buf[4096];
  for (;;) {
    const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) break;
    answer.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return answer;
}

std::string body_of(const std::string& answer) {
  const auto at = answer.find("\r\n\r\n");
  return at == std::string::npos ? "" : answer.substr(at + 4);
}

const std::string kFixed =
    "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 20\r\nConnection: "
    "close\r\n\r\nQuorvane relay is up";
const std::string kNotFound =
    "HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\nConnection: close\r\n\r\nNot found";

TEST(RelayHttp, ServesTheWebRootAndRefusesTheRest) {
  const test::ScratchDir& dir = web_dir();
  std::ofstream(dir / "web/index.html") << "<html>hi</html>";
  std::ofstream(dir / "web/app.js") << "go()";
  std::ofstream(dir / "web/data") << "raw";
  std::ofstream(dir / "secret") << "keep out";
  std::filesystem::create_symlink(dir / "secret", dir / "web/link.html");
  relay::set_web_root(dir.path());  // the first root stays
  ASSERT_EQ(relay::web_root(), dir / "web");

  auto server = test::start_relay();
  ASSERT_TRUE(server);
  const std::uint16_t port = server->port();
  const std::string index = ask(port, "GET / HTTP/1.1\r\nHost: x\r\n\r\n");
  EXPECT_EQ(index,
            "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: 15\r\n"
            "Cache-Control: no-cache\r\nConnection: close\r\n\r\n<html>hi</html>");
  EXPECT_EQ(body_of(ask(port, "GET\r\n\r\n")), "<html>hi</html>");

  struct Case {
    std::string request;
    std::string expected;  // a whole answer, or the content type of a served file
  };
  const Case cases[] = {
      {"GET /app.js?v=3 HTTP/1.1\r\n\r\n", "text/javascript; charset=utf-8"},
      {"GET /data HTTP/1.1\r\n\r\n", "application/octet-stream"},
      {"GET /../secret HTTP/1.1\r\n\r\n", kFixed},
      {"GET /%2e%2e/secret HTTP/1.1\r\n\r\n", kNotFound},
      {std::string("GET /index.html\0x HTTP/1.1\r\n\r\n", 31), kNotFound},
      {"GET /index\x01.html HTTP/1.1\r\n\r\n", kNotFound},
      {"GET /link.html HTTP/1.1\r\n\r\n", kNotFound},  // a link out of the root
      {"GET /missing.png HTTP/1.1\r\n\r\n", kNotFound},
      {"GET //etc/passwd HTTP/1.1\r\n\r\n", kNotFound},
      {"POST / HTTP/1.1\r\nContent-Length: 2\r\n\r\nhi", kFixed},
      {"HEAD / HTTP/1.1\r\n\r\n", kFixed},
      // The words of an upgrade elsewhere than in an Upgrade header ask for nothing.
      {"GET / HTTP/1.1\r\nX-Note: upgrade: websocket\r\n\r\n", "text/html; charset=utf-8"},
      {"GET /x?upgrade: websocket HTTP/1.1\r\nUpgrade-Insecure-Requests: 1\r\n\r\n", kNotFound},
  };
  for (const Case& c : cases) {
    const std::string answer = ask(port, c.request);
    if (c.expected.starts_with("HTTP/")) {
      EXPECT_EQ(answer, c.expected) << c.request;
    } else {
      EXPECT_NE(answer.find("Content-Type: " + c.expected + "\r\n"), std::string::npos)
          << c.request << " -> " << answer;
    }
  }
}

// Nothing at all gets the fixed reply once the head's deadline has passed; a head that never ends
// is answered as far as it got. Until then the relay waits for the head: a late one still
// upgrades (ALateUpgradeHeadStillUpgrades).
TEST(RelayHttp, SilentAndSlowClientsAreAnsweredAtTheHeadDeadline) {
  relay::Options o;
  o.hello_deadline = std::chrono::milliseconds(500);
  auto server = test::start_relay(o);
  ASSERT_TRUE(server);
  EXPECT_EQ(ask(server->port(), ""), kFixed);
  const std::string cut_short = ask(server->port(), "GET / HTTP/1.1\r\nHo");
  EXPECT_TRUE(cut_short.starts_with("HTTP/1.1 ")) << cut_short;
}

TEST(RelayHttp, OnlyAnUpgradeHeaderAsksForAWebSocket) {
  const std::pair<std::string_view, bool> cases[] = {
      {"GET / HTTP/1.1\r\nUpgrade: websocket\r\n\r\n", true},
      {"GET / HTTP/1.1\r\nhost: x\r\nUPGRADE:\tWebSocket \r\n\r\n", true},
      {"GET / HTTP/1.1\r\nUpgrade: h2c, websocket\r\n\r\n", true},
      {"GET / HTTP/1.1\r\nUpgrade: websockets\r\n\r\n", false},
      {"GET /upgrade: websocket HTTP/1.1\r\n\r\n", false},
      {"GET / HTTP/1.1\r\nX-Upgrade: websocket\r\n\r\n", false},
      {"GET / HTTP/1.1\r\n\r\nUpgrade: websocket\r\n\r\n", false},  // a body, not a header
      {"GET / HTTP/1.1\r\nUpgrade: webso", false},                       // cut short
  };
  for (const auto& [head, websocket] : cases) {
    EXPECT_EQ(relay::asks_websocket(head), websocket) << head;
  }
}

// Sniffing looks at a request head until its first empty line, or until a look is full: a head
// that fills one without ending has come as far as sniffing goes, and one a byte short has not.
TEST(RelayHttp, AHeadHasComeAtItsEmptyLineOrOnceItFillsALook) {
  const auto long_head = [](std::size_t bytes) { return "GET /" + std::string(bytes - 5, 'a'); };
  const struct {
    std::string peeked;
    bool come;
  } cases[] = {
      {"GET / HTTP/1.1\r\nHost: x\r\n\r\n", true},
      {"GET / HTTP/1.1\r\nHost: x\r\n", false},
      {long_head(relay::kPeekBytes - 1), false},
      {long_head(relay::kPeekBytes), true},
      {long_head(relay::kPeekBytes + 1), true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(relay::head_has_come(c.peeked), c.come) << c.peeked.size() << " bytes";
  }
}

// A head that comes late, whole or in two pieces (a segment lost and sent again), still opens a
// WebSocket, however its Upgrade header is written.
TEST(RelayHttp, ALateUpgradeHeadStillUpgrades) {
  auto server = test::start_relay();
  ASSERT_TRUE(server);
  const struct {
    std::string first, rest;
    int delay_ms;
  } cases[] = {
      {"", "GET / HTTP/1.1\r\nHost: x\r\nUpgrade: websocket\r\n", 600},
      {"GET / HTTP/1.1\r\nHost: x\r\nUpgr", "ade:WebSocket\r\n", 3000},
  };
  const std::string_view tail =
      "Connection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
      "Sec-WebSocket-Version: 13\r\n\r\n";
  std::vector<int> fds;
  for (const auto& c : cases) {
    fds.push_back(test::dial(server->port()));
    ASSERT_GE(fds.back(), 0);
    test::send_all(fds.back(), c.first);
  }
  // What the relay spends meanwhile, which would be a processor if it spun on the bytes waiting
  // unread, relay_abuse's case 29 measures.
  const auto t0 = std::chrono::steady_clock::now();
  for (std::size_t i = 0; i < fds.size(); ++i) {
    std::this_thread::sleep_until(t0 + std::chrono::milliseconds(cases[i].delay_ms));
    test::send_all(fds[i], cases[i].rest + std::string(tail));
  }
  for (std::size_t i = 0; i < fds.size(); ++i) {
    std::string answer(12, '\0');
    ASSERT_TRUE(test::readable_within(fds[i], 5000)) << i;
    const ssize_t n = ::recv(fds[i], answer.data(), answer.size(), 0);
    answer.resize(static_cast<std::size_t>(std::max<ssize_t>(0, n)));
    EXPECT_EQ(answer, "HTTP/1.1 101") << i;
    ::close(fds[i]);
  }
}

// Sockets and files of the web root this process has open.
std::size_t sockets_and_web_files() {
  std::size_t n = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    const std::string target = std::filesystem::read_symlink(entry.path(), ec).string();
    n += target.starts_with("socket:") || target.starts_with((web_dir() / "web").string());
  }
  return n;
}

// Downloads that take nothing hold a socket and an open file each. The relay holds no more of
// both together than its budget: those from the same address past it are told to come back, and
// a newcomer from another address still gets its page, in the place of one of them.
TEST(RelayHttp, ServedFilesCountAgainstTheDescriptorBudget) {
  const test::ScratchDir& dir = web_dir();
  std::ofstream(dir / "web/index.html") << "<html>hi</html>";
  std::ofstream(dir / "web/slow.bin", std::ios::binary) << std::string(4 << 20, 's');
  relay::Options o;
  o.places.descriptors = 6;
  auto server = test::start_relay(o);
  ASSERT_TRUE(server);
  const std::size_t before = sockets_and_web_files();
  std::vector<int> downloads;
  for (int i = 0; i < 6; ++i) {
    downloads.push_back(test::dial(server->port(), "127.0.0.1", 4096));
    ASSERT_GE(downloads.back(), 0);
    test::send_all(downloads.back(), "GET /slow.bin HTTP/1.1\r\n\r\n");
    ASSERT_TRUE(test::readable_within(downloads.back(), 5000));  // its answer has begun
  }
  const auto relay_holds = [&] { return sockets_and_web_files() - before - downloads.size(); };
  EXPECT_TRUE(test::wait_for([&] { return relay_holds() <= 6; }))
      << relay_holds();
  EXPECT_EQ(body_of(ask(server->port(), "GET / HTTP/1.1\r\n\r\n", "127.0.0.2")),
            "<html>hi</html>");
  for (const int fd : downloads) ::close(fd);
}

long resident_kib() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.starts_with("VmRSS:")) return std::stol(line.substr(6));
  }
  return -1;
}

// Clients that ask for a large file and do not read hold a piece of it each, not a copy, and are
// cut off once the send deadline passes with nothing taken: what they got is short of the whole.
TEST(RelayHttp, ClientsThatDoNotReadHoldLittleAndAreCutOff) {
  constexpr std::size_t kFileBytes = 8 * 1024 * 1024;
  std::ofstream(web_dir() / "web/big.wasm", std::ios::binary) << std::string(kFileBytes, 'w');
  relay::Options o;
  o.send_deadline = std::chrono::milliseconds(150);
  auto server = test::start_relay(o);
  ASSERT_TRUE(server);

  const long before = resident_kib();
  std::vector<int> clients;
  for (int i = 0; i < 8; ++i) {
    clients.push_back(test::dial(server->port(), "127.0.0.1", 4096));
    ASSERT_GE(clients.back(), 0);
    test::send_all(clients.back(), "GET /big.wasm HTTP/1.1\r\n\r\n");
  }
  // Every answer has begun: a copy would have been read whole by then. Whole copies would be
  // 64 MB.
  for (const int fd : clients) ASSERT_TRUE(test::readable_within(fd, 5000));
  EXPECT_LT(resident_kib() - before, 20 * 1024);
  // None reads, so each is cut off once the deadline passes.
  ASSERT_TRUE(test::wait_for([&] { return server->connections() == 0; }));

  for (const int fd : clients) {
    std::size_t got = 0;
    char buf[65536];
    while (test::readable_within(fd, 5000)) {
      const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    EXPECT_LT(got, kFileBytes);
    ::close(fd);
  }
}

TEST(RelayHttp, ContentTypes) {
  const std::pair<const char*, const char*> cases[] = {
      {"/a.html", "text/html; charset=utf-8"}, {"/a.wasm", "application/wasm"},
      {"/a.css", "text/css"},                  {"/a.png", "image/png"},
      {"/a.jpg", "image/jpeg"},                {"/a.jpeg", "image/jpeg"},
      {"/a.svg", "image/svg+xml"},             {"/a.ico", "image/x-icon"},
      {"/a.json", "application/json"},         {"/a.ogg", "audio/ogg"},
      {"/a.PNG", "application/octet-stream"},  {"/noext", "application/octet-stream"},
  };
  for (const auto& [path, type] : cases) EXPECT_EQ(relay::mime_for_path(path), type) << path;
}

}  // namespace
}  // namespace qv
