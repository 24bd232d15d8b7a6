// NetClient: the WebSocket connection to a relay (over TLS for wss://), driven by its own network
// thread on Beast.
#include <utility>  // before Boost: GCC 12 needs std::exchange declared first

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <openssl/crypto.h>
#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include <atomic>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

#include "qv_base/utf8.h"
#include "qv_net/messages.h"
#include "qv_net/net_client.h"
#include "qv_net/wire_text.h"
#include "qv_net/ws_url.h"

namespace qv::net {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;
using asio::awaitable;
using asio::use_awaitable;
using namespace std::chrono_literals;

namespace {

constexpr std::size_t kMaxMessage = 1024 * 1024;
constexpr int kMaxRedirects = 3;
// Covers the whole of one hop: TCP connect, TLS and the WebSocket handshake.
constexpr auto kConnectTimeout = 10s;
// How long a dropped link waits for the relay to answer its goodbye before it simply hangs up, and
// how long a relay that said goodbye has to finish before we hang up on it.
constexpr auto kCloseWait = 1s;
// How often the link looks whether the relay has begun to close it.
constexpr auto kHangUpCheck = 50ms;

// The memory one waiting message holds: its bytes in a heap block (a header, rounded to 16 bytes)
// and the vector that owns them.
std::size_t held_bytes(const codec::Bytes& message) {
  return sizeof(codec::Bytes) + (message.size() + 8 + 15) / 16 * 16;
}

}  // namespace

struct NetClient::Shared {
  mutable std::mutex mutex;
  std::deque<codec::Bytes> outgoing;
  std::deque<codec::Bytes> incoming;
  std::size_t incoming_held = 0;  // what `incoming` holds, as held_bytes counts it
  LinkStatus status;
  bool owner_gone = false;
  bool writer_waiting = false;
  bool stopped = false;  // once set, the network thread ends as soon as it can
  // The network thread's context while it runs; cleared (under `mutex`) before it goes away, so
  // the main thread never posts into a destroyed context.
  asio::io_context* ioc = nullptr;
  std::optional<asio::steady_timer> wake;  // the writer's

  void set_status(LinkStatus s) {
    std::lock_guard lock(mutex);
    if (!status.failed()) status = std::move(s);
  }
  void fail(std::string text) { set_status({LinkStatus::State::Failed, std::move(text)}); }
  // Called with `mutex` held.
  void wake_writer() {
    if (!writer_waiting || !ioc) return;
    writer_waiting = false;
    asio::post(*ioc, [this] {
      if (wake) wake->cancel();
    });
  }
  // Called with `mutex` held. Ends the network thread's context, or keeps one that has not run
  // yet from ever running.
  void stop() {
    stopped = true;
    if (ioc) ioc->stop();
  }
};

namespace {

using PlainWs = websocket::stream<beast::tcp_stream>;
using SecureWs = websocket::stream<beast::ssl_stream<beast::tcp_stream>>;

// How one hop of the connection ended: the handshake is done, the server sent us elsewhere, or
// the reason it failed.
struct Opened {};
struct Redirect {
  WsUrl to;
};
using Hop = std::variant<Opened, Redirect, std::string>;

// When the relay was last heard from: any message, or the answer to a ping. Network thread only.
struct Pulse {
  std::chrono::steady_clock::time_point heard = std::chrono::steady_clock::now();
  void beat() { heard = std::chrono::steady_clock::now(); }
};

// Trust for wss://: the system's root certificates (plus the caller's extra ones), TLS 1.2 or
// newer, and the peer's certificate always checked.
std::optional<std::string> make_tls_context(std::optional<ssl::context>& tls,
                                            const std::string& extra_roots_pem) {
  tls.emplace(ssl::context::tls_client);
  SSL_CTX_set_min_proto_version(tls->native_handle(), TLS1_2_VERSION);
  tls->set_verify_mode(ssl::verify_peer);
  beast::error_code ec;
  tls->set_default_verify_paths(ec);
  if (ec) return "the system's root certificates could not be read (" + ec.message() + ")";
  if (!extra_roots_pem.empty()) {
    tls->add_certificate_authority(asio::buffer(extra_roots_pem), ec);
    if (ec) return "an extra root certificate could not be read (" + ec.message() + ")";
  }
  return std::nullopt;
}

// The name the certificate must carry, and the name the server is told it is being asked for
// (SNI; never an address, which that extension does not carry).
bool expect_host(SSL* ssl, const std::string& host) {
  beast::error_code not_an_address;
  asio::ip::make_address(host, not_an_address);
  if (!not_an_address) return X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), host.c_str()) == 1;
  SSL_set_hostflags(ssl, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);  // "*.example" yes, "r*.example" no
  return SSL_set_tlsext_host_name(ssl, host.c_str()) == 1 && SSL_set1_host(ssl, host.c_str()) == 1;
}

