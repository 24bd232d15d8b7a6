// The relay's network side on Asio and Beast: listener, sniffing, HTTP answers, WebSocket clients.
//
// Every connection runs as coroutines on its own strand of a two-thread io_context; the turn clock
// has a thread of its own. The room state sits behind one std::mutex that is only ever held for
// in-memory work (rooms.cpp), never across a co_await, so no client can stall another. Each WebSocket client has a writer coroutine fed by
// its Outbox, whose length is capped: a client that stops reading is closed, which its room sees
// as a Leave, instead of holding the relay's memory hostage.
#include <utility>  // before Boost: GCC 12 needs std::exchange declared first

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <mutex>
#include <thread>

#include <fmt/format.h>

#include "qv_math/utf8.h"
#include "qv_relay/relay.h"
#include "qv_relay/rooms.h"

namespace qv::relay {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using asio::awaitable;
using asio::use_awaitable;
using namespace std::chrono_literals;

namespace {

// Sniffing: up to this much of the request head is looked at, this many times, this far apart:
// about half a second for the whole head, after which a silent or slow peer gets the fixed reply.
constexpr std::size_t kPeekBytes = 4096;
constexpr int kPeekLooks = 50;
constexpr auto kPeekPause = 10ms;
constexpr auto kHandshakeTimeout = 5s;
constexpr std::size_t kMaxMessage = 1024 * 1024;
// A client's unsent frames beyond these figures close it.
constexpr std::size_t kOutboxFrames = 4096;
constexpr std::size_t kOutboxBytes = 16 * 1024 * 1024;
// Files larger than this are not served (the browser build is a few megabytes).
constexpr std::uintmax_t kMaxFileBytes = 256ull * 1024 * 1024;
constexpr auto kAcceptBackoff = 100ms;
// How long a version-mismatch Error gets to reach its client before the connection closes.
constexpr auto kFarewellWait = 2s;

constexpr std::string_view kFixedBody = "Quorvane relay is up";

// Client ids are unique in the process, across every relay it runs.
std::atomic<std::int32_t> g_next_client_id{1};

struct WebRoot {
  std::mutex mutex;
  std::optional<std::filesystem::path> path;
};
WebRoot& web_root_cell() {
  static WebRoot cell;
  return cell;
}

struct Shared {
  std::mutex mutex;
  Relay relay;
  // How late each ticker pass woke, newest last, for measurements (the last kLatenessKept).
  std::vector<float> lateness_ms;
  std::size_t lateness_next = 0;
};
constexpr std::size_t kLatenessKept = 1 << 16;

using Strand = asio::strand<asio::io_context::executor_type>;
using Socket = tcp::socket;
using Ws = websocket::stream<Socket>;

// A WebSocket client's connection: the stream, its strand and the writer's wake-up timer.
struct Conn {
  explicit Conn(Socket socket) : ws(std::move(socket)), wake(ws.get_executor()) {}
  Ws ws;
  asio::steady_timer wake;
};

// The queue between the rooms (any thread, relay lock held) and one client's writer (its strand).
class Outbox : public Mailbox {
 public:
  Outbox(asio::any_io_executor strand, std::weak_ptr<Conn> conn)
      : strand_(std::move(strand)), conn_(std::move(conn)) {}

  void push(Frame frame) override {
    std::lock_guard lock(mutex_);
    if (closed_) return;
    if (frames_.size() >= kOutboxFrames || bytes_ + frame->size() > kOutboxBytes) {
      // A client this far behind is not reading: end it rather than keep its backlog.
      closed_ = true;
      frames_.clear();
      bytes_ = 0;
      asio::post(strand_, [conn = conn_] {
        if (auto c = conn.lock()) {
          beast::error_code ignored;
          c->ws.next_layer().close(ignored);
        }
      });
      return;
    }
    bytes_ += frame->size();
    frames_.push_back(std::move(frame));
    wake_writer();
  }

  // The next frame for the writer; nothing when it should wait, and `done` when it should stop.
  Frame next(bool& done) {
    std::lock_guard lock(mutex_);
    done = false;
    if (frames_.empty()) {
      if (closed_) done = true;
      else waiting_ = true;
      return nullptr;
    }
    Frame f = std::move(frames_.front());
    frames_.pop_front();
    bytes_ -= f->size();
    return f;
  }

  // No more frames: `keep` lets those already queued go out first.
  void close(bool keep) {
    std::lock_guard lock(mutex_);
    closed_ = true;
    if (!keep) {
      frames_.clear();
      bytes_ = 0;
    }
    wake_writer();
  }

