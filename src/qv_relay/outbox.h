// What the relay holds for a client to read, and how it reaches the client's socket: the frames
// its room has sent, Beast's own (pongs, close replies) and the goodbye that tells it why it is
// closed, until the socket has taken them. The queue is capped, and every byte of it that waits
// counts against the relay's budget of waiting frames (memory_shares.h), whoever gave it: a client
// that stops reading is dropped, which its room sees as a Leave, instead of holding the relay's
// memory hostage. The connection it serves is reached through hooks, so that these rules run on
// any socket, or on a pair of them in a test (server.cpp wires them).
//
// A frame is written straight to the socket by whichever thread gave it, once it has let go of
// the relay's lock (Deliveries), in one system call for everything queued: a room's message is
// encoded once for all its members, and a member's copy costs a WebSocket header of a few bytes
// beside it and no allocation. Only when the socket does not take everything at once does the
// connection's writer (on its strand) take over, waiting for the socket to have room. Rejected:
// waking the writer for every frame. At thousands of running matches the wake-up, the writer's
// resumption and Beast's composed write cost the relay several times what the system call does,
// and the turn clock's pass then queues behind the clients' messages on the connection threads.
//
// Beast still reads the connection, and answers pings and closes on it: its frames come here as
// whole frames (telling_socket.h) and go after what is queued, so that no two frames' bytes ever
// interleave on the wire. A client that pings and does not read holds one pong whatever it sends:
// a pong that has not begun to go out is replaced by the next one (a client need only have the
// answer to its latest ping). The relay goes on reading a client whose queue waits, its game
// messages above all, which cost its queue nothing more than its room's turns do; how fast it may
// ping is its allowance's (limits.h).
#pragma once

#include <sys/uio.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

#include "qv_relay/memory_shares.h"
#include "qv_relay/rooms.h"

namespace qv::relay {

// A client's unsent frames beyond these figures close it.
inline constexpr std::size_t kOutboxFrames = 4096;
inline constexpr std::size_t kOutboxBytes = 16 * 1024 * 1024;
// What a waiting frame costs beyond its bytes: its blocks' headers and the allocator's.
inline constexpr std::size_t kFrameOverhead = 64;
// Places in a queue's ring kept once it is empty, part of every connection's own memory (limits.h):
// enough for a frame a turn and the odd message beside it. A ring grown past them for a backlog
// counts against the waiting budget until it goes, once it is written, so that a crowd whose
// connections each fell behind once does not keep thousands of places each.
inline constexpr std::size_t kRingKept = 8;

// What a waiting frame holds of the relay's memory: the whole block of its bytes, which encoding
// grows by doubling and so leaves up to half unused, and its overhead.
std::size_t frame_memory(const Frame& frame);

// What an Outbox needs of the connection it serves.
struct OutboxHooks {
  // Runs a function later on the connection's strand, where no lock of the relay is held.
  std::function<void(std::function<void()>)> post;
  // Wakes the writer, which waits for a frame or for the end. On the strand.
  std::function<void()> wake_writer;
  // The client fell behind (`why`, with `bytes` waiting, now dropped): end it. On the strand.
  std::function<void(std::string_view why, std::size_t bytes)> behind;
  // The client's room has started its match with the client in it.
  std::function<void()> match_started;
};

class Outbox;

// The outboxes given frames under the relay's lock and not yet written: whoever lets the lock go
// writes them (`deliver`), so that no socket is written to with the lock held.
class Deliveries {
 public:
  void add(std::shared_ptr<Outbox> out);
  // Moves every outbox due into `due`, which is emptied first.
  void take(std::vector<std::shared_ptr<Outbox>>& due);

 private:
  std::mutex mutex_;
  std::vector<std::shared_ptr<Outbox>> due_;
};

// Writes what each outbox has queued, as far as its socket takes it now, and empties `due`.
void deliver(std::vector<std::shared_ptr<Outbox>>& due);

// A pass's outboxes are shared between the turn clock's threads from this many on; fewer go from
// one thread, for whom a second would cost more to wake than it saves.
inline constexpr std::size_t kWorthSharing = 256;

// Writes a pass's turns from `threads` threads together, each its share in the pass's order, so
// that every member's turn comes at the same moment of each pass: this thread writes the first
// share, and `post` runs each other share on another thread. Empties `due`.
void deliver_together(std::vector<std::shared_ptr<Outbox>>& due, int threads,
                      const std::function<void(std::function<void()>)>& post);

// The queue between the rooms (any thread, relay lock held), the socket and one client's writer
// (its strand). A frame counts against the waiting budget from when it is found to wait (the
// socket did not take it at once, or others wait before it) until it is written whole or the
// socket is let go: a client that does not read holds the one partly written as surely as those
// queued behind it. Frames it drops are freed on the strand, never under the relay's lock.
class Outbox : public Mailbox, public std::enable_shared_from_this<Outbox> {
 public:
  static std::shared_ptr<Outbox> make(const std::shared_ptr<MemoryShares>& waiting,
                                      const Origin& origin, OutboxHooks hooks,
                                      const std::shared_ptr<Deliveries>& deliveries);
  ~Outbox() override;