// Why a TLS handshake failed, in words a player can act on.
std::string tls_failure(const SSL* ssl, const beast::error_code& ec) {
  switch (SSL_get_verify_result(ssl)) {
    case X509_V_OK:  // the certificate was not the problem (or never arrived)
      return "the TLS handshake failed (" + ec.message() + ")";
    case X509_V_ERR_HOSTNAME_MISMATCH:
    case X509_V_ERR_IP_ADDRESS_MISMATCH:
      return "the server's certificate is for another host";
    case X509_V_ERR_CERT_HAS_EXPIRED:
      return "the server's certificate has expired";
    default:
      return "the server's certificate is not trusted";
  }
}

// Connects, shakes hands (TLS first on wss://) and reports how the hop ended.
template <class Ws>
awaitable<Hop> open_hop(Ws& ws, const WsUrl& url) {
  tcp::resolver resolver(co_await asio::this_coro::executor);
  beast::error_code ec;
  const auto endpoints = co_await resolver.async_resolve(
      url.host, url.port, asio::redirect_error(use_awaitable, ec));
  if (ec) co_return ec.message();
  auto& socket = beast::get_lowest_layer(ws);
  socket.expires_after(kConnectTimeout);
  co_await socket.async_connect(endpoints, asio::redirect_error(use_awaitable, ec));
  if (ec) co_return ec.message();
  if constexpr (std::is_same_v<Ws, SecureWs>) {
    auto& tls = ws.next_layer();
    if (!expect_host(tls.native_handle(), url.host)) co_return "the host name cannot be checked";
    co_await tls.async_handshake(ssl::stream_base::client, asio::redirect_error(use_awaitable, ec));
    if (ec) co_return tls_failure(tls.native_handle(), ec);
  }
  websocket::response_type res;
  co_await ws.async_handshake(res, host_header(url), url.target,
                              asio::redirect_error(use_awaitable, ec));
  socket.expires_never();
  if (!ec) co_return Opened{};
  const auto status = res.result_int();
  const auto location = res.find(http::field::location);
  if (ec != websocket::error::upgrade_declined || status < 300 || status > 399 ||
      location == res.end()) {
    co_return ec.message();
  }
  auto next = parse_ws_url(std::string_view(location->value().data(), location->value().size()));
  if (auto* why = std::get_if<std::string>(&next)) {
    co_return "the server sent us to an address we cannot follow (" + *why + ")";
  }
  co_return Redirect{std::get<WsUrl>(std::move(next))};
}

// Ends the network thread (from the thread itself).
void stop_link(NetClient::Shared& sh) {
  std::lock_guard lock(sh.mutex);
  sh.stop();
}

// Says goodbye once everything queued is sent. A relay that never answers the goodbye would keep
// the close waiting for ever, so the thread stops after kCloseWait in any case.
template <class Ws>
awaitable<void> close_link(std::shared_ptr<NetClient::Shared> sh, Ws& ws) {
  asio::steady_timer deadline(co_await asio::this_coro::executor, kCloseWait);
  deadline.async_wait([sh](beast::error_code) { stop_link(*sh); });
  beast::error_code ec;
  co_await ws.async_close(websocket::close_reason{}, asio::redirect_error(use_awaitable, ec));
  stop_link(*sh);
}

// Sends what the main thread queues, in order, and a ping every `ping_every` in between.
template <class Ws>
awaitable<void> writer(std::shared_ptr<NetClient::Shared> sh, Ws& ws,
                       std::chrono::milliseconds ping_every) {
  auto next_ping = std::chrono::steady_clock::now() + ping_every;
  for (;;) {
    std::optional<codec::Bytes> next;
    bool gone = false;
    {
      std::lock_guard lock(sh->mutex);
      if (sh->status.failed()) co_return;
      if (!sh->outgoing.empty()) {
        next = std::move(sh->outgoing.front());
        sh->outgoing.pop_front();
      } else if (sh->owner_gone) {
        gone = true;
      } else {
        sh->writer_waiting = true;
      }
    }
    if (gone) {
      co_await close_link(sh, ws);
      co_return;
    }
    beast::error_code ec;
    if (next) {
      ws.binary(true);
      co_await ws.async_write(asio::buffer(*next), asio::redirect_error(use_awaitable, ec));
      if (ec) {
        sh->fail("Send failed: " + ec.message());
        stop_link(*sh);
        co_return;
      }
      continue;
    }
    if (std::chrono::steady_clock::now() >= next_ping) {
      co_await ws.async_ping({}, asio::redirect_error(use_awaitable, ec));
      if (ec) {
        sh->fail("Connection lost: " + ec.message());
        stop_link(*sh);
        co_return;
      }
      next_ping = std::chrono::steady_clock::now() + ping_every;
      continue;
    }
    // Until the main thread queues something (it cancels the wait) or the next ping is due.
    sh->wake->expires_at(next_ping);
    co_await sh->wake->async_wait(asio::redirect_error(use_awaitable, ec));
  }
}

