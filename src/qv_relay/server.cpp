// The relay's network side on Asio and Beast: listener, admission, sniffing, WebSocket clients.
//
// Every connection runs as coroutines on its own strand of a two-thread io_context; the turn clock
// has one or two threads of its own, which write its turns. The io_context runs what is ready in
// the order it became ready, the accept loop's next connection and every newcomer's request head
// and handshake among the rest, and no client's turn is long: each wake-up of a client reads at most
// one piece of what it sent (kReadPiece, or Beast's buffer of control frames), and what it may
// send is bounded by its allowance, pings included (limits.h). So a newcomer waits behind one
// wake-up of each busy client at the most, however many pings or messages they send: a crowd
// pinging past its allowance is closed, not answered. The room state sits behind one mutex
// that is only ever held for in-memory work (rooms.cpp), never across a co_await or a write to a
// socket, so no client can stall another: what the rooms give a client while the lock is held is
// written by the same thread once it has let the lock go (outbox.h). What a client's socket does
// not take at once waits in its Outbox for its writer coroutine; the queue is capped, and its
// bytes count against the relay's budget of waiting frames (memory_shares.h): a client that stops
// reading is closed, which its room sees as a Leave, instead of holding the relay's memory
// hostage, and what it held is freed away from the lock. What a client may send is capped too
// (allowance.h), so that the one closed is the client flooding a room, not the members who read
// what it caused; and what it has sent of a message not yet whole counts against the incoming
// budget, and must come whole in time. A client the relay closes is told why first (goodbye.h),
// and so is a newcomer it has no place for, once it asks (refusals.h). Places and descriptors
// are places.cpp's, HTTP answers http.cpp's, the rules of what waits for a client outbox.cpp's
// and of what is read from one read_buffer.cpp's: this file wires them to the sockets.
#include <utility>  // before Boost: GCC 12 needs std::exchange declared first

#include <malloc.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/socket.h>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include <fmt/format.h>

#include "qv_relay/allowance.h"
#include "qv_relay/gentle_close.h"
#include "qv_relay/goodbye.h"
#include "qv_relay/http.h"
#include "qv_relay/memory_shares.h"
#include "qv_relay/notices.h"
#include "qv_relay/outbox.h"
#include "qv_relay/places.h"
#include "qv_relay/read_buffer.h"
#include "qv_relay/refusals.h"
#include "qv_relay/refused_newcomers.h"
#include "qv_relay/request_head.h"
#include "qv_relay/relay.h"
#include "qv_relay/rooms.h"
#include "qv_relay/telling_socket.h"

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

constexpr auto kHandshakeTimeout = 5s;
// The threads that serve the connections, and at the most those of the turn clock, which write its
// turns (`turn_threads`).
constexpr int kConnectionThreads = 2;
constexpr int kMostTurnThreads = 2;
constexpr auto kAcceptBackoff = 100ms;
// How often a message waiting for room in the incoming budget looks again.
constexpr auto kRoomWait = 10ms;
// How long a client the relay ends, in the middle of a frame, gets to take the rest of it: the
// Error and the close frame that say why follow it.
constexpr auto kFarewellWait = 2s;
// Descriptors kept back from the relay's budget: those of connections asked to make room that are
// still saying goodbye, of newcomers being told they are refused, and the relay's own (limits.h).
constexpr std::size_t kSpareDescriptors =
    Places::kMostLeaving + Refusals::kMostAtOnce + kOwnDescriptors;
// Memory let go goes back to the system in one trim once the relay has let this much go since the
// last, this long after it began to (and after the turn clock's next pass then).
constexpr std::size_t kGiveBackAfter = 8u << 20;
constexpr auto kGiveBackDelay = 200ms;

// Client ids are unique in the process, across every relay it runs.
std::atomic<std::int32_t> g_next_client_id{1};

struct Shared {
  std::mutex mutex;
  Relay relay;
  // The clients the rooms gave frames while the lock was held, for whoever held it to write
  // once it has let it go.
  Deliveries deliveries;
  // How late each ticker pass woke, newest last, for measurements (the last kLatenessKept).
  std::vector<float> lateness_ms;
  std::size_t lateness_next = 0;
};
constexpr std::size_t kLatenessKept = 1 << 16;