 private:
  void wake_writer() {
    if (!waiting_) return;
    waiting_ = false;
    asio::post(strand_, [conn = conn_] {
      if (auto c = conn.lock()) c->wake.cancel();
    });
  }

  asio::any_io_executor strand_;
  std::weak_ptr<Conn> conn_;
  std::mutex mutex_;
  std::deque<Frame> frames_;
  std::size_t bytes_ = 0;
  bool closed_ = false;
  bool waiting_ = false;
};

awaitable<void> writer_task(std::shared_ptr<Conn> conn, std::shared_ptr<Outbox> out,
                            std::shared_ptr<std::atomic<bool>> finished) {
  for (;;) {
    bool done = false;
    Frame frame = out->next(done);
    if (done) break;
    if (!frame) {
      conn->wake.expires_at(asio::steady_timer::time_point::max());
      beast::error_code ec;
      co_await conn->wake.async_wait(asio::redirect_error(use_awaitable, ec));
      continue;
    }
    beast::error_code ec;
    conn->ws.binary(true);
    co_await conn->ws.async_write(asio::buffer(*frame), asio::redirect_error(use_awaitable, ec));
    if (ec) {
      out->close(false);
      break;
    }
  }
  finished->store(true);
}

std::string peer_text(const Socket& socket) {
  beast::error_code ec;
  const auto ep = socket.remote_endpoint(ec);
  if (ec) return "unknown";
  return fmt::format("{}:{}", ep.address().to_string(), ep.port());
}

bool contains_ci(std::string_view head, std::string_view needle) {
  std::string lower(head);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower.find(needle) != std::string::npos;
}

std::string http_head(std::string_view status, std::string_view type, std::size_t length,
                      bool no_cache) {
  std::string h = fmt::format("HTTP/1.1 {}\r\n", status);
  if (!type.empty()) h += fmt::format("Content-Type: {}\r\n", type);
  h += fmt::format("Content-Length: {}\r\n", length);
  if (no_cache) h += "Cache-Control: no-cache\r\n";
  h += "Connection: close\r\n\r\n";
  return h;
}

std::string fixed_reply() {
  return http_head("200 OK", "text/plain", kFixedBody.size(), false) + std::string(kFixedBody);
}

std::string not_found() { return http_head("404 Not Found", "", 9, false) + "Not found"; }

bool has_control_bytes(std::string_view path) {
  return std::any_of(path.begin(), path.end(), [](char c) {
    const auto b = static_cast<unsigned char>(c);
    return b < 0x20 || b == 0x7F;
  });
}

// The file under the web root that `path` names, if it stays inside the root once links are
// followed and is a regular file of a servable size.
std::optional<std::string> read_web_file(const std::filesystem::path& root, std::string_view rel) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path base = fs::canonical(root, ec);
  if (ec) return std::nullopt;
  const fs::path file = fs::canonical(base / fs::path(rel), ec);
  if (ec) return std::nullopt;
  const auto [end, _] = std::mismatch(base.begin(), base.end(), file.begin(), file.end());
  if (end != base.end()) return std::nullopt;  // a link led out of the root
  if (!fs::is_regular_file(file, ec) || ec) return std::nullopt;
  const auto size = fs::file_size(file, ec);
  if (ec || size > kMaxFileBytes) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes(static_cast<std::size_t>(size), '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(size));
  if (static_cast<std::uintmax_t>(in.gcount()) != size) return std::nullopt;
  return bytes;
}

std::string http_answer(std::string_view head) {
  const std::string_view line = head.substr(0, head.find('\n'));
  std::string_view first = line;
  if (!first.empty() && first.back() == '\r') first.remove_suffix(1);
  // Words split at runs of white space.
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < first.size() && words.size() < 2) {
    while (i < first.size() && (first[i] == ' ' || first[i] == '\t')) ++i;
    const std::size_t start = i;
    while (i < first.size() && first[i] != ' ' && first[i] != '\t') ++i;
    if (i > start) words.push_back(first.substr(start, i - start));
  }
  const std::string_view method = words.size() > 0 ? words[0] : std::string_view{};
  std::string path(words.size() > 1 ? words[1] : std::string_view("/"));
  path = path.substr(0, path.find('?'));
  if (path == "/") path = "/index.html";