// Why reading ended, for the player, when the relay gave no reason of its own.
std::string read_failure(const beast::error_code& ec) {
  // A close frame that could not be read is still the relay hanging up.
  if (ec == websocket::error::closed || ec == websocket::error::bad_close_code ||
      ec == websocket::error::bad_close_size || ec == websocket::error::bad_close_payload) {
    return "Server closed the connection";
  }
  if (ec == websocket::error::message_too_big) return std::string(kFloodedStatus);
  return "Connection lost: " + ec.message();
}

// Queues a received message for the main thread; false when the link is to end: its owner is
// gone, or the message would take what waits past its budget. The link fails then, and what
// waited is let go: it is what overran us.
bool hand_over(NetClient::Shared& sh, codec::Bytes message) {
  std::lock_guard lock(sh.mutex);
  if (sh.owner_gone) return false;
  const std::size_t held = held_bytes(message);
  if (sh.incoming_held + held > NetClient::kIncomingBudget) {
    sh.incoming.clear();
    sh.incoming_held = 0;
    if (!sh.status.failed()) sh.status = {LinkStatus::State::Failed, std::string(kFloodedStatus)};
    return false;
  }
  sh.incoming_held += held;
  sh.incoming.push_back(std::move(message));
  return true;
}

template <class Ws>
awaitable<void> reader(std::shared_ptr<NetClient::Shared> sh, std::shared_ptr<Pulse> pulse,
                       Ws& ws) {
  beast::flat_buffer buffer;
  for (;;) {
    buffer.clear();
    beast::error_code ec;
    co_await ws.async_read(buffer, asio::redirect_error(use_awaitable, ec));
    // A relay that ends the link says why in its close frame, for the player to read; the link
    // may still break while answering it. The words come from the other end: repaired, and
    // without control characters, before they reach a screen.
    if (const auto& said = ws.reason().reason; ec && !said.empty()) {
      sh->fail(without_controls({said.data(), said.size()}));
      break;
    }
    if (ec) {
      bool gone = false;
      {
        std::lock_guard lock(sh->mutex);
        gone = sh->owner_gone;
      }
      if (!gone) sh->fail(read_failure(ec));
      break;
    }
    pulse->beat();
    if (!ws.got_binary()) continue;
    const auto data = buffer.cdata();
    const auto* p = static_cast<const std::uint8_t*>(data.data());
    if (!hand_over(*sh, codec::Bytes(p, p + data.size()))) break;
  }
  stop_link(*sh);
}

// Beast answers a relay's close frame, or a frame that breaks the protocol (a close frame whose
// reason is not UTF-8 among them), with a close frame of its own and then waits for the relay to
// hang up before the read returns; a relay that keeps the socket open would keep the link
// "Connected" until the watchdog gave up on it. So once the stream is no longer open and we did
// not start the close, our side stops reading: the wait ends as if the relay had hung up, and the
// read says why. A relay that goes on sending even then is hung up on after kCloseWait.
// Beast tells of a close only through the read it ends, hence the look every kHangUpCheck.
template <class Ws>
awaitable<void> hang_up_watch(std::shared_ptr<NetClient::Shared> sh, Ws& ws) {
  asio::steady_timer timer(co_await asio::this_coro::executor);
  beast::error_code ec;
  do {
    timer.expires_after(kHangUpCheck);
    co_await timer.async_wait(asio::redirect_error(use_awaitable, ec));
    std::lock_guard lock(sh->mutex);
    if (sh->owner_gone || sh->status.failed()) co_return;
  } while (ws.is_open());
  beast::get_lowest_layer(ws).socket().shutdown(tcp::socket::shutdown_receive, ec);
  timer.expires_after(kCloseWait);
  co_await timer.async_wait(asio::redirect_error(use_awaitable, ec));
  sh->fail("Server closed the connection");
  stop_link(*sh);
}