using Socket = tcp::socket;
using Ws = websocket::stream<TellingSocket>;
using Strand = asio::strand<asio::io_context::executor_type>;

// What a client's ping or pong costs beyond its payload: the frame's header, with its mask.
constexpr std::size_t kClientControlHeader = 6;

// Memory freed in bulk goes back to the system soon after: the allocator would otherwise keep it
// for the life of the process, and the relay's resident memory would grow past what its budgets
// count. The turn clock watches what the budgets have let go (clients that did not read, or did
// not finish, were closed, or caught up); once that comes to kGiveBackAfter since the last trim,
// it trims a moment later, when the memory has been freed, right after one of its passes. What is
// let go counts, not how far the budgets' figures fall: a crowd whose connections are closed and
// reopened at once keeps the figures level while it frees and takes blocks of every size, and the
// allocator keeps the pieces. The turn frames are its own allocations: trimming them anywhere else
// would hold its allocator up mid-pass, while right after a pass the trim has the rest of the
// period to itself.
class GiveBack {
 public:
  // Called by the turn clock only, after each pass, with what the budgets have let go in all.
  void after_pass(std::size_t released, Clock::time_point now) {
    if (!due_ && released - trimmed_at_ >= kGiveBackAfter) {
      due_ = now + kGiveBackDelay;  // one trim for a burst of releases
    }
    if (due_ && now >= *due_) {
      due_.reset();
      trimmed_at_ = released;
      ::malloc_trim(0);
    }
  }

 private:
  std::size_t trimmed_at_ = 0;
  std::optional<Clock::time_point> due_;
};

// The budgets' limits from the relay's options; every connection holds a fair share of each as
// its own (limits.h).
MemoryShares::Limits waiting_limits(const Options& o) {
  return {o.waiting.total, o.waiting.per_neighbourhood, o.waiting.per_address, kFairShare};
}
MemoryShares::Limits incoming_limits(const Options& o) {
  return {o.incoming.total, o.incoming.per_neighbourhood, o.incoming.per_address, kFairShare};
}

struct Listener {
  Listener(asio::io_context& ioc, tcp::acceptor acceptor, std::shared_ptr<Shared> shared,
           Options options, PlaceLimits places)
      : ioc(ioc), acceptor(std::move(acceptor)), shared(std::move(shared)),
        options(std::move(options)), places(std::make_shared<Places>(places)),
        waiting(waiting_limits(this->options)), incoming(incoming_limits(this->options)),
        notices(this->options.log_interval, this->options.log_sink) {}
  asio::io_context& ioc;
  tcp::acceptor acceptor;
  std::shared_ptr<Shared> shared;
  Options options;
  std::shared_ptr<Places> places;
  MemoryShares waiting;   // frames waiting to go out
  MemoryShares incoming;  // messages still coming in
  GiveBack give_back;
  NoticeLog notices;
  Refusals refusals;  // newcomers being told why they are refused

  std::mutex stop_mutex;
  std::condition_variable stop_cv;
  std::optional<std::string> stopped;  // why the accept loop ended

  void stop(std::string why) {
    std::lock_guard lock(stop_mutex);
    if (!stopped) stopped = std::move(why);
    stop_cv.notify_all();
  }
};

// A WebSocket client's connection: the stream, its strand, the writer's wake-up timer, the watch's
// timer, its place, its queue of frames and its allowance. The flags are read and written on the
// strand only.
struct Conn {
  Conn(Socket socket, std::shared_ptr<Place> place, Strand strand, const SenderLimits& senders)
      : ws(std::move(socket)), strand(strand), wake(strand), watch(strand), drained(strand),
        place(std::move(place)), allowance(senders) {}
  // No frame is written to the socket once it is closed, from any thread.
  ~Conn() { ws.next_layer().detach(); }
  Ws ws;
  const Strand strand;
  asio::steady_timer wake;
  asio::steady_timer watch;
  asio::steady_timer drained;  // cancelled when the queue has gone out, or the connection ends
  std::shared_ptr<Place> place;
  std::shared_ptr<Outbox> out;  // from the handshake on
  Allowance allowance;
  bool hello = false;
  bool own_match = false;  // the only player in a running match: what it sends comes back to it alone
  bool ended = false;    // the message loop is over
  bool leaving = false;  // the relay ends it: nothing more it sends is handled
  // When the first bytes of a message not yet whole came, moved on by however long the relay
  // waited for room for it since: that wait does not count against the message's deadline.
  std::optional<Clock::time_point> message_began;

