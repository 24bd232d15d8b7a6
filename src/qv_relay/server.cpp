// The relay's network side on Asio and Beast: listener, admission, sniffing, WebSocket clients.
//
// Every connection runs as coroutines on its own strand of a two-thread io_context; the turn clock
// has a thread of its own. The room state sits behind one std::mutex that is only ever held for
// in-memory work (rooms.cpp), never across a co_await, so no client can stall another. Each
// WebSocket client has a writer coroutine fed by its Outbox, whose length is capped: a client
// that stops reading is closed, which its room sees as a Leave, instead of holding the relay's
// memory hostage. What a client may send is capped too (allowance.h), so that the one closed is
// the client flooding a room, not the members who read what it caused. HTTP answers are http.cpp's.
#include <utility>  // before Boost: GCC 12 needs std::exchange declared first

#include <sys/resource.h>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <thread>
#include <unordered_map>

#include <fmt/format.h>

#include "qv_math/utf8.h"
#include "qv_relay/allowance.h"
#include "qv_relay/http.h"
#include "qv_relay/notices.h"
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
constexpr auto kAcceptBackoff = 100ms;
// How long a version-mismatch Error gets to reach its client before the connection closes.
constexpr auto kFarewellWait = 2s;
// Descriptors kept back from the connection count for the listener, the files being served,
// and, for the lobby's relay, everything else the game has open.
constexpr std::size_t kSpareDescriptors = 64;

// Client ids are unique in the process, across every relay it runs.
std::atomic<std::int32_t> g_next_client_id{1};

struct Shared {
  std::mutex mutex;
  Relay relay;
  // How late each ticker pass woke, newest last, for measurements (the last kLatenessKept).
  std::vector<float> lateness_ms;
  std::size_t lateness_next = 0;
};
constexpr std::size_t kLatenessKept = 1 << 16;

using Socket = tcp::socket;
using Ws = websocket::stream<Socket>;

// A WebSocket client's connection: the stream, its strand, the writer's wake-up timer, and
// whether the client has said Hello (read and written on the strand only).
struct Conn {
  explicit Conn(Socket socket) : ws(std::move(socket)), wake(ws.get_executor()) {}
  Ws ws;
  asio::steady_timer wake;
  bool hello = false;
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

// How many connections the process's limit on open files leaves room for.
std::size_t descriptor_room() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return SIZE_MAX;
  const auto files = static_cast<std::size_t>(limit.rlim_cur);
  return files > 2 * kSpareDescriptors ? files - kSpareDescriptors : files / 2;
}

struct Listener {
  Listener(asio::io_context& ioc, tcp::acceptor acceptor, std::shared_ptr<Shared> shared,
           Options options)
      : ioc(ioc), acceptor(std::move(acceptor)), shared(std::move(shared)),
        options(std::move(options)),
        connection_cap(std::min(this->options.max_connections, descriptor_room())) {}
  asio::io_context& ioc;
  tcp::acceptor acceptor;
  std::shared_ptr<Shared> shared;
  Options options;
  std::size_t connection_cap;
  std::atomic<std::size_t> connections{0};
  NoticeLog notices;

  std::mutex address_mutex;
  std::unordered_map<std::string, std::size_t> per_address;

  std::mutex stop_mutex;
  std::condition_variable stop_cv;
  std::optional<std::string> stopped;  // why the accept loop ended

  void stop(std::string why) {
    std::lock_guard lock(stop_mutex);
    if (!stopped) stopped = std::move(why);
    stop_cv.notify_all();
  }
};

// One connection's place in the relay's and its address's counts, given back when it ends.
class Admission {
 public:
  Admission(std::shared_ptr<Listener> listener, std::string address)
      : listener_(std::move(listener)), address_(std::move(address)) {}
  Admission(const Admission&) = delete;
  Admission& operator=(const Admission&) = delete;
  ~Admission() {
    --listener_->connections;
    std::lock_guard lock(listener_->address_mutex);
    const auto it = listener_->per_address.find(address_);
    if (it != listener_->per_address.end() && --it->second == 0) listener_->per_address.erase(it);
  }
  Listener& listener() const { return *listener_; }
  std::shared_ptr<Listener> shared_listener() const { return listener_; }

