// NetClient: the WebSocket connection to a relay, driven by its own network thread on Beast.
#include <utility>  // before Boost: GCC 12 needs std::exchange declared first

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <deque>
#include <mutex>
#include <optional>
#include <thread>

#include "qv_net/messages.h"
#include "qv_net/net_client.h"

namespace qv::net {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using asio::awaitable;
using asio::use_awaitable;
using namespace std::chrono_literals;

namespace {

constexpr std::size_t kMaxMessage = 1024 * 1024;
constexpr int kMaxRedirects = 3;
constexpr auto kConnectTimeout = 10s;

struct Url {
  std::string host;
  std::string port;
  std::string target;
};

// ws://host[:port][/path]; anything else is refused with the reason.
std::variant<Url, std::string> parse_url(std::string_view url) {
  constexpr std::string_view kWs = "ws://";
  if (url.starts_with("wss://")) return std::string("secure connections (wss://) are not supported");
  if (!url.starts_with(kWs)) return std::string("not a ws:// address");
  url.remove_prefix(kWs.size());
  const auto slash = url.find('/');
  const std::string_view authority = url.substr(0, slash);
  Url out;
  out.target = slash == std::string_view::npos ? "/" : std::string(url.substr(slash));
  const auto colon = authority.rfind(':');
  if (colon != std::string_view::npos && authority.find(']') == std::string_view::npos) {
    out.host = std::string(authority.substr(0, colon));
    out.port = std::string(authority.substr(colon + 1));
  } else {
    out.host = std::string(authority);
    out.port = "80";
  }
  if (out.host.empty() || out.port.empty()) return std::string("no host in the address");
  return out;
}

}  // namespace

struct NetClient::Shared {
  mutable std::mutex mutex;
  std::deque<codec::Bytes> outgoing;
  std::deque<codec::Bytes> incoming;
  LinkStatus status;
  bool owner_gone = false;
  bool writer_waiting = false;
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
  void stop() {
    if (ioc) ioc->stop();
  }
};

namespace {

using Ws = websocket::stream<beast::tcp_stream>;

// Connects and shakes hands, following at most three redirects.
awaitable<std::optional<std::string>> open(Ws& ws, Url url) {
  tcp::resolver resolver(co_await asio::this_coro::executor);
  for (int redirects = 0;; ++redirects) {
    beast::error_code ec;
    const auto endpoints = co_await resolver.async_resolve(
        url.host, url.port, asio::redirect_error(use_awaitable, ec));
    if (ec) co_return ec.message();
    beast::get_lowest_layer(ws).expires_after(kConnectTimeout);
    co_await beast::get_lowest_layer(ws).async_connect(endpoints,
                                                       asio::redirect_error(use_awaitable, ec));
    if (ec) co_return ec.message();
    websocket::response_type res;
    co_await ws.async_handshake(res, url.host + ":" + url.port, url.target,
                                asio::redirect_error(use_awaitable, ec));
    beast::get_lowest_layer(ws).expires_never();
    if (!ec) co_return std::nullopt;
    const auto status = res.result_int();
    const auto location = res.find(http::field::location);
    if (ec != websocket::error::upgrade_declined || status < 300 || status > 399 ||
        location == res.end()) {
      co_return ec.message();
    }
    if (redirects == kMaxRedirects) co_return std::string("too many redirects");
    auto next = parse_url(std::string_view(location->value().data(), location->value().size()));
    if (auto* why = std::get_if<std::string>(&next)) co_return *why;
    url = std::get<Url>(next);
    beast::get_lowest_layer(ws).close();
  }
}

awaitable<void> writer(std::shared_ptr<NetClient::Shared> sh, Ws& ws) {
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
    beast::error_code ec;
    if (gone) {
      // Everything queued is sent; say goodbye without a code and stop.
      beast::get_lowest_layer(ws).expires_after(1s);
      co_await ws.async_close(websocket::close_reason{}, asio::redirect_error(use_awaitable, ec));
      std::lock_guard lock(sh->mutex);
      sh->stop();
      co_return;
    }
    if (!next) {
      sh->wake->expires_at(asio::steady_timer::time_point::max());
      co_await sh->wake->async_wait(asio::redirect_error(use_awaitable, ec));
      continue;
    }
    ws.binary(true);
    co_await ws.async_write(asio::buffer(*next), asio::redirect_error(use_awaitable, ec));
    if (ec) {
      sh->fail("Send failed: " + ec.message());
      std::lock_guard lock(sh->mutex);
      sh->stop();
      co_return;
    }
  }
}

awaitable<void> reader(std::shared_ptr<NetClient::Shared> sh, Ws& ws) {
  beast::flat_buffer buffer;
  for (;;) {
    buffer.clear();
    beast::error_code ec;
    co_await ws.async_read(buffer, asio::redirect_error(use_awaitable, ec));
    if (ec == websocket::error::closed) {
      sh->fail("Server closed the connection");
      break;
    }
    if (ec) {
      bool gone = false;
      {
        std::lock_guard lock(sh->mutex);
        gone = sh->owner_gone;
      }
      if (!gone) sh->fail("Connection lost: " + ec.message());
      break;
    }
    if (!ws.got_binary()) continue;
    const auto data = buffer.cdata();
    const auto* p = static_cast<const std::uint8_t*>(data.data());
    std::lock_guard lock(sh->mutex);
    if (sh->owner_gone) break;
    sh->incoming.emplace_back(p, p + data.size());
  }
  std::lock_guard lock(sh->mutex);
  sh->stop();
}

awaitable<void> session(std::shared_ptr<NetClient::Shared> sh, std::string url_text) {
  auto url = parse_url(url_text);
  if (auto* why = std::get_if<std::string>(&url)) {
    sh->fail("Could not connect: " + *why);
    co_return;
  }
  auto ws = std::make_shared<Ws>(co_await asio::this_coro::executor);
  ws->read_message_max(kMaxMessage);
  if (auto failure = co_await open(*ws, std::get<Url>(url))) {
    sh->fail("Could not connect: " + *failure);
    co_return;
  }
  beast::error_code ec;
  beast::get_lowest_layer(*ws).socket().set_option(tcp::no_delay(true), ec);
  const auto executor = co_await asio::this_coro::executor;
  {
    std::lock_guard lock(sh->mutex);
    sh->wake.emplace(executor);
  }
  sh->set_status({LinkStatus::State::Connected, ""});
  asio::co_spawn(executor, [sh, ws]() -> awaitable<void> { co_await reader(sh, *ws); },
                 asio::detached);
  asio::co_spawn(executor, [sh, ws]() -> awaitable<void> { co_await writer(sh, *ws); },
                 asio::detached);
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

NetClient::NetClient(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}

std::unique_ptr<NetClient> NetClient::connect(std::string url) {
  auto sh = std::make_shared<Shared>();
  // Nobody waits for the thread: it ends by itself once the connection is over, and everything
  // it shares with the main thread lives in `Shared`.
  std::thread([sh, url = std::move(url)]() mutable {
    asio::io_context ioc{1};
    {
      std::lock_guard lock(sh->mutex);
      sh->ioc = &ioc;
    }
    asio::co_spawn(ioc, session(sh, std::move(url)), asio::detached);
    ioc.run();
    std::lock_guard lock(sh->mutex);
    sh->wake.reset();
    sh->ioc = nullptr;
  }).detach();
  return std::make_unique<NetClient>(std::move(sh));
}

NetClient::~NetClient() {
  std::lock_guard lock(shared_->mutex);
  shared_->owner_gone = true;
  shared_->incoming.clear();
  shared_->wake_writer();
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
  std::deque<codec::Bytes> arrived;
  {
    std::lock_guard lock(shared_->mutex);
    arrived.swap(shared_->incoming);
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
    out.push_back(std::move(*msg));
  }
  return out;
}

LinkStatus NetClient::status() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->status;
}

}  // namespace qv::net