  Socket& socket() { return ws.next_layer().next_layer(); }
  void close() {
    drained.cancel();
    ws.next_layer().detach();
    close_gently(socket());
  }
};

void end_connection(const std::shared_ptr<Conn>& conn, const Reason& why,
                    bool error_queued = false);

// Ends a client's connection, telling it why first: an Error with the reason (unless the rooms
// queued one already, which then goes out after what was queued before it), then a close frame
// saying it again, which is what the game's link reports; nothing else queued goes out. The
// goodbye waits in the client's queue like any frame, after the rest of a frame partly written:
// a client that takes it within the farewell's wait is told, and let go once it has; one that
// does not is let go without a word. Asked a second time, it lets go at once. On the
// connection's strand.
void end_connection(const std::shared_ptr<Conn>& conn, const Reason& why, bool error_queued) {
  if (conn->leaving) {
    conn->close();
    return;
  }
  conn->leaving = true;
  conn->drained.cancel();
  conn->ws.next_layer().stop_reading();  // nothing it sends from now on is answered
  if (conn->out->end(error_queued, goodbye_frames(why, error_queued))) {
    conn->close();
    return;
  }
  auto timer = std::make_shared<asio::steady_timer>(conn->strand, kFarewellWait);
  timer->async_wait([timer, weak = std::weak_ptr<Conn>(conn)](const beast::error_code&) {
    if (const auto c = weak.lock()) c->close();
  });
}

// The client's queue of waiting frames, wired to its connection.
std::shared_ptr<Outbox> make_outbox(const std::shared_ptr<Conn>& conn,
                                    const std::shared_ptr<Listener>& l, const std::string& peer) {
  const std::weak_ptr<Conn> weak = conn;
  OutboxHooks hooks;
  hooks.post = [strand = conn->strand](std::function<void()> f) {
    asio::post(strand, std::move(f));
  };
  hooks.wake_writer = [weak] {
    if (const auto c = weak.lock()) c->wake.cancel();
  };
  hooks.behind = [weak, listener = std::weak_ptr<Listener>(l), peer](std::string_view why,
                                                                     std::size_t bytes) {
    if (const auto lp = listener.lock()) {
      lp->notices.note(Notice::Behind, fmt::format("relay: closed {}: {}, {:.1f} MiB", peer, why,
                                                   static_cast<double>(bytes) / (1 << 20)));
    }
    if (const auto c = weak.lock()) end_connection(c, behind_in_reading());
  };
  hooks.match_started = [place = std::weak_ptr<Place>(conn->place)] {
    if (const auto p = place.lock()) p->set_standing(Standing::Match);
  };
  // The budget and the list of those due are the listener's, and live as long as it.
  return Outbox::make(std::shared_ptr<MemoryShares>(l, &l->waiting), conn->place->origin(),
                      std::move(hooks),
                      std::shared_ptr<Deliveries>(l->shared, &l->shared->deliveries));
}