// Fails the link once the relay has been silent for `limit`. Reading alone cannot tell: a read
// from a relay that went quiet (a frozen process, a cable pulled on the far side) waits for ever.
awaitable<void> watchdog(std::shared_ptr<NetClient::Shared> sh, std::shared_ptr<Pulse> pulse,
                         std::chrono::milliseconds limit) {
  asio::steady_timer timer(co_await asio::this_coro::executor);
  while (std::chrono::steady_clock::now() < pulse->heard + limit) {
    timer.expires_at(pulse->heard + limit);
    beast::error_code ec;
    co_await timer.async_wait(asio::redirect_error(use_awaitable, ec));
  }
  sh->fail("Connection lost: the relay stopped answering");
  stop_link(*sh);
}

// The link runs on a connected stream: reading, writing, watching for silence and for a close
// left hanging, each in a coroutine of its own.
template <class Ws>
void run_link(std::shared_ptr<NetClient::Shared> sh, std::shared_ptr<Ws> ws,
              const NetClient::Options& options, const asio::any_io_executor& executor) {
  beast::error_code ec;
  beast::get_lowest_layer(*ws).socket().set_option(tcp::no_delay(true), ec);
  auto pulse = std::make_shared<Pulse>();
  // Answers to our pings (and the relay's own pings) arrive inside a read without completing it.
  ws->control_callback([pulse](websocket::frame_type, beast::string_view) { pulse->beat(); });
  {
    std::lock_guard lock(sh->mutex);
    sh->wake.emplace(executor);
  }
  sh->set_status({LinkStatus::State::Connected, ""});
  asio::co_spawn(executor, [sh, pulse, ws]() -> awaitable<void> { co_await reader(sh, pulse, *ws); },
                 asio::detached);
  asio::co_spawn(
      executor,
      [sh, ws, every = options.ping_every]() -> awaitable<void> { co_await writer(sh, *ws, every); },
      asio::detached);
  asio::co_spawn(executor, watchdog(sh, pulse, options.silence_limit), asio::detached);
  asio::co_spawn(executor, [sh, ws]() -> awaitable<void> { co_await hang_up_watch(sh, *ws); },
                 asio::detached);
}

// One hop over a fresh stream; once it is open the link takes the stream over.
template <class Ws>
awaitable<Hop> try_hop(std::shared_ptr<NetClient::Shared> sh, std::shared_ptr<Ws> ws,
                       const WsUrl& url, const NetClient::Options& options) {
  ws->read_message_max(kMaxMessage);
  Hop hop = co_await open_hop(*ws, url);
  if (std::holds_alternative<Opened>(hop)) {
    run_link(sh, ws, options, co_await asio::this_coro::executor);
  }
  co_return hop;
}

// Follows at most three redirects. A plain address may send us on to a secure one, never the
// reverse: a redirect to ws:// after a TLS hop would hand the match to whoever forged it. `tls`
// belongs to the network thread and outlives every stream made on it.
awaitable<void> session(std::shared_ptr<NetClient::Shared> sh, std::string url_text,
                        NetClient::Options options, std::optional<ssl::context>& tls) {
  auto parsed = parse_ws_url(url_text);
  if (auto* why = std::get_if<std::string>(&parsed)) {
    sh->fail("Could not connect: " + *why);
    co_return;
  }
  WsUrl url = std::get<WsUrl>(std::move(parsed));
  const auto executor = co_await asio::this_coro::executor;
  for (int redirects = 0;; ++redirects) {
    Hop hop;
    if (url.secure) {
      if (!tls) {
        if (auto why = make_tls_context(tls, options.extra_roots_pem)) {
          sh->fail("Could not connect: " + *why);
          co_return;
        }
      }
      hop = co_await try_hop(sh, std::make_shared<SecureWs>(executor, *tls), url, options);
    } else {
      hop = co_await try_hop(sh, std::make_shared<PlainWs>(executor), url, options);
    }
    if (std::holds_alternative<Opened>(hop)) co_return;
    if (auto* why = std::get_if<std::string>(&hop)) {
      sh->fail("Could not connect: " + *why);
      co_return;
    }
    if (redirects == kMaxRedirects) {
      sh->fail("Could not connect: too many redirects");
      co_return;
    }
    WsUrl next = std::get<Redirect>(std::move(hop)).to;
    if (url.secure && !next.secure) {
      sh->fail("Could not connect: the secure server sent us to an insecure address");
      co_return;
    }
    url = std::move(next);
  }
}

bool valid_players(std::span<const LobbyPlayer> players) {
  for (std::size_t i = 0; i < players.size(); ++i) {
    const LobbyPlayer& p = players[i];
    if (p.slot != i || p.faction > 6 || p.team > 7) return false;
    if (p.computer() && p.ai_level >= kAiLevelCount) return false;
  }
  return true;
}

}  // namespace

