// The relay's network side on Asio and Beast: listener, admission, sniffing, WebSocket clients.
//
// Every connection runs as coroutines on its own strand of a two-thread io_context; the turn clock
// has a thread of its own. The room state sits behind one std::mutex that is only ever held for
// in-memory work (rooms.cpp), never across a co_await, so no client can stall another. Each
// WebSocket client has a writer coroutine fed by its Outbox, whose length is capped, and whose
// bytes count against the relay's budget of waiting frames (waiting.h): a client that stops
// reading is closed, which its room sees as a Leave, instead of holding the relay's memory
// hostage, and what it held is freed away from the lock. What a client may send is capped too
// (allowance.h), so that the one closed is the client flooding a room, not the members who read
// what it caused. Places and descriptors are places.cpp's, HTTP answers http.cpp's.
#include <utility>  // before Boost: GCC 12 needs std::exchange declared first

#include <malloc.h>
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
#include "qv_relay/places.h"
#include "qv_relay/relay.h"
#include "qv_relay/rooms.h"
#include "qv_relay/waiting.h"

namespace qv::relay {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using asio::awaitable;
using asio::use_awaitable;
using namespace std::chrono_literals;

namespace {

using Clock = std::chrono::steady_clock;

// Sniffing: up to this much of the request head is looked at; the rest waits for the handshake.
// Its first bytes are looked at as they arrive, and the rest after pauses growing from the first
// to the longest.
constexpr std::size_t kPeekBytes = 4096;
constexpr auto kFirstLookPause = 10ms;
constexpr auto kLongestLookPause = 250ms;
constexpr auto kHandshakeTimeout = 5s;
constexpr std::size_t kMaxMessage = 1024 * 1024;
// A client's read buffer grows to its largest message. One grown past this is let go once the
// message has been handled: thousands of quiet clients, each having sent one message as large as
// its allowance lets it, would otherwise hold that much each for as long as they stay.
constexpr std::size_t kReadBufferKept = 4096;
// A client's unsent frames beyond these figures close it.
constexpr std::size_t kOutboxFrames = 4096;
constexpr std::size_t kOutboxBytes = 16 * 1024 * 1024;
// What a waiting frame costs beyond its bytes: its place in the queue and its blocks' headers.
constexpr std::size_t kFrameOverhead = 64;
constexpr auto kAcceptBackoff = 100ms;
// How long a client the relay ends gets to take the Error and the close frame that say why, and to
// answer the close, before its connection closes.
constexpr auto kFarewellWait = 2s;
constexpr auto kFarewellPause = 10ms;
// What a client that must give way to a newcomer is told.
constexpr std::string_view kRelayFull = "The relay is full. Try again later.";
// Descriptors kept back from the relay's budget: those of connections asked to make room that are
// still saying goodbye, and the relay's own (the listener, the runtime's) with, for the lobby's
// relay, everything else the game has open.
constexpr std::size_t kOwnDescriptors = 32;
constexpr std::size_t kSpareDescriptors = Places::kMostLeaving + kOwnDescriptors;
// Memory freed in bulk goes back to the system in one trim this long after the frames waiting
// for clients have fallen by at least this much (and after the turn clock's next pass then).
constexpr std::size_t kGiveBackAfter = 8u << 20;
constexpr auto kGiveBackDelay = 200ms;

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

// Memory freed in bulk goes back to the system soon after: the allocator would otherwise keep it
// for the life of the process. The turn clock watches what waits for all clients; once that has
// fallen far from its height (clients that did not read were closed, or caught up), it trims a
// moment later, when the frames have been freed, right after one of its passes. The turn frames
// are its own allocations: trimming them anywhere else would hold its allocator up mid-pass,
// while right after a pass the trim has the rest of the period to itself.
class GiveBack {
 public:
  // Called by the turn clock only, after each pass.
  void after_pass(std::size_t waiting, Clock::time_point now) {
    height_ = std::max(height_, waiting);
    if (height_ - waiting >= kGiveBackAfter) {
      height_ = waiting;
      due_ = now + kGiveBackDelay;  // one trim for a burst of releases
    }
    if (due_ && now >= *due_) {
      due_.reset();
      ::malloc_trim(0);
    }
  }