// Writes what the client's socket did not take at once, waiting for it to have room, until its
// queue is finished (its goodbye last, if it has one), and lets the connection go. Idle while the
// socket takes every frame as it comes.
awaitable<void> writer_task(std::shared_ptr<Conn> conn, std::shared_ptr<Outbox> out) {
  for (;;) {
    const Outbox::Progress progress = out->write();
    if (progress == Outbox::Progress::Finished || progress == Outbox::Progress::Broken) break;
    beast::error_code ec;
    if (progress == Outbox::Progress::Blocked) {
      co_await conn->socket().async_wait(Socket::wait_write,
                                         asio::redirect_error(use_awaitable, ec));
    } else {
      conn->drained.cancel();  // nothing waits
      conn->wake.expires_at(asio::steady_timer::time_point::max());
      co_await conn->wake.async_wait(asio::redirect_error(use_awaitable, ec));
    }
  }
  conn->close();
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

// Whether the client is the only player connected in a running match, its other seats the
// computer's or gone.
bool in_a_match_of_its_own(Relay& relay, std::int32_t client_id) {
  const Room* room = room_of_client(relay, client_id);
  if (!room || !room->started) return false;
  return std::count_if(room->seats.begin(), room->seats.end(),
                       [](const Seat& s) { return s.connected && s.sender; }) == 1;
}

Standing standing_of(Relay& relay, std::int32_t client_id) {
  const Room* room = room_of_client(relay, client_id);
  if (!room) return Standing::Outside;
  return room->started ? Standing::Match : Standing::Lobby;
}

double seconds_of(std::chrono::milliseconds t) { return std::chrono::duration<double>(t).count(); }

// Closes a WebSocket client that has not said Hello by the deadline, one whose message has not
// come whole by the incoming deadline, and one that holds no seat in a room and has sent nothing,
// not even a ping, for the idle time. Woken early when the client says Hello, when a message
// begins to come in pieces and when the connection ends.
awaitable<void> watch_client(std::shared_ptr<Conn> conn, std::shared_ptr<Listener> l,
                             std::string peer) {
  const Options& o = l->options;
  const auto greeted_by = Clock::now() + o.hello_deadline;
  struct Closing {
    Notice kind;
    std::string line;
    Reason reason;
  };
  while (!conn->ended) {
    const auto now = Clock::now();
    Clock::time_point due;
    std::optional<Closing> closing;
    if (!conn->hello) {
      due = greeted_by;
      if (now >= due) {
        closing = {Notice::NoHello,
                   fmt::format("no Hello within {:g} s", seconds_of(o.hello_deadline)),
                   no_hello(seconds_of(o.hello_deadline))};
      }
    } else if (conn->place->standing() != Standing::Outside) {
      due = now + o.idle_timeout;  // seated: looked at again in case it leaves its room
    } else {
      due = conn->place->last_active() + o.idle_timeout;
      if (now >= due) {
        closing = {Notice::Idle,
                   fmt::format("no seat and nothing sent for {:g} s", seconds_of(o.idle_timeout)),
                   idle_outside_a_game(seconds_of(o.idle_timeout))};
      }
    }
    if (conn->message_began && !closing) {
      const auto whole_by = *conn->message_began + o.incoming.deadline;
      if (now >= whole_by) {
        closing = {Notice::Incoming,
                   fmt::format("a message not whole within {:g} s", seconds_of(o.incoming.deadline)),
                   message_too_slow(seconds_of(o.incoming.deadline))};
      }
      due = std::min(due, whole_by);
    }
    if (closing) {
      l->notices.note(closing->kind, fmt::format("relay: closed {}: {}", peer, closing->line));
      end_connection(conn, closing->reason);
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

// Closes the client whose read buffer the incoming budget sheds, telling it why.
MemoryShares::Shed shed_incoming(const std::shared_ptr<Conn>& conn,
                                 const std::shared_ptr<Listener>& l, std::string peer) {
  return [weak = std::weak_ptr<Conn>(conn), executor = conn->strand,
          listener = std::weak_ptr<Listener>(l), peer = std::move(peer)] {
    asio::post(executor, [weak, listener, peer] {
      if (const auto lp = listener.lock()) {
        lp->notices.note(Notice::Incoming,
                         fmt::format("relay: closed {}: holding the most of messages still "
                                     "arriving when they met their budget",
                                     peer));
      }
      if (const auto c = weak.lock()) end_connection(c, holding_too_much_incoming());
    });
  };
}

// Waits `how_long` on the connection's strand.
awaitable<void> pause(Ws& ws, std::chrono::milliseconds how_long) {
  asio::steady_timer timer(ws.get_executor(), how_long);
  beast::error_code ec;
  co_await timer.async_wait(asio::redirect_error(use_awaitable, ec));
}

// What the frame being read has still to bring, from its header: a message whose frame announces
// more than the relay takes is refused then, not after the client has sent the most it may.
// Beast's hint of one byte is also what it says between a frame and the next one's header, so
// it counts as nothing: a byte past the limit is refused as it arrives.
std::size_t frame_still_coming(Ws& ws) {
  const std::size_t hint = ws.read_size_hint(1);
  return hint > 1 ? hint : 0;
}

// Why the message loop ends, when the relay ends it: the reason and whether the rooms have queued
// an Error with it already.
struct Ending {
  Reason reason;
  bool error_queued = false;
};

// Serves a WebSocket client once it is greeted: its watch, its writer and its messages until the
// connection ends.
awaitable<void> serve_websocket(std::shared_ptr<Conn> conn, std::shared_ptr<Listener> lp,
                                std::string peer, Client client) {
  Listener& l = *lp;
  const std::shared_ptr<Shared> shared = l.shared;
  const std::shared_ptr<Place>& place = conn->place;
  Ws& ws = conn->ws;
  const std::shared_ptr<Outbox> out = conn->out;
  const std::int32_t id = client.id;
  // Told why before it closes, unless it is asked a second time: a player in a game hears that
  // its game was ended, not the newcomer's words.
  place->set_closer(make_room_closer(lp, peer, [weak = std::weak_ptr<Conn>(conn)] {
    if (const auto c = weak.lock()) {
      end_connection(c, c->place->standing() == Standing::Outside ? relay_full() : seat_made_room());
    }
  }));
  // Pings and pongs are the client saying it is there, and cost what its allowance says: a client
  // pinging past it is closed, however it reads.
  ws.control_callback([weak = std::weak_ptr<Conn>(conn), listener = std::weak_ptr<Listener>(lp),
                       peer](websocket::frame_type kind, beast::string_view payload) {
    const auto c = weak.lock();
    if (!c) return;
    c->place->touch();
    if (kind == websocket::frame_type::close || c->leaving) return;
    const auto overdrawn =
        charge_control(c->allowance, payload.size() + kClientControlHeader, Clock::now());
    if (!overdrawn) return;
    if (const auto lp = listener.lock()) {
      lp->notices.note(Notice::TooFast,
                       fmt::format("relay: closed {}: sending too fast ({})", peer, *overdrawn));
    }
    end_connection(c, sent_too_fast());
  });
  asio::co_spawn(conn->strand, watch_client(conn, lp, peer), asio::detached);
  asio::co_spawn(conn->strand, writer_task(conn, out), asio::detached);
  std::vector<std::shared_ptr<Outbox>> due;
  beast::error_code ec;
  Allowance& allowance = conn->allowance;

  const IncomingLimits& limits = l.options.incoming;
  ReadBuffer in(l.incoming, place->origin(), limits.per_connection,
                shed_incoming(conn, lp, peer));
  std::optional<Ending> ending;
  while (!ending && !conn->leaving) {
    // One message, read in pieces so that its bytes are counted as they come, not once it is
    // whole: a client holding back the last byte of a large message holds no more than its share.
    in.next_message();
    bool whole = false;
    // How long the relay held this message back, for room in the incoming budget or for the
    // client's own queue: what the client sent meanwhile came earlier than it is read, and neither
    // its allowance nor its deadline counts the wait.
    Clock::duration held{};
    // A player alone in its match whose queue waits is read no further until the queue has gone
    // out: what it sends comes back to it alone, so reading it would only grow its own queue. Any
    // other client is read on, so that its orders reach the rest of its room however slowly it
    // reads.
    while (conn->own_match && !out->empty() && !conn->leaving) {
      const auto from = Clock::now();
      conn->drained.expires_at(asio::steady_timer::time_point::max());
      co_await conn->drained.async_wait(asio::redirect_error(use_awaitable, ec));
      held += Clock::now() - from;
    }
    ec = {};
    if (conn->leaving) break;
    for (bool begun = false; !whole; begun = true) {
      // Room for what Beast will ask of the buffer: what the frame being read has still to
      // bring, or a TCP segment's worth if that is less and more frames are to follow. Not
      // read meanwhile, a client waiting for room is held back by its own socket.
      if (begun) {
        const std::size_t coming = std::min(ws.read_size_hint(in.buffer()), kReadPiece);
        while (in.waits_for_room(coming) && !conn->leaving) {
          const auto from = Clock::now();
          co_await pause(ws, kRoomWait);
          const auto waited = Clock::now() - from;
          held += waited;
          *conn->message_began += waited;  // begun, and never reset while the message comes
        }
        if (conn->leaving) break;
        in.make_room(coming);
      }
      co_await ws.async_read_some(in.buffer(), kReadPiece, asio::redirect_error(use_awaitable, ec));
      if (ec || conn->leaving) break;
      place->touch();
      in.recount();
      whole = ws.is_message_done();
      if (in.too_large(limits.per_connection, whole ? 0 : frame_still_coming(ws))) {
        l.notices.note(Notice::Incoming,
                       fmt::format("relay: closed {}: a message over {} KiB", peer,
                                   limits.per_connection >> 10));
        ending = Ending{message_too_large(limits.per_connection)};
        whole = false;
        break;
      }
      if (!whole && !conn->message_began) {
        conn->message_began = Clock::now();
        conn->watch.cancel();  // its deadline may come before the watch's next look
      }
    }
    conn->message_began.reset();
    if (!whole || conn->leaving) break;
    const auto data = in.buffer().cdata();
    const auto now = Clock::now();
    held_back(allowance, held, now);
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
      ending = Ending{sent_too_fast()};
      break;
    }
    if (!msg) continue;
    const bool greeted = client.hello;
    {
      std::lock_guard lock(shared->mutex);
      handle(shared->relay, client, std::move(*msg));
      place->set_standing(standing_of(shared->relay, id));
      conn->own_match = in_a_match_of_its_own(shared->relay, id);
      shared->deliveries.take(due);
    }
    deliver(due);
    if (client.hello && !greeted) {
      conn->hello = true;
      conn->watch.cancel();  // from the Hello deadline to the idle rule
    }
    // The rooms have queued the Error that says why; the close frame follows it.
    if (client.close) ending = Ending{Reason{*client.close}, true};
  }

  {
    std::lock_guard lock(shared->mutex);
    remove_client(shared->relay, id);
    shared->deliveries.take(due);
  }
  deliver(due);
  conn->ended = true;
  conn->watch.cancel();
  if (conn->leaving) co_return;  // told why already, or being told
  if (ending) {
    end_connection(conn, ending->reason, ending->error_queued);
  } else {
    // The client ended it, or its connection broke: nothing to say.
    out->end(false, {});
    conn->close();
  }
}

// GCC 12 takes Asio's allocator of coroutine frames, inlined here, for a mismatched new and
// delete; it is not.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
// Greets a WebSocket client: the handshake and its Welcome, then its service, in a coroutine of its
// own. A connection closed to make room meanwhile ends without a word of its own: its place's note
// said why (make_room_closer), and the socket it closed is neither read nor written again.
awaitable<void> greet_websocket(Socket socket, Strand strand, std::shared_ptr<Place> place,
                                std::shared_ptr<Listener> lp, std::string peer) {
  Listener& l = *lp;
  auto conn = std::make_shared<Conn>(std::move(socket), place, strand, l.options.senders);
  place->set_closer(make_room_closer(lp, peer, [weak = std::weak_ptr<Conn>(conn)] {
    if (const auto c = weak.lock()) {
      c->leaving = true;
      c->close();
    }
  }));
  Ws& ws = conn->ws;
  // The relay's own limit, checked as the bytes come, closes a client sending a larger message
  // with a reason; Beast's would close it without one.
  ws.read_message_max(0);
  websocket::stream_base::timeout timeouts{};
  timeouts.handshake_timeout = kHandshakeTimeout;
  // The relay's own idle rule (watch_client) spares players seated in a room, which Beast's
  // would not.
  timeouts.idle_timeout = websocket::stream_base::none();
  timeouts.keep_alive_pings = false;
  ws.set_option(timeouts);
  beast::error_code ec;
  co_await ws.async_accept(asio::redirect_error(use_awaitable, ec));
  // An ask to give way from here waits for the closer its service sets.
  place->set_closer(nullptr);
  if (conn->leaving) co_return;
  if (ec) {
    l.notices.note(Notice::ClientError, fmt::format("client {}: {}", peer, ec.message()));
    co_return;
  }
  place->touch();
  conn->out = make_outbox(conn, lp, peer);
  ws.next_layer().attach(conn->out);
  const std::int32_t id = g_next_client_id.fetch_add(1);
  Client client;
  std::vector<std::shared_ptr<Outbox>> due;
  {
    std::lock_guard lock(l.shared->mutex);
    client = new_client(id, conn->out);
    l.shared->deliveries.take(due);
  }
  deliver(due);  // its Welcome
  // Spawned, not awaited: the greeting's frames and the connection's go before it is served.
  asio::co_spawn(conn->strand, serve_websocket(conn, lp, std::move(peer), std::move(client)),
                 asio::detached);
}

awaitable<void> connection_task(Socket socket, Strand strand, std::shared_ptr<Place> place,
                                std::shared_ptr<Listener> l) {
  const std::string peer = peer_text(socket);
  place->set_closer(make_room_closer(l, peer, [&socket] {
    beast::error_code ignored;
    socket.close(ignored);
  }));
  // A head on a poor link may come late (a lost segment and its retransmission), and it decides
  // between the two services: it is waited for as long as a client has to say Hello.
  beast::error_code failure;
  Sniffed sniffed = sniff(co_await peek_head(socket, l->incoming, place->origin(),
                                             Clock::now() + l->options.hello_deadline, failure));
  place->set_closer(nullptr);
  if (failure) {
    l->notices.note(Notice::ClientError, fmt::format("client {}: {}", peer, failure.message()));
    co_return;
  }
  if (!socket.is_open()) co_return;  // it made room for a newcomer meanwhile
  place->touch();
  if (sniffed.websocket) {
    co_await greet_websocket(std::move(socket), strand, std::move(place), std::move(l), peer);
    co_return;
  }
  co_await answer_http(std::move(socket), std::move(sniffed.head), sniffed.head_len,
                       l->options.send_deadline, l->notices, l->waiting, peer,
                       std::move(place), l->options.web_root);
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
    const Strand strand = asio::make_strand(l->ioc);
    Socket socket =
        co_await l->acceptor.async_accept(strand, asio::redirect_error(use_awaitable, ec));
    if (ec == asio::error::operation_aborted || !l->acceptor.is_open()) {
      l->stop("the listener was closed");
      co_return;
    }
    if (ec) {
      if (!transient_accept_error(ec)) {
        l->notices.say(fmt::format("relay: accept failed: {}", ec.message()));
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
    const Origin origin = ec ? unknown_origin() : origin_of(remote.address());
    auto admitted = l->places->admit(origin, [strand](std::function<void()> f) {
      asio::post(strand, std::move(f));
    });
    if (const auto* refusal = std::get_if<Places::Refusal>(&admitted)) {
      const PlaceLimits& limits = l->places->limits();
      switch (*refusal) {
        case Places::Refusal::AddressFull:
          l->notices.note(Notice::AddressFull,
                          fmt::format("relay: refused {}: {} connections from that address open",
                                      origin.address, limits.per_address));
          break;
        case Places::Refusal::NeighbourhoodFull:
          l->notices.note(Notice::AddressFull,
                          fmt::format("relay: refused {}: {} connections from {} open",
                                      origin.address, limits.per_neighbourhood,
                                      origin.neighbourhood));
          break;
        case Places::Refusal::RelayFull:
          l->notices.note(Notice::RelayFull,
                          fmt::format("relay: refused {}: {} connections open", origin.address,
                                      l->places->connections()));
          break;
      }
      // The refusals and the budget are the listener's, and live as long as it.
      refuse(std::move(socket), std::shared_ptr<Refusals>(l, &l->refusals),
             std::shared_ptr<MemoryShares>(l, &l->incoming), origin,
             *refusal == Places::Refusal::RelayFull ? relay_full() : too_many_from_one_network());
      continue;
    }
    socket.set_option(tcp::no_delay(true), ec);
    asio::co_spawn(strand,
                   connection_task(std::move(socket), strand,
                                   std::move(std::get<std::shared_ptr<Place>>(admitted)), l),
                   asio::detached);
  }
}

// How many threads write the turn clock's turns: two where the relay may run on two processors
// or more, so that a pass takes half as long; one on a single processor, where two would only
// take turns with each other, and a member's turn would come early in one pass and late in the
// next.
int turn_threads() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) != 0) return kMostTurnThreads;
  return std::clamp(CPU_COUNT(&set), 1, kMostTurnThreads);
}

// Releases one turn per period for every started room. The schedule is absolute, so a late pass
// is followed at once by the ones it owes: no turn is skipped and the rate holds over time. The
// held-back counts of the relay's log are handed to its writer from here too, which never waits.
awaitable<void> turn_ticker(std::shared_ptr<Listener> l, std::chrono::milliseconds period,
                            asio::io_context& turn_writers, int threads) {
  const std::shared_ptr<Shared> shared = l->shared;
  asio::steady_timer timer(co_await asio::this_coro::executor);
  auto due = asio::steady_timer::clock_type::now();
  // Kept from pass to pass with its block.
  std::vector<std::shared_ptr<Outbox>> given;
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
      shared->deliveries.take(given);
    }
    deliver_together(given, threads, [&turn_writers](std::function<void()> part) {
      asio::post(turn_writers, std::move(part));
    });
    l->notices.flush();
    l->give_back.after_pass(l->waiting.released() + l->incoming.released(), Clock::now());
    due += period;
  }
}

}  // namespace