  const auto root = web_root();
  if (method != "GET" || !root || path.find("..") != std::string::npos) return fixed_reply();
  std::string_view rel = path;
  while (!rel.empty() && rel.front() == '/') rel.remove_prefix(1);
  if (!rel.empty() && rel.front() == '\\') return fixed_reply();
  if (!std::filesystem::path(rel).is_relative()) return fixed_reply();
  // A name with control bytes can only be a probe; no file of ours is named so.
  if (rel.empty() || has_control_bytes(rel)) return not_found();
  const auto file = read_web_file(*root, rel);
  if (!file) return not_found();
  return http_head("200 OK", mime_for_path(path), file->size(), true) + *file;
}

struct Listener {
  Listener(asio::io_context& ioc, tcp::acceptor acceptor, std::shared_ptr<Shared> shared,
           Options options)
      : ioc(ioc), acceptor(std::move(acceptor)), shared(std::move(shared)),
        options(std::move(options)) {}
  asio::io_context& ioc;
  tcp::acceptor acceptor;
  std::shared_ptr<Shared> shared;
  Options options;
  std::atomic<std::size_t> connections{0};
};

// Counts a connection for as long as it lives.
struct Counted {
  explicit Counted(std::atomic<std::size_t>& n) : n(n) { ++n; }
  ~Counted() { --n; }
  std::atomic<std::size_t>& n;
};

awaitable<void> serve_websocket(Socket socket, std::shared_ptr<Shared> shared, std::string peer) {
  auto conn = std::make_shared<Conn>(std::move(socket));
  Ws& ws = conn->ws;
  ws.read_message_max(kMaxMessage);
  websocket::stream_base::timeout timeouts{};
  timeouts.handshake_timeout = kHandshakeTimeout;
  timeouts.idle_timeout = websocket::stream_base::none();
  timeouts.keep_alive_pings = false;
  ws.set_option(timeouts);
  beast::error_code ec;
  co_await ws.async_accept(asio::redirect_error(use_awaitable, ec));
  if (ec) {
    fmt::print(stderr, "client {}: {}\n", peer, ec.message());
    co_return;
  }
  auto out = std::make_shared<Outbox>(ws.get_executor(), conn);
  auto writer_done = std::make_shared<std::atomic<bool>>(false);
  const std::int32_t id = g_next_client_id.fetch_add(1);
  asio::co_spawn(ws.get_executor(), writer_task(conn, out, writer_done), asio::detached);
  Client client;
  {
    std::lock_guard lock(shared->mutex);
    client = new_client(id, out);
  }

  beast::flat_buffer buffer;
  while (!client.close) {
    buffer.clear();
    co_await ws.async_read(buffer, asio::redirect_error(use_awaitable, ec));
    if (ec) break;
    if (!ws.got_binary()) continue;
    const auto data = buffer.cdata();
    auto msg = codec::decode_client_msg(
        std::span(static_cast<const std::uint8_t*>(data.data()), data.size()));
    if (!msg) continue;
    std::lock_guard lock(shared->mutex);
    handle(shared->relay, client, std::move(*msg));
  }

  {
    std::lock_guard lock(shared->mutex);
    remove_client(shared->relay, id);
  }
  out->close(client.close);
  if (client.close) {
    // Let the version-mismatch Error go out, but not for longer than a moment.
    asio::steady_timer pause(ws.get_executor());
    for (auto waited = 0ms; !writer_done->load() && waited < kFarewellWait; waited += kPeekPause) {
      pause.expires_after(kPeekPause);
      co_await pause.async_wait(asio::redirect_error(use_awaitable, ec));
    }
  }
  beast::error_code ignored;
  ws.next_layer().shutdown(tcp::socket::shutdown_both, ignored);
  ws.next_layer().close(ignored);
}

// `counted` is held, not used: it counts this connection for as long as the coroutine lives.
awaitable<void> connection_task(Socket socket, std::shared_ptr<Shared> shared,
                                [[maybe_unused]] std::shared_ptr<Counted> counted) {
  const std::string peer = peer_text(socket);
  beast::error_code ec;
  socket.non_blocking(true, ec);
  std::array<char, kPeekBytes> buf{};
  std::size_t peeked = 0;
  asio::steady_timer pause(socket.get_executor());
  for (int look = 0; look < kPeekLooks; ++look) {
    const std::size_t n = socket.receive(asio::buffer(buf), Socket::message_peek, ec);
    if (ec == asio::error::would_block || ec == asio::error::try_again) {
      ec = {};
    } else if (ec == asio::error::eof) {
      ec = {};
      break;  // the peer closed its side: nothing more will come
    } else if (ec) {
      fmt::print(stderr, "client {}: {}\n", peer, ec.message());
      co_return;
    } else {
      peeked = n;
      if (n == 0) break;
      const std::string_view head(buf.data(), n);
      if (n == buf.size() || head.find("\r\n\r\n") != std::string_view::npos) break;
    }
    pause.expires_after(kPeekPause);
    co_await pause.async_wait(asio::redirect_error(use_awaitable, ec));
  }
  socket.non_blocking(false, ec);
  const std::string head =
      utf8_lossy(std::string_view(reinterpret_cast<const char*>(buf.data()), peeked));

  if (contains_ci(head, "upgrade: websocket")) {
    co_await serve_websocket(std::move(socket), std::move(shared), peer);
    co_return;
  }
  // Consume the head (not a body) so that closing does not reset the connection under the answer.
  const std::string_view raw(buf.data(), peeked);
  const auto end = raw.find("\r\n\r\n");
  const std::size_t head_len = end == std::string_view::npos ? peeked : end + 4;
  std::vector<char> sink(head_len);
  if (head_len > 0) {
    co_await asio::async_read(socket, asio::buffer(sink), asio::redirect_error(use_awaitable, ec));
  }
  const std::string answer = http_answer(head);
  co_await asio::async_write(socket, asio::buffer(answer), asio::redirect_error(use_awaitable, ec));
  socket.shutdown(Socket::shutdown_send, ec);
  // Give the peer a moment to read before the socket goes, without waiting on it for long.
  pause.expires_after(kPeekPause);
  co_await pause.async_wait(asio::redirect_error(use_awaitable, ec));
}

bool transient_accept_error(const beast::error_code& ec) {
  return ec == asio::error::no_descriptors || ec == asio::error::no_buffer_space ||
         ec == asio::error::connection_aborted || ec == asio::error::no_memory ||
         ec == boost::system::errc::too_many_files_open_in_system ||
         ec == asio::error::connection_reset || ec == asio::error::interrupted;
}

awaitable<void> accept_loop(std::shared_ptr<Listener> l) {
  asio::steady_timer backoff(l->ioc);
  for (;;) {
    beast::error_code ec;
    Socket socket = co_await l->acceptor.async_accept(asio::make_strand(l->ioc),
                                                      asio::redirect_error(use_awaitable, ec));
    if (ec == asio::error::operation_aborted || !l->acceptor.is_open()) co_return;
    if (ec) {
      if (!transient_accept_error(ec)) {
        fmt::print(stderr, "relay: accept failed: {}\n", ec.message());
        co_return;
      }
      // Out of descriptors or buffers: the next connection may well succeed once others close.
      fmt::print(stderr, "relay: accept failed, retrying: {}\n", ec.message());
      backoff.expires_after(kAcceptBackoff);
      co_await backoff.async_wait(asio::redirect_error(use_awaitable, ec));
      continue;
    }
    if (l->connections.load() >= l->options.max_connections) {
      socket.close(ec);
      continue;
    }
    socket.set_option(tcp::no_delay(true), ec);
    auto executor = socket.get_executor();
    asio::co_spawn(executor,
                   connection_task(std::move(socket), l->shared,
                                   std::make_shared<Counted>(l->connections)),
                   asio::detached);
  }
}

// Releases one turn per period for every started room. The schedule is absolute, so a late pass
// is followed at once by the ones it owes: no turn is skipped and the rate holds over time.
awaitable<void> turn_ticker(std::shared_ptr<Shared> shared, std::chrono::milliseconds period) {
  asio::steady_timer timer(co_await asio::this_coro::executor);
  auto due = asio::steady_timer::clock_type::now();
  for (;;) {
    timer.expires_at(due);
    beast::error_code ec;
    co_await timer.async_wait(asio::redirect_error(use_awaitable, ec));
    if (ec == asio::error::operation_aborted) co_return;
    {
      std::lock_guard lock(shared->mutex);
      const float late =
          std::chrono::duration<float, std::milli>(asio::steady_timer::clock_type::now() - due).count();
      if (shared->lateness_ms.size() < kLatenessKept) {
        shared->lateness_ms.push_back(late);
      } else {
        shared->lateness_ms[shared->lateness_next++ % kLatenessKept] = late;
      }
      release_turns(shared->relay);
    }
    due += period;
  }
}

}  // namespace