 private:
  std::size_t height_ = 0;
  std::optional<Clock::time_point> due_;
};

struct Listener {
  Listener(asio::io_context& ioc, tcp::acceptor acceptor, std::shared_ptr<Shared> shared,
           Options options, PlaceLimits places)
      : ioc(ioc), acceptor(std::move(acceptor)), shared(std::move(shared)),
        options(std::move(options)), places(std::make_shared<Places>(places)),
        waiting(this->options.waiting) {}
  asio::io_context& ioc;
  tcp::acceptor acceptor;
  std::shared_ptr<Shared> shared;
  Options options;
  std::shared_ptr<Places> places;
  WaitingFrames waiting;
  GiveBack give_back;
  NoticeLog notices;

  std::mutex stop_mutex;
  std::condition_variable stop_cv;
  std::optional<std::string> stopped;  // why the accept loop ended

  void stop(std::string why) {
    std::lock_guard lock(stop_mutex);
    if (!stopped) stopped = std::move(why);
    stop_cv.notify_all();
  }
};

// A WebSocket client's connection: the stream, its strand, the writer's wake-up timer, the
// watch's timer, its place, whether the client has said Hello, whether the connection has ended,
// and why the relay ends it once it does (those three read and written on the strand only).
struct Conn {
  Conn(Socket socket, std::shared_ptr<Place> place)
      : ws(std::move(socket)), wake(ws.get_executor()), watch(ws.get_executor()),
        place(std::move(place)) {}
  Ws ws;
  asio::steady_timer wake;
  asio::steady_timer watch;
  std::shared_ptr<Place> place;
  bool hello = false;
  bool ended = false;
  // Sent as the close frame once the last queued frame is out: the game shows it as the reason
  // its link failed.
  std::optional<websocket::close_reason> farewell;

  void close() {
    beast::error_code ignored;
    ws.next_layer().close(ignored);
  }
};

// What a waiting frame holds of the relay's memory: the whole block of its bytes, which encoding
// grows by doubling and so leaves up to half unused, and its overhead.
std::size_t frame_memory(const Frame& frame) { return frame->capacity() + kFrameOverhead; }

// The queue between the rooms (any thread, relay lock held) and one client's writer (its strand).
// Frames it drops are freed on the strand, never under the relay's lock. A frame counts against
// the waiting budget from its push until its write has ended, since a client that does not read
// holds the one being written as surely as those queued behind it.
class Outbox : public Mailbox {
 public:
  static std::shared_ptr<Outbox> make(const std::shared_ptr<Conn>& conn,
                                      const std::shared_ptr<Listener>& l, std::string peer) {
    auto out = std::shared_ptr<Outbox>(new Outbox(conn, l, std::move(peer)));
    out->id_ = l->waiting.join(conn->place->address(), [weak = std::weak_ptr<Outbox>(out)] {
      if (auto o = weak.lock()) o->drop("furthest behind when waiting frames met their budget");
    });
    return out;
  }
  ~Outbox() override {
    if (auto l = listener_.lock()) l->waiting.leave(id_);
  }

  void push(Frame frame) override {
    const auto l = listener_.lock();
    if (!l) return;
    std::vector<WaitingFrames::Shed> shed;
    bool full = false;
    {
      std::lock_guard lock(mutex_);
      if (closed_) return;
      full = frames_.size() >= kOutboxFrames || bytes_ + frame->size() > kOutboxBytes;
      if (!full) {
        bytes_ += frame->size();
        shed = l->waiting.add(id_, frame_memory(frame));
        frames_.push_back(std::move(frame));
        wake_writer();
      }
    }
    if (full) drop("too many frames waiting");
    for (const auto& s : shed) s();  // no lock of ours held: a victim may be this very queue
  }

  void match_started() override {
    if (const auto p = place_.lock()) p->set_standing(Standing::Match);
  }

  // The next frame for the writer; nothing when it should wait, and `done` when it should stop.
  // It still counts as waiting until the writer says it was `written`.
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

  // The write of a frame `next` gave has ended, sent or failed.
  void written(const Frame& frame) {
    if (auto l = listener_.lock()) l->waiting.remove(id_, frame_memory(frame));
  }

  // The last frame: what waits is dropped and `frame` goes out alone. False when the queue was
  // closed already.
  bool farewell(Frame frame) {
    std::deque<Frame> dropped;
    {
      std::lock_guard lock(mutex_);
      if (closed_) return false;
      closed_ = true;
      dropped.swap(frames_);
      // Its few bytes are not worth a place in the budget.
      if (auto l = listener_.lock()) l->waiting.leave(id_);
      bytes_ = frame->size();
      frames_.push_back(std::move(frame));
      wake_writer();
    }
    free_frames(std::move(dropped));
    return true;
  }