struct Server::Impl {
  explicit Impl(int turn_threads) : turn_threads(turn_threads), ticker_ioc(turn_threads) {}
  asio::io_context ioc{kConnectionThreads};
  // The turn clock has threads of its own, so that a burst of client traffic queued on the
  // connection threads never delays a turn.
  const int turn_threads;
  asio::io_context ticker_ioc;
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
  auto impl = std::make_unique<Impl>(turn_threads());
  beast::error_code ec;
  tcp::acceptor acceptor(impl->ioc);
  const auto address = asio::ip::make_address(options.address, ec);
  const tcp::endpoint endpoint(ec ? asio::ip::address(asio::ip::address_v4::any()) : address,
                               options.port);
  acceptor.open(endpoint.protocol(), ec);
  if (!ec) acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
  // Accepted sockets inherit them (limits.h).
  if (!ec) acceptor.set_option(asio::socket_base::receive_buffer_size(kReceiveBuffer), ec);
  if (!ec) acceptor.set_option(asio::socket_base::send_buffer_size(kSendBuffer), ec);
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
  asio::co_spawn(impl->ticker_ioc,
                 turn_ticker(impl->listener, options.turn_period, impl->ticker_ioc,
                             impl->turn_threads),
                 asio::detached);
  asio::co_spawn(impl->ioc, accept_loop(impl->listener), asio::detached);
  for (int i = 0; i < kConnectionThreads; ++i) {
    impl->threads.emplace_back([ioc = &impl->ioc] { ioc->run(); });
  }
  for (int i = 0; i < impl->turn_threads; ++i) {
    impl->threads.emplace_back([ioc = &impl->ticker_ioc] { ioc->run(); });
  }
  return std::make_unique<Server>(std::move(impl));
}