struct Server::Impl {
  asio::io_context ioc{2};
  // The turn clock has a thread of its own, so that a burst of client traffic queued on the
  // connection threads never delays a turn.
  asio::io_context ticker_ioc{1};
  std::shared_ptr<Listener> listener;
  std::vector<std::thread> threads;
};

Server::Server(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

Server::~Server() {
  impl_->ticker_ioc.stop();
  impl_->ioc.stop();
  for (auto& t : impl_->threads) t.join();
}

std::variant<std::unique_ptr<Server>, std::string> Server::start(const Options& options) {
  auto impl = std::make_unique<Impl>();
  beast::error_code ec;
  tcp::acceptor acceptor(impl->ioc);
  const auto address = asio::ip::make_address_v4(options.address, ec);
  const tcp::endpoint endpoint(ec ? asio::ip::address_v4::any() : address, options.port);
  acceptor.open(endpoint.protocol(), ec);
  if (!ec) acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
  if (!ec) acceptor.bind(endpoint, ec);
  if (!ec) acceptor.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) return fmt::format("Could not open port {}: {}", options.port, ec.message());

  auto shared = std::make_shared<Shared>();
  shared->relay.fixed_code = options.fixed_code;
  impl->listener = std::make_shared<Listener>(impl->ioc, std::move(acceptor), shared, options);
  asio::co_spawn(impl->ticker_ioc, turn_ticker(shared, options.turn_period), asio::detached);
  asio::co_spawn(impl->ioc, accept_loop(impl->listener), asio::detached);
  for (int i = 0; i < 2; ++i) impl->threads.emplace_back([ioc = &impl->ioc] { ioc->run(); });
  impl->threads.emplace_back([ioc = &impl->ticker_ioc] { ioc->run(); });
  return std::make_unique<Server>(std::move(impl));
}