 private:
  std::shared_ptr<Listener> listener_;
  std::string address_;
};

// A place for a connection from `address`, or nothing (with the refusal noted) when the relay or
// that address already holds as many as it may.
std::shared_ptr<Admission> admit(const std::shared_ptr<Listener>& l, const std::string& address) {
  if (l->connections.load() >= l->connection_cap) {
    l->notices.note(Notice::RelayFull, fmt::format("relay: refused {}: {} connections open",
                                                   address, l->connection_cap));
    return nullptr;
  }
  {
    std::lock_guard lock(l->address_mutex);
    std::size_t& n = l->per_address[address];
    if (n >= l->options.max_per_address) {
      l->notices.note(Notice::AddressFull,
                      fmt::format("relay: refused {}: {} connections from that address open",
                                  address, n));
      return nullptr;
    }
    ++n;
  }
  ++l->connections;
  return std::make_shared<Admission>(l, address);
}

// Closes a WebSocket client that has not said Hello once the deadline has passed.
awaitable<void> hello_deadline(std::weak_ptr<Conn> weak, std::shared_ptr<Listener> l,
                               std::string peer) {
  const std::chrono::milliseconds deadline = l->options.hello_deadline;
  asio::steady_timer timer(co_await asio::this_coro::executor);
  timer.expires_after(deadline);
  beast::error_code ec;
  co_await timer.async_wait(asio::redirect_error(use_awaitable, ec));
  const auto conn = weak.lock();
  if (!conn || conn->hello || !conn->ws.next_layer().is_open()) co_return;
  l->notices.note(Notice::NoHello,
                  fmt::format("relay: closed {}: no Hello within {:g} s", peer,
                              std::chrono::duration<double>(deadline).count()));
  conn->ws.next_layer().close(ec);
}