std::uint16_t Server::port() const {
  beast::error_code ec;
  return impl_->listener->acceptor.local_endpoint(ec).port();
}

std::size_t Server::connections() const { return impl_->listener->places->connections(); }

std::size_t Server::waiting_memory() const { return impl_->listener->waiting.total(); }

std::size_t Server::incoming_memory() const { return impl_->listener->incoming.total(); }

std::size_t Server::incoming_memory_most() const { return impl_->listener->incoming.most(); }

std::size_t Server::incoming_contested() const { return impl_->listener->incoming.contested(); }

Refusals::Counts Server::refused() const { return impl_->listener->refusals.counts(); }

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

std::variant<std::uint16_t, std::string> spawn_thread(const Options& options) {
  auto started = Server::start(options);
  if (auto* failure = std::get_if<std::string>(&started)) return *failure;
  auto& server = std::get<std::unique_ptr<Server>>(started);
  const std::uint16_t bound = server->port();
  // A hosted relay lives as long as the process; keeping it reachable tells leak checkers so.
  static auto* running = new std::vector<std::unique_ptr<Server>>;
  static std::mutex mutex;
  std::lock_guard lock(mutex);
  running->push_back(std::move(server));
  return bound;
}

void map_large_blocks_apart() { ::mallopt(M_MMAP_THRESHOLD, static_cast<int>(kOwnBlock)); }

std::string run(const Options& options, const std::function<void(std::uint16_t)>& on_bound) {
  map_large_blocks_apart();
  auto started = Server::start(options);
  if (auto* failure = std::get_if<std::string>(&started)) {
    {
      NoticeLog last;  // a standard error that takes nothing neither ends nor holds up the exit
      last.say(fmt::format("bind: {}", *failure));
    }
    std::exit(101);
  }
  const auto& server = std::get<std::unique_ptr<Server>>(started);
  if (on_bound) on_bound(server->port());
  // The workers serve; this thread only waits for the accept loop to end. Returning drops the
  // server, which stops the ticker and closes every connection.
  return server->wait();
}

}  // namespace qv::relay