std::uint16_t Server::port() const {
  beast::error_code ec;
  return impl_->listener->acceptor.local_endpoint(ec).port();
}

std::size_t Server::connections() const { return impl_->listener->connections.load(); }

std::vector<float> Server::ticker_lateness_ms() const {
  std::lock_guard lock(impl_->listener->shared->mutex);
  return impl_->listener->shared->lateness_ms;
}

std::optional<std::string> spawn_thread(std::uint16_t port, std::string_view address) {
  Options options;
  options.port = port;
  options.address = std::string(address);
  auto started = Server::start(options);
  if (auto* failure = std::get_if<std::string>(&started)) return *failure;
  // A hosted relay lives as long as the process; keeping it reachable tells leak checkers so.
  static auto* running = new std::vector<std::unique_ptr<Server>>;
  static std::mutex mutex;
  std::lock_guard lock(mutex);
  running->push_back(std::move(std::get<std::unique_ptr<Server>>(started)));
  return std::nullopt;
}

void run(std::uint16_t port, bool fixed_code) {
  Options options;
  options.port = port;
  options.fixed_code = fixed_code;
  auto started = Server::start(options);
  if (auto* failure = std::get_if<std::string>(&started)) {
    fmt::print(stderr, "bind: {}\n", *failure);
    std::exit(101);
  }
  // The relay has no stop: this thread just keeps the process alive while the workers serve.
  for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
}

void set_web_root(std::filesystem::path root) {
  WebRoot& cell = web_root_cell();
  std::lock_guard lock(cell.mutex);
  if (!cell.path) cell.path = std::move(root);
}

std::optional<std::filesystem::path> web_root() {
  WebRoot& cell = web_root_cell();
  std::lock_guard lock(cell.mutex);
  return cell.path;
}

std::string_view mime_for_path(std::string_view path) {
  const auto dot = path.rfind('.');
  const std::string_view ext = dot == std::string_view::npos ? path : path.substr(dot + 1);
  static constexpr std::pair<std::string_view, std::string_view> kTypes[] = {
      {"html", "text/html; charset=utf-8"}, {"js", "text/javascript; charset=utf-8"},
      {"wasm", "application/wasm"},         {"css", "text/css"},
      {"png", "image/png"},                 {"jpg", "image/jpeg"},
      {"jpeg", "image/jpeg"},               {"svg", "image/svg+xml"},
      {"ico", "image/x-icon"},              {"json", "application/json"},
      {"ogg", "audio/ogg"},
  };
  for (const auto& [e, type] : kTypes) {
    if (e == ext) return type;
  }
  return "application/octet-stream";
}

}  // namespace qv::relay