  // No more frames: `keep` lets those already queued go out first.
  void close(bool keep) {
    std::deque<Frame> dropped;
    {
      std::lock_guard lock(mutex_);
      closed_ = true;
      if (!keep) {
        dropped.swap(frames_);
        bytes_ = 0;
        if (auto l = listener_.lock()) l->waiting.leave(id_);
      }
      wake_writer();
    }
    free_frames(std::move(dropped));
  }

 private:
  Outbox(const std::shared_ptr<Conn>& conn, const std::shared_ptr<Listener>& l, std::string peer)
      : strand_(conn->ws.get_executor()), conn_(conn), place_(conn->place), listener_(l),
        peer_(std::move(peer)) {}

  // A client this far behind is not reading: end it rather than keep its backlog.
  void drop(std::string_view why) {
    std::deque<Frame> dropped;
    std::size_t bytes = 0;
    {
      std::lock_guard lock(mutex_);
      if (closed_ && frames_.empty()) return;
      closed_ = true;
      dropped.swap(frames_);
      bytes = std::exchange(bytes_, 0);
      if (auto l = listener_.lock()) l->waiting.leave(id_);
    }
    // The line is written on the strand too: this may run under the relay's lock, and a write
    // to standard error can wait.
    asio::post(strand_, [conn = conn_, listener = listener_,
                         line = fmt::format("relay: closed {}: {}, {:.1f} MiB", peer_, why,
                                            static_cast<double>(bytes) / (1 << 20))] {
      if (auto l = listener.lock()) l->notices.note(Notice::Behind, line);
      if (auto c = conn.lock()) c->close();
    });
    free_frames(std::move(dropped));
  }

  // Frees dropped frames on the strand, where no lock is held.
  void free_frames(std::deque<Frame> dropped) {
    if (dropped.empty()) return;
    asio::post(strand_, [dropped = std::move(dropped)]() mutable { dropped.clear(); });
  }

  void wake_writer() {
    if (!waiting_) return;
    waiting_ = false;
    asio::post(strand_, [conn = conn_] {
      if (auto c = conn.lock()) c->wake.cancel();
    });
  }

  asio::any_io_executor strand_;
  std::weak_ptr<Conn> conn_;
  std::weak_ptr<Place> place_;
  std::weak_ptr<Listener> listener_;
  std::string peer_;
  WaitingFrames::Id id_ = 0;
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
    out->written(frame);
    if (ec) {
      out->close(false);
      break;
    }
  }
  // Unless the client closed first, which Beast has answered.
  if (conn->farewell && conn->ws.is_open()) {
    beast::error_code ec;
    co_await conn->ws.async_close(*conn->farewell, asio::redirect_error(use_awaitable, ec));
  }
  finished->store(true);
}

std::string peer_text(const Socket& socket) {
  beast::error_code ec;
  const auto ep = socket.remote_endpoint(ec);
  if (ec) return "unknown";
  return fmt::format("{}:{}", ep.address().to_string(), ep.port());
}

// A public relay holds thousands of sockets, and the usual soft limit of 1,024 open files would
// hold it to under a thousand: raise it as far as the hard limit lets, up to what it can use.
void raise_descriptor_limit(std::size_t wanted) {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return;
  const rlim_t target = std::min<rlim_t>(static_cast<rlim_t>(wanted), limit.rlim_max);
  if (target <= limit.rlim_cur) return;
  limit.rlim_cur = target;
  ::setrlimit(RLIMIT_NOFILE, &limit);
}

// How many descriptors the process's limit on open files leaves the relay.
std::size_t descriptor_room() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return SIZE_MAX;
  const auto files = static_cast<std::size_t>(limit.rlim_cur);
  return files > 2 * kSpareDescriptors ? files - kSpareDescriptors : files / 2;
}

Standing standing_of(Relay& relay, std::int32_t client_id) {
  const Room* room = room_of_client(relay, client_id);
  if (!room) return Standing::Outside;
  return room->started ? Standing::Match : Standing::Lobby;
}

