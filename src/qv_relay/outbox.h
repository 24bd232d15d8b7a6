// What the relay holds for a client to read: the frames its room has sent and its writer has not
// yet written. The queue is capped, and what it holds counts against the relay's budget of waiting
// frames (memory_shares.h): a client that stops reading is dropped, which its room sees as a
// Leave, instead of holding the relay's memory hostage. The connection it serves is reached
// through hooks, so that these rules run without a socket (server.cpp wires them).
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "qv_relay/memory_shares.h"
#include "qv_relay/rooms.h"

namespace qv::relay {

// A client's unsent frames beyond these figures close it.
inline constexpr std::size_t kOutboxFrames = 4096;
inline constexpr std::size_t kOutboxBytes = 16 * 1024 * 1024;
// What a waiting frame costs beyond its bytes: its place in the queue and its blocks' headers.
inline constexpr std::size_t kFrameOverhead = 64;

// What a waiting frame holds of the relay's memory: the whole block of its bytes, which encoding
// grows by doubling and so leaves up to half unused, and its overhead.
std::size_t frame_memory(const Frame& frame);

// What an Outbox needs of the connection it serves.
struct OutboxHooks {
  // Runs a function later on the connection's strand, where no lock of the relay is held.
  std::function<void(std::function<void()>)> post;
  // Wakes the writer, which waits for a frame. On the strand.
  std::function<void()> wake_writer;
  // The client fell behind (`why`, with `bytes` waiting, now dropped): end it. On the strand.
  std::function<void(std::string_view why, std::size_t bytes)> behind;
  // The client's room has started its match with the client in it.
  std::function<void()> match_started;
};

// The queue between the rooms (any thread, relay lock held) and one client's writer (its strand).
// Frames it drops are freed on the strand, never under the relay's lock. A frame counts against
// the waiting budget from its push until its write has ended, since a client that does not read
// holds the one being written as surely as those queued behind it.
class Outbox : public Mailbox {
 public:
  static std::shared_ptr<Outbox> make(const std::shared_ptr<MemoryShares>& waiting,
                                      const Origin& origin, OutboxHooks hooks);
  ~Outbox() override;

  void push(Frame frame) override;
  void match_started() override;

  // The next frame for the writer; nothing when it should wait, and `done` when it should stop.
  // It still counts as waiting until the writer says it was `written`.
  Frame next(bool& done);
  // The write of a frame `next` gave has ended, sent or failed.
  void written(const Frame& frame);
  // No more frames, and the writer stops once the queue is empty: `keep` lets those queued go out
  // first. On the strand.
  void close(bool keep);
  bool empty() const;

 private:
  Outbox(const std::shared_ptr<MemoryShares>& waiting, OutboxHooks hooks);

  // A client this far behind is not reading: end it rather than keep its backlog. What waits is
  // dropped at once; the client is told why on its strand, after the frame it is being sent.
  void drop(std::string_view why);
  // Frees dropped frames on the strand, where no lock is held.
  void free_frames(std::deque<Frame> dropped);
  void wake_writer();

  std::weak_ptr<MemoryShares> waiting_;
  OutboxHooks hooks_;
  MemoryShares::Id id_ = 0;
  mutable std::mutex mutex_;
  std::deque<Frame> frames_;
  std::size_t bytes_ = 0;
  bool closed_ = false;    // takes no more frames
  bool finished_ = false;  // the writer stops once what is queued is out
  bool waiting_writer_ = false;
};

}  // namespace qv::relay