  // Queued; written once the relay's lock is let go (Deliveries), or by the writer.
  void push(Frame frame) override;
  void match_started() override;
  // A frame of Beast's own, whole and ready for the wire (a pong, a close reply): queued after
  // what waits, or in the place of a pong that has not begun to go out, and written at once, as
  // far as the socket takes it. On the strand.
  void push_control(std::string_view frame);
  // No more frames: what waits is dropped unless `keep` (the rest of a frame partly written always
  // goes), and `goodbye`, the frames that tell the client why, is written after it, as far as the
  // socket takes it now; the writer finishes once all that is out, and the connection is let go
  // then. Whether everything is written already. A second call changes nothing. On the strand.
  bool end(bool keep, std::string_view goodbye);

  // The client's socket, from its handshake on: nothing is written to it before. `detach` is
  // called before it closes: no write to it begins once it has returned, so a descriptor the
  // system gives to another connection is never written to as this one's, and what it held is
  // let go.
  void attach(int fd);
  void detach();

  // Writes what is queued, as far as the socket takes it without waiting; when something is
  // left, the writer takes over. Any thread, relay lock not held.
  void send_now();

  // The writer's step, on the strand: what it wrote, and what it must wait for next.
  enum class Progress : std::uint8_t {
    Idle,      // nothing to write: wait to be woken
    Blocked,   // the socket is full: wait for it to have room
    Finished,  // ended and written: the writer stops
    Broken,    // the socket failed, or was closed: nothing more can be written
  };
  Progress write();

  bool empty() const;

 private:
  Outbox(const std::shared_ptr<MemoryShares>& waiting, OutboxHooks hooks,
         const std::shared_ptr<Deliveries>& deliveries);

  // A frame in the queue, with the WebSocket header that goes before it (none for Beast's own).
  struct Waiting {
    Frame frame;
    std::array<std::uint8_t, 10> head{};
    std::uint8_t head_size = 0;
    bool counted = false;  // against the waiting budget
    bool pong = false;
    std::size_t sent = 0;  // of the header and the bytes together
    std::size_t size() const { return head_size + frame->size(); }
  };

  // Queues a frame under mutex_, with the header of a message before it or as it is; false when
  // the caps close the client. A ring it grows counts against the budget at once.
  bool queue(Frame frame, bool websocket_header, std::vector<MemoryShares::Shed>& shed,
             bool capped = true);
  // Puts `frame` in the place of a pong that waits and has not begun to go out; false when there
  // is none. Under mutex_.
  bool replace_pong(std::string_view frame, std::vector<MemoryShares::Shed>& shed);
  // Writes from the front of the queue under mutex_ until the socket takes no more, and counts
  // what is left against the budget; false when the socket failed.
  bool write_queued(std::vector<MemoryShares::Shed>& shed);
  // Counts the frames not yet counted against the budget, once the writer owns the queue (the
  // socket did not take them at once); under mutex_.
  void count_waiting(std::vector<MemoryShares::Shed>& shed);
  // Takes the front frame off the queue, written whole; under mutex_.
  void pop_written();
  // Takes every frame off the queue but the rest of one partly written, no longer counted, and
  // returns them.
  std::vector<Frame> take_queued();
  bool mid_frame() const;
  // Counts the ring's places beyond kRingKept against the budget, and lets a ring grown for a
  // backlog go once it is empty; under mutex_.
  void count_ring(std::vector<MemoryShares::Shed>& shed);
  void shrink_if_empty();
  // A client this far behind is not reading: end it rather than keep its backlog. What waits is
  // dropped at once (but the rest of a frame partly written); the client is told why on its
  // strand, after that frame.
  void drop(std::string_view why);
  // Frees dropped frames on the strand, where no lock is held.
  void free_frames(std::vector<Frame> dropped);
  void wake_writer();
  Waiting& at(std::size_t i) { return ring_[(head_ + i) % ring_.size()]; }

  // Both are the relay's, which holds this outbox in its rooms: held weakly, so that neither
  // keeps the other alive.
  std::weak_ptr<MemoryShares> waiting_;
  OutboxHooks hooks_;
  std::weak_ptr<Deliveries> deliveries_;
  MemoryShares::Id id_ = 0;
  mutable std::mutex mutex_;
  // The queue, oldest first, in a ring that grows and is kept: in the steady state of a frame a
  // turn, queueing and writing one allocates nothing.
  std::vector<Waiting> ring_;
  std::size_t head_ = 0, count_ = 0;
  std::size_t bytes_ = 0;        // of the frames queued
  std::size_t ring_counted_ = 0;  // of the ring's places, against the budget
  // Frames written whole or dropped from the front since the start, and the number in that
  // order of the pong that waits, if one does.
  std::uint64_t gone_ = 0;
  std::optional<std::uint64_t> pong_;
  std::vector<iovec> iov_;  // kept for the same reason as the ring
  int fd_ = -1;
  bool due_ = false;            // on the list of Deliveries
  bool writer_owns_ = false;    // the writer writes what is queued, nobody else
  bool closed_ = false;         // takes no more frames
  bool finished_ = false;       // the writer stops once what is queued is out
  bool broken_ = false;         // the socket failed
  bool waiting_writer_ = false;  // the writer waits to be woken
};

}  // namespace qv::relay