// Closes a WebSocket client that has not said Hello by the deadline, and later one that holds no
// seat in a room and has sent nothing, not even a ping, for the idle time. Woken early when the
// client says Hello and when the connection ends.
awaitable<void> watch_client(std::shared_ptr<Conn> conn, std::shared_ptr<Listener> l,
                             std::string peer) {
  const Options& o = l->options;
  const auto greeted_by = Clock::now() + o.hello_deadline;
  const auto seconds = [](std::chrono::milliseconds t) {
    return std::chrono::duration<double>(t).count();
  };
  while (!conn->ended) {
    const auto now = Clock::now();
    Clock::time_point due;
    std::optional<std::pair<Notice, std::string>> closing;
    if (!conn->hello) {
      due = greeted_by;
      if (now >= due) {
        closing.emplace(Notice::NoHello,
                        fmt::format("no Hello within {:g} s", seconds(o.hello_deadline)));
      }
    } else if (conn->place->standing() != Standing::Outside) {
      due = now + o.idle_timeout;  // seated: looked at again in case it leaves its room
    } else {
      due = conn->place->last_active() + o.idle_timeout;
      if (now >= due) {
        closing.emplace(Notice::Idle, fmt::format("no seat and nothing sent for {:g} s",
                                                  seconds(o.idle_timeout)));
      }
    }
    if (closing) {
      l->notices.note(closing->first, fmt::format("relay: closed {}: {}", peer, closing->second));
      conn->close();
      co_return;
    }
    conn->watch.expires_at(due);
    beast::error_code ec;
    co_await conn->watch.async_wait(asio::redirect_error(use_awaitable, ec));
  }
}

// What a connection's place runs when a newcomer needs it: notes it the first time, and runs
// `close`, which may let the client say goodbye the first time but must close the second.
template <typename Close>
std::function<void()> make_room_closer(const std::shared_ptr<Listener>& l, std::string peer,
                                       Close close) {
  return [weak = std::weak_ptr<Listener>(l), peer = std::move(peer), close = std::move(close),
          noted = false]() mutable {
    const auto listener = weak.lock();
    if (listener && !std::exchange(noted, true)) {
      listener->notices.note(Notice::MadeRoom,
                             fmt::format("relay: closed {}: made room in a full relay", peer));
    }
    close();
  };
}

websocket::close_reason close_reason_of(websocket::close_code code, std::string_view text) {
  text = text.substr(0, websocket::reason_string::max_size_n);
  return websocket::close_reason(code, beast::string_view(text.data(), text.size()));
}

// Ends a client's connection with a reason: the client is sent an Error saying it (in place of
// whatever waited for it), then a close frame saying it again, which is what the game's link
// reports; the connection closes when the client has answered, or after the farewell's wait.
// False when the client can be sent nothing more.
bool say_farewell(const std::shared_ptr<Conn>& conn, Outbox& out, std::string_view text,
                  websocket::close_code code) {
  auto bytes = codec::encode_relay_msg(relay_msg::Error{std::string(text)});
  if (!bytes || !out.farewell(std::make_shared<const codec::Bytes>(std::move(*bytes)))) {
    return false;
  }
  conn->farewell = close_reason_of(code, text);
  auto timer = std::make_shared<asio::steady_timer>(conn->ws.get_executor(), kFarewellWait);
  timer->async_wait([timer, weak = std::weak_ptr<Conn>(conn)](const beast::error_code&) {
    if (const auto c = weak.lock()) c->close();
  });
  return true;
}