awaitable<void> serve_websocket(Socket socket, std::shared_ptr<Admission> admission,
                                std::string peer) {
  Listener& l = admission->listener();
  const std::shared_ptr<Shared> shared = l.shared;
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
    l.notices.note(Notice::ClientError, fmt::format("client {}: {}", peer, ec.message()));
    co_return;
  }
  asio::co_spawn(ws.get_executor(), hello_deadline(conn, admission->shared_listener(), peer),
                 asio::detached);
  auto out = std::make_shared<Outbox>(ws.get_executor(), conn);
  auto writer_done = std::make_shared<std::atomic<bool>>(false);
  const std::int32_t id = g_next_client_id.fetch_add(1);
  asio::co_spawn(ws.get_executor(), writer_task(conn, out, writer_done), asio::detached);
  Client client;
  {
    std::lock_guard lock(shared->mutex);
    client = new_client(id, out);
  }

  Allowance allowance(l.options.senders);
  beast::flat_buffer buffer;
  while (!client.close) {
    buffer.clear();
    co_await ws.async_read(buffer, asio::redirect_error(use_awaitable, ec));
    if (ec) break;
    const auto data = buffer.cdata();
    const auto now = std::chrono::steady_clock::now();
    // Bytes are paid for before decoding, so that a flood costs the relay no decoding either.
    std::optional<std::string_view> overdrawn;
    std::optional<ClientMsg> msg;
    if (!charge_traffic(allowance, data.size(), now)) {
      overdrawn = "traffic";
    } else if (ws.got_binary()) {
      msg = codec::decode_client_msg(
          std::span(static_cast<const std::uint8_t*>(data.data()), data.size()));
      if (msg) overdrawn = charge_message(allowance, *msg, now);
    }
    if (overdrawn) {
      l.notices.note(Notice::TooFast,
                     fmt::format("relay: closed {}: sending too fast ({})", peer, *overdrawn));
      break;
    }
    if (!msg) continue;
    std::lock_guard lock(shared->mutex);
    handle(shared->relay, client, std::move(*msg));
    conn->hello = client.hello;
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

awaitable<void> connection_task(Socket socket, std::shared_ptr<Admission> admission) {
  Listener& l = admission->listener();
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
      l.notices.note(Notice::ClientError, fmt::format("client {}: {}", peer, ec.message()));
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
  const std::string_view raw(buf.data(), peeked);
  std::string head = utf8_lossy(raw);

  if (contains_ci(head, "upgrade: websocket")) {
    co_await serve_websocket(std::move(socket), std::move(admission), peer);
    co_return;
  }
  const auto end = raw.find("\r\n\r\n");
  const std::size_t head_len = end == std::string_view::npos ? peeked : end + 4;
  co_await answer_http(std::move(socket), std::move(head), head_len, l.options.send_deadline,
                       l.notices, peer);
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
    if (ec == asio::error::operation_aborted || !l->acceptor.is_open()) {
      l->stop("the listener was closed");
      co_return;
    }
    if (ec) {
      if (!transient_accept_error(ec)) {
        fmt::print(stderr, "relay: accept failed: {}\n", ec.message());
        l->stop("accept failed: " + ec.message());
        co_return;
      }
      // Out of descriptors or buffers: the next connection may well succeed once others close.
      l->notices.note(Notice::AcceptRetry,
                      fmt::format("relay: accept failed, retrying: {}", ec.message()));
      backoff.expires_after(kAcceptBackoff);
      co_await backoff.async_wait(asio::redirect_error(use_awaitable, ec));
      continue;
    }
    const auto remote = socket.remote_endpoint(ec);
    const std::string address = ec ? "unknown" : remote.address().to_string();
    auto admission = admit(l, address);
    if (!admission) {
      socket.close(ec);
      continue;
    }
    socket.set_option(tcp::no_delay(true), ec);
    auto executor = socket.get_executor();
    asio::co_spawn(executor, connection_task(std::move(socket), std::move(admission)),
                   asio::detached);
  }
}

// Releases one turn per period for every started room. The schedule is absolute, so a late pass
// is followed at once by the ones it owes: no turn is skipped and the rate holds over time. The
// held-back counts of the relay's log go out from here too.
awaitable<void> turn_ticker(std::shared_ptr<Listener> l, std::chrono::milliseconds period) {
  const std::shared_ptr<Shared> shared = l->shared;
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
    l->notices.flush();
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
  asio::co_spawn(impl->ticker_ioc, turn_ticker(impl->listener, options.turn_period),
                 asio::detached);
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

std::size_t Server::pending_memory() const {
  std::lock_guard lock(impl_->listener->shared->mutex);
  std::size_t total = 0;
  for (const auto& [code, room] : impl_->listener->shared->relay.rooms) total += room.pending_memory;
  return total;
}

std::string Server::wait() const {
  Listener& l = *impl_->listener;
  std::unique_lock lock(l.stop_mutex);
  l.stop_cv.wait(lock, [&] { return l.stopped.has_value(); });
  return *l.stopped;
}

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

std::string run(std::uint16_t port, bool fixed_code,
                const std::function<void(std::uint16_t)>& on_bound) {
  Options options;
  options.port = port;
  options.fixed_code = fixed_code;
  auto started = Server::start(options);
  if (auto* failure = std::get_if<std::string>(&started)) {
    fmt::print(stderr, "bind: {}\n", *failure);
    std::exit(101);
  }
  const auto& server = std::get<std::unique_ptr<Server>>(started);
  if (on_bound) on_bound(server->port());
  // The workers serve; this thread only waits for the accept loop to end. Returning drops the
  // server, which stops the ticker and closes every connection.
  return server->wait();
}

}  // namespace qv::relay