bool valid_game_start(const relay_msg::GameStart& start) {
  return start.players.size() >= 2 && start.players.size() <= 8 && valid_players(start.players) &&
         start.slot < start.players.size() && !start.players[start.slot].computer();
}

bool valid_room_state(const relay_msg::RoomState& state) {
  return state.players.size() <= 8 && valid_players(state.players);
}

namespace {
std::atomic<int> g_network_threads{0};
}  // namespace

int network_threads_running() { return g_network_threads.load(); }

NetClient::NetClient(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}

std::unique_ptr<NetClient> NetClient::connect(std::string url, Options options) {
  auto sh = std::make_shared<Shared>();
  // Nobody waits for the thread: it ends by itself once the connection is over, and everything
  // it shares with the main thread lives in `Shared`.
  ++g_network_threads;
  std::thread([sh, url = std::move(url), options = std::move(options)]() mutable {
    {
      std::optional<ssl::context> tls;  // before the context: its streams go first
      asio::io_context ioc{1};
      {
        std::lock_guard lock(sh->mutex);
        sh->ioc = &ioc;
        if (sh->stopped) ioc.stop();  // dropped before the thread got going: run() returns at once
      }
      asio::co_spawn(ioc, session(sh, std::move(url), std::move(options), tls), asio::detached);
      ioc.run();
      std::lock_guard lock(sh->mutex);
      sh->wake.reset();
      sh->ioc = nullptr;
    }
    // OpenSSL keeps an error queue and random generators per thread; free them here rather than
    // in a thread-exit hook that may not have run when the process ends.
    OPENSSL_thread_stop();
    --g_network_threads;
  }).detach();
  return std::make_unique<NetClient>(std::move(sh));
}

std::unique_ptr<NetClient> NetClient::connect(std::string url) {
  return connect(std::move(url), Options{});
}

NetClient::~NetClient() {
  std::lock_guard lock(shared_->mutex);
  shared_->owner_gone = true;
  shared_->incoming.clear();
  shared_->incoming_held = 0;
  // Before the connection is up there is nobody to say goodbye to: stop at once rather than sit
  // out a handshake with a server that may never answer.
  if (shared_->status.state == LinkStatus::State::Connecting) {
    shared_->stop();
  } else {
    shared_->wake_writer();
  }
}

void NetClient::send(ClientMsg msg) {
  // A frame's commands beyond what one message carries go in further messages, in order.
  if (auto* commands = std::get_if<client_msg::Commands>(&msg)) {
    auto& list = commands->commands;
    std::erase_if(list, [](const Command& c) { return c.units.size() > codec::kMaxUnits; });
    while (list.size() > codec::kMaxListCommands) {
      const auto cut = list.begin() + static_cast<std::ptrdiff_t>(codec::kMaxListCommands);
      send(client_msg::Commands{std::vector<Command>(list.begin(), cut)});
      list.erase(list.begin(), cut);
    }
  }
  auto bytes = codec::encode_client_msg(msg);
  if (!bytes) return;
  std::lock_guard lock(shared_->mutex);
  if (shared_->status.failed()) return;
  shared_->outgoing.push_back(std::move(*bytes));
  shared_->wake_writer();
}

std::vector<RelayMsg> NetClient::poll() {
  std::vector<codec::Bytes> arrived;
  {
    std::lock_guard lock(shared_->mutex);
    auto& waiting = shared_->incoming;
    std::size_t taken = 0;
    while (!waiting.empty() &&
           (arrived.empty() || taken + held_bytes(waiting.front()) <= kPollBudget)) {
      taken += held_bytes(waiting.front());
      arrived.push_back(std::move(waiting.front()));
      waiting.pop_front();
    }
    shared_->incoming_held -= taken;
  }
  std::vector<RelayMsg> out;
  for (const codec::Bytes& bytes : arrived) {
    auto msg = codec::decode_relay_msg(bytes);
    if (!msg) continue;
    if (const auto* start = std::get_if<relay_msg::GameStart>(&*msg); start && !valid_game_start(*start)) {
      // Playing on would index players that do not exist: the link is unusable from here on.
      {
        std::lock_guard lock(shared_->mutex);
        shared_->status = {LinkStatus::State::Failed, "Connection lost: invalid game start"};
        shared_->stop();
      }
      break;
    }
    if (const auto* state = std::get_if<relay_msg::RoomState>(&*msg); state && !valid_room_state(*state)) {
      continue;
    }
    clean_text(*msg);
    out.push_back(std::move(*msg));
  }
  return out;
}

LinkStatus NetClient::status() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->status;
}

}  // namespace qv::net