awaitable<void> serve_websocket(Socket socket, std::shared_ptr<Place> place,
                                std::shared_ptr<Listener> lp, std::string peer) {
  Listener& l = *lp;
  const std::shared_ptr<Shared> shared = l.shared;
  auto conn = std::make_shared<Conn>(std::move(socket), place);
  place->closer = make_room_closer(lp, peer, [weak = std::weak_ptr<Conn>(conn)] {
    if (auto c = weak.lock()) c->close();
  });
  Ws& ws = conn->ws;
  ws.read_message_max(kMaxMessage);
  websocket::stream_base::timeout timeouts{};
  timeouts.handshake_timeout = kHandshakeTimeout;
  // The relay's own idle rule (watch_client) spares players seated in a room, which Beast's
  // would not.
  timeouts.idle_timeout = websocket::stream_base::none();
  timeouts.keep_alive_pings = false;
  ws.set_option(timeouts);
  // Pings and pongs are the client saying it is there.
  ws.control_callback([p = place.get()](websocket::frame_type, beast::string_view) { p->touch(); });
  beast::error_code ec;
  co_await ws.async_accept(asio::redirect_error(use_awaitable, ec));
  if (ec) {
    l.notices.note(Notice::ClientError, fmt::format("client {}: {}", peer, ec.message()));
    co_return;
  }
  place->touch();
  asio::co_spawn(ws.get_executor(), watch_client(conn, lp, peer), asio::detached);
  auto out = Outbox::make(conn, lp, peer);
  // Told why before it closes, unless it is asked a second time (many are leaving at once).
  place->closer = make_room_closer(lp, peer, [weak = std::weak_ptr<Conn>(conn),
                                              weak_out = std::weak_ptr<Outbox>(out)] {
    const auto c = weak.lock();
    if (!c) return;
    const auto o = weak_out.lock();
    using websocket::close_code;
    const bool farewell_said =
        !c->farewell && o && say_farewell(c, *o, kRelayFull, close_code::try_again_later);
    if (!farewell_said) c->close();
  });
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
    if (buffer.capacity() > kReadBufferKept) buffer.shrink_to_fit();
    co_await ws.async_read(buffer, asio::redirect_error(use_awaitable, ec));
    if (ec) break;
    const auto data = buffer.cdata();
    const auto now = Clock::now();
    place->touch(now);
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
    const bool greeted = client.hello;
    {
      std::lock_guard lock(shared->mutex);
      handle(shared->relay, client, std::move(*msg));
      place->set_standing(standing_of(shared->relay, id));
    }
    if (client.hello && !greeted) {
      conn->hello = true;
      conn->watch.cancel();  // from the Hello deadline to the idle rule
    }
  }

  {
    std::lock_guard lock(shared->mutex);
    remove_client(shared->relay, id);
  }
  if (client.close) {
    // The Error is queued already: the close frame follows it.
    conn->farewell = close_reason_of(websocket::close_code::policy_error, *client.close);
  }
  out->close(conn->farewell.has_value());
  if (conn->farewell) {
    // Let the farewell go out, but not for longer than a moment.
    asio::steady_timer pause(ws.get_executor());
    for (auto waited = 0ms; !writer_done->load() && waited < kFarewellWait;
         waited += kFarewellPause) {
      pause.expires_after(kFarewellPause);
      co_await pause.async_wait(asio::redirect_error(use_awaitable, ec));
    }
  }
  conn->ended = true;
  conn->watch.cancel();
  beast::error_code ignored;
  ws.next_layer().shutdown(tcp::socket::shutdown_both, ignored);
  conn->close();
}

// Waits until `socket` has something new to read, or until `until`.
awaitable<void> wait_readable(Socket& socket, Clock::time_point until) {
  // The timer cancels the wait. Its handler runs on the strand, like this coroutine, and does
  // nothing once the wait is over.
  auto waiting = std::make_shared<Socket*>(&socket);
  asio::steady_timer timer(socket.get_executor(), until);
  timer.async_wait([waiting](const beast::error_code& ec) {
    beast::error_code ignored;
    if (!ec && *waiting) (*waiting)->cancel(ignored);
  });
  beast::error_code ec;
  co_await socket.async_wait(Socket::wait_read, asio::redirect_error(use_awaitable, ec));
  *waiting = nullptr;
  timer.cancel();
}

// Peeks at the request head until it has come whole (its first empty line, or as much as the
// buffer holds), the peer has closed its side, or `deadline` has passed; nothing is consumed.
// Returns the bytes peeked; `failure` holds a receive error other than those. The buffer is this
// coroutine's own, so that it is gone before the connection is served, however long that lasts.
awaitable<std::string> peek_head(Socket& socket, Clock::time_point deadline,
                                 beast::error_code& failure) {
  std::array<char, kPeekBytes> buf;
  beast::error_code ec;
  socket.non_blocking(true, ec);
  std::size_t peeked = 0;
  auto pause = kFirstLookPause;
  while (socket.is_open()) {
    const std::size_t n = socket.receive(asio::buffer(buf), Socket::message_peek, ec);
    if (ec == asio::error::eof) break;  // the peer closed its side: nothing more will come
    if (ec && ec != asio::error::would_block && ec != asio::error::try_again) {
      failure = ec;
      break;
    }
    if (!ec) {
      peeked = n;
      const bool whole = std::string_view(buf.data(), n).find("\r\n\r\n") != std::string_view::npos;
      if (whole || n == buf.size()) break;
    }
    const auto now = Clock::now();
    if (now >= deadline) break;
    const auto next_look = std::min(deadline, now + pause);
    if (peeked == 0) {
      // Woken by the first bytes, or after the pause: bytes that come between the look and the
      // wait wake nobody, and are seen at the next look.
      co_await wait_readable(socket, next_look);
    } else {
      // Bytes waiting unread keep the socket readable, so that waiting for more would return at
      // once and spin a worker thread for as long as the head stays unfinished.
      asio::steady_timer pause_timer(socket.get_executor(), next_look);
      co_await pause_timer.async_wait(asio::redirect_error(use_awaitable, ec));
    }
    pause = std::min(pause * 2, kLongestLookPause);
  }
  socket.non_blocking(false, ec);
  co_return std::string(buf.data(), peeked);
}

// What the sniffing found: a WebSocket client, whose handshake reads the head again from the
// socket, or an HTTP request with its head made valid text and the head's length in bytes.
struct Sniffed {
  bool websocket = false;
  std::string head;
  std::size_t head_len = 0;
};

Sniffed sniff(std::string_view raw) {
  std::string head = utf8_lossy(raw);
  if (asks_websocket(head)) return {true, {}, 0};
  const auto end = raw.find("\r\n\r\n");
  return {false, std::move(head), end == std::string_view::npos ? raw.size() : end + 4};
}

// GCC 12 takes Asio's allocator of coroutine frames, inlined here, for a mismatched new and
// delete; it is not.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
awaitable<void> connection_task(Socket socket, std::shared_ptr<Place> place,
                                std::shared_ptr<Listener> l) {
  const std::string peer = peer_text(socket);
  place->closer = make_room_closer(l, peer, [&socket] {
    beast::error_code ignored;
    socket.close(ignored);
  });
  // A head on a poor link may come late (a lost segment and its retransmission), and it decides
  // between the two services: it is waited for as long as a client has to say Hello.
  beast::error_code failure;
  Sniffed sniffed =
      sniff(co_await peek_head(socket, Clock::now() + l->options.hello_deadline, failure));
  place->closer = nullptr;
  if (failure) {
    l->notices.note(Notice::ClientError, fmt::format("client {}: {}", peer, failure.message()));
    co_return;
  }
  if (!socket.is_open()) co_return;  // it made room for a newcomer meanwhile
  place->touch();
  if (sniffed.websocket) {
    co_await serve_websocket(std::move(socket), std::move(place), std::move(l), peer);
    co_return;
  }
  co_await answer_http(std::move(socket), std::move(sniffed.head), sniffed.head_len,
                       l->options.send_deadline, l->notices, peer, std::move(place));
}
#pragma GCC diagnostic pop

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
    const std::string address = ec ? "unknown" : address_key(remote.address());
    auto executor = socket.get_executor();
    auto admitted = l->places->admit(address, [executor](std::function<void()> f) {
      asio::post(executor, std::move(f));
    });
    if (const auto* refusal = std::get_if<Places::Refusal>(&admitted)) {
      if (*refusal == Places::Refusal::AddressFull) {
        l->notices.note(Notice::AddressFull,
                        fmt::format("relay: refused {}: {} connections from that address open",
                                    address, l->places->limits().per_address));
      } else {
        l->notices.note(Notice::RelayFull,
                        fmt::format("relay: refused {}: {} connections open", address,
                                    l->places->connections()));
      }
      socket.close(ec);
      continue;
    }
    socket.set_option(tcp::no_delay(true), ec);
    asio::co_spawn(executor,
                   connection_task(std::move(socket),
                                   std::move(std::get<std::shared_ptr<Place>>(admitted)), l),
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
    l->give_back.after_pass(l->waiting.total(), Clock::now());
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
  const auto address = asio::ip::make_address(options.address, ec);
  const tcp::endpoint endpoint(ec ? asio::ip::address(asio::ip::address_v4::any()) : address,
                               options.port);
  acceptor.open(endpoint.protocol(), ec);
  if (!ec) acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
  if (!ec) acceptor.bind(endpoint, ec);
  if (!ec) acceptor.listen(asio::socket_base::max_listen_connections, ec);
  if (ec == asio::error::address_in_use) {
    // The usual cause when a player hosts: say it in words they can act on.
    return fmt::format("Could not open port {}: it is in use by another program", options.port);
  }
  if (ec) return fmt::format("Could not open port {}: {}", options.port, ec.message());

  // Sockets and a file being served for each connection, and the spare.
  raise_descriptor_limit(2 * options.places.connections + kSpareDescriptors);
  PlaceLimits places = options.places;
  places.descriptors = std::min(places.descriptors, descriptor_room());

  auto shared = std::make_shared<Shared>();
  shared->relay.fixed_code = options.fixed_code;
  impl->listener =
      std::make_shared<Listener>(impl->ioc, std::move(acceptor), shared, options, places);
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

std::size_t Server::connections() const { return impl_->listener->places->connections(); }

std::size_t Server::waiting_memory() const { return impl_->listener->waiting.total(); }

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
